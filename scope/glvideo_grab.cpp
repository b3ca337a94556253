// GLVideo: the paint entry point and the grabs. A paint of the window always
// draws; a grab draws into the grabs' own framebuffer object, and returns the
// picture it kept while the window did not paint and nothing that picture
// depended on changed; a grab as shown reads what the window's last paint
// drew, drawing only where the screen shows nothing of the panel.
#include "glvideo_private.h"

#include "panelsurface.h"

#include "dim.h"
#include "vidsignal.h"

#include <QOpenGLFramebufferObject>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <cstring>
#include <tuple>

namespace {

// Mesa's software rasterisers copy the back buffer to the window at a swap
// and keep it; on other drivers it is undefined after the swap, so a panel
// there is drawn again for its picture.
bool swapKeepsBackBuffer(const char *renderer)
{
    if (!renderer)
        return false;
    for (const char *software : {"llvmpipe", "softpipe", "swrast"})
        if (std::strstr(renderer, software))
            return true;
    return false;
}

} // namespace

bool GLVideo::PaintKey::operator==(const PaintKey &o) const
{
    const auto fields = [](const PaintKey &k) {
        return std::tie(k.frameTime, k.size, k.pixelRatio, k.visible, k.channel, k.textureSets, k.graticule,
                        k.graticuleDue, k.drawType, k.graticuleClass, k.drawFlags, k.brightness, k.pixelType,
                        k.videoWidth, k.videoHeight, k.meshCounts, k.zoomX, k.zoomY, k.pan, k.overlays,
                        k.selectionStart, k.selectionEnd, k.activeRegion, k.dim, k.crosshairs);
    };
    return fields(*this) == fields(o);
}

uint32_t GLVideo::boardFrameTime()
{
    return panelClient().frameTime().value_or(0xFFFFFFFFu);
}

GLVideo::BoardFrame GLVideo::boardFrame()
{
    // Only a panel on the screen asks for its image's name: the board
    // computes ahead for the panels that ask, and a minimised window draws
    // nothing.
    const QWindow *window = this->window()->windowHandle();
    if (!PanelSurface::onScreen(window) || !isVisible())
        return {boardFrameTime(), false, 0};
    const board::FrameImage frame = panelClient().frameImage(m_index);
    return {frame.time, frame.image.has_value(), frame.image.value_or(0)};
}

// The board's newest image is the one the framebuffer shows, and nothing
// else a paint reads changed: the draw state (polled here as a paint
// would), the graticule, overlays, pan and zoom.
bool GLVideo::showsBoardImage(const BoardFrame &board)
{
    if (!board.haveImage || !m_framebufferCurrent || !m_shownImageValid || board.image != m_shownImage ||
        !m_paintedKey)
        return false;
    onCheckDrawFlags();
    PaintKey now = paintKey();
    now.frameTime = m_paintedKey->frameTime;
    return now == *m_paintedKey;
}

std::optional<uint32_t> GLVideo::shownBoardImage()
{
    const BoardFrame board = boardFrame();
    return showsBoardImage(board) ? std::optional<uint32_t>(board.image) : std::nullopt;
}

GLVideo::PaintKey GLVideo::paintKey()
{
    PaintKey k;
    // On the screen the refresh tick repaints the panel for each new frame
    // it shows: a grab shows the frame on the screen. Off the screen
    // (minimised, not mapped) nothing repaints it: a grab draws the board's
    // newest frame.
    const QWindow *window = this->window()->windowHandle();
    k.frameTime = PanelSurface::onScreen(window) ? 0 : boardFrameTime();
    k.size = size();
    k.pixelRatio = devicePixelRatioF();
    k.visible = isVisible();
    k.channel = m_channel;
    k.textureSets = m_textures.sets();
    {
        QMutexLocker lock(&m_graticuleMutex);
        k.graticule = m_graticule ? m_graticule->cacheKey() : 0;
    }
    k.graticuleDue = graticuleDue();
    k.drawType = m_drawType;
    k.graticuleClass = m_graticuleClass;
    k.drawFlags = m_drawFlags;
    k.brightness = m_gratBrightness;
    k.pixelType = m_pixelType;
    k.videoWidth = m_videoWidth;
    k.videoHeight = m_videoHeight;
    std::copy(std::begin(m_meshCount), std::end(m_meshCount), k.meshCounts.begin());
    k.zoomX = m_zoomX;
    k.zoomY = m_zoomY;
    k.pan = QPoint(m_panX, m_panY);
    const PanelOverlay::Switches &shown = m_overlay.switches();
    const bool overlays[] = {shown.actionSafe,   shown.titleSafe,           shown.pictureFrame,
                             shown.graphicSafe,  shown.activeRegion,        m_gestures.selectionMode(),
                             m_gestures.hasSelectionStart(), m_gestures.hasSelectionEnd()};
    for (size_t i = 0; i < std::size(overlays); ++i)
        k.overlays |= unsigned(overlays[i]) << i;
    k.selectionStart = m_gestures.selectionStart();
    k.selectionEnd = m_gestures.selectionEnd();
    k.activeRegion = g_activeRegion;
    k.dim = getDim();
    for (const kvVector2 *c : m_crosshairs)
        k.crosshairs.insert(k.crosshairs.end(), {int(c->type), c->x1, c->y1, c->x2, c->y2});
    return k;
}

void GLVideo::paintGL()
{
    forgetShownImage();
    const uint64_t emptyFills = m_emptyFills;
    const PaintKey before = paintKey();
    bool current = false;
    auto after = paintCounted(before, &current);
    // A paint that changed what it depends on (a new draw type found, the
    // textures resized) left an older picture, and one that drew no
    // picture (hidden, planes not sized yet) left none: the next tick
    // draws again.
    m_framebufferCurrent = current;
    m_paintedKey = std::move(after);
    m_windowPainted = m_paintedKey->visible;
    uint32_t image = 0;
    if (m_framebufferCurrent && m_textures.holdsNamedImage(0, &image) && m_emptyFills == emptyFills) {
        m_shownImageValid = true;
        m_shownImage = image;
    }
}

std::unique_ptr<GLVideo::PaintKey> GLVideo::paintCounted(const PaintKey &before, bool *current)
{
    const bool drew = drawGL();
    ++m_paints;
    auto after = std::make_unique<PaintKey>(paintKey());
    after->frameTime = before.frameTime;
    *current = drew && *after == before;
    return after;
}

QImage GLVideo::grabFramebuffer()
{
    if (!context()) {
        placeSurface();
        repaint();
    }
    PanelContext gl(this);
    const QSize pixels = size() * devicePixelRatioF();
    if (!gl.ok() || pixels.isEmpty())
        return QImage();
    const PaintKey before = paintKey();
    if (m_grabbedKey && *m_grabbedKey == before && m_grabbedAfterPaints == m_paints && m_grabTarget &&
        m_grabTarget->size() == pixels)
        return m_grabbed;
    if (!m_grabTarget || m_grabTarget->size() != pixels)
        m_grabTarget = std::make_unique<QOpenGLFramebufferObject>(
            pixels, QOpenGLFramebufferObject::CombinedDepthStencil);
    m_grabTarget->bind();
    bool current = false;
    auto after = paintCounted(before, &current);
    m_grabbed = readFramebuffer(pixels, std::move(m_grabbed));
    m_grabbed.setDevicePixelRatio(devicePixelRatioF());
    m_grabTarget->bindDefault();
    m_grabbedKey = current ? std::move(after) : nullptr;
    m_grabbedAfterPaints = m_paints;
    return m_grabbed;
}

QImage GLVideo::grabAsShown()
{
    if (!windowShowsPanel())
        return grabFramebuffer();
    // Nothing painted the window since the last read: that picture still
    // shows.
    const QSize pixels = size() * devicePixelRatioF();
    if (m_screenPictureAfterPaints == m_paints && m_screenPicture.size() == pixels)
        return m_screenPicture;
    PanelContext gl(this);
    if (!gl.ok() || !swapKeepsBackBuffer(reinterpret_cast<const char *>(glGetString(GL_RENDERER))))
        return grabFramebuffer();
    // The window's framebuffer, its read buffer the one its paints draw
    // into, kept through the swap that copied it to the screen.
    QOpenGLFramebufferObject::bindDefault();
    m_screenPicture = readFramebuffer(pixels, std::move(m_screenPicture));
    m_screenPicture.setDevicePixelRatio(devicePixelRatioF());
    m_screenPictureAfterPaints = m_paints;
    return m_screenPicture;
}

// The panel's window is on the screen and its last paint, since the panel
// was last shown, drew the panel at the size it has now.
bool GLVideo::windowShowsPanel() const
{
    const QWindow *top = window()->windowHandle();
    return PanelSurface::onScreen(top) && m_surface->isExposed() && isVisible() && m_windowPainted && m_paintedKey &&
           m_paintedKey->size == size() && m_paintedKey->pixelRatio == devicePixelRatioF();
}

// As the window shows it: colour only, whatever the paint left in the alpha
// channel, top row first. Read into the last picture's buffer when nothing
// else holds it any more: a new picture's pages, each touched for the first
// time, took longer than the read itself, and so did turning the rows over
// after it, which Mesa's pack-invert does in the read.
QImage GLVideo::readFramebuffer(const QSize &pixels, QImage &&last)
{
    QImage picture = std::move(last);
    if (picture.size() != pixels || picture.format() != QImage::Format_RGB32 || !picture.isDetached())
        picture = QImage(pixels, QImage::Format_RGB32);
    const bool invert = context()->hasExtension(QByteArrayLiteral("GL_MESA_pack_invert"));
    if (invert)
        glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
    glReadPixels(0, 0, pixels.width(), pixels.height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, picture.bits());
    if (!invert)
        return picture.mirrored();
    glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
    return picture;
}

// Qt keeps the framebuffer of a hidden panel, but what shows it again
// (a new size or parent on the way) may not: the first tick after either
// paints. The panel's window follows the widget: shown, hidden, sized and
// placed in the widget's own native window with it.
void GLVideo::showEvent(QShowEvent *event)
{
    forgetShownImage();
    m_windowPainted = false;
    QWidget::showEvent(event);
    placeSurface();
    m_surface->show();
}

void GLVideo::hideEvent(QHideEvent *event)
{
    forgetShownImage();
    m_windowPainted = false;
    m_surface->hide();
    QWidget::hideEvent(event);
}

void GLVideo::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_surface->parent())
        m_surface->setGeometry(surfaceGeometry());
}

// The panel's window keeps its size while the panel count changes: as large
// as the panels' area (the most a panel takes), placed so that its bottom
// rows, where GL draws a viewport at the origin, fill the panel; the rest
// lies outside the widget's window, which clips it. A software GL driver
// makes a new image shared with the window system at each new size of a
// window, and the first frame into it (each page touched for the first
// time, in the program and in the window system) took longer than the
// whole rest of a layout key.
QRect GLVideo::surfaceGeometry() const
{
    const QSize most = parentWidget() ? size().expandedTo(parentWidget()->size()) : size();
    return QRect(QPoint(0, height() - most.height()), most);
}

// A new native window of the panel widget (a new parent on the way) takes
// the panel's window along.
bool GLVideo::event(QEvent *event)
{
    if (event->type() == QEvent::WinIdChange)
        placeSurface();
    return QWidget::event(event);
}

// The native window that holds the panel's window is going: the panel's
// window leaves it first, or it would go with it.
bool GLVideo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_surface->parent() && event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
        watched->removeEventFilter(this);
        m_surface->destroy();
        m_surface->setParent(nullptr);
    }
    return QWidget::eventFilter(watched, event);
}

void GLVideo::placeSurface()
{
    // The widget's native window is made here when it has none yet: the
    // panel's window is never one of its own on the screen.
    winId();
    QWindow *own = windowHandle();
    if (!own)
        return;
    if (m_surface->parent() != own) {
        m_surface->setParent(own);
        own->installEventFilter(this);
    }
    m_surface->setGeometry(surfaceGeometry());
}
