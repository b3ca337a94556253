#pragma once

// The screenshot slots the HTTP remote serves and the counts of screenshot
// requests still outstanding. The GUI thread stores pictures; the HTTP
// threads read copies: the slots are behind one mutex and no pointer into
// them leaves it. The counts are atomics that the HTTP threads raise and the
// GUI thread lowers.

#include <QByteArray>
#include <QMutex>

#include <atomic>
#include <cstdint>

// Slot 0 is the whole view, 1 to 6 the panels; slot 7 is never filled.
inline constexpr int kScreenShotSlots = 8;
// Requests one index may have outstanding.
inline constexpr int64_t kMaxShotsOutstanding = 3;

struct ScreenShotSlot {
    QByteArray g_pScreenShot; // JPEG data; empty until the first picture
    uint32_t g_pScreenShotSize = 0;
    int32_t g_pScreenShotWidth = 0;
    int32_t g_pScreenShotHeight = 0;
    uint32_t g_pScreenShotLastMs = 0;
};

class ScreenShotSlots
{
public:
    // Replaces slot i (0..7) with a picture; out-of-range indices are ignored.
    void store(int i, QByteArray jpeg, int32_t width, int32_t height, uint32_t ms);
    // A copy of slot i; an empty slot for an index out of range.
    ScreenShotSlot read(int i) const;

    // Counts one more request for index i when fewer than three are
    // outstanding; false (nothing counted) otherwise. Indices 0..7 have a
    // count each, every other index shares one.
    bool tryRequest(int i);
    // One request of index i handled; a count never goes below 0.
    void requestDone(int i);
    int64_t outstanding(int i) const;
    // Back to empty slots and zero counts.
    void reset();

private:
    std::atomic<int64_t> &count(int i);

    mutable QMutex m_mutex;
    ScreenShotSlot m_slots[kScreenShotSlots];
    std::atomic<int64_t> glarShotsOutstanding[kScreenShotSlots] = {};
    std::atomic<int64_t> glShotsOutstanding{0};
};

// The program's one slot store.
ScreenShotSlots &screenShotSlots();
