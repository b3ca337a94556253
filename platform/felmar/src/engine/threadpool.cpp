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
    std::unique_lock<std::mutex> lock(m_mutex);
    m_fn = &fn;
    m_count = count;
    m_parts = parts;
    m_next = 0;
    m_pending = parts;
    if (parts > 1)
        m_start.notify_all();
    // The caller takes parts too.
    while (m_next < m_parts) {
        const unsigned part = m_next++;
        lock.unlock();
        fn(0, int(int64_t(count) * part / parts), int(int64_t(count) * (part + 1) / parts));
        lock.lock();
        --m_pending;
    }
    m_done.wait(lock, [&] { return m_pending == 0; });
    m_fn = nullptr;
}

void ThreadPool::work(unsigned worker)
{
    // Named like the engine's thread, so that a look at the process's
    // threads tells the board's scope work from the program's own.
    pthread_setname_np(pthread_self(), "felmarScopes");
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_start.wait(lock, [&] { return m_stop || (m_fn && m_next < m_parts); });
        if (m_stop)
            return;
        const unsigned part = m_next++;
        const auto *fn = m_fn;
        const int count = m_count;
        const unsigned parts = m_parts;
        lock.unlock();
        (*fn)(worker, int(int64_t(count) * part / parts), int(int64_t(count) * (part + 1) / parts));
        lock.lock();
        if (--m_pending == 0)
            m_done.notify_all();
    }
}

} // namespace felmar
