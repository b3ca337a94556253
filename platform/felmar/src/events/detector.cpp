#include "events/detector.h"

#include <zivereraz.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace felmar {
namespace events {
namespace {

constexpr uint32_t kFaultStart = 1;
constexpr uint32_t kFaultEnd = 5;
constexpr uint32_t kCodeBase = 100; // event code: 100 + the kind's position
// Samples whose summed squared differences still fit 32 bits (1023 squared
// each), so that the inner loops add in 32-bit lanes.
constexpr size_t kSumRun = 4096;

uint32_t codeOf(const char *kind)
{
    for (int i = 0; i < kHkxEventKindCount; ++i)
        if (std::strcmp(kHkxEventKinds[i].name, kind) == 0)
            return kCodeBase + uint32_t(i);
    return kCodeBase + uint32_t(kHkxEventKindCount);
}

// The label's default ("Lines (5)" gives 5).
double labelDefault(const char *label)
{
    const char *open = std::strchr(label, '(');
    double value = 0;
    if (open)
        std::from_chars(open + 1, label + std::strlen(label), value);
    return value;
}

std::string labelName(const char *label)
{
    const char *space = std::strchr(label, ' ');
    return space ? std::string(label, space) : std::string(label);
}

// Limits are text in the C locale whatever the process's locale.
bool storedNumber(const std::string &path, const std::string &name, double *value)
{
    char text[64] = {};
    uint32_t size = sizeof text;
    if (kvCFGValueString(KVCFG_SHARED, path.c_str(), name.c_str(), text, &size, KVCFG_READ) != 0)
        return false;
    const char *begin = text;
    while (*begin == ' ')
        ++begin;
    const auto [end, ec] = std::from_chars(begin, text + std::strlen(text), *value);
    return ec == std::errc() && end != begin;
}

int frames(double value)
{
    return int(std::clamp(value, 0.0, 1e6));
}

// The samples of a plane, as far as the plane holds them.
size_t planeSamples(const std::vector<uint16_t> &plane, int width, int height)
{
    return width > 0 && height > 0 ? std::min(plane.size(), size_t(width) * size_t(height)) : 0;
}

struct Extremes {
    uint16_t lo = 0xFFFF, hi = 0;
};

// A plane's extremes in one pass, sixteen lanes at a time.
__attribute__((target_clones("avx2", "default"))) void extremesOf(const uint16_t *__restrict p, size_t n,
                                                                   Extremes *e)
{
    typedef uint16_t Lanes __attribute__((vector_size(32)));
    constexpr size_t kWide = sizeof(Lanes) / sizeof(uint16_t);
    Lanes lo = Lanes{} + e->lo, hi = Lanes{} + e->hi; // the extremes so far in every lane
    size_t i = 0;
    for (; i + kWide <= n; i += kWide) {
        Lanes v;
        std::memcpy(&v, p + i, sizeof v);
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    uint16_t least = e->lo, most = e->hi;
    for (size_t k = 0; k < kWide; ++k) {
        least = std::min(least, lo[k]);
        most = std::max(most, hi[k]);
    }
    for (; i < n; ++i) {
        least = std::min(least, p[i]);
        most = std::max(most, p[i]);
    }
    e->lo = least;
    e->hi = most;
}

// Luma differences summed in integers: exact, whatever the order, so a
// frame compared with kept samples gives what two frames give.
struct DifferenceSums {
    uint64_t absolute = 0;
    uint64_t squares = 0;
    size_t count = 0;

    void add(const uint16_t *p, const uint16_t *q, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            const int e = int(p[i]) - int(q[i]);
            absolute += uint64_t(e < 0 ? -e : e);
            squares += uint64_t(e * e); // at most 1023 squared
        }
        count += n;
    }

    Difference result() const
    {
        Difference d;
        if (count == 0)
            return d;
        d.mean = double(absolute) / 1023.0 / double(count);
        const double mse = double(squares) / (1023.0 * 1023.0) / double(count);
        d.psnr = mse > 0 ? std::min(144.0, 10.0 * std::log10(1.0 / mse)) : 144.0;
        return d;
    }
};

// Samples keepRun's inner loop takes at a time, each in a lane of its own
// until the end of the run: loops of a fixed length over lanes kept in
// registers are what the compiler vectorises.
constexpr size_t kLanes = 32;

// One sample of keepRun.
inline void keepSample(uint16_t v, uint16_t *kept, uint16_t *lo, uint16_t *hi, uint32_t *absolute,
                       uint32_t *squares)
{
    *lo = std::min(*lo, v);
    *hi = std::max(*hi, v);
    const int32_t d = int32_t(v) - int32_t(*kept);
    const uint32_t a = uint32_t(d < 0 ? -d : d);
    *absolute += a;
    *squares += a * a;
    *kept = v;
}

// One run of at most kSumRun samples against the kept ones, which it then
// replaces: the extremes and the differences in the same pass, in 32-bit
// sums.
__attribute__((target_clones("avx2", "default"))) void keepRun(const uint16_t *__restrict y,
                                                                uint16_t *__restrict kept, size_t n, Extremes *e,
                                                                DifferenceSums *sums)
{
    uint16_t lo[kLanes], hi[kLanes];
    uint32_t absolute[kLanes] = {}, squares[kLanes] = {};
    std::fill_n(lo, kLanes, e->lo);
    std::fill_n(hi, kLanes, e->hi);
    size_t i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (size_t k = 0; k < kLanes; ++k)
            keepSample(y[i + k], kept + i + k, &lo[k], &hi[k], &absolute[k], &squares[k]);
    for (; i < n; ++i)
        keepSample(y[i], kept + i, &lo[0], &hi[0], &absolute[0], &squares[0]);
    e->lo = *std::min_element(lo, lo + kLanes);
    e->hi = *std::max_element(hi, hi + kLanes);
    // A run is short enough for its sums to fit 32 bits.
    sums->absolute += std::accumulate(absolute, absolute + kLanes, uint32_t(0));
    sums->squares += std::accumulate(squares, squares + kLanes, uint32_t(0));
    sums->count += n;
}

// 8-bit codes of the extremes are the extremes of the 8-bit codes.
void lumaCodes(const Extremes &e, FrameStats *s)
{
    if (e.lo > e.hi)
        return;
    s->yMin = e.lo >> 2;
    s->yMax = e.hi >> 2;
}

} // namespace

void measureChroma(const Frame &frame, FrameStats *stats)
{
    const size_t n = planeSamples(frame.cb, frame.chromaWidth(), frame.height);
    Extremes e;
    extremesOf(frame.cb.data(), n, &e);
    extremesOf(frame.cr.data(), std::min(n, frame.cr.size()), &e);
    if (e.lo > e.hi)
        return;
    stats->cMin = e.lo >> 2;
    stats->cMax = e.hi >> 2;
}

FrameStats measure(const Frame &frame)
{
    FrameStats s;
    Extremes e;
    extremesOf(frame.y.data(), planeSamples(frame.y, frame.width, frame.height), &e);
    lumaCodes(e, &s);
    measureChroma(frame, &s);
    return s;
}

Difference difference(const Frame &a, const Frame &b)
{
    if (a.width != b.width || a.height != b.height)
        return Difference{1, 0};
    DifferenceSums sums;
    sums.add(a.y.data(), b.y.data(),
             std::min(planeSamples(a.y, a.width, a.height), planeSamples(b.y, b.width, b.height)));
    return sums.result();
}

Difference LumaSamples::replace(const Frame &frame, FrameStats *stats)
{
    const size_t n = planeSamples(frame.y, frame.width, frame.height);
    const bool comparable = !m_values.empty() && frame.width == m_width && frame.height == m_height &&
                            n == m_values.size();
    m_width = frame.width;
    m_height = frame.height;
    // A picture of a new size is kept before it is measured, and so
    // compares with itself: the answer is then a change.
    if (!comparable)
        m_values.assign(frame.y.data(), frame.y.data() + n);
    Extremes e;
    DifferenceSums sums;
    for (size_t i = 0; i < n; i += kSumRun)
        keepRun(frame.y.data() + i, m_values.data() + i, std::min(kSumRun, n - i), &e, &sums);
    if (stats)
        lumaCodes(e, stats);
    return comparable ? sums.result() : Difference{1, 0};
}

int audioPeak16(const int32_t *samples, size_t count)
{
    int64_t peak = 0;
    for (size_t i = 0; i < count; ++i)
        peak = std::max<int64_t>(peak, std::llabs(int64_t(samples[i])));
    return int(peak >> 16);
}

int FaultTimer::update(bool condition, int start, int end, int frames)
{
    if (condition != m_active) {
        m_run += std::max(1, frames);
        if (m_run >= std::max(1, m_active ? end : start)) {
            m_active = condition;
            m_run = 0;
            return m_active ? 1 : -1;
        }
    } else {
        m_run = 0;
    }
    return 0;
}

double KindLimits::operator[](const char *name) const
{
    const auto it = values.find(name);
    return it == values.end() ? 0 : it->second;
}

const KindLimits &Detector::limits(const char *kind) const
{
    static const KindLimits none;
    const auto it = m_limits.find(kind);
    return it == m_limits.end() ? none : it->second;
}

void Detector::loadLimits()
{
    for (const HkxEventKind &kind : kHkxEventKinds) {
        const std::string path = std::string(HKX_EVENT_LIMITS_KEY) + kind.name;
        KindLimits &limits = m_limits[kind.name];
        uint32_t enabled = 0;
        kvCFGValueDword(KVCFG_SHARED, path.c_str(), "Enabled", &enabled, KVCFG_READ);
        limits.enabled = enabled != 0;
        for (int i = 0; i < kind.count; ++i) {
            const std::string name = labelName(kind.limits[i].label);
            double value = labelDefault(kind.limits[i].label);
            storedNumber(path, name, &value);
            limits.values[name] = value;
        }
    }
}

void Detector::report(Fault &fault, bool condition, int start, int end, const char *detail)
{
    const int change = fault.timer.update(condition, start, end, m_periods);
    if (change == 0)
        return;
    const std::string title = change > 0 ? std::string(fault.title) : std::string(fault.title) + " ended";
    kvEventLog_Event(codeOf(fault.kind), change > 0 ? kFaultStart : kFaultEnd, fault.kind, title.c_str(),
                     detail, "");
}

void Detector::frame(const FramePtr &frame, int audioPeak, double framesPerSecond, int periods)
{
    std::lock_guard<std::mutex> lock(m_frameLock);
    if (m_reload.exchange(false))
        loadLimits();
    if (!frame)
        return;
    m_periods = periods;
    const Frame &picture = *frame;
    // The same picture again: the same measures, and no difference.
    Difference d;
    if (picture.contentId != m_lastContent || !m_haveLast) {
        m_stats = FrameStats();
        m_chromaMeasured = false;
        d = m_last.replace(picture, &m_stats);
    }
    const FrameStats &s = m_stats;
    char detail[160];

    const KindLimits &single = limits("SingleColor");
    if (single.enabled) {
        const int blackMax = int(single["BlackFrameYMax"]);
        const int whiteMin = int(single["WhiteFrameYMin"]);
        const int range = int(single["SingleColorRange"]);
        const bool black = s.yMax <= blackMax;
        const bool white = s.yMin >= whiteMin;
        const bool lumaFlat = !black && !white && s.yMax - s.yMin <= range;
        // Chroma decides only a picture of flat luma, and is written only
        // when a fault ends; a moving picture's chroma is left unread.
        if (!m_chromaMeasured && (lumaFlat || m_single.timer.active())) {
            measureChroma(picture, &m_stats);
            m_chromaMeasured = true;
        }
        const bool flat = lumaFlat && s.cMax - s.cMin <= range;
        std::snprintf(detail, sizeof detail, "Y max %d; limit %d", s.yMax, blackMax);
        report(m_black, black, frames(single["BlackFrameDur"]), 1, detail);
        std::snprintf(detail, sizeof detail, "Y min %d; limit %d", s.yMin, whiteMin);
        report(m_white, white, frames(single["WhiteFrameDur"]), 1, detail);
        std::snprintf(detail, sizeof detail, "Y range %d; C range %d; limit %d", s.yMax - s.yMin, s.cMax - s.cMin,
                      range);
        report(m_single, flat, frames(single["SingleColorFrameDur"]), 1, detail);
    }

    const KindLimits &still = limits("StillFrames");
    if (still.enabled) {
        const bool same = d.mean <= still["DiffMax"] && d.psnr >= still["PSNRCheckY"];
        // Limit: seconds of still picture before it counts as frozen.
        const int start = frames(still["Limit"] * framesPerSecond);
        std::snprintf(detail, sizeof detail, "difference %.4f; limit %.4f; PSNR %.1f dB; limit %.1f dB", d.mean,
                      still["DiffMax"], d.psnr, still["PSNRCheckY"]);
        report(m_still, same, start, frames(still["FrameDur"]), detail);
    }

    const KindLimits &luma = limits("YComponent");
    if (luma.enabled) {
        std::snprintf(detail, sizeof detail, "Y max %d; limit %d", s.yMax, int(luma["Max"]));
        report(m_yHigh, s.yMax > int(luma["Max"]), frames(luma["MaxFrameDur"]), 1, detail);
        std::snprintf(detail, sizeof detail, "Y min %d; limit %d", s.yMin, int(luma["Min"]));
        report(m_yLow, s.yMin < int(luma["Min"]), frames(luma["MinFrameDur"]), 1, detail);
    }

    const KindLimits &silence = limits("Silence");
    if (silence.enabled && audioPeak >= 0) {
        std::snprintf(detail, sizeof detail, "peak %d; limit %d", audioPeak, int(silence["Limit"]));
        report(m_silence, audioPeak < int(silence["Limit"]), frames(silence["FrameDur"]), 1, detail);
    }

    m_lastContent = picture.contentId;
    m_haveLast = true;
}

Detector &detector()
{
    // Never destroyed, as the script's timeline: the engine thread uses it.
    static Detector *d = new Detector;
    return *d;
}

} // namespace events
} // namespace felmar
