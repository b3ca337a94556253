/*
 * Holds the latest picture for each slot and limits the requests waiting per index. Slots are
 * written and copied whole under one mutex, so a reader gets data and dimensions of the same
 * picture. Each successful tryRequest is to be matched by one requestDone; both change atomic
 * counters without taking the mutex.
 */
#include "screenshotslots.h"

#include <QMutexLocker>

void ScreenShotSlots::store(int i, QByteArray jpeg, int32_t width, int32_t height, uint32_t ms)
{
    if (i < 0 || i >= kScreenShotSlots)
        return;
    QMutexLocker lock(&m_mutex);
    ScreenShotSlot &slot = m_slots[i];
    // The size must be read before the next line moves the data out of jpeg.
    slot.g_pScreenShotSize = static_cast<uint32_t>(jpeg.size());
    slot.g_pScreenShot = std::move(jpeg);
    slot.g_pScreenShotWidth = width;
    slot.g_pScreenShotHeight = height;
    slot.g_pScreenShotLastMs = ms;
}

ScreenShotSlot ScreenShotSlots::read(int i) const
{
    if (i < 0 || i >= kScreenShotSlots)
        return {};
    QMutexLocker lock(&m_mutex);
    return m_slots[i];
}

std::atomic<int64_t> &ScreenShotSlots::count(int i)
{
    return i >= 0 && i < kScreenShotSlots ? glarShotsOutstanding[i] : glShotsOutstanding;
}

bool ScreenShotSlots::tryRequest(int i)
{
    std::atomic<int64_t> &c = count(i);
    int64_t now = c.load();
    // A failed exchange reloads now, so the limit is tested against the fresh count. With 2
    // outstanding and two threads asking, one makes it 3 and the other then sees 3 and gets false.
    while (now < kMaxShotsOutstanding)
        if (c.compare_exchange_weak(now, now + 1))
            return true;
    return false;
}

void ScreenShotSlots::requestDone(int i)
{
    std::atomic<int64_t> &c = count(i);
    int64_t now = c.load();
    while (now > 0 && !c.compare_exchange_weak(now, now - 1)) {
    }
}

int64_t ScreenShotSlots::outstanding(int i) const
{
    return const_cast<ScreenShotSlots *>(this)->count(i).load();
}

void ScreenShotSlots::reset()
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < kScreenShotSlots; ++i) {
        m_slots[i] = ScreenShotSlot();
        glarShotsOutstanding[i] = 0;
    }
    glShotsOutstanding = 0;
}

ScreenShotSlots &screenShotSlots()
{
    static ScreenShotSlots store;
    return store;
}
