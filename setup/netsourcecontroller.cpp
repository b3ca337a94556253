/*
 * Carries out the main window's network commands through m_window. ipSetup alternates between the
 * IP video dialog and the source prompt until one of them settles the matter; a chosen source goes
 * to useNetworkSource, which saves it, sends it to the board layer, switches the back end and
 * reinitializes the channel. The discovery results are merged into global lists, which ipSetup
 * offers and useNetworkSource consults. openWebPage stands apart from this path.
 */
#include "netsourcecontroller.h"

#include "appglobals.h"
#include "ipflow.h"
#include "ipseams.h"
#include "ipvideoconfig.h"
#include "multiinput.h"
#include "netsource.h"
#include "setupwindow.h"

#include <boardgateway.h>
#include <mediacmdblock.h>
#include <settingsvmo.h>
#include <webport.h>
#include <zivereraz.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kTypeQueryMask = MCMD_MASK_VALUES;
constexpr uint32_t kTypeSetMask = MCMD_MASK_VALUES | MCMD_VALID_TEXT;

// The window's own texts, in the window's translation context.
QString windowText(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// Sets only the command, mask and value id, so the caller must have initialized the rest of the
// block. The reply stays in the same block, where ipSetup reads the text.
int queryIpVideoType(MEDIACMD *cmd)
{
    cmd->command = MCMD_GET_VALUE;
    cmd->validMask = kTypeQueryMask;
    cmd->valueId = ipflow::kIpVideoType;
    SetMode(cmd);
    return cmd->value;
}

} // namespace

// Stores the chosen source, hands it to the board layer, switches the back
// end it names and reopens the channel on it.
void NetSourceController::useNetworkSource(const QString &text, const QStringList &recent)
{
    const QByteArray utf8 = text.toUtf8();
    // Measured in UTF-8 bytes, not characters: 2056 times "é" is 4112 bytes and is refused. The
    // test comes before any change, so a refused source leaves settings and board alone, and it
    // bounds the memcpy below.
    if (utf8.size() > kMaxSourceBytes) {
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(gen): %s\n\r",
                  QString("Network source of %1 bytes refused: at most %2 fit the board layer")
                      .arg(utf8.size())
                      .arg(kMaxSourceBytes)
                      .toUtf8()
                      .constData());
        return;
    }
    QSettingsVmo settings;
    // Discovered sources are offered from g_ndiStrings anyway; storing them as recent too would
    // list them twice.
    if (!g_ndiStrings.contains(text) && !text.startsWith("ndi://"))
        settings.setValue("net_source", pushRecentSource(recent, text));
    gqstrNetworkAddress = text;
    settings.setValue("NetworkAddress", text);
    settings.sync();

    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, ipflow::kIpVideoType, kTypeSetMask);
    std::memcpy(cmd.text, utf8.constData(), size_t(utf8.size()));
    SetMode(&cmd);

    const QString backEnd = backEndForSource(text);
    if (!backEnd.isEmpty()) {
        // Must be set before setBoard runs, since a board change there asks for the set-up window
        // to be reopened. After such a change the flag stays set for that reopening.
        m_window.setSkipSetup(true);
        QWidget *window = m_window.widget();
        QSetupWindow setup(true, window);
        bool reopened = false;
        QObject::connect(&setup, &QSetupWindow::resetChannelAndReopenSetup, window, [&reopened] { reopened = true; });
        // setBoard is given a writable pointer, so the name needs a buffer of its own that lives
        // until the window is done.
        QByteArray name = backEnd.toUtf8();
        // The window "Setup" opens, with its connections: a scale or
        // channel-count change reaches the meter panel here too.
        m_window.runSetupWindow(setup, [&setup, &name, &reopened] {
            setup.setBoard(name.data());
            // A board change closes the window inside setBoard; running it
            // then would show it again.
            if (!reopened)
                ipSeams().runModal(&setup);
        });
        // Cuts all connections of the window, including those runSetupWindow made, before it is
        // destroyed at the end of this block.
        QObject::disconnect(&setup, nullptr, nullptr, nullptr);
        // Without a board change nothing reopens the set-up window, so the
        // flag would swallow the user's next "Setup".
        if (!reopened)
            m_window.setSkipSetup(false);
    }
    // Also runs for a source that names no back end, because its address has changed all the same.
    m_window.reinitializeChannel();
}

// Keeps the order of discovery and only adds: a source that has since vanished stays in the list.
void NetSourceController::addNdiStrings(const QStringList &list)
{
    for (const QString &name : list)
        if (!g_ndiStrings.contains(name))
            g_ndiStrings.append(name);
}

// Records are compared by name alone. A later record with a known name but another address or
// description is ignored, and the first one stays.
void NetSourceController::addNdiInfo(const QNdiInfoList &list)
{
    for (const QNdiInfo &info : list) {
        const bool known = std::any_of(g_ndiInfoList.begin(), g_ndiInfoList.end(),
                                       [&info](const QNdiInfo &seen) { return seen.name == info.name; });
        if (!known)
            g_ndiInfoList.append(info);
    }
}

// Each pass shows the IP video dialog first if the board type calls for it or the user asked for
// it, then the source prompt. With type 16 the prompt comes up at once; its IP configuration
// button returns 3, which sets askIpConfig, and the next pass opens the dialog. A dialog result
// other than 0 or 1 leads on to the prompt.
void NetSourceController::ipSetup()
{
    bool askIpConfig = false;
    for (;;) {
        // Starts from the defaults and asks for the type again on each pass, since the dialogs of
        // the pass before may have changed it.
        MEDIACMD cmd = g_mediaCmdDefault;
        const int type = queryIpVideoType(&cmd);
        QStringList recent;
        {
            // The inner block closes this settings object before a dialog runs or useNetworkSource
            // opens its own.
            QSettingsVmo settings;
            if (settings.contains("net_source"))
                recent = settings.value("net_source").toStringList();
        }
        if (isIpBoardType(type) || askIpConfig) {
            QIPVideoConfig dialog(m_window.widget());
            dialog.setLiveUpdates(false);
            const int result = ipSeams().runModal(&dialog);
            if (result == 0)
                return;
            if (result == 1) {
                dialog.reloadMedia();
                m_window.resetChannel();
                return;
            }
        }
        const QStringList offered = g_ndiStrings.isEmpty() ? recent : g_ndiStrings + recent;
        // Asked again because the IP video dialog may have run since the first query, and the
        // title is to show the source as it is now.
        queryIpVideoType(&cmd);
        cmd.text[sizeof cmd.text - 1] = '\0';
        const QString current = QString::fromUtf8(cmd.text);
        const QString title = current.isEmpty() ? windowText("Open URL") : windowText("Open URL - ") + current;
        QMultiInput holder;
        const QString text =
            holder.getText(m_window.widget(), title, windowText("Select the network source"), offered);
        if (holder.resultCode() == QMultiInput::Accepted) {
            // OK with an empty text ends the command without changing the source.
            if (!text.isEmpty())
                useNetworkSource(text, recent);
            return;
        }
        if (holder.resultCode() == QMultiInput::Cancelled)
            return;
        askIpConfig = true;
    }
}

void NetSourceController::openWebPage()
{
    const QString url = QString("http://%1:%2")
                            .arg(localAddress(ipSeams().hostIPv4Addresses()).toString())
                            .arg(webPort());
    // Without a browser that starts or shows a window, the user is told
    // where to point one.
    const QPointer<QWidget> parent = m_window.widget();
    // The callback may run after this method has returned, so it holds a copy of the address and a
    // guarded pointer that turns null if the window is gone.
    ipSeams().openUrl(QUrl(url, QUrl::TolerantMode), [parent, url] {
        if (!parent)
            return;
        const QString text = QCoreApplication::translate(
            "NetSourceController", "No browser window has opened. Open this address in one:\n%1");
        auto *box = new QMessageBox(QMessageBox::Information,
                                    QCoreApplication::translate("NetSourceController", "Web Page Access"),
                                    text.arg(url), QMessageBox::Ok, parent);
        box->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // open() returns at once, so the box cannot be a local variable; it deletes itself when
        // closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
}
