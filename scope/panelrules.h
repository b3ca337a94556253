#pragma once

// The scope panels' rules that need no widget and no GL context: layout
// rectangles, the refresh re-arm rule, the texture set of a draw type, the
// fill request's words, the picture fit and the graticule class. The widgets
// call these and the unit tests walk their tables.

#include <mediacmd.h>

#include <QRect>
#include <QSize>

#include <cstdint>

namespace panel {

constexpr int kPanels = 6;

// Draw types the board layer knows for a panel (same numbers as the scope
// types); 254 is the picture as the scope view sends it.
enum DrawType : int {
    DT_PICTURE = 1, DT_VECTOR = 2, DT_WAVE = 3, DT_WAVE_RGB = 4, DT_WAVE_5 = 5,
    DT_HISTOGRAM = 6, DT_CHROMATICITY = 7, DT_DATA = 8, DT_STATUS = 12,
    DT_IP_TIMING = 16, DT_IP_TIMING_ALT = 17, DT_ANC = 18, DT_AUDIO_METERS = 19,
    DT_SURROUND_METERS = 20, DT_LOUDNESS_METERS = 21, DT_YCBCR_VECTOR = 22,
    DT_CHANNEL_PLOT = 23, DT_YC_PEAK = 24, DT_LUMA_Q_VECTOR = 25, DT_COLOR_CUBE = 26,
    DT_LUMA_PEAK = 29, DT_BAR_GAMUT = 30, DT_AV_SYNC = 31, DT_STREAM_INFO = 32,
    DT_AUDIO_SPECTRUM = 128, DT_AUDIO_VECTOR = 130, DT_AUDIO_PHASE = 131,
    DT_AUDIO_HISTOGRAM = 132, DT_AUDIO_SCOPE_2 = 0x20000, DT_AUDIO_WAVE = 0x40000,
    DT_VIEW_PICTURE = 254
};

// Draw-flag bits the panels read.
constexpr uint32_t DF_ONLY_LUMA = 0x2;
constexpr uint32_t DF_COLOR = 0x4;
constexpr uint32_t DF_MARKS75_OFF = 0x01000000;
constexpr uint32_t DF_MARKS100_OFF = 0x02000000;
constexpr uint32_t DF_SKIN_TONE_OFF = 0x04000000;
constexpr uint32_t DF_ANGLE_MARKER_OFF = 0x08000000;
constexpr uint32_t DF_HSV = 0x10000000;
constexpr uint32_t DF_RGB_HISTOGRAM = 0x40000000;
constexpr uint32_t DF_LUMA_STICK_OFF = 0x10000000;
constexpr uint32_t DF_PARADE = 0x20000000;
constexpr uint32_t DF_OVERLAY = 0x40000000;
constexpr uint32_t DF_GRATICULE_OFF = 0x80000000;
constexpr uint32_t DF_SENT = 0x800000;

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

// Texture set of a draw type (count, filter and the storage of texture 0
// and of textures 1 and 2).
struct TextureSpec {
    int width, height;
    uint32_t internalFormat;  // 0: no storage (the board allocates it)
    uint32_t format;
};
struct TextureSet {
    int count;
    bool linear;
    TextureSpec plane0;
    TextureSpec planes12;
};
TextureSet textureSetFor(int drawType, uint32_t drawFlags, uint32_t videoWidth, uint32_t videoHeight);

// The pixel type of the board's answer: GL_UNSIGNED_BYTE unless it answered
// GL_UNSIGNED_SHORT.
uint32_t pixelTypeFromAnswer(int32_t extra2);

// The fill request (MCV_FILL_TEXTURE) for a plane's texture.
MEDIACMD fillRequest(int plane, uint32_t texture, int panelIndex, float zoomX, float zoomY);
// The request sent again after the texture set was recreated.
void refillRequest(MEDIACMD *cmd, uint32_t texture, int panelIndex);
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

// The active region the line meshes draw: the program's region, or the
// whole video (0, 0)-(width, height) while nothing has set it (the null
// rectangle it starts as), so that a scope never starts out empty.
QRect meshRegion(const QRect &activeRegion, uint32_t videoWidth, uint32_t videoHeight);

// Draw-type families of the paint pass.
bool isScopeProjection(int drawType);
// Draw types that neither pan nor zoom.
bool isPanZoomLocked(int drawType);
GraticuleClass graticuleClassFor(int drawType);

} // namespace panel
