// Overlay and gesture rules of the scope panels.
#include "overlayrules.h"

#include "glvideo_private.h"
#include "panelrules.h"

#include <picturefit.h>

#include <algorithm>
#include <cmath>

namespace panel {

namespace {

// Both bounds are exclusive; zoomLimit turns what lies between them into exactly 1.
constexpr float kSnapLow = 0.9999f, kSnapHigh = 1.0001f;

int clampInt(int64_t v, int64_t lo, int64_t hi)
{
    return int(std::clamp(v, lo, hi));
}

// Rounds toward zero and clamps while still in double, because casting a double outside int's
// range is undefined. NaN and both infinities give lo.
int truncClamped(double v, int lo, int hi)
{
    if (!std::isfinite(v))
        return lo;
    return int(std::clamp(std::trunc(v), double(lo), double(hi)));
}

} // namespace

bool fetchesNothing(GraticuleClass c)
{
    return c == GRAT_NONE || c == GRAT_DATA || c == GRAT_STREAM_INFO || c == GRAT_ANC;
}

// A waveform row takes any of nine draw types as its answer, and an audio scope row any type of
// its own class. Every other row needs exactly the type it asked for.
bool acceptsAnswer(GraticuleClass rowClass, int drawType, int answered)
{
    switch (rowClass) {
    case GRAT_WAVEFORM:
        return answered == DT_WAVE || answered == DT_WAVE_RGB || answered == DT_WAVE_5 || answered == DT_YCBCR_VECTOR ||
               answered == DT_CHANNEL_PLOT || answered == DT_YC_PEAK || answered == DT_LUMA_PEAK ||
               answered == DT_LUMA_Q_VECTOR || answered == DT_COLOR_CUBE;
    case GRAT_AUDIO_SCOPE:
        return graticuleClassFor(answered) == GRAT_AUDIO_SCOPE;
    default:
        return answered == drawType;
    }
}

// The six types listed here are also accepted by acceptsAnswer for a waveform row; a type added
// only here would be turned down there. GRAT_PLOT has the same structureBytes as GRAT_WAVEFORM, so
// the switch changes the painter but not the size.
GraticuleClass classAfterAnswer(GraticuleClass rowClass, int answered)
{
    if (rowClass == GRAT_WAVEFORM && (answered == DT_YCBCR_VECTOR || answered == DT_CHANNEL_PLOT ||
                                      answered == DT_YC_PEAK || answered == DT_LUMA_PEAK ||
                                      answered == DT_LUMA_Q_VECTOR || answered == DT_COLOR_CUBE))
        return GRAT_PLOT;
    return rowClass;
}

uint32_t structureBytes(GraticuleClass c)
{
    switch (c) {
    case GRAT_VECTOR: return glvideo::kVectorBytes;
    case GRAT_WAVEFORM:
    case GRAT_PLOT: return glvideo::kWaveformBytes;
    case GRAT_HISTOGRAM: return glvideo::kHistogramBytes;
    case GRAT_CHROMATICITY: return glvideo::kCieBytes;
    case GRAT_AUDIO_SCOPE: return glvideo::kAudioScopeBytes;
    case GRAT_IP_TIMING:
    case GRAT_AVSYNC:
    case GRAT_IP_TIMING_ALT: return glvideo::kTimingBytes;
    case GRAT_AUDIO_METERS:
    case GRAT_SURROUND_METERS:
    case GRAT_LOUDNESS_METERS: return glvideo::kAudioMeterBytes;
    case GRAT_BAR_GAMUT: return glvideo::kBarGamutBytes;
    default: return 0;
    }
}

QRect pictureRect(int w, int h, uint32_t vw, uint32_t vh)
{
    // Without a usable size the result is the whole panel. This QRect constructor takes inclusive
    // corners, hence the - 1.
    if (vw == 0 || vh == 0 || w <= 0 || h <= 0)
        return QRect(QPoint(0, 0), QPoint(w - 1, h - 1));
    // The pixels the panel draws the picture at.
    const HkxPictureRect fit =
        hkxFitPicture(w, h, int(std::min<uint32_t>(vw, INT32_MAX)), int(std::min<uint32_t>(vh, INT32_MAX)));
    return QRect(fit.left, fit.top, fit.width, fit.height);
}

// Counts the rows beyond the nominal height in panel pixels, scaled by width: 1920 x 1125 on a
// panel 960 wide gives 960 / 1920 * 45 = 22.5, so 22. Other widths give 0.
int extraLines(int w, uint32_t vw, uint32_t vh)
{
    double e = 0;
    // As a double, so that fewer rows than nominal give a negative result, which ends as 0, and no
    // unsigned wrap.
    const double rows = double(vh);
    if (vw == 1280)
        e = std::floor(w / 1280.0 * (rows - 720));
    else if (vw == 1920)
        e = std::floor(w / 1920.0 * (rows - 1080));
    else if (vw == 720)
        e = std::floor(w / 720.0 * (rows - (vh <= 514 ? 486 : 576)));
    return e > 0 ? int(e) : 0;
}

// Insets each side by its fraction, after taking the extra rows off the bottom. Corners are
// inclusive: for columns 0 to 399 and 0.25 left and right, the result runs from 100 to 299, 200
// wide.
QRect safeArea(const QRect &picture, int extra, const SafeFractions &f)
{
    const int x0 = picture.left(), y0 = picture.top(), x1 = picture.right(), y1 = picture.bottom() - extra;
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    auto part = [](double fraction, int size) { return truncClamped(fraction * size, -size, size); };
    return QRect(QPoint(x0 + part(f.left, w), y0 + part(f.top, h)),
                 QPoint(x1 - part(f.right, w), y1 - part(f.bottom, h)));
}

QRect regionOnPanel(const QRect &picture, uint32_t vw, uint32_t vh, int left, int right, int top, int bottom)
{
    if (vw == 0 || vh == 0)
        return QRect();
    const double pw = picture.width(), ph = picture.height();
    // Keeps the corners far inside int's range, so the - 1 below cannot overflow.
    const int limit = 1 << 20;
    const int l = truncClamped(left * pw / vw + picture.left(), -limit, limit);
    const int r = truncClamped(right * pw / vw + picture.left(), -limit, limit);
    const int t = truncClamped(top * ph / vh + picture.top(), -limit, limit);
    const int b = truncClamped(bottom * ph / vh + picture.top(), -limit, limit);
    // right and bottom are exclusive edges, QRect's corners inclusive: a right edge of 1920 in a
    // 1920 wide video on a 960 wide picture at 0 gives 959.
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

// Undoes the centred fit of the video in the panel. The corners may come in any order, and the
// result is ordered left, right, top, bottom.
VideoRegion selectionToVideo(QPoint a, QPoint b, uint32_t vw, uint32_t vh, uint32_t vx, uint32_t vy)
{
    const int xl = std::min(a.x(), b.x()), xr = std::max(a.x(), b.x());
    const int yt = std::min(a.y(), b.y()), yb = std::max(a.y(), b.y());
    // With any size zero the whole video is returned, which also keeps the divisions below from
    // dividing by zero.
    if (vw == 0 || vh == 0 || vx == 0 || vy == 0)
        return {0, int(vw), 0, int(vh)};
    const double Vw = vw, Vh = vh, Vx = vx, Vy = vy;
    const int maxW = int(vw), maxH = int(vh);
    int l, r, t, bo;
    // True when the video is wider in shape than the panel, so the bars lie above and below;
    // otherwise they lie left and right.
    if (Vw / Vx > Vh / Vy) {
        // For 1920 x 1080 on 800 x 600, dh is 450 and my is 75, so y = 300 gives 225 / 450 * 1080
        // = 540. A point in the upper bar gives 0, one in the lower bar 1080.
        const double dh = Vx / Vw * Vh, my = (Vy - dh) / 2;
        auto row = [&](int y) {
            const double d = std::trunc(y - my);
            return d > 0 ? truncClamped(d / dh * Vh, 0, maxH) : 0;
        };
        l = truncClamped(xl / Vx * Vw, 0, maxW);
        r = truncClamped(xr / Vx * Vw, 0, maxW);
        t = row(yt);
        bo = row(yb);
    } else {
        const double dw = Vy / Vh * Vw, mx = (Vx - dw) / 2;
        auto column = [&](int x) {
            const double d = std::trunc(x - mx);
            return d > 0 ? truncClamped(d / dw * Vw, 0, maxW) : 0;
        };
        l = column(xl);
        r = column(xr);
        t = truncClamped(yt / Vy * Vh, 0, maxH);
        bo = truncClamped(yb / Vy * Vh, 0, maxH);
    }
    return {clampInt(l, 0, maxW), clampInt(r, 0, maxW), clampInt(t, 0, maxH), clampInt(bo, 0, maxH)};
}

float zoomLimit(float zoom)
{
    if (zoom > kZoomMax)
        return kZoomMax;
    if (zoom < kZoomMin)
        return kZoomMin;
    // Repeated float steps drift: 1.00004 would otherwise never compare equal to 1.
    if (zoom > kSnapLow && zoom < kSnapHigh)
        return 1.0f;
    return zoom;
}

// For these types zoomStep sets y to 1 instead of leaving it as it was.
bool keepsYZoom(int drawType)
{
    return drawType == DT_YCBCR_VECTOR || drawType == DT_CHANNEL_PLOT;
}

// Modifiers are compared whole, so Ctrl and Alt together change nothing. A delta of 0 steps down.
Zoom zoomStep(Zoom zoom, int delta, int modifiers, int drawType)
{
    const float step = delta >= 1 ? kZoomStep : -kZoomStep;
    if (modifiers == Qt::NoModifier) {
        // y is taken from x, so both axes end up equal, and it has to come before x changes or y
        // would move two steps.
        zoom.y = keepsYZoom(drawType) ? 1.0f : zoomLimit(zoom.x + step);
        zoom.x = zoomLimit(zoom.x + step);
    } else if (modifiers == Qt::AltModifier) {
        zoom.y = keepsYZoom(drawType) ? 1.0f : zoomLimit(zoom.y + step);
    } else if (modifiers == Qt::ControlModifier) {
        zoom.x = zoomLimit(zoom.x + step);
    }
    return zoom;
}

QString pixelToolTip(int pixel, int line, QColor c)
{
    // 128 gives 50.2, shown as 50. In the pattern below, the % after a numbered marker is literal.
    auto percent = [](int v) { return QString::number(std::round(v * 100.0 / 255.0), 'g'); };
    return QString("%1 x %2\nr: %3% (%4)\ng: %5% (%6)\nb: %7% (%8)")
        .arg(pixel)
        .arg(line)
        .arg(percent(c.red()))
        .arg(c.red())
        .arg(percent(c.green()))
        .arg(c.green())
        .arg(percent(c.blue()))
        .arg(c.blue());
}

} // namespace panel
