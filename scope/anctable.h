// The rows of the packet view and their activity: one entry per distinct
// packet, Active while it arrives, Stale from the first update without it,
// Inactive at the second activity step after it stopped. No Qt.
#ifndef ANCTABLE_H
#define ANCTABLE_H

#include "ancpacket.h"

#include <string>
#include <vector>

enum class AncActivity { Active, Stale, Inactive };

struct AncEntry {
    AncPacket packet;
    std::string timecode;   // longitudinal time code when the packet was read
    bool seen = false;
    bool stale = false;
    AncActivity activity = AncActivity::Active;
};

class AncTable {
public:
    struct Change {
        size_t row;
        bool added;
    };

    // Takes one update's packets: replaces the entry of the same packet or
    // appends one; then, when the parse asks for it, the stale pass. Returns
    // the rows touched, in packet order.
    std::vector<Change> update(const AncParseResult &parsed, const std::string &timecode);
    // The activity step the view's 4-second timer runs; returns the rows that
    // turned Inactive.
    std::vector<size_t> activityStep();
    void clear() { m_entries.clear(); }

    const std::vector<AncEntry> &entries() const { return m_entries; }

private:
    std::vector<AncEntry> m_entries;
};

const char *ancActivityText(AncActivity activity);

#endif
