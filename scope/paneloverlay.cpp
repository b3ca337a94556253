/*
 * Draws the marks on top of a panel's picture in two passes. computeSafeAreas() must run first,
 * and again when a size changes: it stores the rectangles that drawSafeAreas() and
 * drawActiveRegion() use in the GL pass, both drawing through outline(). Until then those
 * rectangles are null and nothing is outlined. The QPainter pass is static and works from its
 * arguments alone; it undoes its font changes before returning, but may leave the pen, brush and
 * render hints changed.
 */
#include "paneloverlay.h"

#include "GLVideo.h"
#include "overlayrules.h"
#include "settingsvmo.h"

#include <QFontMetrics>
#include <QOpenGLFunctions>
#include <QPainter>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

using namespace panel;

namespace {

constexpr int kCrosshairFontGrowth = 4;
const QColor kRegionColour(250, 200, 0);
const QColor kHalfWhite(255, 255, 255, 127);
const QColor kShade(20, 20, 20, 100);
constexpr float kSelectionPenWidth = 2.3f;
constexpr float kRectanglePenWidth = 1.3f;
constexpr qreal kEllipsePenWidth = 1.5;
constexpr int kLabelFontGrowth = 3;
constexpr int kLabelHeight = 36;
constexpr int kZoomLabelWidth = 120;
constexpr int kZoomPairLabelWidth = 160;
constexpr int kMovedLabelWidth = 50;

// One safe-area group of the settings; the defaults are written as strings
// when the group has no "left". Read through the open settings object: each
// panel reads the three groups at every resize, a layout key's way.
SafeFractions readFractions(const QString &group, const char *fallback)
{
    // The "left" key alone decides whether the group counts as stored; with it present, another
    // missing key reads as 0, not as the fallback.
    bool stored = false;
    SafeFractions f{};
    readSettings(group, [&](const QSettings &settings) {
        stored = settings.contains("left");
        auto read = [&](const char *key) { return settings.value(key, "0").toString().toDouble(); };
        if (stored)
            f = {read("left"), read("right"), read("top"), read("bottom")};
    });
    if (stored)
        return f;
    writeSettings(group, [&](QSettings &settings) {
        for (const char *key : {"left", "right", "top", "bottom"})
            settings.setValue(key, QString::fromLatin1(fallback));
    });
    const double d = QString::fromLatin1(fallback).toDouble();
    return {d, d, d, d};
}

} // namespace

void PanelOverlay::computeSafeAreas(QSize panel, uint32_t videoWidth, uint32_t videoHeight)
{
    const int w = panel.width(), h = panel.height();
    // The leading :: names the free function; a plain pictureRect would find the member getter.
    m_pictureRect = ::panel::pictureRect(w, h, videoWidth, videoHeight);
    if (videoWidth == 0 || videoHeight == 0) {
        // Without a video size the picture is the whole panel and has no safe areas; null
        // rectangles make outline() return early.
        m_actionRect = m_titleRect = m_graphicRect = QRect();
        return;
    }
    const int e = extraLines(w, videoWidth, videoHeight);
    m_graphicRect = safeArea(m_pictureRect, e, readFractions("SafeGraphic", "0.035"));
    m_actionRect = safeArea(m_pictureRect, e, readFractions("SafeAction", "0.05"));
    m_titleRect = safeArea(m_pictureRect, e, readFractions("TitleAction", "0.01"));
}

void PanelOverlay::drawSafeAreas(QOpenGLFunctions &gl, QSize panel, QSize video, bool overPicture)
{
    if (overPicture) {
        if (m_switches.actionSafe)
            outline(gl, panel, video, m_actionRect, Qt::white);
        if (m_switches.titleSafe)
            outline(gl, panel, video, m_titleRect, Qt::white);
        if (m_switches.graphicSafe)
            outline(gl, panel, video, m_graphicRect, Qt::white);
    }
    // Needs no picture, but outline() still returns early when the video has no size.
    if (m_switches.pictureFrame)
        outline(gl, panel, video, m_pictureRect, Qt::white);
}

void PanelOverlay::drawActiveRegion(QOpenGLFunctions &gl, QSize panel, QSize video, int left, int right, int top,
                                    int bottom)
{
    // Widened to 64 bits so that top + 1 cannot overflow. A region from 539 to 540 is one line and
    // shows even with the switch off.
    const bool oneLine = int64_t(bottom) == int64_t(top) + 1;
    if (!m_switches.activeRegion && !oneLine)
        return;
    // Only the picture is marked: a region the board reports beyond it (or
    // a line outside the frame) draws nothing over the bars or the gaps.
    QRect rect = regionOnPanel(m_pictureRect, uint32_t(video.width()), uint32_t(video.height()), left, right,
                               top, bottom);
    // A line thinner than a panel row (a panel smaller than the frame)
    // still takes one row.
    if (rect.height() < 1)
        rect.setBottom(rect.top());
    if (rect.width() < 1)
        rect.setRight(rect.left());
    // Clipping comes after the widening, so a row or column added outside the picture is cut away
    // again.
    rect &= m_pictureRect;
    if (!rect.isEmpty())
        outline(gl, panel, video, rect, kRegionColour);
}

void PanelOverlay::outline(QOpenGLFunctions &gl, QSize panel, QSize video, QRect rect, const QColor &colour)
{
    if (rect.isNull() || video.width() == 0 || video.height() == 0)
        return;
    // Panel rows run top-down; the projection is y-up around the panel's
    // centre. Each side goes through the centres of its own pixels, so the
    // outline lands on the rectangle's first and last rows and columns.
    const double hw = panel.width() / 2.0, hh = panel.height() / 2.0;
    // On a panel 100 wide, column 0 lands on -49.5 and column 99 on 49.5. Y turns the sign: at a
    // height of 100, row 0 gives 49.5 and row 99 gives -49.5.
    const auto X = [&](double x) { return float(x + 0.5 - hw); };
    const auto Y = [&](double y) { return float(hh - (y + 0.5)); };
    GLint program = 0;
    // glBegin drawing here relies on the fixed pipeline, so a bound shader program is taken off.
    // It is not bound again: code that draws afterwards must bind its own.
    gl.glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (program != 0)
        gl.glUseProgram(0);
    gl.glEnable(GL_ALPHA_TEST);
    // The outline has its own colour: no texture unit may tint it.
    GLint unit = GL_TEXTURE0;
    // The active unit is remembered because the loop moves it. It is put back, whereas
    // GL_TEXTURE_2D stays disabled on the units walked.
    gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    for (int i = 0; i < GLVideo::kTextures; ++i) {
        gl.glActiveTexture(GLenum(GL_TEXTURE0 + i));
        gl.glDisable(GL_TEXTURE_2D);
    }
    gl.glActiveTexture(GLenum(unit));
    gl.glDisable(GL_FRAMEBUFFER_SRGB);
    gl.glDisable(GL_LIGHTING);
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_LINE_SMOOTH);
    gl.glLineWidth(1.0f);
    ::glColor4ub(GLubyte(colour.red()), GLubyte(colour.green()), GLubyte(colour.blue()), 255);
    ::glBegin(GL_LINE_LOOP);
    ::glVertex2f(X(rect.left()), Y(rect.top()));
    ::glVertex2f(X(rect.right()), Y(rect.top()));
    ::glVertex2f(X(rect.right()), Y(rect.bottom()));
    ::glVertex2f(X(rect.left()), Y(rect.bottom()));
    ::glEnd();
    ::glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // The error may stem from an earlier GL call, as nothing clears the flag on entry.
    const GLenum error = gl.glGetError();
    if (error != GL_NO_ERROR)
        GLVideo::showErr(QStringLiteral("drawSafeZone"), QStringLiteral("glEnd(GL_LINE_LOOP)"), error);
}

void PanelOverlay::drawCrosshairs(QPainter &painter, const QList<kvVector2 *> &crosshairs)
{
    if (crosshairs.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPointSize(font.pointSize() + kCrosshairFontGrowth);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::NoBrush);
    const QRect plus = QFontMetrics(font).boundingRect("+");
    const int w = plus.right() - plus.left() + 1, h = plus.bottom() - plus.top() + 1;
    // drawText() takes the left end of the baseline, so the glyph is moved left by half its width
    // and down by half its height to sit around the point.
    const QPoint offset(-w / 2, h / 2);
    const int a = h / 4;
    const QPen half(QBrush(kHalfWhite, Qt::SolidPattern), double(kRectanglePenWidth), Qt::SolidLine,
                    Qt::SquareCap, Qt::BevelJoin);
    for (const kvVector2 *c : crosshairs) {
        const QPoint p1(c->x1, c->y1), p2(c->x2, c->y2);
        switch (c->type) {
        case 0:
            painter.setPen(Qt::white);
            painter.drawText(p1 + offset, "+");
            break;
        case 1:
            painter.setPen(kHalfWhite);
            painter.drawLine(QPoint(c->x1, c->y1 + a), QPoint(c->x2, c->y2 + a));
            painter.setPen(Qt::white);
            painter.drawText(p1 + offset, "+");
            painter.drawText(p2 + offset, "+");
            break;
        case 2:
        case 3: {
            QPen pen = half;
            if (c->type == 3)
                pen.setWidthF(kEllipsePenWidth);
            painter.setPen(pen);
            // QRect corners are inclusive: x1 = 10 and x2 = 30 give a right edge of 29 and a width
            // of 20.
            const QRect box(QPoint(c->x1, c->y1 + a), QPoint(c->x2 - 1, c->y2 + a - 1));
            if (c->type == 2)
                painter.drawRect(box);
            else
                painter.drawEllipse(box);
            break;
        }
        default:
            break;
        }
    }
    font.setPointSize(font.pointSize() - kCrosshairFontGrowth);
    painter.setFont(font);
}

void PanelOverlay::drawSelection(QPainter &painter, QSize size, QPoint s, QPoint e)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::yellow);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(Qt::yellow, Qt::SolidPattern), double(kSelectionPenWidth), Qt::SolidLine,
                        Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(QRect(s, QPoint(e.x() - 1, e.y() - 1)));
    // The panel less the selection, as the four bands around it: the same
    // area as the path difference, without tessellating a path per frame.
    const int width = size.width(), height = size.height();
    const QRect panel(0, 0, width, height);
    // Sorts the corners, so a drag towards the top left works: (80, 60) to (20, 10) gives columns
    // 20 to 79 and rows 10 to 59. The cut with the panel keeps the band sizes below from going
    // negative.
    const QRect sel = QRect(QPoint(std::min(s.x(), e.x()), std::min(s.y(), e.y())),
                            QPoint(std::max(s.x(), e.x()) - 1, std::max(s.y(), e.y()) - 1)) &
                      panel;
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Empty when start and end share a row or column, or when the selection lies off the panel:
    // the whole panel is then shaded.
    if (sel.isEmpty()) {
        painter.fillRect(panel, kShade);
    } else {
        // The top and bottom bands take the full width, the side bands only the selection's rows.
        // No pixel is covered twice, which would show darker with the translucent shade.
        painter.fillRect(QRect(0, 0, width, sel.top()), kShade);
        painter.fillRect(QRect(0, sel.bottom() + 1, width, height - sel.bottom() - 1), kShade);
        painter.fillRect(QRect(0, sel.top(), sel.left(), sel.height()), kShade);
        painter.fillRect(QRect(sel.right() + 1, sel.top(), width - sel.right() - 1, sel.height()), kShade);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
}

void PanelOverlay::drawLabels(QPainter &painter, QSize panel, float zoomX, float zoomY, QPoint pan)
{
    QFont font = painter.font();
    const qreal size = font.pointSizeF();
    font.setPointSizeF(size + kLabelFontGrowth);
    painter.setFont(font);
    painter.setPen(Qt::green);
    const int W1 = panel.width() - 1, H1 = panel.height() - 1;
    int labelWidth = kZoomLabelWidth;
    if (zoomX == zoomY && zoomX != 1.0f) {
        painter.drawText(QRect(W1 - 119, H1 - 35, kZoomLabelWidth, kLabelHeight), Qt::AlignCenter,
                         QString("Zoom: %1").arg(double(zoomY)));
    } else if (zoomX != zoomY) {
        labelWidth = kZoomPairLabelWidth;
        painter.drawText(QRect(W1 - 159, H1 - 35, kZoomLabelWidth, kLabelHeight), Qt::AlignCenter,
                         QString("Zoom: %1/%2").arg(double(zoomX)).arg(double(zoomY)));
    }
    // Sits directly left of the zoom label's space, even if no zoom is shown: a panel 400 wide
    // without zoom gives columns 230 to 279.
    if (pan != QPoint(0, 0))
        painter.drawText(QRect(W1 + 1 - labelWidth - kMovedLabelWidth, H1 - 35, kMovedLabelWidth, kLabelHeight),
                         Qt::AlignCenter, QString("Moved"));
    font.setPointSizeF(size);
    painter.setFont(font);
}
