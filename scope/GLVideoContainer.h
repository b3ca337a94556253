#pragma once

// The widget inside the scope view that holds the six scope panels and lays
// out the visible ones (one, two side by side, 2 x 2 or 3 x 2). It relays
// the panels' mouse signals, composes screenshots, passes the video size
// and rate on, and owns an offscreen context made current while the view is
// built. GUI thread only, but for composeShots.

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <vector>

class GLVideo;
class QOpenGLFunctions;

class GLVideoContainer : public QWidget
{
    Q_OBJECT
public:
    explicit GLVideoContainer(QWidget *parent);
    ~GLVideoContainer() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void initSurface();
    // Adds panel i (its index); the scope view creates all six.
    void setPanel(int i, GLVideo *panel);
    GLVideo *panel(int i) const;

    void reposition();
    QRect quadRect(int i) const;
    int setModeSelection(bool on);
    void SetVideoSize(unsigned int width, unsigned int height);
    void SetVideoRateScale(unsigned int rate, unsigned int scale);
    QPixmap screenShot(int i, bool unused);
    QPixmap screenShot(bool unused);
    // How a panel is grabbed: drawn as a paint draws it now, or as the
    // screen shows it (drawn only where the screen shows nothing of it).
    enum class Grab { Drawn, AsShown };
    QImage grabFrameBuffer(int i, Grab how = Grab::Drawn);
    // The composed screenshot in two steps, so that a caller may compose on
    // another thread: the visible panels' framebuffers in index order (as
    // many as the composition places), with a pause after each grab; then
    // the grabs composed as the panels are laid out, with a pause after each
    // panel drawn. composeShots touches no widget and runs on any thread.
    std::vector<QImage> grabShown(Grab how = Grab::Drawn);
    static QImage composeShots(const std::vector<QImage> &shots);

    int visibleQuads() const { return m_visibleCount; }
    int savedQuads() const { return m_savedCount; }
    void setSavedQuads(int count) { m_savedCount = count; }
    // Set while the scope view shows its hex data view: the panels get a border.
    void setDataViewFlags(bool on) { m_border = on; }
    bool border() const { return m_border; }

public slots:
    void setVisibleQuads(int count);
    void onResetTransitions();

signals:
    void doubleClick();
    void clicked(QPoint point);
    void lineChange(bool down, Qt::KeyboardModifiers modifiers);
    void pixelChange(bool down, Qt::KeyboardModifiers modifiers);
    void innerZoomOff();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QOffscreenSurface *m_surface = nullptr;
    QOpenGLContext *m_context = nullptr;
    QOpenGLFunctions *m_functions = nullptr;
    bool m_border = false;
    int m_visibleCount = 1;
    int m_savedCount = 0;
    std::array<GLVideo *, 6> m_panels{};
};
