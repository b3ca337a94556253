// GLVideo: the overlays drawn over the picture: safe areas, picture frame
// and active region (GL lines in the native pass), crosshairs and the
// selection rectangle (QPainter), and the selection's conversion into the
// board's active region.
#include "glvideo_private.h"

#include "mediacmdblock.h"
#include "overlayrules.h"
#include "settingsvmo.h"
#include "vidsignal.h"

#include <QFontMetrics>
#include <QPainter>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

using namespace panel;

namespace {

constexpr int kMaxCrosshairs = 23;
constexpr int kCrosshairFontGrowth = 4;
constexpr uint32_t kRegionMask = MCMD_MASK_VALUES | MCMD_VALID_INDEX;
const QColor kRegionColour(250, 200, 0);
const QColor kHalfWhite(255, 255, 255, 127);
const QColor kShade(20, 20, 20, 100);
constexpr float kSelectionPenWidth = 2.3f;
constexpr float kRectanglePenWidth = 1.3f;
constexpr qreal kEllipsePenWidth = 1.5;

// One safe-area group of the settings; the defaults are written as strings
// when the group has no "left".
SafeFractions readFractions(const QString &group, const char *fallback)
{
    QSettingsVmo settings;
    settings.beginGroup(group);
    if (!settings.contains("left")) {
        for (const char *key : {"left", "right", "top", "bottom"})
            settings.setValue(key, QString::fromLatin1(fallback));
        const double d = QString::fromLatin1(fallback).toDouble();
        return {d, d, d, d};
    }
    auto read = [&](const char *key) { return settings.value(key, "0").toString().toDouble(); };
    return {read("left"), read("right"), read("top"), read("bottom")};
}

MEDIACMD regionBlock(uint32_t command)
{
    MEDIACMD cmd = mediaCmdValue(command, MCV_ACTIVE_REGION, kRegionMask);
    return cmd;
}

} // namespace

void GLVideo::computeSafeAreas()
{
    const int w = width(), h = height();
    m_pictureRect = pictureRect(w, h, m_videoWidth, m_videoHeight);
    if (m_videoWidth == 0 || m_videoHeight == 0) {
        m_actionRect = m_titleRect = m_graphicRect = QRect();
        return;
    }
    const int e = extraLines(w, m_videoWidth, m_videoHeight);
    m_graphicRect = safeArea(m_pictureRect, e, readFractions("SafeGraphic", "0.035"));
    m_actionRect = safeArea(m_pictureRect, e, readFractions("SafeAction", "0.05"));
    m_titleRect = safeArea(m_pictureRect, e, readFractions("TitleAction", "0.01"));
}

void GLVideo::drawZones()
{
    if (m_graticuleClass != GRAT_NONE)
        return;
    if (m_channel && hasTexture()) {
        if (m_actionSafe)
            drawSafeZone(m_actionRect, Qt::white, false);
        if (m_titleSafe)
            drawSafeZone(m_titleRect, Qt::white, false);
        if (m_graphicSafe)
            drawSafeZone(m_graphicRect, Qt::white, false);
    }
    if (m_pictureFrame)
        drawSafeZone(m_pictureRect, Qt::white, false);
    MEDIACMD cmd = regionBlock(MCMD_GET_VALUE);
    if (SetMode(&cmd) == 0)
        return;
    const int left = cmd.extra2, right = cmd.extra3, top = cmd.value2, bottom = cmd.value3;
    const bool oneLine = int64_t(bottom) == int64_t(top) + 1;
    if (!m_activeRegionShown && !oneLine)
        return;
    drawSafeZone(regionOnPanel(m_pictureRect, m_videoWidth, m_videoHeight, left, right, top, bottom),
                 kRegionColour, false);
}

void GLVideo::drawSafeZone(QRect rect, QColor colour, bool border)
{
    if (rect.isNull() || m_videoWidth == 0 || m_videoHeight == 0)
        return;
    // Panel rows run top-down; the projection is y-up around the panel's
    // centre. Each side goes through the centres of its own pixels, so the
    // outline lands on the rectangle's first and last rows and columns.
    const double hw = width() / 2.0, hh = height() / 2.0;
    const auto X = [&](double x) { return float(x + 0.5 - hw); };
    const auto Y = [&](double y) { return float(hh - (y + 0.5)); };
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (program != 0)
        glUseProgram(0);
    glEnable(GL_ALPHA_TEST);
    // The outline has its own colour: no texture unit may tint it.
    GLint unit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    for (int i = 0; i < GLVideo::kTextures; ++i) {
        glActiveTexture(GLenum(GL_TEXTURE0 + i));
        glDisable(GL_TEXTURE_2D);
    }
    glActiveTexture(GLenum(unit));
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);
    const auto loop = [&](double x1, double y1, double x2, double y2) {
        ::glBegin(GL_LINE_LOOP);
        ::glVertex2f(X(x1), Y(y1));
        ::glVertex2f(X(x2), Y(y1));
        ::glVertex2f(X(x2), Y(y2));
        ::glVertex2f(X(x1), Y(y2));
        ::glEnd();
    };
    ::glColor4ub(GLubyte(colour.red()), GLubyte(colour.green()), GLubyte(colour.blue()), 255);
    loop(rect.left(), rect.top(), rect.right(), rect.bottom());
    if (border) {
        ::glColor4ub(0, 0, 0, 255);
        loop(rect.left() + 1, rect.top() + 1, rect.right() - 1, rect.bottom() - 1);
    }
    ::glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    GL_CHECK("drawSafeZone", "glEnd(GL_LINE_LOOP)");
}

void GLVideo::addCrosshair(kvVector2 *record)
{
    m_crosshairs.append(record);
    removeExtra();
    update();
}

void GLVideo::removeExtra()
{
    while (m_crosshairs.size() > kMaxCrosshairs)
        delete m_crosshairs.takeFirst();
}

void GLVideo::undoCrosshair()
{
    if (!m_crosshairs.isEmpty())
        delete m_crosshairs.takeLast();
    m_crosshairDrag = false;
    update();
}

void GLVideo::removeAllCrosshairs()
{
    qDeleteAll(m_crosshairs);
    m_crosshairs.clear();
    m_crosshairDrag = false;
    update();
}

void GLVideo::drawCrosshairs(QPainter *painter)
{
    if (m_crosshairs.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QFont font = painter->font();
    font.setPointSize(font.pointSize() + kCrosshairFontGrowth);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->setBrush(Qt::NoBrush);
    const QRect plus = QFontMetrics(font).boundingRect("+");
    const int w = plus.right() - plus.left() + 1, h = plus.bottom() - plus.top() + 1;
    const QPoint offset(-w / 2, h / 2);
    const int a = h / 4;
    const QPen half(QBrush(kHalfWhite, Qt::SolidPattern), double(kRectanglePenWidth), Qt::SolidLine,
                    Qt::SquareCap, Qt::BevelJoin);
    for (const kvVector2 *c : qAsConst(m_crosshairs)) {
        const QPoint p1(c->x1, c->y1), p2(c->x2, c->y2);
        switch (c->type) {
        case 0:
            painter->setPen(Qt::white);
            painter->drawText(p1 + offset, "+");
            break;
        case 1:
            painter->setPen(kHalfWhite);
            painter->drawLine(QPoint(c->x1, c->y1 + a), QPoint(c->x2, c->y2 + a));
            painter->setPen(Qt::white);
            painter->drawText(p1 + offset, "+");
            painter->drawText(p2 + offset, "+");
            break;
        case 2:
        case 3: {
            QPen pen = half;
            if (c->type == 3)
                pen.setWidthF(kEllipsePenWidth);
            painter->setPen(pen);
            const QRect box(QPoint(c->x1, c->y1 + a), QPoint(c->x2 - 1, c->y2 + a - 1));
            if (c->type == 2)
                painter->drawRect(box);
            else
                painter->drawEllipse(box);
            break;
        }
        default:
            break;
        }
    }
    font.setPointSize(font.pointSize() - kCrosshairFontGrowth);
    painter->setFont(font);
}

void GLVideo::startInnerZoom(QPoint point)
{
    m_selectionStart = point;
    m_hasSelectionStart = true;
    m_hasSelectionEnd = false;
    update();
}

void GLVideo::modInnerZoom(QPoint point)
{
    m_selectionEnd = point;
    m_hasSelectionEnd = true;
    update();
}

void GLVideo::drawInnerZoom(QPainter *painter)
{
    if (!m_selectionMode || !m_hasSelectionStart || !m_hasSelectionEnd)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::yellow);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QBrush(Qt::yellow, Qt::SolidPattern), double(kSelectionPenWidth), Qt::SolidLine,
                         Qt::SquareCap, Qt::BevelJoin));
    const QPoint s = m_selectionStart, e = m_selectionEnd;
    painter->drawRect(QRect(s, QPoint(e.x() - 1, e.y() - 1)));
    // The panel less the selection, as the four bands around it: the same
    // area as the path difference, without tessellating a path per frame.
    const QRect panel(0, 0, width(), height());
    const QRect sel = QRect(QPoint(std::min(s.x(), e.x()), std::min(s.y(), e.y())),
                            QPoint(std::max(s.x(), e.x()) - 1, std::max(s.y(), e.y()) - 1)) &
                      panel;
    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (sel.isEmpty()) {
        painter->fillRect(panel, kShade);
    } else {
        painter->fillRect(QRect(0, 0, width(), sel.top()), kShade);
        painter->fillRect(QRect(0, sel.bottom() + 1, width(), height() - sel.bottom() - 1), kShade);
        painter->fillRect(QRect(0, sel.top(), sel.left(), sel.height()), kShade);
        painter->fillRect(QRect(sel.right() + 1, sel.top(), width() - sel.right() - 1, sel.height()), kShade);
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
}

void GLVideo::setInnerRect()
{
    MEDIACMD cmd = regionBlock(MCMD_SET_VALUE);
    VideoRegion r{0, int(m_videoWidth), 0, int(m_videoHeight)};
    if (m_hasSelectionStart && m_hasSelectionEnd)
        r = selectionToVideo(m_selectionStart, m_selectionEnd, m_videoWidth, m_videoHeight, m_viewWidth,
                             m_viewHeight);
    cmd.extra2 = r.left;
    cmd.extra3 = r.right;
    cmd.value2 = r.top;
    cmd.value3 = r.bottom;
    SetMode(&cmd);
    g_activeRegion = QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

void GLVideo::endInnerZoom()
{
    m_hasSelectionStart = m_hasSelectionEnd = false;
    m_selectionStart = m_selectionEnd = QPoint(-1, -1);
    setInnerRect();
    update();
}

void GLVideo::killInnerZoom()
{
    if (!m_selectionMode)
        return;
    m_selectionMode = false;
    endInnerZoom();
    emit innerZoomOff();
}

bool GLVideo::setModeSelection(bool on)
{
    resetTransition();
    m_selectionMode = on;
    if (on) {
        MEDIACMD cmd = regionBlock(MCMD_SET_VALUE);
        cmd.extra2 = g_activeRegion.left();
        cmd.extra3 = g_activeRegion.right() + 1;
        cmd.value2 = g_activeRegion.top();
        cmd.value3 = g_activeRegion.bottom() + 1;
        SetMode(&cmd);
    } else {
        g_activeRegion = QRect(QPoint(0, 0), QPoint(int(m_videoWidth) - 1, int(m_videoHeight) - 1));
        endInnerZoom();
    }
    return true;
}
