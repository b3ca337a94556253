/*
 * Keeps one row per distinct packet. update() puts a fresh entry in place of the old one, which
 * clears its stale mark, and its stale pass then uses and resets the seen marks. activityStep()
 * marks a row stale first and turns it Inactive at the next step unless the packet came again
 * between. Rows are only replaced or appended until clear(), so row numbers stay valid.
 */
#include "anctable.h"

std::vector<AncTable::Change> AncTable::update(const AncParseResult &parsed,
                                               const std::string &timecode)
{
    std::vector<Change> changes;
    for (const AncPacket &packet : parsed.packets) {
        AncEntry entry{packet, timecode, true, false, AncActivity::Active};
        size_t row = 0;
        while (row < m_entries.size() && !m_entries[row].packet.samePacket(packet))
            ++row;
        const bool added = row == m_entries.size();
        if (added)
            m_entries.push_back(std::move(entry));
        else
            m_entries[row] = std::move(entry);
        changes.push_back({row, added});
    }
    if (parsed.stalePass) {
        for (AncEntry &entry : m_entries) {
            if (!entry.seen && !entry.stale)
                entry.activity = AncActivity::Stale;
            entry.seen = false;
        }
    }
    return changes;
}

std::vector<size_t> AncTable::activityStep()
{
    std::vector<size_t> inactive;
    for (size_t row = 0; row < m_entries.size(); ++row) {
        AncEntry &entry = m_entries[row];
        if (entry.stale) {
            // Reports the row only at the step where it turns Inactive, not at later ones.
            if (entry.activity != AncActivity::Inactive)
                inactive.push_back(row);
            entry.activity = AncActivity::Inactive;
        } else if (!entry.seen) {
            entry.stale = true;
        }
    }
    return inactive;
}

const char *ancActivityText(AncActivity activity)
{
    switch (activity) {
    case AncActivity::Active: return "Active";
    case AncActivity::Stale: return "Stale";
    case AncActivity::Inactive: return "Inactive";
    }
    return "";
}
