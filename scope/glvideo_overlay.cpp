// GLVideo: the overlays over the picture (drawn by PanelOverlay), the
// crosshair records the panel owns, and the selection's conversion into the
// board's active region.
#include "glvideo_private.h"

#include "mediacmdblock.h"
#include "overlayrules.h"
#include "vidsignal.h"

#include <QPainter>

using namespace panel;

namespace {

// Adding a 24th record deletes the oldest one.
constexpr int kMaxCrosshairs = 23;
constexpr uint32_t kRegionMask = MCMD_MASK_VALUES | MCMD_VALID_INDEX;

MEDIACMD regionBlock(uint32_t command)
{
    MEDIACMD cmd = mediaCmdValue(command, MCV_ACTIVE_REGION, kRegionMask);
    return cmd;
}

} // namespace

void GLVideo::computeSafeAreas()
{
    m_overlay.computeSafeAreas(size(), m_videoWidth, m_videoHeight);
}

// Runs inside drawGL's native painting, with or without a channel. The region is asked for at each
// such paint; if that request returns 0, only its outline is left out, as the safe areas are drawn
// already.
void GLVideo::drawZones()
{
    if (m_graticuleClass != GRAT_NONE)
        return;
    const QSize video = videoSize();
    m_overlay.drawSafeAreas(*this, size(), video, m_channel && hasTexture());
    MEDIACMD cmd = regionBlock(MCMD_GET_VALUE);
    if (SetMode(&cmd) == 0)
        return;
    m_overlay.drawActiveRegion(*this, size(), video, cmd.extra2, cmd.extra3, cmd.value2, cmd.value3);
}

// Takes ownership of the record. Trimming comes after the append and works from the front, so the
// new record stays last, where a drag expects it.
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
    // Without this, a drag still under way would go on to reshape the previous crosshair, which is
    // now the last.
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
    PanelOverlay::drawCrosshairs(*painter, m_crosshairs);
}

void GLVideo::startInnerZoom(QPoint point)
{
    m_gestures.startSelection(point);
    update();
}

void GLVideo::modInnerZoom(QPoint point)
{
    m_gestures.extendSelection(point);
    update();
}

void GLVideo::drawInnerZoom(QPainter *painter)
{
    if (m_gestures.selectionMode() && m_gestures.hasSelection())
        PanelOverlay::drawSelection(*painter, size(), m_gestures.selectionStart(), m_gestures.selectionEnd());
}

void GLVideo::drawLabels(QPainter &painter)
{
    PanelOverlay::drawLabels(painter, size(), m_zoomX, m_zoomY, QPoint(m_panX, m_panY));
}

// Without a selection the region is the whole picture.
void GLVideo::setInnerRect()
{
    MEDIACMD cmd = regionBlock(MCMD_SET_VALUE);
    VideoRegion r{0, int(m_videoWidth), 0, int(m_videoHeight)};
    if (m_gestures.hasSelection())
        r = selectionToVideo(m_gestures.selectionStart(), m_gestures.selectionEnd(), m_videoWidth, m_videoHeight,
                             m_viewWidth, m_viewHeight);
    cmd.extra2 = r.left;
    cmd.extra3 = r.right;
    cmd.value2 = r.top;
    cmd.value3 = r.bottom;
    SetMode(&cmd);
    // The block's right and bottom lie one past the last pixel, while QRect's corners are
    // inclusive: a full width of 1920 is sent as 1920 and kept as 1919. setModeSelection adds the
    // 1 back.
    g_activeRegion = QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// The selection must be cleared first: setInnerRect then finds none and sends the whole picture.
void GLVideo::endInnerZoom()
{
    m_gestures.clearSelection();
    setInnerRect();
    update();
}

// Outside selection mode this does nothing, so innerZoomOff is emitted only when the mode really
// ends.
void GLVideo::killInnerZoom()
{
    if (!m_gestures.selectionMode())
        return;
    m_gestures.setSelectionMode(false);
    endInnerZoom();
    emit innerZoomOff();
}

bool GLVideo::setModeSelection(bool on)
{
    resetTransition();
    m_gestures.setSelectionMode(on);
    // Switching on sends the region last kept in g_activeRegion; switching off widens it to the
    // full picture.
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
