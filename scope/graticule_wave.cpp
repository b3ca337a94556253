// The waveform family's graticule (stacked passes with their component
// captions) and the dashed plot family's.
#include "drawprims.h"
#include "graticulepaint.h"
#include "panelrules.h"

#include <QPainter>
#include <QVector>

#include <algorithm>

using namespace panel;

namespace {

// Draws the scale of the waveform displays and, separately, of the dashed plots, from the same
// board structure. paintWaveform lets passLayout choose one pass or three stacked ones, then
// repeats lines, labels and captions for each pass, moved down by passStep. A component word
// derived from the flags says which signal a pass shows, and so selects its lines, labels and
// caption. paintPlot is a single unshifted pass that uses only the structure's chroma members.
// Counts from the board are bounded by the array sizes and shifted boxes are checked for sane
// coordinates before use.
constexpr uint32_t kComponentKeep = 0x00FEFFFE;
// Together with kComponentKeep this drops the top byte of the flags and forces bits 0 and 16 on,
// so flags of 0 become 0x10001.
constexpr uint32_t kComponentBase = 0x10001;
// Bits 12 to 18, exactly the ones componentName has names for.
constexpr uint32_t kComponentBits = 0x7F000;
// The "y luma" and "red" bits: the first of three stacked passes counts as the luma pass in either
// colour system.
constexpr uint32_t kLumaBits = 0x10000 | 0x1000;
constexpr uint32_t kChromaPassBits = 0x60000;
constexpr int kScaleLines = 20;
constexpr int kCaptionHeight = 16;
constexpr int kLowCaptionHeight = 14;
constexpr int kCaptionGap = 15;
constexpr int kCaptionTopGap = 1;

// One caption for the whole width, three side by side over a parade's columns, or one for each
// stacked pass.
enum class Captions { One, Three, PerPass };

struct PassLayout {
    int passes;
    Captions captions;
    bool rgb;  // three passes: RGB components, else Y, Cb, Cr
};

// The first match wins, so overlay outranks parade and parade outranks luma only. An RGB waveform
// with overlay skips the first test and gets one pass with one caption; without overlay it ignores
// the luma flag.
PassLayout passLayout(int type, uint32_t f)
{
    const bool overlay = f & DF_OVERLAY, parade = f & DF_PARADE, luma = f & DF_ONLY_LUMA;
    if (type == DT_WAVE_RGB && !overlay)
        return parade ? PassLayout{1, Captions::Three, true} : PassLayout{3, Captions::PerPass, true};
    if (overlay)
        return {1, Captions::One, false};
    if (parade)
        return {1, luma ? Captions::One : Captions::Three, false};
    if (luma)
        return {1, Captions::One, false};
    return {3, Captions::PerPass, false};
}

// The lowest set bit decides, and a word with none of them gives an empty string. Stacked passes
// set exactly one bit, so their name is unambiguous.
QString componentName(uint32_t word)
{
    static const struct { uint32_t bit; const char *name; } kNames[] = {
        {0x1000, "red"},     {0x2000, "green"},     {0x4000, "blue"},      {0x8000, "alpha"},
        {0x10000, "y luma"}, {0x20000, "cb chroma"}, {0x40000, "cr chroma"},
    };
    for (const auto &n : kNames)
        if (word & n.bit)
            return QString::fromLatin1(n.name);
    return QString();
}

// A pass's caption, centred on `centre` as wide as its text, from `top`
// down; none when it lies beyond sane coordinates (64-bit arithmetic on the
// board's header words).
void caption(QPainter *painter, int64_t centre, int64_t top, int64_t height, const QString &text,
             LabelSpace *space)
{
    // A text 40 wide centred on 100 gets a box from 80 to 120.
    const int64_t half = captionWidth(painter, text) / 2;
    const int64_t left = centre - half, right = centre + half, bottom = top + height;
    if (!saneCoordinate(double(left)) || !saneCoordinate(double(right)) || !saneCoordinate(double(top)) ||
        !saneCoordinate(double(bottom)))
        return;
    placeCaption(painter, RECT{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)}, text, space);
}

// Moves a label box down to its pass. The sum is 64-bit and checked before it is narrowed; a box
// that would land outside sane coordinates becomes an empty one.
RECT shifted(const RECT &r, int64_t dy)
{
    const int64_t t = r.top + dy, b = r.bottom + dy;
    if (!saneCoordinate(double(t)) || !saneCoordinate(double(b)))
        return RECT{0, 0, 0, 0};
    return RECT{r.left, int32_t(t), r.right, int32_t(b)};
}

// Each row shows at most one text. The luma text wins where the luma column applies, and the
// chroma text fills rows without one: with 3 luma and 5 chroma rows, all with text, rows 0 to 2
// show luma and rows 3 and 4 chroma. Without the luma column only chroma texts appear.
template <size_t N>
void drawLabelGroup(QPainter *painter, const char (&lumaText)[N][12], const char (&chromaText)[N][12],
                    const RECT (&lumaBox)[N], const RECT (&chromaBox)[N], uint32_t lumaCount,
                    uint32_t chromaCount, bool lumaColumn, int64_t o, LabelSpace *space)
{
    const size_t lc = boundedCount(lumaCount, N), cc = boundedCount(chromaCount, N);
    for (size_t i = 0; i < std::max(lc, cc); ++i) {
        const QString luma = fieldText(lumaText[i]), chroma = fieldText(chromaText[i]);
        if (lumaColumn && !luma.isEmpty() && i < lc)
            placeLabel(painter, shifted(lumaBox[i], o), luma, space);
        else if (!chroma.isEmpty() && i < cc)
            placeLabel(painter, shifted(chromaBox[i], o), chroma, space);
    }
}

} // namespace

void paintWaveform(QPainter *painter, const KVVS_WAVEFORM &s, int type, uint32_t flags, unsigned grey,
                   LabelSpace *space)
{
    const PassLayout layout = passLayout(type, flags);
    uint32_t component = (flags & kComponentKeep) | kComponentBase;
    const int64_t h0 = s.header[0], h1 = s.header[1], h2 = s.header[2];
    // Edges with unusable coordinates count as a span of 0, so that no wild value reaches the
    // conversion to an integer below.
    const double edgeSpan = saneLine(s.edges[0]) && saneLine(s.edges[1]) ? s.edges[1].x1 - s.edges[0].x1 : 0;
    // Width of one parade column: three columns and two gaps of 15 fill the span. Edges at 60 and
    // 690 give (630 - 30) / 3 = 200.
    const int64_t cw = int64_t((edgeSpan - 30) / 3);
    const size_t lumaN = boundedCount(s.lumaCount, capacityOf(s.luma));
    const size_t chromaN = boundedCount(s.chromaCount, capacityOf(s.chroma));
    const size_t commonN = boundedCount(s.commonCount, capacityOf(s.common));
    const size_t dashLumaN = boundedCount(s.dashLumaCount, capacityOf(s.dashLuma));
    const size_t dashChromaN = boundedCount(s.dashChromaCount, capacityOf(s.dashChroma));
    const size_t extraN = boundedCount(s.extraCount, capacityOf(s.extraLuma));
    int64_t o = 0;
    // The first pass is drawn where the board put it; each later one lies a further passStep down.
    for (int p = 0; p < layout.passes; ++p, o += s.passStep) {
        if (layout.passes == 3) {
            // Stacked passes replace the component bits by a single one: 0x1000, 0x2000, 0x4000
            // for RGB, 0x10000, 0x20000, 0x40000 for Y, Cb, Cr. A single pass keeps the word from
            // the flags.
            component &= ~kComponentBits;
            component |= (layout.rgb ? 0x1000u : 0x10000u) << p;
        }
        // Holds for a single pass too, because kComponentBase has set bit 16; of three passes only
        // the first qualifies.
        const bool lumaPass = component & kLumaBits;
        const double dy = double(o);
        for (size_t i = 0; i < std::max(lumaN, chromaN); ++i) {
            // A luma pass for which the board sent no luma lines falls back to the chroma lines
            // instead of staying bare.
            if (lumaPass && lumaN != 0) {
                if (i < lumaN)
                    lineIfZero(painter, s.luma[i], dy);
            } else if (i < chromaN) {
                lineIfZero(painter, s.chroma[i], dy);
            }
        }
        for (size_t i = 0; i < commonN; ++i)
            lineIfZero(painter, s.common[i], dy);
        // Unlike the solid lines, both dashed groups are drawn in every pass, whatever its
        // component.
        for (size_t i = 0; i < std::max(dashLumaN, dashChromaN); ++i) {
            if (i < dashLumaN)
                dashIfZero(painter, s.dashLuma[i], grey, dy);
            if (i < dashChromaN)
                dashIfZero(painter, s.dashChroma[i], grey, dy);
        }
        const bool lumaColumn = lumaPass || layout.passes == 1;
        drawLabelGroup(painter, s.lumaText1, s.chromaText1, s.lumaBox1, s.chromaBox1, s.lumaCount1,
                       s.chromaCount1, lumaColumn, o, space);
        drawLabelGroup(painter, s.lumaText2, s.chromaText2, s.lumaBox2, s.chromaBox2, s.lumaCount2,
                       s.chromaCount2, lumaColumn, o, space);
        if (s.caption) {
            // Each caption at the top of its trace, in the room above the
            // scale's top (white, full chroma), the least used place of a
            // pass: below black, where the captions were, lies the black
            // level's trace, and the last pass's caption met the panel's
            // bottom. A trace can reach any level, so the caption is drawn
            // without a box: a trace there shows through it.
            const int64_t top = h1 + o + space->scaled(kCaptionTopGap);
            const int64_t height = space->scaled(kCaptionHeight), lowHeight = space->scaled(kLowCaptionHeight);
            if (layout.captions == Captions::One) {
                // An RGB waveform reaches this branch only with overlay on, hence the joint name.
                const QString text = type == DT_WAVE_RGB ? "RGB" : (flags & DF_OVERLAY) ? "comp" : "y luma";
                caption(painter, (h0 + h2) / 2, top, height, text, space);
            } else if (layout.captions == Captions::Three) {
                static const char *kRgb[3] = {"red", "green", "blue"};
                static const char *kYcc[3] = {"y luma", "cb chroma", "cr chroma"};
                // Centre of the first column; the others follow at a column plus a gap. With h0 at
                // 60 and cw at 200 the centres are 160, 375 and 590.
                const int64_t c = h0 + cw / 2;
                for (int k = 0; k < 3; ++k)
                    caption(painter, c + k * (cw + kCaptionGap), top, height,
                            QString::fromLatin1(type == DT_WAVE_RGB ? kRgb[k] : kYcc[k]), space);
            } else {
                caption(painter, (h0 + h2) / 2, top, lowHeight, componentName(component), space);
            }
        }
        if (s.scaleOn) {
            for (int i = 0; i < kScaleLines; ++i)
                lineIfZero(painter, s.scale[i], dy);
        }
        if (s.sixOn) {
            for (int i : {2, 0, 1, 5, 3, 4})
                lineIfZero(painter, s.six[i], dy);
        }
        lineIfZero(painter, s.edges[0], dy);
        lineIfZero(painter, s.edges[1], dy);
        // A word with the Cb or Cr bit takes the chroma set; the red, green and blue passes have
        // neither bit and use the luma set.
        const KVVS_LINEF *extra = (component & kChromaPassBits) ? s.extraChroma : s.extraLuma;
        for (size_t i = 0; i < extraN; ++i)
            lineIfZero(painter, extra[i], dy);
    }
}

// Reads the waveform structure but ignores its luma lines, passes and captions. Solid lines come
// first, then the dashed ones, then the labels of the first chroma group.
void paintPlot(QPainter *painter, const KVVS_WAVEFORM &s, LabelSpace *space)
{
    const size_t chromaN = boundedCount(s.chromaCount, capacityOf(s.chroma));
    for (size_t i = 0; i < chromaN; ++i)
        drawTruncatedLine(painter, s.chroma[i]);
    const QPen previous = painter->pen();
    QPen dashed(QBrush(Qt::white, Qt::SolidPattern), 1.25, Qt::CustomDashLine, Qt::SquareCap, Qt::BevelJoin);
    // QPen counts dashes in pen widths: 10 at a width of 1.25 is a dash of 12.5 units and a gap of
    // 12.5, before the square caps lengthen the dash.
    dashed.setDashPattern(QVector<qreal>{10, 10});
    painter->setPen(dashed);
    const size_t dashN = boundedCount(s.dashChromaCount, capacityOf(s.dashChroma));
    for (size_t i = 0; i < dashN; ++i)
        drawTruncatedLine(painter, s.dashChroma[i]);
    // The dashed pen must not reach the labels or whatever the caller paints next.
    painter->setPen(previous);
    const size_t labels = boundedCount(s.chromaCount1, capacityOf(s.chromaBox1));
    for (size_t i = 0; i < labels; ++i) {
        const QString text = fieldText(s.chromaText1[i]);
        if (!text.isEmpty())
            placeLabel(painter, s.chromaBox1[i], text, space);
    }
}
