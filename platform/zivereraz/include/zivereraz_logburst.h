/*
 * zivereraz - repeated log lines (C++).
 *
 * A line that a peer can make a program write at will (a refused request,
 * an accepted command that logs) would let it fill the disk through the
 * log. Such a line goes through a LogBurst under its reason: a short text
 * from a fixed set that says what happened, never one a peer chose (a file
 * name, an address). The first line of a reason is written at once; the
 * reason's later lines within the interval are counted, and when the
 * interval ends one line gives the count, under the text of the last of
 * them: "<text> (N in the last S s)". A reason that keeps coming writes one
 * line an interval; one that stops is written at once when it comes again.
 * Each reason keeps its own count: a count is never told under another
 * reason's text.
 *
 * The counts whose interval has ended are written by the burst's next
 * line of any reason, and by flushAllDue, which the part of the program
 * that owns the bursts calls from a timer, so that a count is written when
 * its interval ends also when nothing else is logged. flushAllNow writes
 * every count held, at once (before a server stops).
 *
 * Every burst reads the time from its own clock (a steady clock's
 * milliseconds; a test passes its own). Every function may be called from
 * any thread; lines are written outside the burst's lock.
 */
#ifndef ZIVERERAZ_LOGBURST_H
#define ZIVERERAZ_LOGBURST_H

#include "zivereraz.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace ziv {

class LogBurst
{
public:
    static constexpr int64_t kIntervalMs = 10000;
    // Reasons held at once; the lines of any further reason are counted
    // together (each reason is a fixed text, so this bound is never met
    // unless a caller passes a text a peer chose).
    static constexpr std::size_t kMaxReasons = 32;

    using Clock = int64_t (*)();

    static int64_t steadyNowMs()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    explicit LogBurst(Clock clock = steadyNowMs) : m_clock(clock)
    {
        std::lock_guard<std::mutex> lock(registryLock());
        registry().insert(this);
    }

    ~LogBurst()
    {
        std::lock_guard<std::mutex> lock(registryLock());
        registry().erase(this);
    }

    LogBurst(const LogBurst &) = delete;
    LogBurst &operator=(const LogBurst &) = delete;

    // Writes line, or counts it under reason.
    void log(const std::string &reason, const std::string &line)
    {
        const int64_t now = m_clock();
        std::vector<std::string> lines;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            takeDue(now, false, lines);
            std::string key = reason;
            if (m_reasons.count(key) == 0 && m_reasons.size() >= kMaxReasons - 1)
                key.clear(); // the reasons past the bound, together
            const auto found = m_reasons.find(key);
            if (found != m_reasons.end()) {
                ++found->second.counted;
                found->second.last = line;
            } else {
                m_reasons.emplace(key, Reason{now, 0, {}});
                lines.push_back(line);
            }
        }
        write(lines);
    }

    // Writes the counts whose interval has ended.
    void flushDue() { flush(false); }

    // The same for every burst of this program (or library).
    static void flushAllDue() { flushEvery(false); }
    // Writes every count held, ended or not.
    static void flushAllNow() { flushEvery(true); }

private:
    struct Reason {
        int64_t since;    // the start of its interval
        uint64_t counted; // lines left out in it
        std::string last; // the last of them
    };

    static std::mutex &registryLock()
    {
        static std::mutex lock;
        return lock;
    }

    static std::set<LogBurst *> &registry()
    {
        static std::set<LogBurst *> bursts;
        return bursts;
    }

    static void flushEvery(bool all)
    {
        std::lock_guard<std::mutex> lock(registryLock());
        for (LogBurst *burst : registry())
            burst->flush(all);
    }

    static void write(const std::vector<std::string> &lines)
    {
        for (const std::string &line : lines)
            ErrOut("%s", line.c_str());
    }

    void flush(bool all)
    {
        std::vector<std::string> lines;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            takeDue(m_clock(), all, lines);
        }
        write(lines);
    }

    // Called locked: the count lines of the intervals ended by now (of
    // every interval with all). A reason with a count begins a new
    // interval; one without is forgotten, and its next line is written.
    void takeDue(int64_t now, bool all, std::vector<std::string> &lines)
    {
        for (auto it = m_reasons.begin(); it != m_reasons.end();) {
            Reason &reason = it->second;
            if (!all && now - reason.since < kIntervalMs) {
                ++it;
                continue;
            }
            if (reason.counted == 0) {
                it = m_reasons.erase(it);
                continue;
            }
            char count[80];
            std::snprintf(count, sizeof count, " (%llu in the last %lld s)",
                          static_cast<unsigned long long>(reason.counted),
                          static_cast<long long>(std::max<int64_t>(1, (now - reason.since + 500) / 1000)));
            lines.push_back(reason.last + count);
            reason = Reason{now, 0, {}};
            ++it;
        }
    }

    const Clock m_clock;
    std::mutex m_lock;
    std::map<std::string, Reason> m_reasons;
};

} // namespace ziv

#endif
