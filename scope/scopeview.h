#pragma once

// The area in which the scopes are shown. This is the least view the main
// window needs until the scope panels exist: it keeps the panel count and
// each panel's draw record, offers the menu button and the context menu, and
// relays the signals the main window connects by name. GUI thread only.

#include <QPoint>
#include <QString>
#include <QWidget>

#include <hkxrecords.h>

#include <cstdint>

class QAction;
class QImageButton;
class QMenu;

typedef uint32_t DWORD;

class QScopeView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPanels = 6;

    // What the view was last told for one panel.
    struct DrawRecord {
        int column = 0;
        int row = 0;
        unsigned int type = 0;
        unsigned int flags = 0;
        unsigned int intensity = 0;
        unsigned int quality = 0;
        unsigned int gratBrightness = 0;
    };

    explicit QScopeView(QWidget *parent);
    ~QScopeView() override;

    void close();
    void StartTimers() {}
    void StopTimers() {}
    void setFullScreen(bool fullScreen);
    bool isFullScreen() const { return m_fullScreen; }
    bool frameDataHasFocus() const { return false; }
    void updateDimness();
    void updateVidSignalLineStart() {}
    void updateFrameSize() {}
    bool isSignalFormatSwitching() const { return false; }
    void setRP188LtcFrame(QString) {}
    void setRP188VitcFrame(QString) {}
    void processPixelChange(bool, Qt::KeyboardModifiers) {}
    void processLineChange(bool, Qt::KeyboardModifiers) {}

    // Panel count and draw records.
    void setDisplayCount(long count);
    long displayCount() const { return m_displayCount; }
    void setDrawType(int panel, int column, int row, unsigned int type, bool reposition);
    void setDrawType(unsigned int type);
    void setDrawInfo(int panel, int column, int row, unsigned int type, unsigned int flags,
                     unsigned int intensity, unsigned int quality, unsigned int gratBrightness,
                     bool reposition);
    void setDrawFlags(int panel, unsigned int flags, bool send);
    void setDrawFlags(unsigned int flags);
    unsigned int setQuality(int panel, unsigned int value);
    unsigned int setIntensity(int panel, unsigned int value);
    unsigned int setGratBrightness(int panel, unsigned int value);
    unsigned int setQuality(unsigned int value);
    unsigned int setIntensity(unsigned int value);
    unsigned int setGratBrightness(unsigned int value);
    DrawRecord drawRecord(int panel) const;
    unsigned int singleDrawType() const { return m_singleDrawType; }
    void delayedReposition() {}
    void forceUpdateGraticule(int) {}
    void forceUpdateGraticules() {}
    void setActionSafe(bool) {}
    void setTitleSafe(bool) {}
    void setPictureFrame(bool) {}
    void setGraphicSafe(bool) {}
    void setActiveRegion(bool) {}
    void setLockPanZoom(bool) {}
    void setZoomLevel(int, double) {}
    double getZoomLevel(int) const { return 1.0; }
    bool setModeSelection(bool) { return false; }
    void setAudioMon(int pair);
    // Gives the six panels a board channel (null detaches them).
    void setChannel(void *channel);

signals:
    void changeFrameInfo(FRAME_INFO info);
    void changeSignal();
    void doubleClick();
    void returnPressed();
    void callUpdate();
    void audioLineChanged(int line);
    void audioPixelChanged(QPoint point);
    void clicked(QPoint point);
    void pixelChange(bool forward, Qt::KeyboardModifiers modifiers);
    void lineChange(bool forward, Qt::KeyboardModifiers modifiers);
    void vidSignalChanged();
    void showData();
    void showScope();
    void snapShot(int quality);
    void innerZoomOff();
    void LoadFrame();
    void LoadFrameJpg();
    void pushAvSyncPos();

public slots:
    void refreshVideo() {}
    void reinitializeChannel() {}
    void reinitializeChannelAndReopenSetup(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                                           DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                                           DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD)
    {
    }
    void clearBuffer() {}
    void updateScope(const uchar *, QSize) {}
    void onFrameTimeout() {}
    void onStateTimeout() {}
    void noSignal() {}
    void onLtcFrame(QString) {}
    void onVitcFrame(QString) {}
    void onSignalFormatSwitching() {}
    void onSignalFormatSwitched() {}
    void reposition();
    void ensureVideo(bool) {}
    void resetOffset() {}
    void onUpdate() { update(); }
    void popMenu();
    void toggleFreeze() {}
    void toggleData();
    void onScreenShot() {}
    void onFrameJpg() { emit snapShot(80); }
    void onFrameShot() { emit snapShot(101); }
    void onLoadFrame() { emit LoadFrame(); }
    void onLoadFrameJpg() { emit LoadFrameJpg(); }
    void setGLVideo();
    void onTakeScreenShot(int) {}
    void onTakeScreenShot() {}
    void onUpdateGraticules() {}

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMenu();

    DrawRecord m_records[kPanels];
    long m_displayCount = 1;
    unsigned int m_singleDrawType = 2;
    bool m_fullScreen = false;
    bool m_closing = false;
    bool m_dataShown = false;
    void *m_channel = nullptr;
    QImageButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_dataAction = nullptr;
    QAction *m_freezeAction = nullptr;
};
