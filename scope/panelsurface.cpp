#include "panelsurface.h"

#include "GLVideo.h"

#include <QCoreApplication>
#include <QOpenGLContext>

PanelSurface::PanelSurface(GLVideo &panel)
    : m_panel(panel)
{
    setSurfaceType(QWindow::OpenGLSurface);
    setFlag(Qt::WindowDoesNotAcceptFocus);
}

PanelSurface::~PanelSurface() = default;

bool PanelSurface::ensureContext()
{
    if (m_context)
        return m_context->isValid();
    if (!handle())
        create();
    m_context = std::make_unique<QOpenGLContext>();
    m_context->setShareContext(QOpenGLContext::globalShareContext());
    m_context->setFormat(requestedFormat());
    return m_context->create();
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

void PanelSurface::paintNow()
{
    if (!ensureContext() || !m_context->makeCurrent(this))
        return;
    if (!m_initialized) {
        m_initialized = true;
        m_panel.initializeGL();
    }
    if (size() != m_glSize) {
        m_glSize = size();
        m_panel.resizeGL(width(), height());
    }
    m_panel.paintGL();
    m_context->swapBuffers(this);
    emit frameSwapped();
}

bool PanelSurface::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::UpdateRequest:
        m_paintPosted = false;
        paintNow();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The click focus a widget gets from its own window: the panel's
        // keys and wheel steps follow the panel last clicked.
        if (m_panel.focusPolicy() & Qt::ClickFocus)
            m_panel.setFocus(Qt::MouseFocusReason);
        return QCoreApplication::sendEvent(&m_panel, event);
    case QEvent::Wheel:
        if ((m_panel.focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            m_panel.setFocus(Qt::MouseFocusReason);
        return QCoreApplication::sendEvent(&m_panel, event);
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
        return QCoreApplication::sendEvent(&m_panel, event);
    default:
        return QWindow::event(event);
    }
}

void PanelSurface::exposeEvent(QExposeEvent *)
{
    if (isExposed())
        paintNow();
}
