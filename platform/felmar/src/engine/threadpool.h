// A fixed set of worker threads that split a loop into contiguous ranges.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace felmar {

class ThreadPool {
public:
    explicit ThreadPool(unsigned threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    unsigned size() const { return unsigned(m_threads.size()) + 1; }
    // Calls fn(part, begin, end) for `parts` contiguous ranges of [0, count)
    // on the workers and the calling thread; returns when all are done.
    void run(int count, unsigned parts, const std::function<void(unsigned, int, int)> &fn);
    void run(int count, const std::function<void(unsigned, int, int)> &fn) { run(count, size(), fn); }

private:
    void work();

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_start, m_done;
    const std::function<void(unsigned, int, int)> *m_fn = nullptr;
    int m_count = 0;
    unsigned m_parts = 0, m_next = 0, m_pending = 0;
    uint64_t m_generation = 0;
    bool m_stop = false;
};

} // namespace felmar
