// Large buffers of the pictures before (the input's frames, the panels'
// images), drawn over once nobody holds them any more: a fresh one per
// frame costs a zero fill and its page faults on top of the drawing.
#pragma once

#include <cstddef>
#include <memory>

namespace felmar {

template <typename T, size_t N>
class Spares {
public:
    // One nobody else holds, else a new one.
    std::shared_ptr<T> take()
    {
        for (std::shared_ptr<const T> &spare : m_spares)
            if (spare && spare.use_count() == 1) {
                auto reuse = std::const_pointer_cast<T>(spare);
                spare.reset();
                return reuse;
            }
        return std::make_shared<T>();
    }
    // Kept in place of the oldest.
    void keep(std::shared_ptr<const T> old)
    {
        if (!old)
            return;
        m_spares[m_next] = std::move(old);
        m_next = (m_next + 1) % N;
    }
    void clear()
    {
        for (std::shared_ptr<const T> &spare : m_spares)
            spare.reset();
    }

private:
    std::shared_ptr<const T> m_spares[N];
    size_t m_next = 0;
};

} // namespace felmar
