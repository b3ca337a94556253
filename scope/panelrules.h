#pragma once

// The scope panels' rules that need no widget and no GL context: layout
// rectangles, the refresh re-arm rule, the texture set of a draw type, the
// fill's answer rules, the picture fit and the graticule class. The widgets
// call these and the unit tests walk their tables.

#include <drawflags.h>

#include <QRect>
#include <QSize>

#include <cstdint>

namespace panel {

constexpr int kPanels = 6;

enum GraticuleClass : int {
    GRAT_NONE = 0, GRAT_VECTOR, GRAT_WAVEFORM, GRAT_HISTOGRAM, GRAT_CHROMATICITY,
    GRAT_AUDIO_SCOPE, GRAT_IP_TIMING, GRAT_DATA, GRAT_AUDIO_METERS, GRAT_SURROUND_METERS,
    GRAT_LOUDNESS_METERS, GRAT_PLOT, GRAT_BAR_GAMUT, GRAT_STREAM_INFO, GRAT_AVSYNC,
    GRAT_IP_TIMING_ALT, GRAT_ANC
};

// Inclusive corners as QRect (QRect(QPoint, QPoint)).
QRect rectFromCorners(int x1, int y1, int x2, int y2);

// The scope view's rectangle of quadrant (column, row) for its panel count,
// in view pixels (a count of 3 lays out three small panels and a large one).
QRect viewQuadRect(int column, int row, long count, QSize view);

// The container's rectangle of panel i for its visible count; with the
// border flag every rectangle is inset by 2 pixels.
QRect containerQuadRect(int panel, int visibleCount, QSize container, bool border);

// Whole milliseconds per frame for rate / scale; -1 when either is 0 (no
// channel), which the panel ignores so the period never becomes 0.
int framePeriodMs(uint32_t rate, uint32_t scale, double *frameRate = nullptr);

// One refresh tick's decision from the frame time ft the board answered,
// the last shown frame time, the clock now and the frame period: repaint or
// not, the time to re-arm the single-shot timer and the frame time shown.
// All times are 32-bit milliseconds that wrap.
struct RefreshDecision {
    bool repaint;
    int rearmMs;
    uint32_t shownTime;
    bool missed;   // the next frame is due within 5 ms
};
RefreshDecision refreshRule(uint32_t ft, uint32_t last, uint32_t now, int periodMs, bool repaintEveryTick);
// The board's frame time, last seen to move at `moved` on the clock, has
// stood still for two frames: the input is frozen or lost, not between two
// frames, whose images the board names before it announces their time.
bool frameTimeStandsStill(uint32_t moved, uint32_t now, int periodMs);

// Whether a shown panel still gets pictures. The board's fill answers show
// the panel is served; a shown panel with a channel that no fill answered
// for kUnansweredMs while the board's frames went on asks again from
// scratch (a new texture set and draw state), then waits twice as long
// before the next try, up to kUnansweredMaxMs, so a panel is never left
// silently empty while a board that has nothing to give is not flooded.
// A board whose frame stands still (frozen, no new input) owes the panel
// nothing new. Each episode is reported once. Times are the 32-bit
// milliseconds of the refresh tick and the board's frame times.
class AnswerWatch {
public:
    // Longer than a board's start on a busy machine takes to serve the
    // first picture.
    static constexpr uint32_t kUnansweredMs = 5000;
    static constexpr uint32_t kUnansweredMaxMs = 40000;
    struct Verdict {
        bool askAgain = false;
        bool report = false;     // the first try of an episode
        uint32_t waitedMs = 0;   // since the last answer (or since shown)
    };
    // A fill the board answered with its frame of that time.
    void answered(uint32_t now, uint32_t frameTime);
    // The panel is hidden or has no channel: nothing is owed to it.
    void idle();
    // Whether a refresh tick of a shown panel with a channel should look at
    // the board's frame time (check) now.
    bool due(uint32_t now);
    Verdict check(uint32_t now, uint32_t frameTime);

private:
    bool m_watching = false;
    bool m_served = false;
    uint32_t m_servedFrame = 0;
    uint32_t m_since = 0;    // the last answer, or when the watch began
    uint32_t m_tried = 0;    // the last try (or the last look at a still frame)
    uint32_t m_wait = kUnansweredMs;
    bool m_reported = false;
};

// Texture set of a draw type (count, filter and the storage of texture 0
// and of textures 1 and 2).
struct TextureSpec {
    int width, height;
    uint32_t internalFormat;  // 0: no storage (the board allocates it)
    uint32_t format;
    bool operator==(const TextureSpec &o) const
    {
        return width == o.width && height == o.height && internalFormat == o.internalFormat && format == o.format;
    }
};
struct TextureSet {
    int count;
    bool linear;
    TextureSpec plane0;
    TextureSpec planes12;
    bool operator==(const TextureSet &o) const
    {
        return count == o.count && linear == o.linear && plane0 == o.plane0 && planes12 == o.planes12;
    }
};
TextureSet textureSetFor(int drawType, uint32_t drawFlags, uint32_t videoWidth, uint32_t videoHeight);

// The pixel type of the board's answer: GL_UNSIGNED_BYTE unless it answered
// GL_UNSIGNED_SHORT.
uint32_t pixelTypeFromAnswer(int32_t extra2);

// True when the board answered a picture size other than the video size,
// above 100 both ways, so the set must be made again at that size.
bool fillNeedsNewSize(int32_t answeredWidth, int32_t answeredHeight, uint32_t videoWidth,
                      uint32_t videoHeight);

// Where the picture quad goes in centred widget pixels: left, right, top,
// bottom (top above bottom).
struct SceneRect {
    float left, right, top, bottom;
};
// The video fitted into the view (letterbox or pillarbox); a zero video
// size fills the view.
SceneRect fitScene(int viewWidth, int viewHeight, uint32_t videoWidth, uint32_t videoHeight);

// Draw-type families of the paint pass.
bool isScopeProjection(int drawType);
// Draw types that neither pan nor zoom.
bool isPanZoomLocked(int drawType);
GraticuleClass graticuleClassFor(int drawType);

} // namespace panel
