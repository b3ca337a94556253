// A fixed set of worker threads that share out a loop in contiguous ranges.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace felmar {

class ThreadPool {
public:
    // Ranges per thread of the plain run(): a thread held up elsewhere (or
    // a range with more to do) then delays the whole loop by little, as the
    // others take over the ranges still open.
    static constexpr unsigned kPartsPerThread = 4;

    explicit ThreadPool(unsigned threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    unsigned size() const { return unsigned(m_threads.size()) + 1; }
    // Calls fn(worker, begin, end) for `parts` contiguous ranges of
    // [0, count), each taken by the next free thread; returns when all are
    // done. `worker` names the thread that runs the range: 0 the calling
    // one, 1 .. size() - 1 the pool's, so buffers kept per worker need no
    // lock. Only as many of the pool's threads are woken as there are
    // parts beyond the caller's first.
    void run(int count, unsigned parts, const std::function<void(unsigned, int, int)> &fn);
    void run(int count, const std::function<void(unsigned, int, int)> &fn)
    {
        run(count, size() * kPartsPerThread, fn);
    }
    // As run(), in ranges of at least `least` items (the whole loop on the
    // calling thread when it has no more): a loop of cheap items then wakes
    // no more threads than it keeps busy longer than waking them costs.
    void runAtLeast(int count, int least, const std::function<void(unsigned, int, int)> &fn);

private:
    void work(unsigned worker);
    // Takes and runs the open parts of the loop numbered `loop` as
    // `worker`, until none is left.
    void takeParts(unsigned worker, uint32_t loop, const std::function<void(unsigned, int, int)> &fn, int count,
                   unsigned parts);

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_start, m_done;
    // The loop on offer, under m_mutex.
    const std::function<void(unsigned, int, int)> *m_fn = nullptr;
    int m_count = 0;
    unsigned m_parts = 0;
    uint32_t m_loop = 0; // numbers the loops, so a late thread takes no part of a newer one
    bool m_stop = false;
    // The loop's number (high half) and its next part (low half): a thread
    // takes a part without the lock, and only of the loop it was shown.
    std::atomic<uint64_t> m_next{0};
    std::atomic<unsigned> m_pending{0}; // parts not yet done
};

} // namespace felmar
