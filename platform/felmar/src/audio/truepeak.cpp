#include "truepeak.h"

#include <algorithm>
#include <cmath>

namespace felmar::audio {
namespace {

constexpr size_t kPhases = 4;        // points per sample period
constexpr double kKaiserBeta = 8.0;  // stop band about 80 dB down
constexpr double kPi = 3.14159265358979323846;

// Coefficients of the three points between sample kTaps/2 - 1 and kTaps/2
// of a window of kTaps samples; each phase sums to 1, so a constant
// passes unchanged.
struct Phases {
    std::array<std::array<float, TruePeak::kTaps>, kPhases - 1> c{};

    Phases()
    {
        constexpr double half = TruePeak::kTaps / 2.0;
        const double norm = std::cyl_bessel_i(0.0, kKaiserBeta);
        for (size_t p = 1; p < kPhases; ++p) {
            double sum = 0;
            std::array<double, TruePeak::kTaps> h{};
            for (size_t k = 0; k < TruePeak::kTaps; ++k) {
                // Distance from the point to sample k, in sample periods.
                const double u = double(k) - (half - 1.0) - double(p) / kPhases;
                const double sinc = std::sin(kPi * u) / (kPi * u);
                const double r = u / half;
                const double window = std::cyl_bessel_i(0.0, kKaiserBeta * std::sqrt(std::max(0.0, 1 - r * r))) / norm;
                h[k] = sinc * window;
                sum += h[k];
            }
            for (size_t k = 0; k < TruePeak::kTaps; ++k)
                c[p - 1][k] = float(h[k] / sum);
        }
    }
};

const Phases &phases()
{
    static const Phases p;
    return p;
}

} // namespace

float TruePeak::process(const float *in, size_t frames)
{
    const Phases &f = phases();
    float peak = 0.0f;
    std::array<float, 2 * kTaps> window;
    size_t done = 0;
    while (done < frames) {
        // Work through the new samples kTaps at a time behind the history.
        const size_t n = std::min(kTaps, frames - done);
        std::copy(m_history.begin(), m_history.end(), window.begin());
        std::copy(in + done, in + done + n, window.begin() + kTaps);
        // Windows starting before the first known sample are not filtered.
        const size_t firstWhole = kTaps - m_known;
        for (size_t i = 1; i <= n; ++i) {
            const float *w = window.data() + i;
            peak = std::max(peak, std::fabs(w[kTaps - 1]));
            if (i < firstWhole)
                continue;
            for (const auto &c : f.c) {
                float y = 0.0f;
                for (size_t k = 0; k < kTaps; ++k)
                    y += c[k] * w[k];
                peak = std::max(peak, std::fabs(y));
            }
        }
        std::copy(window.begin() + n, window.begin() + n + kTaps, m_history.begin());
        m_known = std::min(kTaps, m_known + n);
        done += n;
    }
    return peak;
}

} // namespace felmar::audio
