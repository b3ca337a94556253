// Main window layout: the side column's rectangles, the deferred re-layout
// after resizes, full screen, the event filter and the saved position.
#include "mainwindow.h"

#include "audiometerctrl.h"
#include "controlbar.h"
#include "dim.h"
#include "imagebutton.h"
#include "quadrantstore.h"
#include "scopeconfig.h"
#include "scopetypes.h"
#include "scopeview.h"
#include "settingsvmo.h"
#include "statusview.h"
#include "VmoStyle.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include <zivereraz.h>

#include <QAction>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int kColumnOffset = 200;   // the side column starts this far from the right
constexpr int kColumnWidth = 192;
constexpr int kMeterTop = 8;
constexpr int kScopeGap = 17;        // between the scope view and the meter
constexpr int kStatusHeight = 110;
// Both gaps count from m_scopeAreaHeight, not from the meter's lower edge. With the height 486 the
// meter covers rows 8 to 493, the status view starts at 486 + 15 = 501 and ends at 610, and the
// controls start at 486 + 132 = 618.
constexpr int kStatusGap = 15;
constexpr int kControlsGap = 132;
constexpr int kControlsWidth = 160;
constexpr int kControlsHeight = 324;
constexpr int kBarExtraHeight = 36;
// Three 60-pixel buttons at a 67-pixel pitch: the last column ends at 193.
constexpr int kBarWidth = 194;
// Each timer tick takes one arm value off the countdown: 10 becomes 0 on the first tick, and the
// second tick finds 0 and lays out. Any negative value means nothing is pending.
constexpr int kRelayoutArm = 10;
constexpr int kRelayoutIdle = -10;
constexpr int kStatusTextSize = 11;
constexpr int kShowSidebarSide = 40;
constexpr int kShowSidebarMargin = 8;
const QColor kBackground(55, 55, 55);

bool isEnterKey(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

// Reads the stored window width and scope height, so reposition() must have set both before this
// rectangle is asked for; the same holds for the status and control rectangles.
QRect MainWindow::rcMeter() const
{
    return QRect(int(m_windowWidth) - kColumnOffset, kMeterTop, kColumnWidth, int(m_scopeAreaHeight));
}

// Taken from the live widget size, unlike the column's rectangles. In a window 1000 wide the view
// gets 1000 - 192 - 17 = 791 pixels, which ends 9 short of the column at 800.
QRect MainWindow::rcScope() const
{
    return QRect(0, 0, width() - kColumnWidth - kScopeGap, height());
}

QRect MainWindow::rcStatus() const
{
    return QRect(int(m_windowWidth) - kColumnOffset, int(m_scopeAreaHeight) + kStatusGap,
                 kColumnWidth, kStatusHeight);
}

QRect MainWindow::rcControls() const
{
    return QRect(int(m_windowWidth) - kColumnOffset, int(m_scopeAreaHeight) + kControlsGap,
                 kControlsWidth, kControlsHeight);
}

QRect MainWindow::rcControlBar() const
{
    const QRect controls = rcControls();
    return QRect(controls.left(), controls.top(), kBarWidth, controls.height() + kBarExtraHeight);
}

int MainWindow::typeFlag(QControlGroup::Control type)
{
    return scopetype::drawnType(type);
}

// Does the whole layout for the current mode. The timer, the sidebar button, Escape and both
// full-screen switches end here. The normal branch shows the column and hides the sidebar button,
// so it also undoes hideSidebar().
void MainWindow::reposition()
{
    m_windowWidth = width();
    m_windowHeight = height();
    // Both the window state and the view's own flag must say normal. Otherwise the remembered
    // place would be overwritten with the maximized or full-screen rectangle, and savePosition()
    // would store that.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) && !m_fullScreen)
        keepNormalGeometry();
    if (m_fullScreen) {
        qDebug("Viremo tracking action: resizing (full screen)");
        hideSidebar();
    } else {
        // Set before the rectangles below are computed, since hideSidebar() leaves a height of 400
        // behind and the column would otherwise be placed from that.
        m_scopeAreaWidth = 720;
        m_scopeAreaHeight = 486;
        if (m_scopeView)
            m_scopeView->setGeometry(rcScope());
        if (m_statusView) {
            m_statusView->show();
            m_statusView->setGeometry(rcStatus());
        }
        if (m_audioMeter) {
            m_audioMeter->show();
            m_audioMeter->setGeometry(rcMeter());
        }
        if (m_controlBar) {
            // A window shorter than the whole grid gets the bar's compact
            // form rather than buttons below its edge.
            QRect bar = rcControlBar();
            // In a window 700 high the bar's bottom moves from 977 to 699. In one 500 high the
            // limit would lie above the bar's top at 618, so the outer max keeps the rectangle one
            // row high instead of inverted.
            bar.setBottom(std::max(bar.top(), std::min(bar.bottom(), height() - 1)));
            m_controlBar->setGeometry(bar);
            m_controlBar->show();
        }
        if (m_optionGroup)
            m_optionGroup->setGeometry(rcControls());
        if (m_showSidebarButton)
            m_showSidebarButton->hide();
    }
    if (m_statusView)
        m_statusView->setTextSize(kStatusTextSize);
}

// Gives the scope view the whole window and hides the column's widgets. It serves full screen,
// through reposition(), and the plain window with the column folded away; the two differ only in
// the button that follows.
void MainWindow::hideSidebar()
{
    m_scopeAreaWidth = 720;
    m_scopeAreaHeight = 400;
    if (m_scopeView)
        m_scopeView->setGeometry(0, 0, width(), height());
    if (m_statusView)
        m_statusView->hide();
    if (m_audioMeter)
        m_audioMeter->hide();
    if (m_optionGroup)
        m_optionGroup->hide();
    if (m_controlBar)
        m_controlBar->hide();
    if (m_fullScreen) {
        if (m_showSidebarButton)
            m_showSidebarButton->hide();
        return;
    }
    // Outside full screen a button in the top right corner (or Escape)
    // brings the column back.
    if (!m_showSidebarButton) {
        // Built on first need and then reused, so the click is connected once. The window is its
        // parent and deletes it.
        m_showSidebarButton = new QImageButton(QStringLiteral(":/image/show_sidebar.png"), this);
        m_showSidebarButton->setToolTip(tr("Show sidebar"));
        connect(m_showSidebarButton, &QImageButton::clicked, this, &MainWindow::reposition);
    }
    m_showSidebarButton->setGeometry(width() - kShowSidebarSide - kShowSidebarMargin, kShowSidebarMargin,
                                     kShowSidebarSide, kShowSidebarSide);
    m_showSidebarButton->show();
    // The scope view now covers the whole window, so the button has to be lifted above it to be
    // seen and clicked.
    m_showSidebarButton->raise();
}

// The button itself is the record of a folded column; there is no separate flag. isHidden() tells
// whether the button was explicitly hidden, so the answer does not change when the window itself
// is not visible.
bool MainWindow::sidebarHidden() const
{
    return !m_fullScreen && m_showSidebarButton && !m_showSidebarButton->isHidden();
}

void MainWindow::onRepositionTimer()
{
    if (m_repositionCountdown > 0) {
        m_repositionCountdown -= kRelayoutArm;
    } else if (m_repositionCountdown == 0) {
        m_repositionCountdown = kRelayoutIdle;
        reposition();
    }
}

// Only arms the countdown. Each further resize during a drag sets it back to 10, so the layout
// waits until two ticks pass without one.
void MainWindow::resizeEvent(QResizeEvent *)
{
    m_repositionCountdown = kRelayoutArm;
}

void MainWindow::moveEvent(QMoveEvent *) {}

// The background has to go first, because the dimming is drawn over it.
void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), kBackground);
    kvDrawDim(&painter, rect());
}

// The object passed in is ignored: the answer depends only on whether the scope view's frame data
// holds the focus.
bool MainWindow::isEditType(QObject *)
{
    return m_scopeView && m_scopeView->frameDataHasFocus();
}

// Both arguments are ignored. QWidget::setStyle() does not take ownership, so the shared style
// must outlive the window.
void MainWindow::applyStyle(bool, bool)
{
    if (g_pVmoStyle)
        setStyle(g_pVmoStyle);
}

// The order of the tests matters. Once a Close event has been seen, no key is acted on any more.
// Side fields come next, so a space typed there does not freeze the picture. Only then do key
// presses count as shortcuts.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close || m_closing) {
        m_closing = true;
        return QMainWindow::eventFilter(watched, event);
    }
    if (m_sideFields.contains(watched)) {
        // After the field's own handling of the release has committed the
        // number; the field keeps its keys until then.
        if (event->type() == QEvent::KeyRelease && isEnterKey(static_cast<QKeyEvent *>(event)))
            QMetaObject::invokeMethod(this, [this] { setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        return QMainWindow::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);

    auto *key = static_cast<QKeyEvent *>(event);
    if (isEditType(watched) && isEnterKey(key)) {
        emit returnPressed();
    } else if (key->key() == Qt::Key_Space) {
        // The one key that is consumed: passed on, it would also press a focused button. The other
        // shortcuts still reach the base filter.
        pressFreeze();
        return true;
    } else if (key->key() == Qt::Key_Escape) {
        if (inFullScreen())
            leaveFullScreen();
        else if (sidebarHidden())
            reposition();
    } else {
        kvKeyCommand(key, this);
    }
    return QMainWindow::eventFilter(watched, event);
}

// The meter changes the state first and the action is then set from what the meter reports, so the
// two agree even if the press had no effect.
void MainWindow::pressFreeze()
{
    if (m_audioMeter)
        m_audioMeter->cmdPressFreeze();
    showFreezeState();
}

void MainWindow::showFreezeState()
{
    if (m_scopeView && m_audioMeter && m_scopeView->freezeAction())
        m_scopeView->freezeAction()->setChecked(m_audioMeter->frozen());
}

bool MainWindow::inFullScreen() const
{
    // The view's own flag counts: without a window manager the window
    // system may never report (or soon forget) the full-screen state Qt asked
    // for, and the view is full screen all the same.
    return m_fullScreen || isFullScreen();
}

// The flag falls first, because reposition() at the end chooses its branch by it.
void MainWindow::leaveFullScreen()
{
    m_fullScreen = false;
    if (m_scopeView)
        m_scopeView->setFullScreen(false);
    if (m_wasMaximized)
        showMaximized();
    else
        showNormal();
    // Laid out now: a window the window system leaves at its size (no window
    // manager) gets no resize, and the side column would stay hidden.
    reposition();
}

void MainWindow::keepNormalGeometry()
{
    m_normalGeometry = geometry();
    m_normalGeometryKnown = true;
}

void MainWindow::onDoubleClick()
{
    if (inFullScreen())
        leaveFullScreen();
    else
        enterFullScreen();
}

// Unlike the double click this never toggles: a window already in full screen stays there.
void MainWindow::delayedFullScreen()
{
    if (!inFullScreen())
        enterFullScreen();
}

void MainWindow::enterFullScreen()
{
    // Read before showFullScreen(), which drops Qt's maximized state; leaveFullScreen() needs it
    // to choose how to return.
    m_wasMaximized = isMaximized();
    if (!m_wasMaximized)
        keepNormalGeometry();
    m_fullScreen = true;
    if (m_scopeView)
        m_scopeView->setFullScreen(true);
    showFullScreen();
    // The scopes fill the window at once, whether or not a window manager
    // then makes it the screen's size: the view and the side column never
    // disagree about being full screen.
    reposition();
}

void MainWindow::savePosition()
{
    // Every way out (the window system's close, Quit from the full-screen
    // menu) keeps where the window stood before it went full screen.
    QSettingsVmo settings;
    // A maximized window outside full screen matches neither branch, so the position stored
    // earlier stays. In full screen the remembered geometry is written only if one was ever taken.
    if (!isMaximized() && !m_fullScreen && !isFullScreen())
        settings.setValue(QStringLiteral("position"), geometry());
    else if (m_fullScreen && m_normalGeometryKnown)
        settings.setValue(QStringLiteral("position"), m_normalGeometry);
    settings.setValue(QStringLiteral("fullscreen"), m_fullScreen);
}

// Adding the opposite edges gives the middle even for a screen that does not start at 0. On a
// 1920x1080 screen at the origin, a 1000x800 window goes to 959 - 500 = 459 and 539 - 400 = 139.
void MainWindow::CenterOnScreen()
{
    const QScreen *holder = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!holder)
        return;
    const QRect g = holder->geometry();
    move((g.left() + g.right()) / 2 - width() / 2, (g.top() + g.bottom()) / 2 - height() / 2);
}

// Only the widget's centre is tested, so one that merely overhangs an edge stays put. With the
// centre on no screen, screenAt() gives null, the index is -1, and the top left corner moves to
// the middle of the last screen.
void CheckIsWithinDesktop(QWidget *widget)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (!widget || screens.isEmpty())
        return;
    const int number = screens.indexOf(QGuiApplication::screenAt(widget->geometry().center()));
    if (number != -1 && number < screens.size())
        return;
    const QRect g = screens.last()->geometry();
    widget->move((g.left() + g.right()) / 2, (g.top() + g.bottom()) / 2);
}

// Repairs the stored value in place before use. A missing key is left missing, " 4 " passes after
// trimming, and "3", "abc" or a number too big for 64 bits is replaced by 6.
void checkStoredPanelCount()
{
    constexpr int kDefaultCount = 6;
    const QString key = QStringLiteral("quadrants/count_quad");
    QSettingsVmo settings;
    if (!settings.contains(key))
        return;
    const QVariant stored = settings.value(key);
    bool number = false;
    const qlonglong count = stored.toString().trimmed().toLongLong(&number);
    if (number && (count == 1 || count == 2 || count == 4 || count == 6))
        return;
    ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "Stored panel count \"%s\" is not 1, 2, 4 or 6; using %d",
              stored.toString().left(40).toUtf8().constData(), kDefaultCount);
    settings.setValue(key, kDefaultCount);
}

void checkStoredScopeTypes()
{
    QSettingsVmo settings;
    // The quadrants in the store's seeding order, which numbers their defaults.
    const QPoint quadrants[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    for (int position = 0; position < int(std::size(quadrants)); ++position) {
        const QPoint q = quadrants[position];
        const QString key = QStringLiteral("quadrants/%1/type").arg(QuadrantStore::quadGroup(q.x(), q.y()));
        if (!settings.contains(key))
            continue;
        const QVariant stored = settings.value(key);
        bool number = false;
        const qlonglong type = stored.toString().trimmed().toLongLong(&number);
        // The range is checked before the cast: 4294967297 would shrink to 1 and could pass for a
        // real type.
        if (number && type >= INT32_MIN && type <= INT32_MAX && scopetype::shownBy(int32_t(type)))
            continue;
        // The default goes by place in the list, so position 3, column 0 of row 1, gets the fourth
        // default.
        const int fallback = QuadrantStore::defaultType(position);
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "Stored scope type \"%s\" of quadrant %d%d is no scope type; using %d",
                  stored.toString().left(40).toUtf8().constData(), q.x(), q.y(), fallback);
        settings.setValue(key, fallback);
    }
}

void MainWindow::updateDimness()
{
    if (m_optionGroup)
        m_optionGroup->updateDimness();
    if (m_scopeView)
        m_scopeView->updateDimness();
    if (m_audioMeter)
        m_audioMeter->updateDimness();
}

// Takes the same counts that checkStoredPanelCount() accepts; any other is ignored.
void MainWindow::onUpdateDisplayConfig(int count)
{
    if (!m_scopeConfig)
        return;
    switch (count) {
    case 1: m_scopeConfig->onDisplay1(); break;
    case 2: m_scopeConfig->onDisplay2(); break;
    case 4: m_scopeConfig->onDisplay4(); break;
    case 6: m_scopeConfig->onDisplay6(); break;
    default: break;
    }
}

void MainWindow::onPixelChange(bool forward, Qt::KeyboardModifiers modifiers)
{
    if (m_scopeView)
        m_scopeView->processPixelChange(forward, modifiers);
}

void MainWindow::onLineChange(bool forward, Qt::KeyboardModifiers modifiers)
{
    if (m_scopeView)
        m_scopeView->processLineChange(forward, modifiers);
}

// One click feeds two separate signals with the same point, the data one first.
void MainWindow::onClicked(QPoint point)
{
    emit dataPixelChanged(point);
    emit audioPixelChanged(point);
}
