#pragma once

// The native GL window a scope panel draws into, inside the panel widget's
// own: as large as the panels' area, so that a change of the panel count
// never resizes it, with the panel in its bottom rows (see
// GLVideo::surfaceGeometry). Each panel paints and swaps its own window: a
// software GL driver then rasterises each panel once, where GL widgets are
// drawn into framebuffer objects and drawn again, with the rest of the
// window's widgets, every time the top-level window composes (three
// window-sized passes a frame). The window takes no focus, so keys stay
// with the main window; the pointer and the wheel it receives go to the
// panel widget.
//
// A paint asked for (requestPaint) comes at the next turn of the event loop,
// as a widget's would, however often it was asked, and the panels painted
// at one turn swap together after it; an exposure paints at once. The
// context shares the application's GL objects and exists from the first
// paint on.

#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>

class GLVideo;
class QMouseEvent;
class QOpenGLContext;

class PanelSurface : public QWindow
{
    Q_OBJECT
public:
    explicit PanelSurface(GLVideo &panel);
    ~PanelSurface() override;

    // The screen shows the top-level window: exposed and not minimised. A
    // window manager that composes the screen keeps a minimised window
    // mapped and exposed (for its previews): nothing of it shows all the
    // same.
    static bool onScreen(const QWindow *top);

    QOpenGLContext *context() const { return m_context.get(); }
    // Makes the context current on the window: false while it has none.
    bool makeCurrent();
    void doneCurrent();
    void requestPaint();
    // Paints and swaps now.
    void paintNow();
    // Shows what the last paint drew.
    void swapNow();

signals:
    void frameSwapped();

protected:
    bool event(QEvent *event) override;
    void exposeEvent(QExposeEvent *event) override;

private:
    bool ensureContext();
    bool deliverMouse(QMouseEvent *event);
    // Draws the panel into the back buffer and flushes it to the driver.
    bool drawNow();
    void paintPosted();

    GLVideo &m_panel;
    std::unique_ptr<QOpenGLContext> m_context;
    bool m_initialized = false;
    bool m_paintPosted = false;
    QSize m_glSize;
    // Where the pointer's events go until its buttons are up.
    QPointer<QWidget> m_pressed;
};
