#pragma once

// The frameless picture window that serves as the start-up splash and as the
// About box: the program's picture with its version under it. It goes after
// a given time or on a left click. GUI thread only; its repaint thread
// (QUpdateSplash) reaches it through queued signals.

#include <QColor>
#include <QFrame>
#include <QPoint>
#include <QString>

class QFontButton;
class QLabel;
class QPixmap;
class QUpdateSplash;

class QSplashFrame : public QFrame
{
    Q_OBJECT
public:
    explicit QSplashFrame(QString pixmapPath);
    ~QSplashFrame() override;

    void begin(unsigned long periodMs);
    void end(unsigned long afterMs);
    void msleep(unsigned long ms);
    void setPosition(QString applicationName);
    void setPoint(QPoint point) { m_point = point; }
    void centerOnScreen();
    void centerOnRect(QRect rect);
    void centerOnWidget(QWidget *widget);
    void setMessage(QString text, QColor color);
    void clearMessage();
    void setInfo(QString text);
    void clearInfo();
    void adjustMessage();

    QUpdateSplash *updater() const { return m_updater; }

public slots:
    void refresh();
    void goAway();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void centerOn(QPoint point);

    QFontButton *m_messageButton = nullptr;
    QUpdateSplash *m_updater = nullptr;
    QString m_pixmapPath;
    QPixmap *m_pixmap = nullptr;
    QString m_message;
    QColor m_messageColor;
    QLabel *m_infoLabel = nullptr;
    QPoint m_point{1, 1};
};
