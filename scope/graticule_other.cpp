// The histogram, chromaticity, audio-scope and bar-gamut graticules.
#include "drawprims.h"
#include "graticulepaint.h"
#include "panelrules.h"

#include <QPainter>

#include <algorithm>

using namespace panel;

namespace {

constexpr int kCaptionInset = 2;
constexpr int kOtherCaptionHeight = 16;
constexpr uint32_t kLastGlobalColour = Qt::transparent;
const QColor kDarkLines(40, 40, 40);

KVVS_LINEF lowered(const KVVS_LINEF &l, double dy)
{
    return KVVS_LINEF{l.x1, l.y1 + dy, l.x2, l.y2 + dy};
}

RECT loweredBox(const RECT &r, int64_t dy)
{
    const int64_t t = r.top + dy, b = r.bottom + dy;
    if (!saneCoordinate(double(t)) || !saneCoordinate(double(b)))
        return RECT{0, 0, 0, 0};
    return RECT{r.left, int32_t(t), r.right, int32_t(b)};
}

QString histogramCaption(int pass, uint32_t flags)
{
    static const char *kRgb[3] = {"Red", "Green", "Blue"};
    static const char *kHsv[3] = {"Hue", "Saturation", "Value"};
    static const char *kYcc[3] = {"Y", "Cb", "Cr"};
    const char *const *names = (flags & DF_RGB_HISTOGRAM) ? kRgb : (flags & DF_HSV) ? kHsv : kYcc;
    return QString::fromLatin1(names[pass]);
}

} // namespace

void paintHistogram(QPainter *painter, const KVVS_HISTOGRAM &s, uint32_t flags, LabelSpace *labels)
{
    const int passes = (flags & DF_ONLY_LUMA) ? 1 : 3;
    const size_t pairs = boundedCount(s.pairCount, capacityOf(s.scaleA));
    const size_t ticks = boundedCount(s.tickCount, capacityOf(s.tickBox));
    const size_t linesA = boundedCount(s.linesACount, capacityOf(s.linesA));
    const size_t linesB = boundedCount(s.linesBCount, capacityOf(s.linesB));
    const int64_t h0 = s.header[0], h1 = s.header[1];
    int64_t o = 0;
    for (int p = 0; p < passes; ++p, o += s.passStep) {
        const double dy = double(o);
        const bool tickPass = p == passes - 1;
        for (size_t i = 0; i < pairs; ++i) {
            drawRealLine(painter, lowered(s.scaleA[i], dy));
            drawRealLine(painter, lowered(s.scaleB[i], dy));
            const QString text = fieldText(s.tickText[i]);
            // Colour words are Qt's global colour numbers; another is no colour.
            if (tickPass && i < ticks && !text.isEmpty() && s.tickColour[i] <= kLastGlobalColour)
                placeLabel(painter, loweredBox(s.tickBox[i], o), text, labels, Qt::GlobalColor(s.tickColour[i]));
        }
        drawRealLine(painter, lowered(s.edges[0], dy));
        drawRealLine(painter, lowered(s.edges[1], dy));
        for (size_t i = 0; i < linesB; ++i)
            drawRealLine(painter, lowered(s.linesB[i], dy));
        for (size_t i = 0; i < linesA; ++i)
            drawRealLine(painter, lowered(s.linesA[i], dy));
        if (passes == 3) {
            // Left of its band, at the band's top: the histogram's bars may
            // reach the top anywhere across the band, never into the margin
            // before it (a caption wider than the margin starts at its left
            // and reaches only below the lowest codes).
            // Overlapped bands share one place: their captions go one
            // under another.
            const QString text = histogramCaption(p, flags);
            const int64_t height = labels->scaled(kOtherCaptionHeight);
            const int64_t top = h1 + (s.passStep != 0 ? o : p * height), right = std::max<int64_t>(h0 - kCaptionInset, kCaptionInset +
                                                                  captionWidth(painter, text));
            if (saneCoordinate(double(top)) && saneCoordinate(double(right)))
                placeLabel(painter, RECT{kCaptionInset, int32_t(top), int32_t(right), int32_t(top + height)}, text,
                           labels);
        }
    }
}

void paintChromaticity(QPainter *painter, const KVVS_CIE &s, uint32_t flags, LabelSpace *space)
{
    // The light (inverted) diagram is white behind the lines: white lines
    // would vanish there, so they are drawn dark. The labels keep their
    // black boxes, which stand out on either.
    if (flags & DF_CHROMA_INVERT) {
        QPen pen = painter->pen();
        pen.setColor(kDarkLines);
        painter->setPen(pen);
    }
    const size_t triangles = boundedCount(s.triangleCount, capacityOf(s.triangleA));
    for (size_t i = 0; i < triangles; ++i) {
        drawRealLine(painter, s.triangleA[i]);
        drawRealLine(painter, s.triangleB[i]);
    }
    const size_t grid = boundedCount(s.gridCount, capacityOf(s.gridA));
    const size_t labels = boundedCount(s.labelCount, capacityOf(s.boxA));
    for (size_t i = 0; i < grid; ++i) {
        drawRealLine(painter, s.gridA[i]);
        drawRealLine(painter, s.gridB[i]);
        if (i >= labels)
            continue;
        const QString a = fieldText(s.textA[i]), b = fieldText(s.textB[i]);
        // Whole inside the panel: the diagram reaches its edges on a
        // wide panel, where a scale's last number would be cut.
        if (!a.isEmpty())
            placeLabel(painter, s.boxA[i], a, space);
        if (!b.isEmpty())
            placeLabel(painter, s.boxB[i], b, space);
    }
}

void paintAudioScope(QPainter *painter, const KVVS_AUDIOSCOPE &s, LabelSpace *space)
{
    const size_t lines = boundedCount(s.lineCount, capacityOf(s.lines));
    for (size_t i = 0; i < lines; ++i)
        drawIntLineF(painter, s.lines[i]);
    const size_t labels = boundedCount(s.labelCount, capacityOf(s.boxes));
    for (size_t i = 0; i < labels; ++i)
        placeLabel(painter, s.boxes[i], fieldText(s.texts[i]), space);
}

void paintBarGamut(QPainter *painter, const KVVS_BARGAMUT &s, LabelSpace *space)
{
    const size_t first = boundedCount(s.firstCount, capacityOf(s.first));
    for (size_t i = 0; i < first; ++i)
        drawTruncatedLine(painter, s.first[i]);
    const size_t second = boundedCount(s.secondCount, capacityOf(s.second));
    for (size_t i = 0; i < second; ++i)
        drawTruncatedLine(painter, s.second[i]);
    const size_t texts = boundedCount(s.textCount, capacityOf(s.texts));
    painter->setPen(QColor(Qt::white));
    for (size_t i = 0; i < texts; ++i)
        placeText(painter, s.boxes[i], fieldText(s.texts[i]), space);
    painter->setPen(QPen(QBrush(Qt::red, Qt::SolidPattern), 1.0));
    const size_t red = boundedCount(s.redCount, capacityOf(s.red));
    for (size_t i = 0; i < red; ++i)
        drawRealLine(painter, s.red[i]);
}
