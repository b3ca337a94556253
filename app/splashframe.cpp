/*
 * Paints a fixed-size picture with the version text and keeps it centred on a screen or over a
 * rectangle. begin shows the frame and starts the updater, whose timeout signal leads to a repaint
 * and whose complete signal hides the frame. The message button and the info label share one strip
 * at the bottom edge, and setting either of them also places the frame anew.
 */
#include "splashframe.h"

#include "fontbutton.h"
#include "updatesplash.h"
#include "version.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QThread>

namespace {

const QColor kSplashAccent(35, 225, 215);
const QColor kVersionColour(45, 41, 38);
constexpr int kVersionRightMargin = 48;
constexpr int kVersionAbove = 12;
constexpr int kMessageHeight = 25;

} // namespace

QSplashFrame::QSplashFrame(QString pixmapPath)
    : QFrame(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), m_pixmapPath(pixmapPath)
{
    // The keyboard focus stays with the window that has it when the frame appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);

    m_updater = new QUpdateSplash(this);
    connect(m_updater, &QUpdateSplash::timeout, this, &QSplashFrame::refresh);
    connect(m_updater, &QUpdateSplash::complete, this, &QSplashFrame::goAway);

    m_pixmap = new QPixmap(pixmapPath);
    setFixedSize(m_pixmap->size());

    m_infoLabel = new QLabel(QString(), this);
    m_infoLabel->hide();

    m_messageButton = new QFontButton(this);
    connect(m_messageButton, &QFontButton::clicked, this, &QSplashFrame::goAway);
    m_messageButton->setString(QString());
    m_messageButton->setColor(kSplashAccent);
    m_messageButton->setAltColor(kSplashAccent);
    m_messageButton->setHiColor(kSplashAccent);
    m_messageButton->setStylePush(true);
    m_messageButton->hide();
}

QSplashFrame::~QSplashFrame()
{
    // The updater is ended before the pixmap goes, because its timeout leads to paintEvent, which
    // reads m_pixmap.
    m_updater->end();
    delete m_pixmap;
}

void QSplashFrame::begin(unsigned long periodMs)
{
    show();
    m_updater->begin(periodMs);
    // repaint draws at once instead of waiting for the event loop, so the picture can appear while
    // start-up work still holds the thread.
    repaint();
}

void QSplashFrame::end(unsigned long afterMs)
{
    m_updater->endAfter(afterMs);
}

void QSplashFrame::msleep(unsigned long ms)
{
    // This blocks the calling thread, so queued signals from the updater wait until it returns.
    QThread::msleep(ms);
}

void QSplashFrame::refresh()
{
    repaint();
}

void QSplashFrame::goAway()
{
    m_updater->end();
    hide();
}

void QSplashFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        goAway();
}

void QSplashFrame::resizeEvent(QResizeEvent *) {}

void QSplashFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(rect(), *m_pixmap);
    painter.setPen(kVersionColour);
    // Because the text is centred, taking 48 off the width moves it 24 pixels left of the frame's
    // middle; taking 12 off the height lifts it by 12.
    const QRect text(0, 0, width() - kVersionRightMargin, height() - kVersionAbove);
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignBottom, versionString());
}

// Centres the frame on every screen that holds the point.
void QSplashFrame::centerOn(QPoint point)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        if (!g.contains(point))
            continue;
        // On a 1920 by 1080 screen at the origin, right is 1919 and the centre is 959, so a frame
        // 400 wide goes to x 759. If no screen holds the point, the frame stays where it is.
        move((g.left() + g.right()) / 2 - width() / 2, (g.top() + g.bottom()) / 2 - height() / 2);
    }
}

void QSplashFrame::setPosition(QString applicationName)
{
    QSettings settings(QStringLiteral("Korvane"), applicationName);
    // Only that application's own store counts, not the organisation's.
    settings.setFallbacksEnabled(false);
    if (!settings.contains(QStringLiteral("position")))
        return;
    const QRect r = settings.value(QStringLiteral("position")).toRect();
    centerOn(QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2));
}

void QSplashFrame::centerOnScreen()
{
    centerOn(m_point);
}

void QSplashFrame::centerOnRect(QRect r)
{
    // A default QRect has left 0 and right -1, so it lands here and means the screen holding
    // m_point.
    if (r.right() < r.left() || r.bottom() < r.top()) {
        centerOnScreen();
        return;
    }
    move(r.center().x() - width() / 2, r.center().y() - height() / 2);
}

void QSplashFrame::centerOnWidget(QWidget *widget)
{
    centerOnRect(widget->geometry());
}

void QSplashFrame::setMessage(QString text, QColor color)
{
    m_message = text;
    m_messageColor = color;
    m_messageButton->setString(text);
    // The text is set first because adjustMessage reads the button's width.
    adjustMessage();
    m_messageButton->show();
    repaint();
}

void QSplashFrame::clearMessage()
{
    m_message.clear();
    m_messageButton->setString(QString());
    m_messageButton->hide();
    repaint();
}

void QSplashFrame::setInfo(QString text)
{
    m_infoLabel->setText(text);
    adjustMessage();
    m_infoLabel->show();
    repaint();
}

void QSplashFrame::clearInfo()
{
    m_infoLabel->clear();
    m_infoLabel->hide();
    repaint();
}

void QSplashFrame::adjustMessage()
{
    const int buttonWidth = m_messageButton->width();
    // In a frame of 600 by 400 with a button 200 wide, the strip starts at x 200, y 375. The label
    // takes the button's width too.
    const QRect place((width() - buttonWidth) / 2, height() - kMessageHeight, buttonWidth,
                      kMessageHeight);
    m_messageButton->setGeometry(place);
    m_infoLabel->setGeometry(place);
    // The empty rectangle recentres the frame on m_point's screen, so a placement by
    // centerOnWidget or setPosition has to come after setMessage and setInfo to last.
    centerOnRect(QRect());
}
