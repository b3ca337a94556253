// The vectorscope graticule: circle, axes, angle markers, skin-tone line,
// the 100 % and 75 % colour targets with their texts, and the luma stick.
#include "drawprims.h"
#include "graticulepaint.h"
#include "panelrules.h"

#include <QPainter>

using namespace panel;

namespace {

// Draws the vectorscope's scale from a board structure: the circle and axes first, then the
// optional markers, the six colour targets and the luma stick. The DF_ flags switch the optional
// parts off one by one. The parts share the painter's pen, which drawTarget changes for coloured
// targets, so anything drawn after one is white and one unit wide.
constexpr qreal kTargetPenWidth = 1.75;

// A target colour word holds 0 or 1 per channel; a channel multiplied past
// 255 is no colour and the pen gets an invalid one.
QColor targetColour(uint32_t word)
{
    // 0x010100 gives 255, 255, 0, which is yellow; 0x020000 gives a red of 510 and so no colour.
    const unsigned r = ((word >> 16) & 0xFF) * 255, g = ((word >> 8) & 0xFF) * 255, b = (word & 0xFF) * 255;
    if (r > 255 || g > 255 || b > 255)
        return QColor();
    return QColor(int(r), int(g), int(b));
}

// Without colour the target uses the pen as it stands. With colour the pen ends up plain white,
// not as the caller had it.
void drawTarget(QPainter *painter, const KVVS_COLOR &target, uint32_t colourWord, bool colour)
{
    if (colour) {
        QPen pen(QBrush(Qt::white, Qt::SolidPattern), kTargetPenWidth, Qt::SolidLine, Qt::SquareCap,
                 Qt::BevelJoin);
        pen.setColor(targetColour(colourWord));
        painter->setPen(pen);
    }
    for (const KVVS_LINE &l : target.lines)
        drawIntLine(painter, l);
    if (colour)
        painter->setPen(QPen(QColor(Qt::white), 1));
}

void drawPointLine(QPainter *painter, const KVVS_POINT &a, const KVVS_POINT &b)
{
    drawIntLine(painter, KVVS_LINE{a.x, a.y, b.x, b.y});
}

} // namespace

void paintVector(QPainter *painter, const KVVS_VECTOR &s, uint32_t flags, LabelSpace *labels)
{
    const int r = low32(s.radius), cx = low32(s.centreX), cy = low32(s.centreY);
    // The sums are checked as doubles, before the int arithmetic could overflow. QRect includes
    // both corners, hence the -1: centre 100 and radius 50 span 50 to 149, 100 wide.
    if (saneCoordinate(r) && saneCoordinate(cx) && saneCoordinate(cy) && saneCoordinate(double(cx) + r) &&
        saneCoordinate(double(cy) + r) && saneCoordinate(double(cx) - r) && saneCoordinate(double(cy) - r))
        painter->drawEllipse(QRect(QPoint(cx - r, cy - r), QPoint(cx + r - 1, cy + r - 1)));
    for (const KVVS_LINE &l : s.axes)
        drawIntLine(painter, l);
    for (const KVVS_LINE &l : s.centreLines)
        drawIntLine(painter, l);
    if (!(flags & DF_ANGLE_MARKER_OFF)) {
        for (int i : {3, 2, 0, 1})
            drawIntLine(painter, s.angleMarkers[i]);
    }
    if (!(flags & DF_SKIN_TONE_OFF))
        drawIntLine(painter, s.skinTone);
    const bool colour = flags & DF_COLOR;
    for (int i = 0; i < 6; ++i) {
        const QString text = fieldText(s.labels[i]);
        if (!(flags & DF_MARKS100_OFF)) {
            drawTarget(painter, s.targets100[i], s.colours[i], colour);
            // A colour's text appears once: at the 75 % target when those are shown, at the 100 %
            // target only when they are not.
            if (flags & DF_MARKS75_OFF)
                placeText(painter, s.boxes100[i], text, labels);
        }
        if (!(flags & DF_MARKS75_OFF)) {
            drawTarget(painter, s.targets75[i], s.colours[i], colour);
            placeText(painter, s.boxes75[i], text, labels);
        }
    }
    if (s.hasLumaStick == 1 && !(flags & DF_LUMA_STICK_OFF)) {
        const KVVS_POINT &a = s.stick[0], &b = s.stick[1], &c = s.stick[2], &d = s.stick[3];
        // The four lines close an outline in which a and d are opposite corners.
        drawPointLine(painter, a, b);
        drawPointLine(painter, a, c);
        drawPointLine(painter, c, d);
        drawPointLine(painter, b, d);
        for (int i = 4; i >= 0; --i)
            drawPointLine(painter, s.stickTicks[i][0], s.stickTicks[i][1]);
    }
}
