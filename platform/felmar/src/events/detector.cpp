#include "events/detector.h"

#include <zivereraz.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace felmar {
namespace events {
namespace {

// Every fourth sample of every sixteenth line: a fault covers the picture,
// and fewer lines touch fewer cache lines of a frame fresh from the input.
constexpr int kColumnStep = 4;
constexpr int kRowStep = 16;
constexpr uint32_t kFaultStart = 1;
constexpr uint32_t kFaultEnd = 5;
constexpr uint32_t kCodeBase = 100; // event code: 100 + the kind's position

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

int sampledColumns(int width)
{
    return width > 0 ? (width + kColumnStep - 1) / kColumnStep : 0;
}

int sampledRows(int height)
{
    return height > 0 ? (height + kRowStep - 1) / kRowStep : 0;
}

// Luma differences summed in integers: exact, whatever the order, so a
// frame compared with kept samples gives what two frames give.
struct DifferenceSums {
    uint64_t absolute = 0;
    uint64_t squares = 0;
    size_t count = 0;

    // Sample i of the row is p[i * kColumnStep] against q[i * qStep].
    void add(const uint16_t *p, const uint16_t *q, int qStep, int columns)
    {
        for (int i = 0; i < columns; ++i) {
            const int e = int(p[i * kColumnStep]) - int(q[i * qStep]);
            absolute += uint64_t(e < 0 ? -e : e);
            squares += uint64_t(e * e); // at most 1023 squared
        }
        count += size_t(columns);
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

} // namespace

FrameStats measure(const Frame &frame)
{
    // Extremes in locals over plain indexed loads: the compiler keeps them
    // in registers and vectorises the row.
    int yMin = 0xFFFF, yMax = 0, cMin = 0xFFFF, cMax = 0;
    const int columns = sampledColumns(frame.width);
    constexpr int kChromaStep = kColumnStep / 2;
    for (int r = 0; r < frame.height; r += kRowStep) {
        const uint16_t *y = frame.row(r);
        const uint16_t *cb = frame.cbRow(r);
        const uint16_t *cr = frame.crRow(r);
        for (int i = 0; i < columns; ++i) {
            const int v = y[i * kColumnStep];
            const int b = cb[i * kChromaStep], c = cr[i * kChromaStep];
            yMin = std::min(yMin, v);
            yMax = std::max(yMax, v);
            cMin = std::min(cMin, std::min(b, c));
            cMax = std::max(cMax, std::max(b, c));
        }
    }
    // 8-bit codes of the extremes are the extremes of the 8-bit codes.
    FrameStats s;
    if (columns > 0 && frame.height > 0) {
        s.yMin = yMin >> 2;
        s.yMax = yMax >> 2;
        s.cMin = cMin >> 2;
        s.cMax = cMax >> 2;
    }
    return s;
}

Difference difference(const Frame &a, const Frame &b)
{
    if (a.width != b.width || a.height != b.height)
        return Difference{1, 0};
    DifferenceSums sums;
    for (int r = 0; r < a.height; r += kRowStep)
        sums.add(a.row(r), b.row(r), kColumnStep, sampledColumns(a.width));
    return sums.result();
}

Difference LumaSamples::replace(const Frame &frame)
{
    const int columns = sampledColumns(frame.width);
    const bool comparable = !m_values.empty() && frame.width == m_width && frame.height == m_height;
    m_width = frame.width;
    m_height = frame.height;
    m_values.resize(size_t(sampledRows(frame.height)) * size_t(columns));
    DifferenceSums sums;
    uint16_t *kept = m_values.data();
    for (int r = 0; r < frame.height; r += kRowStep, kept += columns) {
        const uint16_t *y = frame.row(r);
        if (comparable)
            sums.add(y, kept, 1, columns);
        for (int i = 0; i < columns; ++i)
            kept[i] = y[i * kColumnStep];
    }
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
    if (m_reload.exchange(false))
        loadLimits();
    if (!frame)
        return;
    m_periods = periods;
    const Frame &picture = *frame;
    // The same picture again: the same measures, and no difference.
    Difference d;
    if (picture.contentId != m_lastContent || !m_haveLast) {
        m_stats = measure(picture);
        d = m_last.replace(picture);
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
        const bool flat = !black && !white && s.yMax - s.yMin <= range && s.cMax - s.cMin <= range;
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
