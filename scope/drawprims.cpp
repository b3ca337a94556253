// The graticule painters' primitives: boxes, labels, texts and the line
// walkers, each guarded against what a board answer may hold.
#include "drawprims.h"

#include <QPainter>

#include <cmath>
#include <cstdlib>

namespace {

constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter;            // 0x84
constexpr int kCentredTop = Qt::AlignHCenter | Qt::AlignTop | Qt::AlignVCenter; // 0xA4
constexpr unsigned kMaxGrey = 255;

// The first non-zero value of v(k) for k in [0, n), or 0.
int64_t firstMajor(int64_t start, int64_t step, int64_t n)
{
    // A walk that starts at 0 takes its second pixel, start + step, instead; a walk of one pixel
    // has no second, so the 0 stays.
    if (start != 0)
        return start;
    return n >= 2 ? start + step : 0;
}

int64_t minorAt(int64_t start, int64_t slope, int64_t k)
{
    // 16.16 fixed point; the shift floors like the walk's accumulator.
    return (start * 65536 + k * slope) >> 16;
}

// The minor axis moves by slope / 65536 a step, so its first non-zero value may lie several steps
// in; it is found by arithmetic, not by walking.
int64_t firstMinor(int64_t start, int64_t slope, int64_t n)
{
    if (start != 0 || slope == 0)
        return start;
    // Upwards, k is 65536 / slope rounded up, the first step at which the value reaches 1: a slope
    // of 32768 gives k = 2. Downwards the floor gives -1 after a single step. A k at or past n
    // lies beyond the last pixel, so the value is still 0.
    const int64_t k = slope > 0 ? (65536 + slope - 1) / slope : 1;
    return k < n ? minorAt(0, slope, k) : 0;
}

} // namespace

bool saneCoordinate(double v)
{
    // NaN and infinities fail; the limit itself passes on either side of 0. Whatever passes fits
    // an int, which the casts in the line painters below rely on.
    return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate;
}

bool saneLine(const KVVS_LINEF &l)
{
    return saneCoordinate(l.x1) && saneCoordinate(l.y1) && saneCoordinate(l.x2) && saneCoordinate(l.y2);
}

bool saneLine(const KVVS_LINE &l)
{
    return saneCoordinate(low32(l.x1)) && saneCoordinate(low32(l.y1)) && saneCoordinate(low32(l.x2)) &&
           saneCoordinate(low32(l.y2));
}

bool saneBox(const RECT &r)
{
    return saneCoordinate(r.left) && saneCoordinate(r.top) && saneCoordinate(r.right) &&
           saneCoordinate(r.bottom);
}

bool saneBox(const tagRECTF &r)
{
    return saneCoordinate(r.left) && saneCoordinate(r.top) && saneCoordinate(r.right) &&
           saneCoordinate(r.bottom);
}

int low32(int64_t v)
{
    // The unsigned casts drop the upper half first, so bit 31 becomes the sign: 0x1FFFFFFFF gives
    // -1.
    return int(int32_t(uint32_t(uint64_t(v))));
}

int truncated(double v)
{
    // Casting a NaN or a double beyond int's range is undefined, so a value that is not sane
    // becomes 0 without a cast; -3.7 gives -3.
    return saneCoordinate(v) ? int(v) : 0;
}

QString fieldText(const char *field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n] != '\0')
        ++n;
    return QString::fromLatin1(field, int(n));
}

QRect fromRECT(RECT r, int dx, int dy)
{
    // A RECT's right and bottom lie one past the box, while QRect's corner points belong to it,
    // hence the - 1: left 10 and right 20 give x 10 to 19, a width of 10.
    return QRect(QPoint(r.left + dx, r.top + dy), QPoint(r.right - 1 + dx, r.bottom - 1 + dy));
}

QRectF fromRECTF(tagRECTF r, int dx, int dy)
{
    return QRectF(r.left + dx, r.top + dy, r.right - r.left, r.bottom - r.top);
}

// The pen is put back at the end but the brush is left as NoBrush, so a caller who fills shapes
// afterwards must set its own again.
void drawLabel(QPainter *painter, RECT box, QString text, Qt::GlobalColor colour)
{
    if (!saneBox(box))
        return;
    const QPen pen = painter->pen();
    painter->setPen(QColor(colour));
    painter->setBrush(QBrush(Qt::black, Qt::SolidPattern));
    painter->drawRect(fromRECT(box, 0, 0));
    painter->drawText(QRectF(box.left, box.top, box.right - box.left, box.bottom - box.top), kCentred, text);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(pen);
}

void drawLabel(QPainter *painter, tagRECTF box, QString text, Qt::GlobalColor colour)
{
    if (!saneBox(box))
        return;
    const QPen pen = painter->pen();
    painter->setPen(QColor(colour));
    painter->setBrush(QBrush(Qt::black, Qt::SolidPattern));
    painter->drawRect(fromRECTF(box, 0, 0));
    painter->drawText(fromRECTF(box, 0, 0), kCentred, text);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(pen);
}

void drawText(QPainter *painter, RECT box, QString text, Qt::GlobalColor colour)
{
    if (!saneBox(box))
        return;
    const QPen pen = painter->pen();
    painter->setPen(QColor(colour));
    painter->setBrush(Qt::NoBrush);
    // This overload uses a default QTextOption: the text starts at the top left and wraps at
    // words, whereas the tagRECTF version centres it across the box.
    painter->drawText(QRectF(box.left, box.top, box.right - box.left, box.bottom - box.top), text);
    painter->setPen(pen);
}

void drawText(QPainter *painter, tagRECTF box, QString text, Qt::GlobalColor colour)
{
    if (!saneBox(box))
        return;
    const QPen pen = painter->pen();
    painter->setPen(QColor(colour));
    painter->setBrush(Qt::NoBrush);
    painter->drawText(fromRECTF(box, 0, 0), kCentredTop, text);
    painter->setPen(pen);
}

// Walks along the longer axis, x on a tie, and computes both end points without looping. For
// (0,0)-(10,5) n is 10 and slope 32768: x runs from 1 to 9, y is first non-zero at 1 and ends at 9
// * 32768 >> 16 = 4, so the line is (1,1)-(9,4).
WalkedLine walkLine(int x1, int y1, int x2, int y2)
{
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    const bool alongX = std::llabs(dx) >= std::llabs(dy);
    const int64_t dMajor = alongX ? dx : dy, dMinor = alongX ? dy : dx;
    const int64_t n = std::llabs(dMajor);
    if (n == 0)
        return {false, QLine()};
    const int64_t step = dMajor > 0 ? 1 : -1;
    const int64_t major0 = alongX ? x1 : y1, minor0 = alongX ? y1 : x1;
    const int64_t slope = dMinor * 65536 / n;
    const int64_t majorFirst = firstMajor(major0, step, n), minorFirst = firstMinor(minor0, slope, n);
    const int64_t majorLast = major0 + step * (n - 1), minorLast = minorAt(minor0, slope, n - 1);
    if (alongX)
        return {true, QLine(int(majorFirst), int(minorFirst), int(majorLast), int(minorLast))};
    return {true, QLine(int(minorFirst), int(majorFirst), int(minorLast), int(majorLast))};
}

int LineIfZero(QPainter *painter, int x1, int y1, int x2, int y2)
{
    const WalkedLine w = walkLine(x1, y1, x2, y2);
    if (!w.drawn)
        return 0;
    const QPen pen = painter->pen();
    painter->drawLines(&w.line, 1);
    painter->setPen(pen);
    return 0;
}

// The dash and gap lengths are ignored; the pattern is Qt's own DashLine. Returns 0 whether or not
// a line was drawn.
int DashIfZero(QPainter *painter, int x1, int y1, int x2, int y2, int, int, unsigned int grey)
{
    const QPen previous = painter->pen();
    QPen pen(QBrush(Qt::white, Qt::SolidPattern), 1.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    // A grey beyond a byte is no colour: the pen keeps an invalid one.
    pen.setColor(grey <= kMaxGrey ? QColor(int(grey), int(grey), int(grey), 255) : QColor());
    painter->setPen(pen);
    const WalkedLine w = walkLine(x1, y1, x2, y2);
    if (w.drawn)
        painter->drawLines(&w.line, 1);
    painter->setPen(previous);
    return 0;
}

void lineIfZero(QPainter *painter, const KVVS_LINEF &l, double dy)
{
    // The shift comes before the test, so it is the shifted line that must be sane.
    const KVVS_LINEF s{l.x1, l.y1 + dy, l.x2, l.y2 + dy};
    if (saneLine(s))
        LineIfZero(painter, int(s.x1), int(s.y1), int(s.x2), int(s.y2));
}

void dashIfZero(QPainter *painter, const KVVS_LINEF &l, unsigned grey, double dy)
{
    const KVVS_LINEF s{l.x1, l.y1 + dy, l.x2, l.y2 + dy};
    if (saneLine(s))
        DashIfZero(painter, int(s.x1), int(s.y1), int(s.x2), int(s.y2), 4, 4, grey);
}

void drawRealLine(QPainter *painter, const KVVS_LINEF &l)
{
    if (saneLine(l))
        painter->drawLine(QLineF(l.x1, l.y1, l.x2, l.y2));
}

void drawIntLine(QPainter *painter, const KVVS_LINE &l)
{
    if (saneLine(l))
        painter->drawLine(QLine(low32(l.x1), low32(l.y1), low32(l.x2), low32(l.y2)));
}

// Unlike lineIfZero, this draws both ends as given: no 0 is skipped and the end is not cut short
// by a step.
void drawTruncatedLine(QPainter *painter, const KVVS_LINEF &l)
{
    if (saneLine(l))
        painter->drawLine(QLine(int(l.x1), int(l.y1), int(l.x2), int(l.y2)));
}

void drawIntLineF(QPainter *painter, const KVVS_LINE &l)
{
    if (saneLine(l))
        painter->drawLine(QLineF(low32(l.x1), low32(l.y1), low32(l.x2), low32(l.y2)));
}
