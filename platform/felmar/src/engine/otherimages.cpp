#include "otherimages.h"

#include "audio/audiofeed.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace felmar {

void fillRect(Plane *p, int l, int t, int r, int b, uint32_t rgb)
{
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, p->width);
    b = std::min(b, p->height);
    for (int y = t; y < b; ++y)
        std::fill(p->bgraData() + size_t(y) * p->width + l, p->bgraData() + size_t(y) * p->width + std::max(l, r),
                  0xFF000000u | rgb);
}

namespace {

void plot(Plane *p, int x, int y, uint32_t rgb)
{
    if (x >= 0 && y >= 0 && x < p->width && y < p->height)
        p->bgraData()[size_t(y) * p->width + x] = 0xFF000000u | rgb;
}

double dbOf(uint16_t linear)
{
    return linear ? 20 * std::log10(linear / 65535.0) : -100.0;
}

} // namespace

void drawAudioMeters(const Layout &l, Plane *out)
{
    out->resize(l.panelW, l.panelH, false);
    fillRect(out, 0, 0, out->width, out->height, 0);
    const audio::Readings r = audio::readings();
    const double T = 8, B = l.panelH - 8.0, L = 40, R = l.panelW - 4.0;
    auto yOf = [&](double db) { return int(T + (B - T) * std::clamp(-db, 0.0, 60.0) / 60.0); };
    const bool loudness = l.type == DT_LOUDNESS_METERS;
    const int count = loudness ? int(audio::kLoudnessMeters) : l.type == DT_SURROUND_METERS ? 8 : int(audio::kMaxChannels);
    const double slot = (R - L) / count;
    for (int i = 0; i < count; ++i) {
        const int x0 = int(L + i * slot + slot * 0.15), x1 = int(L + (i + 1) * slot - slot * 0.15);
        double level;
        if (loudness) {
            const int32_t v = r.loudness[i];
            if (v == 0xFFFF)
                continue;
            level = -v / 100.0;
        } else {
            level = dbOf(r.rms[i]);
        }
        const double caution = loudness ? -23 : -18;
        for (int y = yOf(level); y < int(B); ++y) {
            const double db = -(y - T) * 60.0 / (B - T);
            const uint32_t colour = db > -1 ? 0xFF3030 : db > caution ? 0xFFD020 : 0x30D040;
            fillRect(out, x0, y, x1, y + 1, colour);
        }
        if (!loudness)
            fillRect(out, x0, yOf(dbOf(r.peak[i])), x1, yOf(dbOf(r.peak[i])) + 2, 0xFFFFFF);
    }
}

void drawAudioScope(const Layout &l, Plane *out)
{
    const int W = std::max(1, l.rectR - l.rectL), H = std::max(1, l.rectB - l.rectT);
    out->resize(W, H, false);
    fillRect(out, 0, 0, W, H, 0);
    constexpr size_t kSamples = 2048;
    static thread_local std::vector<float> left(kSamples), right(kSamples);
    audio::recentSamples(0, left.data(), kSamples);
    audio::recentSamples(1, right.data(), kSamples);
    const uint32_t trace = 0x40FF60;
    switch (l.type) {
    case DT_AUDIO_SPECTRUM: {
        // Log-spaced bins of a windowed transform of the left channel.
        for (int x = 0; x < W; x += 2) {
            const double f = 20 * std::pow(24000.0 / 20, double(x) / W);
            std::complex<double> acc = 0;
            const double w = 2 * M_PI * f / audio::kSampleRate;
            for (size_t n = 0; n < kSamples; n += 2) {
                const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * n / (kSamples - 1));
                acc += double(left[n]) * hann * std::polar(1.0, -w * double(n));
            }
            const double db = 20 * std::log10(std::abs(acc) / (kSamples / 8.0) + 1e-9);
            const int top = int(H * std::clamp(-db, 0.0, 90.0) / 90.0);
            fillRect(out, x, top, x + 2, H, trace);
        }
        break;
    }
    case DT_AUDIO_VECTOR:
        for (size_t n = 0; n < kSamples; ++n) {
            // Mid up, side across, as broadcast Lissajous displays are turned.
            const double m = (left[n] + right[n]) / 2, s = (right[n] - left[n]) / 2;
            plot(out, int(W / 2 + s * W / 2), int(H / 2 - m * H / 2), trace);
        }
        break;
    case DT_AUDIO_PHASE: {
        double lr = 0, ll = 0, rr = 0;
        for (size_t n = 0; n < kSamples; ++n) {
            lr += left[n] * right[n];
            ll += left[n] * left[n];
            rr += right[n] * right[n];
        }
        const double c = ll > 0 && rr > 0 ? lr / std::sqrt(ll * rr) : 0;
        const int x = int((c + 1) / 2 * (W - 1));
        fillRect(out, std::min(x, W / 2), H / 3, std::max(x, W / 2) + 1, 2 * H / 3, c < 0 ? 0xFF3030 : trace);
        break;
    }
    case DT_AUDIO_HISTOGRAM: {
        std::vector<int> bins(size_t(W), 0);
        int peak = 1;
        for (size_t n = 0; n < kSamples; ++n) {
            int &b = bins[size_t(std::clamp(int((left[n] + 1) / 2 * W), 0, W - 1))];
            peak = std::max(peak, ++b);
        }
        for (int x = 0; x < W; ++x)
            fillRect(out, x, H - bins[size_t(x)] * H / peak, x + 1, H, trace);
        break;
    }
    default:
        for (int x = 0; x < W; ++x) {
            const size_t n = size_t(x) * kSamples / size_t(W);
            plot(out, x, int(H / 2 - left[n] * H / 2), trace);
            plot(out, x, int(H / 2 - right[n] * H / 2), 0xFF6060);
        }
        break;
    }
}

void drawPage(const Layout &l, const PageFacts &facts, Plane *out)
{
    out->resize(l.panelW, l.panelH, false);
    fillRect(out, 0, 0, l.panelW, l.panelH, 0x101418);
    const int W = l.panelW, H = l.panelH;
    const uint32_t ok = facts.signal ? 0x30C040 : 0xC03030;
    switch (l.type) {
    case DT_ANC:
        // One bar per packet the frame carries.
        for (size_t i = 0; i < facts.packets; ++i)
            fillRect(out, 8, 8 + int(i) * 20, W - 8, 8 + int(i) * 20 + 14, 0x30C040);
        break;
    case DT_AV_SYNC:
        // The measured offset: none on the board's own signals, a centred mark.
        fillRect(out, 8, H / 2 - 1, W - 8, H / 2 + 1, 0x808080);
        fillRect(out, W / 2 - 3, H / 2 - 12, W / 2 + 3, H / 2 + 12, ok);
        break;
    default: {
        // Signal lamp, then a ticker that steps with every frame.
        fillRect(out, 8, 8, 40, 40, ok);
        const int step = int(facts.frameNumber % 60);
        fillRect(out, 8, H - 16, 8 + (W - 16) * step / 59, H - 8, 0x4080FF);
        break;
    }
    }
}

} // namespace felmar
