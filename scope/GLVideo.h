#pragma once

// One OpenGL scope panel. The board layer computes every scope picture: it
// fills the panel's textures in the panel's own GL context, compiles its
// display shaders there and answers the panel's draw-state and structure
// requests. The panel creates the textures the draw type needs, polls the
// frame time on a single-shot timer, and in paintGL draws what the board
// prepared as a quad, three bands or line meshes, with overlays on top.
// It draws into its own native GL window (PanelSurface), which fills the
// widget and swaps on its own.
//
// Threads: everything runs on the GUI thread (timers, paint, requests). The
// recursive graticule mutex guards the structure buffers and the graticule
// pixmap, which the graticule painters read from a private copy.
// GL work outside initializeGL/resizeGL/paintGL goes through PanelContext,
// which makes the panel's context current first (and does nothing while the
// panel has no context, when it cannot own any GL object either).
//
// Grabs: a grab (grabFramebuffer, or panelgrab's picture of a window holding
// the panel) draws the panel into a framebuffer object of its own and keeps
// the picture; the next grab draws again only when the window painted since
// or what a paint depends on (the size, the drawing state; the board's
// frame while the window is off the screen) changed; else it returns the
// kept picture. A grab as shown (grabAsShown, the previews' refills) reads
// the window's framebuffer as its last paint left it, what the screen
// shows, without drawing: a setting changed since shows at the next paint,
// a frame later. Only a panel the screen does not show (its main window
// minimised or unmapped, the panel not painted since it was shown or
// resized) is drawn as grabFramebuffer draws it.

#include "boardclient.h"
#include "graticulestructs.h"
#include "linemesh.h"
#include "panelgestures.h"
#include "paneloverlay.h"
#include "panelrules.h"
#include "paneltextures.h"

#include <mediacmd.h>

#include <QImage>
#include <QList>
#include <QOpenGLFunctions>
#include <QRecursiveMutex>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class PanelSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class QPixmap;

class GLVideo : public QWidget, protected QOpenGLFunctions
{
    Q_OBJECT
public:
    static constexpr int kTextures = PanelTextures::kPlanes;
    static constexpr int kMeshPlanes = 4;
    static constexpr uint32_t kNoTexture = PanelTextures::kNone;

    GLVideo(int index, QWidget *parent);
    ~GLVideo() override;

    void init();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The panel's GL window: its context (null until the window's first
    // paint), made current on the window's framebuffer.
    QOpenGLContext *context() const;
    void makeCurrent();
    void doneCurrent();
    // Asks the window for a paint; repaint() paints it now.
    void update();
    void repaint();
    // The panel's picture as a paint draws it now (see Grabs above).
    QImage grabFramebuffer();
    // The panel's picture as the screen shows it (see Grabs above).
    QImage grabAsShown();
    // The name of the board's newest image for the panel while the
    // framebuffer shows that image as it stands, else none: a new input
    // shows once another name does.
    std::optional<uint32_t> shownBoardImage();
    // The panel's window, for the window containers and their grabs.
    PanelSurface *surface() const { return m_surface; }
    // Where the panel's window lies in the panel widget's.
    QRect surfaceGeometry() const;

    // The panel's gateway: sends only while a channel is attached.
    int SetMode(MEDIACMD *cmd);
    // The scope-structure request; the block (allocated in every case) is
    // the caller's to free with KVFree. The block's size when the board
    // answered, else 0.
    unsigned SetModeGraticule(unsigned char **block, unsigned int extraSize);

    void setChannel(void *channel);
    void setHidden();
    void setShown();
    // Stays shown through a change of the panel count: the texture set is
    // made again as a hide and a show would make it, the window stays.
    void keepShown();
    void closing();

    void glErrorTest(const char *file, int line, const char *function, const char *call);
    static void showErr(QString function, QString call, unsigned int error);

    // Texture set (the board fills the textures).
    unsigned getTexture();
    int fillTexture(unsigned int plane);
    void clearTexture();
    void resetTexture();

    // Geometry, pan and zoom.
    void updateSizeGL(int w, int h);
    void calcScene(bool rebuild);
    void texturePosition(double &left, double &top, double &right, double &bottom);
    void fullViewport(double &left, double &top, double &right, double &bottom);
    void oneToOne();
    void setZoomLevel(double zoom);
    void SetVideoSize(unsigned int width, unsigned int height);
    void SetVideoRateScale(unsigned int rate, unsigned int scale);
    void updateVideo();
    void resetTransition();

    // Graticule fetch and refresh.
    void resetGraticule();
    void updateGraticule();
    void refreshGraticule();
    void clearGraticule(bool all);
    void forceUpdateGraticule();
    static unsigned getMaxGraticuleSize();

    // Line-mesh planes: where each plane's quad goes; returns plane 0's
    // sample count.
    unsigned CalcGeometry(unsigned width, unsigned height, unsigned planes, unsigned layout);
    void clearMesh();

    // Overlay switches set by the scope view for all panels.
    void setActionSafe(bool on) { m_overlay.setActionSafe(on); }
    void setTitleSafe(bool on) { m_overlay.setTitleSafe(on); }
    void setPictureFrame(bool on) { m_overlay.setPictureFrame(on); }
    void setGraphicSafe(bool on) { m_overlay.setGraphicSafe(on); }
    void setActiveRegion(bool on) { m_overlay.setActiveRegion(on); }
    void setLockPanZoom(bool on) { m_gestures.setLockPanZoom(on); }
    bool setModeSelection(bool on);
    void killInnerZoom();
    // Line-select mode (the data view): clicks report pixels, no pan or zoom.
    void setLineSelect(bool on);

    // Crosshairs (the panel owns the records) and the selection rectangle.
    void addCrosshair(kvVector2 *record);
    void removeExtra();
    void undoCrosshair();
    void removeAllCrosshairs();
    void startInnerZoom(QPoint point);
    void modInnerZoom(QPoint point);
    void setInnerRect();
    void endInnerZoom();

    // Pan and zoom steps and the line-select reports.
    void processTransition(QPoint point, int delta, Qt::KeyboardModifiers modifiers);
    void processPixelScroll(int delta, Qt::KeyboardModifiers modifiers);
    void processLineScroll(int delta, Qt::KeyboardModifiers modifiers);
    QColor getPixel(QPoint point);

    // State the container, the view and the tests read.
    int panelIndex() const { return m_index; }
    void *channel() const { return m_channel; }
    int drawType() const { return m_drawType; }
    uint32_t drawFlags() const { return m_drawFlags; }
    int graticuleClass() const { return m_graticuleClass; }
    uint32_t texture(int i) const { return m_textures.name(i); }
    bool hasTexture() const { return m_textures.made(); }
    uint32_t pixelType() const { return m_pixelType; }
    QSize videoSize() const { return QSize(int(m_videoWidth), int(m_videoHeight)); }
    int framePeriod() const { return m_framePeriod; }
    double frameRate() const { return m_frameRate; }
    float zoomX() const { return m_zoomX; }
    float zoomY() const { return m_zoomY; }
    QPoint pan() const { return QPoint(m_panX, m_panY); }
    panel::SceneRect sceneRect() const { return m_scene; }
    uint32_t lastShownFrameTime() const { return m_lastShownMs; }
    // Paint passes drawn so far.
    uint64_t paints() const { return m_paints; }
    // New frames taken as shown without a paint: the panel already showed
    // the board's image of them.
    uint64_t framesKeptOnScreen() const { return m_framesKept; }
    // The tracking ticks run (the pointer rests on a vector panel).
    bool trackingTicks() const;
    bool graticuleDirty() const { return m_graticuleDirty; }
    bool hasGraticulePixmap() const;
    // A copy of the graticule pixmap (null when there is none).
    QPixmap graticulePixmap() const;
    // A change waits for its graticule rebuild.
    bool graticuleSettling() const { return m_graticuleSettling; }
    bool linkedTransition() const { return m_gestures.linkedTransition(); }
    int meshRows() const { return m_meshRows; }
    unsigned meshSampleCount(int plane) const { return m_meshCount[plane]; }
    panel::PlaneQuad meshQuad(int plane) const { return m_meshQuad[plane]; }
    // The refresh tick's last arm in ms (the tick runs on the panels'
    // shared refresh clock), and whether a tick is still to come.
    int refreshArmedMs() const { return m_refreshArmedMs; }
    bool refreshArmed() const;
    const QList<kvVector2 *> &crosshairs() const { return m_crosshairs; }
    bool selectionMode() const { return m_gestures.selectionMode(); }
    QRect pictureRectangle() const { return m_overlay.pictureRect(); }
    QRect actionSafeRectangle() const { return m_overlay.actionRect(); }
    QRect titleSafeRectangle() const { return m_overlay.titleRect(); }
    QRect graphicSafeRectangle() const { return m_overlay.graphicRect(); }
    int selectedLine() const { return m_gestures.selectedLine(); }

public slots:
    void refresh_gl();
    void postResizeUpdate();
    void onVectorWaveTracking();
    void onCheckDrawFlags();
    void updateGL();

signals:
    void doubleClick();
    void clicked(QPoint point);
    void pixelChange(bool down, Qt::KeyboardModifiers modifiers);
    void lineChange(bool down, Qt::KeyboardModifiers modifiers);
    void checkDrawFlags();
    void innerZoomOff();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class PanelSurface;
    class PanelContext;
    struct Structures;
    struct PaintKey;

    // The board's frame time and, where the board tells it, the name of the
    // panel's newest image: the same name is the same image.
    struct BoardFrame {
        uint32_t time = 0;
        bool haveImage = false;
        uint32_t image = 0;
    };
    // The board client sending through the panel's gateway.
    board::Client panelClient();
    uint32_t boardFrameTime();
    BoardFrame boardFrame();
    PaintKey paintKey();
    bool showsBoardImage(const BoardFrame &board);

    // Puts the panel's window in the widget's native window, at its size.
    void placeSurface();
    // The window's callbacks (PanelSurface calls them).
    void initializeGL();
    void resizeGL(int w, int h);
    void paintGL();
    // Paints the panel into the bound framebuffer; true when it drew the
    // board's picture.
    bool drawGL();
    // drawGL, counted as a paint; the key after it (its frame time that of
    // before) and whether the picture is that of before, whole.
    std::unique_ptr<PaintKey> paintCounted(const PaintKey &before, bool *current);
    // The bound framebuffer's pixels, top row first, read into `last`'s
    // buffer where it can be.
    QImage readFramebuffer(const QSize &pixels, QImage &&last);
    bool windowShowsPanel() const;
    void rearm(int ms);
    void drawTrace(float L, float R, float T, float B);
    void drawQuad(float L, float R, float T, float B);
    void drawBands(float L, float R, float T, float B);
    void drawLineMesh();
    void frameLineMesh();
    int meshPlanesToDraw();
    void drawMeshPlane(int plane);
    void drawTexelsAsShown(GLuint texture, float L, float R, float T, float B, float z);
    void drawLabels(QPainter &painter);
    void computeSafeAreas();
    void drawZones();
    void drawCrosshairs(QPainter *painter);
    void drawInnerZoom(QPainter *painter);
    void updateToolTip(QMouseEvent *event);
    void toggleFreeze();
    MEDIACMD drawStateRequest() const;
    void setDrawType(int type);
    uint32_t *structureBuffer(int graticuleClass, uint32_t *bytes);
    enum class DrawStateChange { None, Brightness, Drawing };
    DrawStateChange pollDrawState();
    void settleGraticule();
    bool graticuleDue() const;
    void rebuildSettledGraticule();
    void onGraticuleSettled();

    int m_index;
    void *m_channel = nullptr;
    int m_showTimes = 0;
    int m_useConstant = 0;
    int m_showAll = 0;
    bool m_glReady = false;
    PanelTextures m_textures;
    uint32_t m_pixelType = 0x1401;
    bool m_refreshBusy = false;
    double m_frameRate = 30000.0 / 1001.0;
    int m_framePeriod = 33;
    // The view's zoom and pan: the paint, the texture fills and the grabs
    // draw with them; the gestures and the resets change them.
    float m_zoomX = 1.0f, m_zoomY = 1.0f;
    QTimer *m_trackingTimer = nullptr;
    // Off once the panel is closing: no tick is armed any more.
    bool m_refreshOn = true;
    int m_refreshArmedMs = 0;
    int m_drawType = DT_PICTURE;
    uint32_t m_drawFlags = 0;
    uint32_t m_gratBrightness = 100;
    int m_lastFetchedType = DT_PICTURE;
    int m_graticuleClass = panel::GRAT_NONE;
    QPixmap *m_graticule = nullptr;
    bool m_graticuleDirty = true;
    bool m_drawStateBusy = false;
    // A change the poll found waits out the board's settle time on this
    // timer before the graticule is rebuilt, until vsyncGetCurMs() reaches
    // m_graticuleDueMs.
    bool m_graticuleSettling = false;
    uint32_t m_graticuleDueMs = 0;
    QTimer *m_graticuleSettle = nullptr;
    Structures *m_structures = nullptr;
    mutable QRecursiveMutex m_graticuleMutex;
    uint32_t m_viewWidth = 0, m_viewHeight = 0;
    uint32_t m_videoWidth = 100, m_videoHeight = 75;
    unsigned m_meshCount[kMeshPlanes] = {};
    panel::PlaneQuad m_meshQuad[kMeshPlanes];
    int m_meshRows = 0;
    int m_panX = 0, m_panY = 0;
    uint32_t m_lastShownMs = 0;
    // The clock when the board's frame time last moved.
    uint32_t m_frameTimeMovedMs = 0;
    panel::SceneRect m_scene{0, 0, 0, 0};
    panel::SceneRect m_fullView{0, 0, 0, 0};
    float m_quadDepth = 0.5f;
    PanelOverlay m_overlay;
    PanelGestures m_gestures;
    // The crosshairs the panel owns; the newest follows the pointer while
    // m_crosshairDrag.
    QList<kvVector2 *> m_crosshairs;
    bool m_crosshairDrag = false;
    PanelSurface *m_surface = nullptr;
    // The window's framebuffer and what its last paint depended on;
    // m_windowPainted: it holds a paint of the panel made since the panel
    // was last shown.
    bool m_framebufferCurrent = false;
    std::unique_ptr<PaintKey> m_paintedKey;
    bool m_windowPainted = false;
    // The last picture grabAsShown read from the window's framebuffer, and
    // the paint count when it read it.
    QImage m_screenPicture;
    uint64_t m_screenPictureAfterPaints = 0;
    uint64_t m_paints = 0;
    uint64_t m_framesKept = 0;
    // The grabs' framebuffer, the last picture grabbed, and what it
    // depended on (with the paint count after it).
    std::unique_ptr<QOpenGLFramebufferObject> m_grabTarget;
    QImage m_grabbed;
    std::unique_ptr<PaintKey> m_grabbedKey;
    uint64_t m_grabbedAfterPaints = 0;
    // The board's image the framebuffer shows, as the board names it: set
    // by a paint that drew the picture whole with every plane filled and
    // nothing of its state changing under it (m_framebufferCurrent), so a
    // tick that finds it still the newest draws nothing. Whatever may leave
    // the framebuffer showing something else forgets it: a paint that found
    // a new draw state or texture set, a new framebuffer or context, hiding.
    bool m_shownImageValid = false;
    uint32_t m_shownImage = 0;
    // Fills the board answered with nothing drawn, counted so a paint knows
    // whether all of its planes hold the board's image.
    uint64_t m_emptyFills = 0;
    void forgetShownImage() { m_shownImageValid = false; }
    // Whether the board still answers this panel's fills (see refresh_gl).
    panel::AnswerWatch m_answers;
    void askAgain(const panel::AnswerWatch::Verdict &verdict);
};
