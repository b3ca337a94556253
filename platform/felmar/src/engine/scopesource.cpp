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

void ScopeScratch::begin(unsigned workers, size_t cells)
{
    m_cells = cells;
    m_counters.resize(workers);
    m_used.assign(workers, 0);
}

uint32_t *ScopeScratch::counters(unsigned worker)
{
    std::vector<uint32_t> &c = m_counters[worker];
    if (!m_used[worker]) {
        m_used[worker] = 1;
        // Cleared with a constant the compiler turns into a block clear:
        // assign() stores one counter at a time.
        c.resize(m_cells);
        std::fill(c.begin(), c.end(), 0u);
    }
    return c.data();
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
