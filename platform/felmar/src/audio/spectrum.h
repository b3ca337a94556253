// The audio spectrum's transform: a window function over the last N
// samples (N a power of two from 256 to 2048), a real FFT (FFmpeg's
// libavutil transforms), and the magnitude of every bin from 0 Hz to the
// Nyquist frequency. Magnitudes are scaled by the window's coherent gain,
// so a full-scale sine centred on a bin reads 1.0 (0 dBFS) whatever the
// window. Not thread-safe: each user keeps its own Spectrum.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace felmar::audio {

// The window functions of the spectrum's "Function" list, in its order.
enum class Window {
    None,
    Hann,
    Bartlett,
    Welch,
    Blackman,
    BlackmanHarris,
    Nuttall,
    Gauss25,
    Gauss35,
    Gauss45,
    FlatTop,
};
constexpr int kWindowCount = 11;

constexpr size_t kMinTransform = 256, kMaxTransform = 2048;

// The transform length actually used for a requested one: a power of two
// within kMinTransform..kMaxTransform (a request outside is clamped).
size_t transformLength(size_t requested);

// The n coefficients of a window (symmetric, peak 1 at the centre).
void windowCoefficients(Window w, size_t n, float *out);

class Spectrum {
public:
    Spectrum();
    ~Spectrum();
    Spectrum(const Spectrum &) = delete;
    Spectrum &operator=(const Spectrum &) = delete;

    // Magnitudes of bins 0..n/2 (n/2 + 1 values) of `samples` (n of them,
    // oldest first) under window w; n is taken through transformLength, so
    // `samples` must hold at least that many. False (magnitudes zero) when
    // the transform cannot be set up.
    bool compute(const float *samples, size_t n, Window w, std::vector<float> *magnitudes);

private:
    struct Plan;
    std::unique_ptr<Plan> m_plan;
};

} // namespace felmar::audio
