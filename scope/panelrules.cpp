/*
 * Works out panel geometry, refresh timing and texture layouts from plain numbers; apart from
 * AnswerWatch, nothing here keeps state between calls. refreshRule therefore hands back the shown
 * frame time, which is the last of the next tick. AnswerWatch is asked through due first and
 * through check once due says so, while answered and idle reset it. Times are compared through
 * signedDiff, so the rules survive the wrap of the 32-bit clock.
 */
#include "panelrules.h"

#include "scopetypes.h"

#include <picturefit.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

namespace panel {

namespace {

constexpr int kBorderInset = 2;
constexpr int kStaleFrameMs = 200;      // no new frame for this long: slow polling
constexpr int kSlowPollMs = 100;
constexpr int kDuePollMs = 2;           // a frame is due or late
constexpr int kLeadMs = 5;              // poll this long before the next frame
constexpr int kChromaticitySize = 1024;
constexpr int kMinPictureSide = 100;    // smaller fill answers never resize

bool oneOf(int value, std::initializer_list<int> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

// The unsigned subtraction wraps, so the sign tells which time is later even across the rollover:
// a = 5 and b = 0xFFFFFFFB give 10. This holds while the two lie less than 2^31 ms, about 24 days,
// apart.
int32_t signedDiff(uint32_t a, uint32_t b)
{
    return int32_t(a - b);
}

} // namespace

QRect rectFromCorners(int x1, int y1, int x2, int y2)
{
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

QRect viewQuadRect(int column, int row, long count, QSize view)
{
    const int W = view.width(), H = view.height();
    switch (count) {
    case 2: {
        const int left = column * (W / 2), top = row * H;
        return rectFromCorners(left, top, left + W / 2 - 1, top + H - 1);
    }
    case 3:
        // Row 0 stacks the small panels by column; another row is the large one. A 900 by 600 view
        // gives small panels at x 0 to 299 and the large one at x 300 to 899.
        if (row == 0) {
            const int top = column * (H / 3);
            return rectFromCorners(0, top, W / 3 - 1, top + H / 3 - 1);
        }
        return rectFromCorners(W / 3, 0, W / 3 - 1 + 2 * (W / 3), H - 1);
    case 4: {
        const int left = column * (W / 2), top = row * (H / 2);
        return rectFromCorners(left, top, left + W / 2 - 1, top + H / 2 - 1);
    }
    case 6: {
        const int left = column * (W / 3), top = row * (H / 2);
        return rectFromCorners(left, top, left + W / 3 - 1, top + H / 2 - 1);
    }
    default:
        return rectFromCorners(0, 0, W - 1, H - 1);
    }
}

QRect containerQuadRect(int i, int visibleCount, QSize container, bool border)
{
    const int W1 = container.width() - 1, H1 = container.height() - 1;
    const int w2 = (W1 + 1) / 2, h2 = (H1 + 1) / 2, w3 = (W1 + 1) / 3;
    int x1 = 0, y1 = 0, x2 = W1, y2 = H1;
    switch (visibleCount) {
    // Both halves get the same size, measured from opposite edges: a width of 800 gives 0 to 400
    // and 399 to 799.
    case 2:
        if (i == 0)
            x2 = w2;
        else
            x1 = W1 - w2;
        break;
    case 4:
        x1 = (i == 1 || i == 3) ? w2 : 0;
        y1 = (i == 2 || i == 3) ? h2 : 0;
        x2 = x1 + w2;
        y2 = y1 + h2;
        break;
    case 6: {
        const int column = i % 3;
        x1 = column * w3;
        x2 = (column + 1) * w3;
        y1 = i < 3 ? 0 : h2;
        y2 = y1 + h2;
        break;
    }
    default:
        break;
    }
    if (border)
        return rectFromCorners(x1 + kBorderInset, y1 + kBorderInset, x2 - kBorderInset, y2 - kBorderInset);
    return rectFromCorners(x1, y1, x2, y2);
}

int framePeriodMs(uint32_t rate, uint32_t scale, double *frameRate)
{
    if (rate == 0 || scale == 0)
        return -1;
    const double fps = double(rate) / double(scale);
    // Truncates: 30000 / 1001 gives 33 ms. Above 1000 fps the result is 0, refused with -1 before
    // frameRate is written.
    const int period = int(1000.0 / fps);
    if (period <= 0)
        return -1;
    if (frameRate)
        *frameRate = fps;
    return period;
}

RefreshDecision refreshRule(uint32_t ft, uint32_t last, uint32_t now, int P, bool repaintEveryTick)
{
    // framePeriodMs can answer -1; at least 1 keeps each due time after its frame.
    P = std::max(P, 1);
    // Widened to 64 bits because the absolute value of the lowest 32-bit number would overflow.
    // Past the limit this applies even with repaintEveryTick.
    if (ft == last && std::abs(int64_t(signedDiff(now, last))) > kStaleFrameMs)
        return {false, kSlowPollMs, last, false};
    // Already shown, so sleep until the next frame is due: with last 1000, P 40 and now 1010 that
    // is 30 ms, and from 1040 on 2 ms.
    if (ft == last && !repaintEveryTick) {
        const uint32_t due = last + uint32_t(P);
        const int rearm = signedDiff(now, due) >= 0 ? kDuePollMs : std::min(P, int(signedDiff(due, now)));
        return {false, rearm, last, false};
    }
    // A repaint without a new frame moves the shown time on by one period, and the next due time
    // with it.
    if (ft == last)
        ft += uint32_t(P);
    const uint32_t due = ft + uint32_t(P);
    // With ft 1000, P 40 and now 1010, due is 1040 and the timer re-arms in 25 ms. At 1035 the
    // wait is exactly 0; from 1036 on the lead is used up and the short poll takes over.
    if (signedDiff(due, now + kLeadMs) < 0)
        return {true, kDuePollMs, ft, true};
    return {true, std::min(P, int(signedDiff(due, now)) - kLeadMs), ft, false};
}

bool frameTimeStandsStill(uint32_t moved, uint32_t now, int P)
{
    // Strictly more than two periods: at 40 ms, 80 does not count as standing still and 81 does.
    return signedDiff(now, moved) > 2 * std::max(P, 1);
}

void AnswerWatch::answered(uint32_t now, uint32_t frameTime)
{
    m_watching = m_served = true;
    m_servedFrame = frameTime;
    m_since = m_tried = now;
    m_wait = kUnansweredMs;
    m_reported = false;
}

void AnswerWatch::idle()
{
    // m_served and m_servedFrame stay, so a panel shown again while the board still names that
    // frame asks for nothing.
    m_watching = false;
    m_wait = kUnansweredMs;
    m_reported = false;
}

bool AnswerWatch::due(uint32_t now)
{
    // The first tick after idle only starts the clock, which gives a newly shown panel the full
    // wait before a try.
    if (!m_watching) {
        m_watching = true;
        m_since = m_tried = now;
        return false;
    }
    return signedDiff(now, m_tried) >= int32_t(m_wait);
}

AnswerWatch::Verdict AnswerWatch::check(uint32_t now, uint32_t frameTime)
{
    Verdict v;
    // A still frame puts off the next look by the current wait, without doubling it or opening an
    // episode.
    if (m_served && frameTime == m_servedFrame) {
        m_tried = now;
        return v;
    }
    v.askAgain = true;
    v.report = !m_reported;
    v.waitedMs = now - m_since;
    m_reported = true;
    m_tried = now;
    // With the last answer at 0 and frames moving on, tries come due at 5000, 15000, 35000 and
    // 75000 ms, then 40000 ms apart.
    m_wait = std::min(m_wait * 2, kUnansweredMaxMs);
    return v;
}

TextureSet textureSetFor(int type, uint32_t flags, uint32_t vw, uint32_t vh)
{
    const int w = int(vw), h = int(vh);
    const TextureSpec none{0, 0, 0, 0};
    const TextureSpec r16{w, h, GL_R16, GL_RED};
    const TextureSpec r16Half{w / 2, h, GL_R16, GL_RED};
    const TextureSpec r16Double{w, 2 * h, GL_R16, GL_RED};
    const TextureSpec waveform = (flags & DF_OVERLAY) ? r16Double : r16;
    const TextureSpec rgb{w, h, GL_RGB, GL_RGB};
    switch (type) {
    case DT_VECTOR:
        return {1, false, {w / 2, 2 * h, GL_R16, GL_RED}, none};
    case DT_WAVE:
    case DT_WAVE_5:
        // The overlay flag doubles the height of plane 0 alone; planes 1 and 2 stay at half width
        // and single height.
        return {3, false, waveform, r16Half};
    case DT_LUMA_Q_VECTOR:
    case DT_BAR_GAMUT:
        return {1, false, waveform, none};
    case DT_WAVE_RGB:
        return {3, false, r16, r16};
    case DT_COLOR_CUBE:
        return {1, false, r16, none};
    case DT_HISTOGRAM:
        return {1, true, none, none};
    case DT_CHROMATICITY:
        return {1, true, {kChromaticitySize, kChromaticitySize, GL_RGBA, GL_BGRA}, none};
    case DT_YCBCR_VECTOR:
        return {2, false, r16Double, r16Double};
    case DT_YC_PEAK:
        return {1, false, r16Double, none};
    case DT_CHANNEL_PLOT:
        return {2, false, rgb, rgb};
    case DT_LUMA_PEAK:
        return {1, false, rgb, none};
    default:
        // Unsized: the driver may keep the board's BGRA order, and the
        // fill of each frame is then a copy, not a conversion.
        return {1, true, {w, h, GL_RGBA, GL_BGRA}, none};
    }
}

uint32_t pixelTypeFromAnswer(int32_t extra2)
{
    return extra2 == GL_UNSIGNED_SHORT ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
}

bool fillNeedsNewSize(int32_t aw, int32_t ah, uint32_t vw, uint32_t vh)
{
    // Also drops zero and negative answers, so the casts below see positive sizes only: 100 is
    // refused, 101 counts.
    if (aw <= kMinPictureSide || ah <= kMinPictureSide)
        return false;
    return uint32_t(aw) != vw || uint32_t(ah) != vh;
}

SceneRect fitScene(int viewWidth, int viewHeight, uint32_t vw, uint32_t vh)
{
    const float w = float(viewWidth), h = float(viewHeight);
    SceneRect r{-w / 2, w / 2, h / 2, -h / 2};
    if (vw == 0 || vh == 0 || viewWidth <= 0 || viewHeight <= 0)
        return r;
    // At the whole pixels the board hands a shrunk picture over at.
    const HkxPictureRect fit = hkxFitPicture(viewWidth, viewHeight, int(std::min<uint32_t>(vw, INT32_MAX)),
                                             int(std::min<uint32_t>(vh, INT32_MAX)));
    // Y points up, so the top offset is subtracted. A fit at left 0, top 75, sized 800 by 450 in
    // an 800 by 600 view gives x -400 to 400 and y 225 to -225.
    r.left += float(fit.left);
    r.right = r.left + float(fit.width);
    r.top -= float(fit.top);
    r.bottom = r.top - float(fit.height);
    return r;
}

bool isScopeProjection(int type)
{
    return oneOf(type, {DT_VECTOR, DT_WAVE, DT_WAVE_RGB, DT_WAVE_5, DT_YCBCR_VECTOR, DT_CHANNEL_PLOT, DT_YC_PEAK,
                        DT_LUMA_Q_VECTOR, DT_COLOR_CUBE, DT_LUMA_PEAK});
}

bool isPanZoomLocked(int type)
{
    // DT_YC_PEAK and DT_LUMA_PEAK are also in isScopeProjection's list: the two sets overlap.
    return oneOf(type, {DT_STATUS, DT_IP_TIMING, DT_IP_TIMING_ALT, DT_ANC, DT_AUDIO_METERS, DT_SURROUND_METERS,
                        DT_LOUDNESS_METERS, DT_YC_PEAK, DT_LUMA_PEAK, DT_BAR_GAMUT, DT_AV_SYNC, DT_STREAM_INFO,
                        DT_AUDIO_SPECTRUM, DT_AUDIO_PHASE, DT_AUDIO_HISTOGRAM});
}

GraticuleClass graticuleClassFor(int type)
{
    switch (type) {
#define VIREMO_ROW(control, drawType, drawn, code, slot, http, label, key, otherKey, keyShows, config, selector, \
                   selectorLabel, graticule, ...) \
    case drawType: return graticule;
    // Expands to one case per table row, so a draw type that repeats in the table or among the
    // cases below fails to compile.
    VIREMO_SCOPE_TYPES(VIREMO_ROW)
#undef VIREMO_ROW
    // The board's draw types that no scope type is chosen as.
    case DT_WAVE_5: return GRAT_WAVEFORM;
    case DT_AUDIO_SCOPE_2: return GRAT_AUDIO_SCOPE;
    default: return GRAT_NONE;
    }
}

} // namespace panel
