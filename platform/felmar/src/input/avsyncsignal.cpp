/*
 * Turns a source name into a test signal whose flashes and sound marks are both computed from
 * frame and sample numbers, so neither depends on which frames or blocks were asked for before.
 * The parser fills the settings; the picture and sound methods then share one calculation of where
 * a flash starts, and the sound shifts that moment by the offset. The only state that changes
 * afterwards is the cached pair of pictures.
 */
#include "avsyncsignal.h"

#include "audio/audiofeed.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace felmar {
namespace {

constexpr const char *kPrefix = "avsync:";
// Must stay a whole number: the frame arithmetic casts it to an integer.
constexpr double kPeriodSeconds = 1.0;
constexpr uint32_t kFlashFrames = 3;
constexpr double kMaxOffsetMs = 500;
constexpr double kToneHz = 1000;
constexpr double kToneAmplitude = 0.1 * 1.4142135623730951; // -20 dBFS RMS
constexpr double kMarkSeconds = 0.2;
constexpr double kPulse = 0.5;
constexpr double kFullScale = 2147483647.0;
constexpr uint16_t kBlack = 64, kWhite = 940;

// The first frame of flash k (k >= 1): the first frame starting at or after k seconds.
uint64_t flashFrame(uint64_t k, const VIDSIGNALRASTER &r)
{
    const uint64_t num = k * uint64_t(kPeriodSeconds) * r.rate;
    // Rounds up in integers, so no error builds up over long runs: at 30000/1001, flash 1 is
    // (30000 + 1000) / 1001 = frame 30, which starts at 1.001 s.
    return (num + r.scale - 1) / r.scale;
}

double frameStart(uint64_t n, const VIDSIGNALRASTER &r)
{
    return double(n) * r.scale / r.rate;
}

} // namespace

bool AvSyncSignal::parse(const std::string &name, AvSyncSignal *out)
{
    if (name.rfind(kPrefix, 0) != 0)
        return false;
    std::stringstream parts(name.substr(std::char_traits<char>::length(kPrefix)));
    std::string part;
    AvSyncSignal s;
    bool first = true;
    while (std::getline(parts, part, ',')) {
        if (first) {
            char *end = nullptr;
            const double ms = std::strtod(part.c_str(), &end);
            if (part.empty() || !end || *end != '\0' || !std::isfinite(ms) || std::fabs(ms) > kMaxOffsetMs)
                return false;
            s.m_offsetMs = ms;
            first = false;
        } else if (part == "black") {
            s.m_blackFlash = true;
        } else if (part == "pulse") {
            s.m_sound = Sound::Pulse;
        } else if (part == "silence") {
            s.m_sound = Sound::Gap;
        } else {
            return false;
        }
    }
    // An empty rest yields no part at all, so the missing offset shows only here; *out is
    // untouched on every failure.
    if (first)
        return false;
    *out = s;
    return true;
}

bool AvSyncSignal::flashing(uint32_t n, const VIDSIGNALRASTER &r)
{
    if (r.rate == 0 || r.scale == 0)
        return false;
    // The whole seconds passed when frame n starts. For k >= 1 the frame is never before
    // flashFrame(k), so the unsigned subtraction below cannot wrap.
    const uint64_t k = uint64_t(n) * r.scale / (uint64_t(kPeriodSeconds) * r.rate);
    return k >= 1 && n - flashFrame(k, r) < kFlashFrames;
}

FramePtr AvSyncSignal::picture(uint32_t n, const VIDSIGNALRASTER &raster)
{
    const int w = int(raster.width), h = int(raster.height);
    // Both pictures are built once per raster size and handed out again, keeping their content
    // ids.
    if (!m_plain || m_plain->width != w || m_plain->height != h) {
        const uint16_t ground = m_blackFlash ? kWhite : kBlack, mark = m_blackFlash ? kBlack : kWhite;
        auto plain = std::make_shared<Frame>(), flash = std::make_shared<Frame>();
        plain->allocate(w, h);
        std::fill(plain->y.begin(), plain->y.end(), ground);
        plain->contentId = newContentId();
        *flash = *plain;
        // The flash covers the middle half of the picture in both directions.
        for (int r = h / 4; r < 3 * h / 4; ++r)
            std::fill_n(flash->y.data() + size_t(r) * w + w / 4, w / 2, mark);
        // The copy above took the plain picture's id along.
        flash->contentId = newContentId();
        m_plain = plain;
        m_flash = flash;
    }
    return flashing(n, raster) ? m_flash : m_plain;
}

void AvSyncSignal::sound(int32_t *interleaved, size_t frames, unsigned channels, uint64_t start,
                         const VIDSIGNALRASTER &r) const
{
    const double rate = audio::kSampleRate;
    const double pi = std::acos(-1.0);
    // The sound events near this block: each at its flash's start minus the offset.
    const double blockStart = double(start) / rate;
    // Starting one second back catches a mark that a negative offset delays into this block; four
    // marks cover blocks of up to about 1.5 s at any allowed offset.
    const int64_t kFirst = std::max<int64_t>(1, int64_t(std::floor(blockStart / kPeriodSeconds)) - 1);
    int64_t marks[4];
    for (int i = 0; i < 4; ++i) {
        // Timed from the flash frame's real start, not the full second: 1.001 s with an offset of
        // 40 ms gives 0.961 s.
        const double t = (r.rate && r.scale ? frameStart(flashFrame(uint64_t(kFirst + i), r), r) : 1e18) -
                         m_offsetMs / 1000.0;
        marks[i] = int64_t(std::llround(t * rate));
    }
    const int64_t markLength = int64_t(kMarkSeconds * rate);
    for (size_t i = 0; i < frames; ++i) {
        const int64_t at = int64_t(start + i);
        int64_t since = -1;
        for (int64_t m : marks)
            if (at >= m && at - m < markLength)
                since = at - m;
        double v = 0;
        switch (m_sound) {
        case Sound::Burst:
            if (since >= 0)
                v = kToneAmplitude * std::sin(2 * pi * kToneHz * double(since) / rate);
            break;
        case Sound::Pulse:
            v = since == 0 ? kPulse : 0.0;
            break;
        case Sound::Gap:
            // The tone's phase follows the absolute sample, so it runs on across blocks; whole
            // cycles per second make the wrap seamless.
            if (since < 0)
                v = kToneAmplitude * std::sin(2 * pi * kToneHz * double(at % int64_t(rate)) / rate);
            break;
        }
        const int32_t s = int32_t(std::lround(v * kFullScale));
        for (unsigned c = 0; c < channels; ++c)
            interleaved[i * channels + c] = s;
    }
}

} // namespace felmar
