#pragma once

// The small drawing primitives the graticule painters share: box
// converters, boxed labels and plain texts, the two line walkers, and the
// guards that keep board coordinates and texts inside sane bounds.

#include "graticulestructs.h"

#include <QLine>
#include <QRect>
#include <QString>

class QPainter;

// Coordinates beyond this many pixels from the origin are no graticule:
// a line or box that has one is skipped.
constexpr double kMaxCoordinate = 65536.0;

bool saneCoordinate(double v);
bool saneLine(const KVVS_LINEF &l);
bool saneLine(const KVVS_LINE &l);
bool saneBox(const RECT &r);
bool saneBox(const tagRECTF &r);
// The low 32 bits of a board integer, as the integer lines are drawn.
int low32(int64_t v);
// Truncated toward zero; only for sane values.
int truncated(double v);

// A text field of the board read up to its NUL or its end.
QString fieldText(const char *field, size_t size);
template <size_t N>
QString fieldText(const char (&field)[N])
{
    return fieldText(field, N);
}

QRect fromRECT(RECT r, int dx, int dy);
QRectF fromRECTF(tagRECTF r, int dx, int dy);

void drawLabel(QPainter *painter, RECT box, QString text, Qt::GlobalColor colour);
void drawLabel(QPainter *painter, tagRECTF box, QString text, Qt::GlobalColor colour);
void drawText(QPainter *painter, RECT box, QString text, Qt::GlobalColor colour);
void drawText(QPainter *painter, tagRECTF box, QString text, Qt::GlobalColor colour);

// The line the walkers draw for a segment: the walk's first pixel (a
// coordinate of exactly 0 counts as unset, so its first non-zero value is
// taken) to the last pixel reached, one step short of the end. drawn is
// false for a segment of no length.
struct WalkedLine {
    bool drawn;
    QLine line;
};
WalkedLine walkLine(int x1, int y1, int x2, int y2);

int LineIfZero(QPainter *painter, int x1, int y1, int x2, int y2);
int DashIfZero(QPainter *painter, int x1, int y1, int x2, int y2, int dash, int gap, unsigned int grey);

// The same through the guards, from a board's real line (truncated).
void lineIfZero(QPainter *painter, const KVVS_LINEF &l, double dy = 0);
void dashIfZero(QPainter *painter, const KVVS_LINEF &l, unsigned grey, double dy = 0);
// A board line drawn as it is, skipped when it is not sane.
void drawRealLine(QPainter *painter, const KVVS_LINEF &l);
void drawIntLine(QPainter *painter, const KVVS_LINE &l);
// A real line truncated to an integer line.
void drawTruncatedLine(QPainter *painter, const KVVS_LINEF &l);
// An integer line drawn as a floating-point line.
void drawIntLineF(QPainter *painter, const KVVS_LINE &l);
