#pragma once

// The block of tool buttons in the main window's side column. Each button is
// wired by name to a slot of the parent, which must be the main window; the
// capture actions are reported as signals. The buttons are public: the main
// window reaches the data button and the area toggle directly.

#include <QWidget>

class QFontButton;
class QImageButton;
class QImageToggle;

class QControlBar : public QWidget
{
    Q_OBJECT
public:
    explicit QControlBar(QWidget *parent);

    void setDisplayCount(int count);
    void checkDialogButtonsVisibility();

    QImageButton *scopeButton;
    QImageButton *setupButton;
    QImageButton *ipButton;
    QImageButton *displayModeButton;
    QImageButton *helpButton;
    QImageButton *shotButton;
    QImageButton *dataButton;
    QImageButton *webButton;
    QImageButton *eventsButton;
    QImageToggle *areaButton;
    QImageButton *routingButton;
    QImageButton *infoButton;
    QFontButton *videoProcButton;
    QFontButton *audioProcButton;
    QImageButton *sidebarButton;

signals:
    void showScope();
    void showData();
    void showShaders();
    void screenShot();
    void frameShot();
    void frameJpg();
    void LoadFrame();
    void LoadFrameJpg();

public slots:
    void onData();
    void onScope();
    void onHideOptions(bool hide);
    void onScreenShot();
    void onManual();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
