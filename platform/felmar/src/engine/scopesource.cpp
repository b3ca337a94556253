#include "engine/scopes.h"

#include <algorithm>

namespace felmar {

ScopeSource ScopeSource::whole(const Frame &f)
{
    ScopeSource s;
    s.frame = &f;
    s.right = f.width;
    s.bottom = f.height;
    s.matrix = matrixOf(kSpaceAuto, f.height);
    return s;
}

ThreadPool &poolFor(ThreadPool &pool, size_t cells)
{
    // One per calling thread: a pool runs one loop at a time.
    static thread_local ThreadPool alone(1);
    return cells < kPoolCells ? alone : pool;
}

void ScopeScratch::begin(unsigned workers, size_t cells)
{
    m_cells = cells;
    m_counters.resize(workers);
    m_used.assign(workers, 0);
    m_clear.resize(workers, 1);
}

uint32_t *ScopeScratch::counters(unsigned worker)
{
    std::vector<uint32_t> &c = m_counters[worker];
    if (!m_used[worker]) {
        m_used[worker] = 1;
        // Counters set back to zero by their last pass, longer ones
        // included, need no clearing (a vector grows with zeros).
        if (m_clear[worker]) {
            m_clear[worker] = 0;
            c.resize(std::max(c.size(), m_cells));
            return c.data();
        }
        // Cleared in blocks the compiler turns into block clears (assign()
        // stores one counter at a time); blocks small enough that the C
        // library clears them through the cache, where the counting finds
        // them, and not around it as it does a large clear.
        constexpr size_t kBlock = 16384;
        c.resize(m_cells);
        for (size_t i = 0; i < m_cells; i += kBlock)
            std::fill(c.begin() + ptrdiff_t(i), c.begin() + ptrdiff_t(std::min(m_cells, i + kBlock)), 0u);
    }
    return c.data();
}

void ScopeScratch::zeroed(unsigned worker)
{
    m_clear[worker] = 1;
}

std::vector<const uint32_t *> ScopeScratch::counted() const
{
    std::vector<const uint32_t *> out;
    for (size_t w = 0; w < m_used.size(); ++w)
        if (m_used[w])
            out.push_back(m_counters[w].data());
    return out;
}
} // namespace felmar
