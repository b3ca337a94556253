#include "httpwindowtarget.h"

#include "boardgateway.h"
#include "httpguicall.h"
#include "httppreview.h"
#include "httpremote.h"
#include "mainwindow.h"
#include "mediacmdblock.h"
#include "scopeconfig.h"
#include "settingsvmo.h"

#include <mcvalues.h>
#include <zivereraz.h>

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QMouseEvent>

#include <atomic>

namespace {

// At most one "error" box at a time; later errors are only logged.
std::atomic<bool> g_errorBoxOpen{false};

Qt::MouseButtons heldButtons(const http::RemoteInput &in)
{
    Qt::MouseButtons buttons = Qt::NoButton;
    if (in.left == 1)
        buttons |= Qt::LeftButton;
    if (in.right == 1)
        buttons |= Qt::RightButton;
    return buttons;
}

void postMouse(MainWindow *window, const http::RemoteInput &in)
{
    const QPoint global = window->mapToGlobal(QPoint(in.x, in.y));
    QWidget *target = QApplication::topLevelAt(global);
    if (!target)
        return;
    const QPoint local = target->mapFromGlobal(global);
    const Qt::MouseButtons held = heldButtons(in);
    if (in.kind == http::RemoteInput::MouseMove) {
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseMove, local, global, Qt::NoButton, held,
                                                            Qt::NoModifier));
        return;
    }
    const Qt::MouseButton button = in.right == 1 ? Qt::RightButton : in.left == 1 ? Qt::LeftButton : Qt::NoButton;
    QCoreApplication::postEvent(target, new QMouseEvent(in.press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                                                        local, global, button, held, Qt::NoModifier));
}

void postKey(const http::RemoteInput &in)
{
    QWidget *active = QApplication::activeWindow();
    if (!active)
        return;
    const QString text = QKeySequence(in.key).toString(QKeySequence::PortableText);
    if (in.kind == http::RemoteInput::KeyDown) {
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        if (in.shift == 1)
            modifiers |= Qt::ShiftModifier;
        if (in.control == 1)
            modifiers |= Qt::ControlModifier;
        QCoreApplication::postEvent(active, new QKeyEvent(QEvent::KeyPress, in.key, modifiers, text, false, 1));
    } else if (QApplication::focusWidget()) {
        QCoreApplication::postEvent(active, new QKeyEvent(QEvent::KeyRelease, in.key, Qt::NoModifier, text, false, 1));
    }
}

} // namespace

bool HttpWindowTarget::onGui(const std::function<void()> &work)
{
    MainWindow *window = m_window;
    return http::runOnGui(window, [window, &work] {
        work();
        if (HttpRemote *remote = window->findChild<HttpRemote *>(QString(), Qt::FindDirectChildrenOnly))
            remote->publish();
    });
}

int HttpWindowTarget::panelCount()
{
    return HttpRemote::panelCount();
}

uint32_t HttpWindowTarget::drawType(int panel)
{
    return HttpRemote::drawType(panel);
}

bool HttpWindowTarget::setScopeNumber(int count)
{
    MainWindow *w = m_window;
    return onGui([w, count] {
        if (w->m_scopeConfig)
            w->m_scopeConfig->setDisplayCount(count);
        emit w->updateDisplayCount();
        emit w->updateDisplayConfig(count);
    });
}

bool HttpWindowTarget::setScope(int column, int row, const http::ScopeName *scope)
{
    MainWindow *w = m_window;
    return onGui([w, column, row, scope] {
        QSettingsVmo settings;
        settings.beginGroup(QStringLiteral("quadrants"));
        settings.beginGroup(QStringLiteral("quad%1%2").arg(column).arg(row));
        if (w->m_scopeConfig)
            QMetaObject::invokeMethod(w->m_scopeConfig, "onScopeClicked", Qt::QueuedConnection, Q_ARG(int, column),
                                      Q_ARG(int, row));
        if (scope) {
            switch (scope->action) {
            case http::ScopeAction::Show:
                settings.setValue(QStringLiteral("type"), scope->type);
                QMetaObject::invokeMethod(w, scope->slot, Qt::DirectConnection, Q_ARG(int, column), Q_ARG(int, row));
                break;
            case http::ScopeAction::SurroundMeter:
                settings.setValue(QStringLiteral("type"), scope->type);
                emit w->httpshowAudMeterV(column, row);
                break;
            case http::ScopeAction::Data:
                // The data view is no quadrant type: storing one would turn the
                // quadrant into another scope at its next re-apply.
                w->showData();
                break;
            }
        }
        settings.endGroup();
        settings.endGroup();
    });
}

bool HttpWindowTarget::menuValueBool(unsigned int id, int column, int row, bool value, bool &result)
{
    MainWindow *w = m_window;
    return onGui([w, id, column, row, value, &result] { result = w->menuValueBool(id, column, row, value); });
}

bool HttpWindowTarget::menuValueInt(unsigned int id, int column, int row, int value, int &result)
{
    MainWindow *w = m_window;
    return onGui([w, id, column, row, value, &result] { result = w->menuValueInt(id, column, row, value); });
}

bool HttpWindowTarget::menuButton(unsigned int id, int column, int row)
{
    MainWindow *w = m_window;
    return onGui([w, id, column, row] { w->menuButtonClicked(id, column, row); });
}

bool HttpWindowTarget::setMonitorMode(int mode)
{
    return onGui([mode] {
        MEDIACMD cmd = g_mediaCmdDefault;
        cmd.command = MCMD_SET_VALUE;
        cmd.validMask = MCMD_VALID_VALUECMD | MCMD_VALID_VALUE;
        cmd.valueId = MCV_MONITOR_MODE;
        cmd.value = mode;
        SetMode(&cmd);
    });
}

QDir HttpWindowTarget::eventFilesDir()
{
    return getEventFilesDir();
}

void HttpWindowTarget::showEventFileError(const QString &text)
{
    if (g_errorBoxOpen.exchange(true)) {
        ErrOut("Event file not readable: %s", text.toUtf8().constData());
        return;
    }
    MainWindow *w = m_window;
    http::postToGui(w, [w, text] {
        auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("error"), text, QMessageBox::Ok, w);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QObject::destroyed, [] { g_errorBoxOpen = false; });
        box->show();
    });
}

void HttpWindowTarget::postInput(const http::RemoteInput &input)
{
    MainWindow *w = m_window;
    http::postToGui(w, [w, input] {
        if (input.kind == http::RemoteInput::MouseMove || input.kind == http::RemoteInput::MouseButton)
            postMouse(w, input);
        else
            postKey(input);
    });
}
