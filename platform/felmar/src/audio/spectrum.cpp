#include "spectrum.h"

extern "C" {
#include <libavutil/tx.h>
}

#include <algorithm>
#include <cmath>
#include <mutex>

namespace felmar::audio {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Sum of cosines with alternating signs: a0 - a1 cos(x) + a2 cos(2x) - ...
struct Cosines {
    double a[11];
};
constexpr Cosines kHann{{0.5, 0.5, 0, 0, 0}};
// The exact Blackman window (zeros at 3.5 and 4.5 bins).
constexpr Cosines kBlackman{{7938.0 / 18608, 9240.0 / 18608, 1430.0 / 18608, 0, 0}};
constexpr Cosines kBlackmanHarris{{0.35875, 0.48829, 0.14128, 0.01168, 0}};
constexpr Cosines kNuttall{{0.355768, 0.487396, 0.144232, 0.012604, 0}};
// The flat top of 248 dB side-lobe suppression (HFT248D, ten cosines):
// within 0.4 dB over +-1.5 bins, so a tone reads its level between bins.
constexpr Cosines kFlatTop{{1.0, 1.985844164102, 1.791176438506, 1.282075284005, 0.667777530266,
                            0.240160796576, 0.056656381764, 0.008134974479, 0.000624544650, 0.000019808998,
                            0.000000132974}};
constexpr double kFlatTopPeak = 7.03247005632; // the sum of its coefficients, its centre value

// The multiples' cosines by cos((k + 1) x) = 2 cos x cos kx - cos((k - 1) x):
// one cosine a coefficient, not eleven. The first frame a window function
// is shown in makes its table, and eleven cosines a coefficient made that
// frame's spectrum cost three of the others.
double cosines(const Cosines &c, double x)
{
    const double c1 = std::cos(x);
    double v = c.a[0], sign = -1, before = 1, now = c1;
    for (int k = 1; k < 11; ++k, sign = -sign) {
        v += sign * c.a[k] * now;
        const double next = 2 * c1 * now - before;
        before = now;
        now = next;
    }
    return v;
}

} // namespace

size_t transformLength(size_t requested)
{
    size_t n = kMinTransform;
    while (n < requested && n < kMaxTransform)
        n *= 2;
    return n;
}

void windowCoefficients(Window w, size_t n, float *out)
{
    if (n == 0)
        return;
    const double half = n > 1 ? (n - 1) / 2.0 : 1.0;
    for (size_t i = 0; i < n; ++i) {
        const double x = 2 * kPi * double(i) / double(n > 1 ? n - 1 : 1); // 0 .. 2 pi
        const double u = (double(i) - half) / half;                        // -1 .. 1
        double v = 1.0;
        switch (w) {
        case Window::None: v = 1.0; break;
        case Window::Hann: v = cosines(kHann, x); break;
        case Window::Bartlett: v = 1.0 - std::fabs(u); break;
        case Window::Welch: v = 1.0 - u * u; break;
        case Window::Blackman: v = cosines(kBlackman, x); break;
        case Window::BlackmanHarris: v = cosines(kBlackmanHarris, x); break;
        case Window::Nuttall: v = cosines(kNuttall, x); break;
        // alpha: the half length over the standard deviation.
        case Window::Gauss25: v = std::exp(-0.5 * (2.5 * u) * (2.5 * u)); break;
        case Window::Gauss35: v = std::exp(-0.5 * (3.5 * u) * (3.5 * u)); break;
        case Window::Gauss45: v = std::exp(-0.5 * (4.5 * u) * (4.5 * u)); break;
        case Window::FlatTop: v = cosines(kFlatTop, x) / kFlatTopPeak; break;
        }
        out[i] = float(v);
    }
}

namespace {

// A window's coefficients and their sum, made once per length and function
// on first use and then shared by every thread: the scopes cycle through
// the functions frame by frame, and making a table costs thousands of
// cosines.
struct WindowTable {
    std::vector<float> coefficients;
    double gain = 0; // sum of the coefficients
};

constexpr size_t kLengths = 4; // kMinTransform .. kMaxTransform

size_t lengthIndex(size_t n)
{
    size_t i = 0;
    while ((kMinTransform << i) < n && i + 1 < kLengths)
        ++i;
    return i;
}

const WindowTable &windowTable(Window w, size_t n)
{
    static WindowTable tables[kWindowCount][kLengths];
    static std::once_flag made[kWindowCount][kLengths];
    const size_t f = std::min(size_t(w), size_t(kWindowCount - 1)), i = lengthIndex(n);
    WindowTable &t = tables[f][i];
    std::call_once(made[f][i], [&] {
        const size_t length = kMinTransform << i;
        t.coefficients.resize(length);
        windowCoefficients(Window(f), length, t.coefficients.data());
        for (float c : t.coefficients)
            t.gain += c;
    });
    return t;
}

} // namespace

struct Spectrum::Plan {
    size_t length = 0;
    const WindowTable *window = nullptr;
    AVTXContext *tx = nullptr;
    av_tx_fn run = nullptr;
    std::vector<float> in;
    std::vector<AVComplexFloat> out;

    ~Plan() { av_tx_uninit(&tx); }

    bool prepare(size_t n, Window w)
    {
        if (!tx || length != n) {
            av_tx_uninit(&tx);
            const float scale = 1.0f;
            if (av_tx_init(&tx, &run, AV_TX_FLOAT_RDFT, 0, int(n), &scale, AV_TX_UNALIGNED) < 0 || !tx) {
                tx = nullptr;
                length = 0;
                return false;
            }
            in.assign(n, 0.0f);
            out.assign(n / 2 + 1, AVComplexFloat{0, 0});
        }
        length = n;
        window = &windowTable(w, n);
        return true;
    }
};

Spectrum::Spectrum() : m_plan(std::make_unique<Plan>()) {}
Spectrum::~Spectrum() = default;

bool Spectrum::compute(const float *samples, size_t n, Window w, std::vector<float> *magnitudes)
{
    n = transformLength(n);
    magnitudes->assign(n / 2 + 1, 0.0f);
    Plan &p = *m_plan;
    if (!samples || !p.prepare(n, w))
        return false;
    const float *coefficients = p.window->coefficients.data();
    for (size_t i = 0; i < n; ++i)
        p.in[i] = samples[i] * coefficients[i];
    p.run(p.tx, p.out.data(), p.in.data(), sizeof(float));
    // A sine of amplitude A centred on a bin gives |X| = A * gain / 2.
    const double toAmplitude = p.window->gain > 0 ? 2.0 / p.window->gain : 0.0;
    for (size_t k = 0; k <= n / 2; ++k) {
        const double re = p.out[k].re, im = p.out[k].im;
        (*magnitudes)[k] = float(std::sqrt(re * re + im * im) * toAmplitude);
    }
    return true;
}

} // namespace felmar::audio
