/*
 * Lays out the scope panels and relays settings and grabs to them. The visible count, the border
 * flag and the widget's size feed quadRect(), and reposition() applies its result to the panels;
 * setVisibleQuads() and resizeEvent() call it, while a changed border shows only at the next such
 * call. Panel slots may be empty, so each loop and grab tests for null. A composed screenshot runs
 * in two steps: grabShown() collects the images and composeShots() places them by count alone.
 */
#include "GLVideoContainer.h"

#include "GLVideo.h"
#include "panelrules.h"

#include <QDebug>
#include <QMouseEvent>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <thread>

using namespace panel;

namespace {

constexpr auto kGrabPause = std::chrono::milliseconds(2);

} // namespace

GLVideoContainer::GLVideoContainer(QWidget *parent)
    : QWidget(parent)
{
}

GLVideoContainer::~GLVideoContainer()
{
    // Both pointers are still null if initSurface() never ran, and deleting null does nothing. The
    // context goes first because it may still be current on the surface.
    delete m_context;
    delete m_surface;
}

QSize GLVideoContainer::sizeHint() const
{
    return QSize(720, 486);
}

QSize GLVideoContainer::minimumSizeHint() const
{
    return QSize(360, 243);
}

void GLVideoContainer::initSurface()
{
    QSurfaceFormat format;
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setDepthBufferSize(16);
    format.setStencilBufferSize(8);
    m_context = new QOpenGLContext;
    m_context->setFormat(format);
    m_context->create();
    m_surface = new QOffscreenSurface;
    // The surface takes the format the context really got, which may differ from the one
    // requested, since the two must be compatible for makeCurrent().
    m_surface->setFormat(m_context->format());
    m_surface->create();
    if (!m_context->isValid() || !m_context->makeCurrent(m_surface)) {
        qWarning() << "No OpenGL context for the scope panels";
        return;
    }
    // Reached only with the context current, and it is left current on return. After a failure
    // above, m_functions stays null.
    m_functions = m_context->functions();
    m_functions->initializeOpenGLFunctions();
    qDebug() << reinterpret_cast<const char *>(m_functions->glGetString(GL_VERSION));
    qDebug() << "Current Context:" << m_context->format();
}

void GLVideoContainer::setPanel(int i, GLVideo *panel)
{
    if (i >= 0 && i < kPanels)
        m_panels[size_t(i)] = panel;
}

GLVideo *GLVideoContainer::panel(int i) const
{
    // An index out of range and an empty slot both give nullptr, so callers need one test only.
    return i >= 0 && i < kPanels ? m_panels[size_t(i)] : nullptr;
}

QRect GLVideoContainer::quadRect(int i) const
{
    return containerQuadRect(i, m_visibleCount, size(), m_border);
}

void GLVideoContainer::reposition()
{
    for (int i = 0; i < kPanels; ++i)
        if (m_panels[size_t(i)])
            m_panels[size_t(i)]->setGeometry(quadRect(i));
}

void GLVideoContainer::setVisibleQuads(int count)
{
    // Stored before reposition(), which reads it through quadRect(). It is not clamped here; loops
    // over the panels clamp it to kPanels themselves.
    m_visibleCount = count;
    // A panel shown before and after stays shown: hiding and showing it
    // again would unmap and map its native windows, and showing a window
    // waits for the window system to carry out every request queued
    // before it (tens of milliseconds while the panels swap).
    std::array<bool, kPanels> stays{};
    for (int i = 0; i < kPanels; ++i) {
        GLVideo *p = m_panels[size_t(i)];
        if (!p)
            continue;
        // isHidden() is the panel's own state: a panel is not counted as hidden merely because the
        // container is. Going from one panel to four, panel 0 stays and panels 1 to 3 are shown
        // anew below.
        stays[size_t(i)] = i < count && !p->isHidden();
        if (stays[size_t(i)])
            p->keepShown();
        else
            p->setHidden();
        p->killInnerZoom();
    }
    // Between hiding and showing, so that a newly shown panel appears at its final place and size.
    reposition();
    for (int i = 0; i < std::min(count, kPanels); ++i)
        if (m_panels[size_t(i)] && !stays[size_t(i)])
            m_panels[size_t(i)]->setShown();
}

int GLVideoContainer::setModeSelection(bool on)
{
    // Only the first visible panel without a graticule takes the selection; the result is 1 if
    // there was one, else 0.
    for (int i = 0; i < std::min(m_visibleCount, kPanels); ++i) {
        GLVideo *p = m_panels[size_t(i)];
        if (p && p->graticuleClass() == GRAT_NONE) {
            p->setModeSelection(on);
            return 1;
        }
    }
    return 0;
}

void GLVideoContainer::SetVideoSize(unsigned int width, unsigned int height)
{
    for (GLVideo *p : m_panels)
        if (p)
            p->SetVideoSize(width, height);
}

void GLVideoContainer::SetVideoRateScale(unsigned int rate, unsigned int scale)
{
    for (GLVideo *p : m_panels)
        if (p)
            p->SetVideoRateScale(rate, scale);
}

void GLVideoContainer::onResetTransitions()
{
    bool linked = false;
    for (GLVideo *p : m_panels)
        linked = linked || (p && p->linkedTransition());
    // One linked panel is enough to reset the transitions of all panels; with none linked, nothing
    // changes.
    if (!linked)
        return;
    for (GLVideo *p : m_panels)
        if (p)
            p->resetTransition();
}

QPixmap GLVideoContainer::screenShot(int i, bool)
{
    GLVideo *p = panel(i);
    return p ? QPixmap::fromImage(p->grabFramebuffer()) : QPixmap();
}

QImage GLVideoContainer::grabFrameBuffer(int i, Grab how)
{
    GLVideo *p = panel(i);
    if (!p)
        return QImage();
    return how == Grab::AsShown ? p->grabAsShown() : p->grabFramebuffer();
}

QPixmap GLVideoContainer::screenShot(bool)
{
    return QPixmap::fromImage(composeShots(grabShown()));
}

std::vector<QImage> GLVideoContainer::grabShown(Grab how)
{
    const int count = m_visibleCount;
    // Counts without a composed layout, such as 3 or 5, fall back to panel 0 alone.
    const int shown = (count == 2 || count == 4 || count == 6) ? count : 1;
    std::vector<QImage> shots;
    for (int i = 0; i < shown; ++i) {
        // An empty slot adds a null image rather than being skipped, so positions in the list
        // still match panel indexes.
        shots.push_back(grabFrameBuffer(i, how));
        std::this_thread::sleep_for(kGrabPause);
    }
    return shots;
}

QImage GLVideoContainer::composeShots(const std::vector<QImage> &shots)
{
    const int shown = int(shots.size());
    const int W0 = shown ? shots[0].width() : 0, H0 = shown ? shots[0].height() : 0;
    QSize result;
    int perRow = 1;
    switch (shown) {
    case 2:
        // Sizes are cut down to multiples of 4, taking the first shot as the measure. With shots
        // of 721 x 487, two panels give 1440 x 484, four give 1440 x 972 and six give 2160 x 972.
        result = QSize((W0 / 2) * 4, H0 - H0 % 4);
        perRow = 2;
        break;
    case 4:
        result = QSize((W0 / 2) * 4, (H0 / 2) * 4);
        perRow = 2;
        break;
    case 6:
        result = QSize(3 * W0 - (3 * W0) % 4, (H0 / 2) * 4);
        perRow = 3;
        break;
    default:
        result = QSize(W0 - W0 % 4, H0 - H0 % 4);
        break;
    }
    // No shots, or a null or tiny first one, would give an empty image that QPainter cannot paint
    // on; a single black pixel stands in.
    QImage composed(result.isEmpty() ? QSize(1, 1) : result, QImage::Format_RGB32);
    composed.fill(Qt::black);
    QPainter painter(&composed);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    int x = 0;
    for (int i = 0; i < shown; ++i) {
        if (i % perRow == 0)
            x = 0;
        // The second row starts at an even height: at 487 lines it starts at 486 and covers the
        // last line of the row above.
        const int y = (i / perRow) * (H0 / 2) * 2;
        painter.drawImage(x, y, shots[size_t(i)]);
        // Advances by the shot's real width, so two shots 721 wide reach 1442 and the last two
        // columns fall outside the 1440-wide image.
        x += shots[size_t(i)].width();
        std::this_thread::sleep_for(kGrabPause);
    }
    return composed;
}

void GLVideoContainer::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClick();
}

void GLVideoContainer::paintEvent(QPaintEvent *)
{
    QPainterPath panels;
    for (int i = 0; i < std::min(m_visibleCount, kPanels); ++i) {
        const GLVideo *p = m_panels[size_t(i)];
        if (p && p->isVisible())
            panels.addRect(p->geometry());
    }
    QPainterPath clip;
    clip.addRect(rect());
    QPainter painter(this);
    // Only the gaps around the visible panels are filled, so the white never paints over a panel's
    // picture.
    painter.setClipPath(clip.subtracted(panels));
    painter.fillRect(rect(), Qt::white);
}

void GLVideoContainer::resizeEvent(QResizeEvent *)
{
    reposition();
}
