#include "engine/density.h"

#include <array>
#include <cmath>

namespace felmar {
namespace {

// The response's spread: the linear level 1/255 of full scale shows at
// an eighth of it, a level of 1/16 at half.
constexpr double kResponseSpread = 255.0;

} // namespace

const uint16_t *densityResponse()
{
    static const std::array<uint16_t, 65536> table = [] {
        std::array<uint16_t, 65536> t{};
        const double scale = 65535.0 / std::log1p(kResponseSpread);
        for (size_t v = 0; v < t.size(); ++v)
            t[v] = uint16_t(std::lround(std::log1p(kResponseSpread * double(v) / 65535.0) * scale));
        return t;
    }();
    return table.data();
}

} // namespace felmar
