// A fixed set of worker threads that share out a loop in contiguous ranges.
#pragma once

#include <condition_variable>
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
    // lock.
    void run(int count, unsigned parts, const std::function<void(unsigned, int, int)> &fn);
    void run(int count, const std::function<void(unsigned, int, int)> &fn)
    {
        run(count, size() * kPartsPerThread, fn);
    }

private:
    void work(unsigned worker);

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_start, m_done;
    const std::function<void(unsigned, int, int)> *m_fn = nullptr;
    int m_count = 0;
    unsigned m_parts = 0, m_next = 0, m_pending = 0;
    bool m_stop = false;
};

} // namespace felmar
