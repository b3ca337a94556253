/*
 * zivereraz - repeated log lines (C++).
 *
 * A line that a peer can make a program write at will (a refused request)
 * would let it fill the disk through the log. Such a line goes through one
 * LogBurst: it is written at its first occurrence, and then at most once
 * per interval, telling how many were left out since the last one written.
 */
#ifndef ZIVERERAZ_LOGBURST_H
#define ZIVERERAZ_LOGBURST_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace ziv {

class LogBurst
{
public:
    static constexpr int64_t kIntervalMs = 10000;

    /* Whether the line of this moment (nowMs on a steady clock) is written;
     * note then gets what to add to it: "" or " (N more since the last)". */
    bool admit(int64_t nowMs, std::string &note)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_written && nowMs - m_lastMs < kIntervalMs) {
            ++m_leftOut;
            return false;
        }
        note.clear();
        if (m_leftOut > 0) {
            char text[64];
            std::snprintf(text, sizeof text, " (%llu more since the last)",
                          static_cast<unsigned long long>(m_leftOut));
            note = text;
        }
        m_written = true;
        m_lastMs = nowMs;
        m_leftOut = 0;
        return true;
    }

    /* The same on the steady clock of this moment. */
    bool admit(std::string &note)
    {
        using namespace std::chrono;
        return admit(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count(), note);
    }

private:
    std::mutex m_lock;
    bool m_written = false;
    int64_t m_lastMs = 0;
    uint64_t m_leftOut = 0;
};

} // namespace ziv

#endif
