#include "panelsurface.h"

#include "GLVideo.h"

#include <QApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWheelEvent>

#include <utility>

PanelSurface::PanelSurface(GLVideo &panel)
    : m_panel(panel)
{
    setSurfaceType(QWindow::OpenGLSurface);
    setFlag(Qt::WindowDoesNotAcceptFocus);
}

PanelSurface::~PanelSurface() = default;

bool PanelSurface::ensureContext()
{
    // Never a window of its own on the screen: only inside the panel.
    if (!parent())
        return false;
    if (!handle())
        create();
    if (m_context)
        return m_context->isValid();
    m_context = std::make_unique<QOpenGLContext>();
    m_context->setShareContext(QOpenGLContext::globalShareContext());
    m_context->setFormat(requestedFormat());
    return m_context->create();
}

bool PanelSurface::onScreen(const QWindow *top)
{
    return top && top->isExposed() && !(top->windowStates() & Qt::WindowMinimized);
}

bool PanelSurface::makeCurrent()
{
    return m_context && m_context->isValid() && m_context->makeCurrent(this);
}

void PanelSurface::doneCurrent()
{
    if (m_context)
        m_context->doneCurrent();
}

void PanelSurface::requestPaint()
{
    if (m_paintPosted)
        return;
    m_paintPosted = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

namespace {

// The panels painted at this turn of the event loop, whose swaps are still
// to come, and the object whose posted event swaps them.
QList<QPointer<PanelSurface>> &unswapped()
{
    static QList<QPointer<PanelSurface>> panels;
    return panels;
}

class SwapPass : public QObject
{
public:
    static SwapPass &instance()
    {
        static SwapPass pass;
        return pass;
    }
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return QObject::event(event);
        const QList<QPointer<PanelSurface>> panels = std::exchange(unswapped(), {});
        for (const QPointer<PanelSurface> &panel : panels)
            if (panel)
                panel->swapNow();
        return true;
    }
};

} // namespace

void PanelSurface::paintNow()
{
    if (drawNow())
        swapNow();
}

// A software rasteriser draws a panel's picture on its own threads once it
// is flushed, and the swap waits for it: the panels asked for at one turn
// of the event loop all draw first and swap after (in an event posted
// behind their paints), so the GUI thread records the next panel while the
// last one is rasterised instead of waiting on each swap in turn.
void PanelSurface::paintPosted()
{
    // Nobody sees the panels of a minimised main window: once a panel has
    // painted, it draws nothing until the window's exposure (its own window
    // still counts as shown while the main window is not).
    const QWindow *top = m_panel.window()->windowHandle();
    if ((m_initialized && top && !onScreen(top)) || !drawNow())
        return;
    if (unswapped().isEmpty())
        QCoreApplication::postEvent(&SwapPass::instance(), new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    if (!unswapped().contains(this))
        unswapped().append(this);
}

bool PanelSurface::drawNow()
{
    if (!ensureContext() || !m_context->makeCurrent(this))
        return false;
    if (!m_initialized) {
        m_initialized = true;
        m_panel.initializeGL();
    }
    if (m_panel.size() != m_glSize) {
        m_glSize = m_panel.size();
        m_panel.resizeGL(m_glSize.width(), m_glSize.height());
    }
    m_panel.paintGL();
    m_context->functions()->glFlush();
    return true;
}

void PanelSurface::swapNow()
{
    if (!m_context || !m_context->makeCurrent(this))
        return;
    m_context->swapBuffers(this);
    emit frameSwapped();
}

bool PanelSurface::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::UpdateRequest:
        m_paintPosted = false;
        paintPosted();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return deliverMouse(static_cast<QMouseEvent *>(event));
    case QEvent::Wheel: {
        if ((m_panel.focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            m_panel.setFocus(Qt::MouseFocusReason);
        // The window is larger than the panel: the step is where the panel
        // has the pointer.
        auto *wheel = static_cast<QWheelEvent *>(event);
        QWheelEvent moved(m_panel.mapFromGlobal(wheel->globalPosition().toPoint()), wheel->globalPosition(),
                          wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                          wheel->phase(), wheel->inverted(), wheel->source());
        return QCoreApplication::sendEvent(&m_panel, &moved);
    }
    case QEvent::Enter:
    case QEvent::Leave:
        return QCoreApplication::sendEvent(&m_panel, event);
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // The window system hands a key to the window under the pointer
        // when the main window has the focus: it belongs to the widget
        // with the focus, and from there to the main window's keys.
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus->window() != m_panel.window())
            focus = &m_panel;
        return QCoreApplication::sendEvent(focus, event);
    }
    default:
        return QWindow::event(event);
    }
}

// The window system places its windows a moment after the program moved or
// hid a panel, and hands a click to the window it still shows there: a
// press goes to the widget the program shows at that point (the panel, or
// what a layout change put there), and the moves and the release after it
// go where the press went, as a widget's implicit grab sends them.
bool PanelSurface::deliverMouse(QMouseEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
        (event->type() == QEvent::MouseMove && event->buttons() == Qt::NoButton) || !m_pressed) {
        QWidget *at = QApplication::widgetAt(event->globalPos());
        m_pressed = at ? at : &m_panel;
    }
    QWidget *to = m_pressed;
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    // The click focus a widget gets from its own window: the panel's keys
    // and wheel steps follow the panel last clicked.
    if (press && (to->focusPolicy() & Qt::ClickFocus))
        to->setFocus(Qt::MouseFocusReason);
    // Where the widget has the pointer (the window is larger than the panel).
    QMouseEvent moved(event->type(), to->mapFromGlobal(event->globalPos()), event->windowPos(), event->screenPos(),
                      event->button(), event->buttons(), event->modifiers(), event->source());
    return QCoreApplication::sendEvent(to, &moved);
}

void PanelSurface::exposeEvent(QExposeEvent *)
{
    if (isExposed())
        paintNow();
}
