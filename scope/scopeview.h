#pragma once

#include <memory>

// The main window's central widget: the area in which the scopes are shown.
// It owns the GL container with the six scope panels, the hex data view, the
// render state with the per-panel draw records and the draw object, a menu
// button with its context menu, and the frame (10 ms) and state (1 s) polls.
// It opens the board channel itself when the main window has not, and
// re-opens it after a set-up change. GUI thread only; the picture mutex
// guards the last-picture pointer.

#include "renderthread.h"

#include <hkxrecords.h>
#include <mediacmd.h>

#include <QColor>
#include <QImage>
#include <QMutex>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>

class GLVideo;
class GLVideoContainer;
class QAction;
class QFrameDataWidget;
class QImageButton;
class QMenu;
class QTimer;
class ScopeShots;

typedef uint32_t DWORD;

// The text the view paints when it has no picture of its own, from the
// input and system format codes and names the board answers.
QString viewStatusText(int32_t input, int32_t system, QString inputName, QString systemName);

class QScopeView : public QWidget
{
    Q_OBJECT
public:
    explicit QScopeView(QWidget *parent);
    ~QScopeView() override;

    void close();
    void StartTimers();
    void StopTimers();
    void sigInit();
    void setFullScreen(bool fullScreen);
    bool frameDataHasFocus() const;
    void updateDimness();
    void updateVidSignalLineStart();
    void processPixelChange(bool down, Qt::KeyboardModifiers modifiers);
    void processLineChange(bool down, Qt::KeyboardModifiers modifiers);
    long currentWidth() const;
    long currentHeight() const;

    // Polls and timecodes.
    void setLtcFrame(QString text);
    void setVitcFrame(QString text);
    void setRP188LtcFrame(QString text);
    void setRP188VitcFrame(QString text);
    void setLtcFrame(unsigned int frame);
    void setVitcFrame(unsigned int frame);
    void updateTimecode();
    QString timecodeLine() const { return m_timecode; }
    bool isSignalFormatSwitching() const { return m_formatSwitching; }
    void updateFrameSize();
    long updateScopeSize();
    int value(unsigned int valueId);
    void stoprec();
    void pause();

    // Panel geometry, draw types and options.
    QRect quadRect(int column, int row) const;
    QRect quadRect(int panel) const;
    int getPictureQuad() const;
    void setDisplayCount(long count);
    long displayCount() const { return m_displayCount; }
    void setDrawType(int panel, int column, int row, unsigned int type, bool reposition);
    void setDrawInfo(int panel, int column, int row, unsigned int type, unsigned int flags,
                     unsigned int intensity, unsigned int quality, unsigned int gratBrightness,
                     bool reposition);
    void setDrawType(unsigned int type);
    unsigned int setDrawFlags(int panel, unsigned int flags, bool send);
    unsigned int setQuality(int panel, unsigned int quality);
    unsigned int setIntensity(int panel, unsigned int intensity);
    unsigned int setGratBrightness(int panel, unsigned int brightness);
    unsigned int getQuality(int panel) const;
    unsigned int getIntensity(int panel) const;
    unsigned int getGratBrightness(int panel) const;
    unsigned int getDrawFlags(int panel);
    unsigned int setDrawFlags(unsigned int flags);
    unsigned int setQuality(unsigned int quality);
    unsigned int setGratBrightness(unsigned int brightness);
    unsigned int setIntensity(unsigned int intensity);
    unsigned int getQuality() const { return m_singleQuality; }
    unsigned int getIntensity() const { return m_singleIntensity; }
    unsigned int getGratBrightness() const { return m_singleBrightness; }
    void setActionSafe(bool on);
    void setTitleSafe(bool on);
    void setPictureFrame(bool on);
    void setGraphicSafe(bool on);
    void setActiveRegion(bool on);
    void setLockPanZoom(bool on);
    void setZoomLevel(int panel, double zoom);
    double getZoomLevel(int panel) const;
    bool setModeSelection(bool on);
    void forceUpdateGraticule(int panel);
    void forceUpdateGraticules();
    void setAudioMon(int pair);
    void showFrameData();

    // Layout, painting and picture state.
    void delayedReposition();
    void repositionInlay();
    void setFrameDataGeometry(QRect rect);
    bool setCentered(bool centered);
    QRect screenRect() const;
    QSize screenSize() const;
    void toggleInlay();
    void setScaled(bool scaled);
    void freeze();
    void thaw();
    void drawNoSignal(bool repaintNow);
    void setConnected(bool connected);
    double zoomFactor() const { return m_zoom; }
    int pictureOffsetValue() const { return m_pictureOffset; }

    // Screenshots of the panels. The composed view as a BMP file image in a
    // KVAlloc buffer the caller owns (its length; 0 and null on failure).
    QPixmap screenShot(int panel);
    QPixmap screenShot(bool unused);
    int screenShot(char *&buffer, bool unused);
    // The whole view (negative index) or one panel; null for a panel index
    // above the panel count.
    std::unique_ptr<QPixmap> fillScreenShot(int panel);
    QImage grabFrameBuffer(int panel);
    int cxTexture(int panel) const;
    int cyTexture(int panel) const;
    // The file format of a user screenshot under the chosen dialog filter.
    static const char *screenShotFormat(const QString &filter);

    // The six panels' board channel (null detaches them).
    void setChannel(void *channel);
    // A panel's draw record as the render state holds it.
    using DrawRecord = PanelDrawRecord;
    DrawRecord drawRecord(int panel) const;

    // Children the main window and the tests reach.
    GLVideoContainer *container() const { return m_container; }
    GLVideo *panel(int i) const;
    RenderThread *renderState() const { return m_render; }
    QFrameDataWidget *frameData() const { return m_frameData; }
    QImageButton *menuButton() const { return m_menuButton; }
    QMenu *contextMenu() const { return m_menu; }
    QAction *dataViewAction() const { return m_dataAction; }
    QAction *freezeAction() const { return m_freezeAction; }
    bool isFrozen() const { return m_frozen; }
    bool isCentered() const { return m_centered; }

public slots:
    void refreshVideo();
    void reinitializeChannel();
    void reinitializeChannelAndReopenSetup(DWORD dwDisableAjaKona, DWORD dwDisableAjaNtv4,
                                           DWORD dwDisableAVDirectShow, DWORD dwDisableBlueFish444,
                                           DWORD dwDisableDecklink, DWORD dwDisableUltrascope,
                                           DWORD dwDisableMatrox, DWORD dwDisableMtxUnc,
                                           DWORD dwDisableIPVideo, DWORD dwDisableAVNDI,
                                           DWORD dwDisableAVLinux, DWORD dwDisableScreenCap,
                                           DWORD dwDisableAVShMem, DWORD dwDisableAVMediafile,
                                           DWORD dwForceAjaKonaSlave, DWORD dwDisableStreamClass,
                                           DWORD dwDisableDekTec, DWORD dwDisableMatroxFabric,
                                           DWORD dwDisableMagewell, DWORD dwDisableAVMXL,
                                           DWORD dwDisableDeltaCast);
    void clearBuffer();
    void updateScope(const uchar *bits, QSize size);
    void onFrameTimeout();
    void onStateTimeout();
    void noSignal();
    void onLtcFrame(QString text);
    void onVitcFrame(QString text);
    void onSignalFormatSwitching();
    void onSignalFormatSwitched();
    void reposition();
    void ensureVideo(bool refresh);
    void resetOffset();
    void onUpdate();
    void popMenu();
    void toggleFreeze();
    void toggleData();
    void onScreenShot();
    void onFrameJpg();
    void onFrameShot();
    void onLoadFrame();
    void onLoadFrameJpg();
    void setGLVideo();
    void onTakeScreenShot(int slot);
    void onTakeScreenShot();
    void onUpdateGraticules();

signals:
    void changeFrameInfo(FRAME_INFO info);
    void changeSignal();
    void doubleClick();
    void returnPressed();
    void callUpdate();
    void audioLineChanged(int line);
    void audioPixelChanged(QPoint pixel);
    void clicked(QPoint point);
    void pixelChange(bool down, Qt::KeyboardModifiers modifiers);
    void lineChange(bool down, Qt::KeyboardModifiers modifiers);
    void vidSignalChanged();
    void showData();
    void showScope();
    void snapShot(int quality);
    void innerZoomOff();
    void LoadFrame();
    void LoadFrameJpg();
    void pushAvSyncPos();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void buildMenu();
    void openChannel();
    void readChannelFormats();
    void sendRenderEnable(int value, bool withName);
    void hideFrameData();
    void showFrameDataInPanel();
    void beforeReopen();
    void afterReopen();
    void connectParent(const char *signal, QObject *receiver, const char *slot);

    double m_zoom = 1.0;
    bool m_scaled = false;
    bool m_closing = false;
    bool m_sizing = false;
    bool m_centered = false;
    bool m_frozen = false;
    bool m_fullScreen = false;
    bool m_formatSwitching = false;
    bool m_drawing = false;
    QColor m_textColor{175, 175, 175};
    QString m_timecode, m_ltc, m_vitc, m_rp188Ltc, m_rp188Vitc;
    uint32_t m_singleIntensity = 10, m_singleQuality = 100, m_singleBrightness = 50;
    uint32_t m_singleFlags = 0;
    long m_displayCount = 1;
    int32_t m_pictureOffset = -1;
    long m_inlayLimit = -1;
    QSize m_rememberedSize;
    FRAME_INFO m_frameInfo{};
    MEDIACMD m_valueCmd{};
    QImageButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_freezeAction = nullptr;
    QAction *m_dataAction = nullptr;
    QTimer *m_frameTimer = nullptr;
    QTimer *m_stateTimer = nullptr;
    RenderThread *m_render = nullptr;
    GLVideoContainer *m_container = nullptr;
    QFrameDataWidget *m_frameData = nullptr;
    QMutex m_pictureMutex;
    QImage *m_lastPicture = nullptr;
    QImage *m_frozenPicture = nullptr;
    char *m_copyBuffer = nullptr;
    long m_copyBufferSize = 0;
    std::unique_ptr<ScopeShots> m_shots;
};
