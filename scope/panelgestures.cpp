/*
 * Turns mouse and wheel events into decisions, keeping the state that links one event to the next.
 * press() notes the held button and begins a pan or a selection, move() says how motion counts,
 * and wheel() picks a pixel step, a line step or a zoom. A pan or zoom is only noted in
 * m_transition at that point; the View changes when the caller then calls transition(). Line
 * select is tested first in press() and wheel(), selection mode first in move().
 */
#include "panelgestures.h"

#include "overlayrules.h"
#include "panelrules.h"

#include <mediacmd.h>

using namespace panel;

PanelGestures::Press PanelGestures::press(QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // In line select any button just counts as held, which lets lineTip() move the selected line;
    // no crosshair, pan or reset starts.
    if (m_lineSelect) {
        m_buttonDown = true;
        return {};
    }
    const bool shift = modifiers & Qt::ShiftModifier, alt = modifiers & Qt::AltModifier,
               ctrl = modifiers & Qt::ControlModifier;
    switch (button) {
    case Qt::LeftButton:
        m_buttonDown = true;
        // Ctrl alone and Alt alone match none of these and return before the pan setup, leaving
        // m_lastPoint and m_transition as they were.
        if (shift || alt || ctrl) {
            if (shift && !alt && !ctrl)
                return {Press::Crosshair, 0};
            if (shift && ctrl && !alt)
                return {Press::Crosshair, 1};
            if (shift && alt && ctrl)
                return {Press::Crosshair, 2};
            if (shift && alt && !ctrl)
                return {Press::UndoCrosshair};
            if (ctrl && alt && !shift)
                return {Press::Crosshair, 3};
            return {};
        }
        if (m_selectionMode) {
            startSelection(point);
            return {Press::StartSelection};
        }
        m_lastPoint = point;
        m_transition = Transition::Pan;
        return {};
    case Qt::RightButton:
        if (shift)
            return {Press::RemoveCrosshairs};
        m_linkedTransition = true;
        return {Press::LinkedReset};
    case Qt::MiddleButton:
        return {Press::OneToOne};
    default:
        return {};
    }
}

PanelGestures::Move PanelGestures::move(QPoint point, int drawType)
{
    if (m_selectionMode) {
        if (!m_buttonDown)
            return Move::None;
        extendSelection(point);
        return Move::ExtendSelection;
    }
    if (m_lineSelect)
        return Move::LineTip;
    if (!m_buttonDown) {
        if (drawType == DT_VECTOR)
            m_vectorTracking = true;
        return Move::Hover;
    }
    return Move::Drag;
}

PanelGestures::Release PanelGestures::release(Qt::MouseButton button)
{
    m_buttonDown = false;
    m_linkedTransition = false;
    return {m_selectionMode, button == Qt::LeftButton};
}

PanelGestures::Wheel PanelGestures::wheel(Qt::KeyboardModifiers modifiers)
{
    if (m_lineSelect)
        return (modifiers & Qt::ControlModifier) ? Wheel::PixelStep : Wheel::LineStep;
    if (m_buttonDown || m_selectionMode)
        return Wheel::Ignore;
    m_transition = Transition::Zoom;
    return Wheel::Zoom;
}

bool PanelGestures::transition(QPoint point, int delta, Qt::KeyboardModifiers modifiers, bool hasChannel,
                               int drawType, View &view)
{
    if (m_transition == Transition::None || !hasChannel) {
        m_lastPoint = QPoint(-1, -1);
        return false;
    }
    // (-1, -1) means no reference point yet: the first step only sets it, so the picture pans by
    // zero instead of jumping.
    if (m_lastPoint == QPoint(-1, -1))
        m_lastPoint = point;
    if (m_lockPanZoom)
        return false;
    if (!isPanZoomLocked(drawType)) {
        if (m_transition == Transition::Pan) {
            view.panX += point.x() - m_lastPoint.x();
            // Vertical motion counts the other way round: a drag from row 100 down to row 110
            // lowers panY by 10.
            view.panY -= point.y() - m_lastPoint.y();
            m_lastPoint = point;
        } else {
            const Zoom z = zoomStep(Zoom{view.zoomX, view.zoomY}, delta, int(modifiers), drawType);
            view.zoomX = z.x;
            view.zoomY = z.y;
        }
    }
    return true;
}

std::optional<QPoint> PanelGestures::videoPoint(QPoint point, QSize view, QSize video) const
{
    if (view.width() == 0 || view.height() == 0)
        return std::nullopt;
    // Scales to video pixels and cuts off the fraction: x 101 in a view 400 wide, with a video
    // 1920 wide, gives 484.8 and so 484.
    return QPoint(int(double(point.x()) / view.width() * video.width()),
                  int(double(point.y()) / view.height() * video.height()));
}

std::optional<QPoint> PanelGestures::lineClick(QPoint point, QSize view, QSize video)
{
    if (!m_lineSelect)
        return std::nullopt;
    const std::optional<QPoint> at = videoPoint(point, view, video);
    if (at)
        m_selectedLine = at->y();
    return at;
}

std::optional<QPoint> PanelGestures::lineTip(QPoint point, QSize view, QSize video)
{
    const std::optional<QPoint> at = videoPoint(point, view, video);
    if (!at || at->y() < 0 || at->y() > video.height() || at->x() < 0 || at->x() > video.width())
        return std::nullopt;
    if (m_buttonDown)
        m_selectedLine = at->y();
    return at;
}

void PanelGestures::startSelection(QPoint point)
{
    m_start = point;
    m_hasStart = true;
    // The old far corner is void until the pointer moves, so hasSelection() stays false after a
    // mere click.
    m_hasEnd = false;
}

void PanelGestures::extendSelection(QPoint point)
{
    m_end = point;
    m_hasEnd = true;
}

void PanelGestures::clearSelection()
{
    m_hasStart = m_hasEnd = false;
    m_start = m_end = QPoint(-1, -1);
}
