#include "threadpool.h"

#include <pthread.h>

#include <algorithm>

namespace felmar {

ThreadPool::ThreadPool(unsigned threads)
{
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 1; i < threads; ++i)
        m_threads.emplace_back([this, i] { work(i); });
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_start.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void ThreadPool::run(int count, unsigned parts, const std::function<void(unsigned, int, int)> &fn)
{
    parts = std::max(1u, std::min(parts, unsigned(std::max(count, 1))));
    if (parts == 1 || m_threads.empty()) {
        // Nothing to share, or no one to share it with: no lock, no wake.
        for (unsigned part = 0; part < parts; ++part)
            fn(0, int(int64_t(count) * part / parts), int(int64_t(count) * (part + 1) / parts));
        return;
    }
    uint32_t loop;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        loop = ++m_loop;
        m_fn = &fn;
        m_count = count;
        m_parts = parts;
        m_pending.store(parts, std::memory_order_relaxed);
        m_next.store(uint64_t(loop) << 32, std::memory_order_release);
    }
    // Woken after the lock is let go, so that they do not wake only to wait
    // for it; the caller's own first part needs no one.
    const unsigned wake = std::min(parts - 1, unsigned(m_threads.size()));
    if (wake == m_threads.size())
        m_start.notify_all();
    else
        for (unsigned i = 0; i < wake; ++i)
            m_start.notify_one();
    takeParts(0, loop, fn, count, parts);
    if (m_pending.load(std::memory_order_acquire) != 0) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [&] { return m_pending.load(std::memory_order_acquire) == 0; });
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fn = nullptr;
}

void ThreadPool::runAtLeast(int count, int least, const std::function<void(unsigned, int, int)> &fn)
{
    const int most = std::max(1, count / std::max(least, 1));
    run(count, std::min(size() * kPartsPerThread, unsigned(most)), fn);
}

void ThreadPool::takeParts(unsigned worker, uint32_t loop, const std::function<void(unsigned, int, int)> &fn,
                           int count, unsigned parts)
{
    uint64_t next = m_next.load(std::memory_order_acquire);
    for (;;) {
        if (uint32_t(next >> 32) != loop || uint32_t(next) >= parts)
            return;
        if (!m_next.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel))
            continue;
        const unsigned part = uint32_t(next);
        fn(worker, int(int64_t(count) * part / parts), int(int64_t(count) * (part + 1) / parts));
        if (m_pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // The last part: the caller may be waiting (under the lock, so
            // that the wake cannot fall between its look and its wait).
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done.notify_all();
        }
        next = m_next.load(std::memory_order_acquire);
    }
}

void ThreadPool::work(unsigned worker)
{
    // Named like the engine's thread, so that a look at the process's
    // threads tells the board's scope work from the program's own.
    pthread_setname_np(pthread_self(), "felmarScopes");
    uint32_t seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_start.wait(lock, [&] { return m_stop || (m_fn && m_loop != seen); });
        if (m_stop)
            return;
        seen = m_loop;
        const auto *fn = m_fn;
        const int count = m_count;
        const unsigned parts = m_parts;
        lock.unlock();
        takeParts(worker, seen, *fn, count, parts);
        lock.lock();
    }
}

} // namespace felmar
