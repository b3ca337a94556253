// The main window's network sources: the discovery results, the "IP Setup"
// command (IP video dialog or source list) and the web page.
#include "mainwindow.h"

#include "boardchannel.h"
#include "ipflow.h"
#include "ipseams.h"
#include "ipvideoconfig.h"
#include "multiinput.h"
#include "netsource.h"
#include "scopeview.h"
#include "setupwindow.h"

#include <boardgateway.h>
#include <mediacmdblock.h>
#include <settingsvmo.h>
#include <zivereraz.h>

#include <QUrl>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kTypeQueryMask = MCMD_MASK_VALUES;
constexpr uint32_t kTypeSetMask = MCMD_MASK_VALUES | MCMD_VALID_TEXT;

void useNetworkSource(MainWindow *window, const QString &text, const QStringList &recent);

int queryIpVideoType(MEDIACMD *cmd)
{
    cmd->command = MCMD_GET_VALUE;
    cmd->validMask = kTypeQueryMask;
    cmd->valueId = ipflow::kIpVideoType;
    SetMode(cmd);
    return cmd->value;
}

// Stores the chosen source, hands it to the board layer, switches the back
// end it names and reopens the channel on it.
void useNetworkSource(MainWindow *window, const QString &text, const QStringList &recent)
{
    const QByteArray utf8 = text.toUtf8();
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
        window->m_skipSetup = true;
        QSetupWindow setup(true, window);
        bool reopened = false;
        QObject::connect(&setup, &QSetupWindow::resetChannelAndReopenSetup, window, [&reopened] { reopened = true; });
        QByteArray name = backEnd.toUtf8();
        // The window "Setup" opens, with its connections: a scale or
        // channel-count change reaches the meter panel here too.
        window->runSetupWindow(setup, [&setup, &name, &reopened] {
            setup.setBoard(name.data());
            // A board change closes the window inside setBoard; running it
            // then would show it again.
            if (!reopened)
                ipSeams().runModal(&setup);
        });
        QObject::disconnect(&setup, nullptr, nullptr, nullptr);
        // Without a board change nothing reopens the set-up window, so the
        // flag would swallow the user's next "Setup".
        if (!reopened)
            window->m_skipSetup = false;
    }
    if (window->m_scopeView)
        window->m_scopeView->reinitializeChannel();
}

} // namespace

void MainWindow::onNewNdiStrings(QStringList list)
{
    for (const QString &name : list)
        if (!g_ndiStrings.contains(name))
            g_ndiStrings.append(name);
}

void MainWindow::onNewNdiInfo(QNdiInfoList list)
{
    for (const QNdiInfo &info : list) {
        const bool known = std::any_of(g_ndiInfoList.begin(), g_ndiInfoList.end(),
                                       [&info](const QNdiInfo &seen) { return seen.name == info.name; });
        if (!known)
            g_ndiInfoList.append(info);
    }
}

void MainWindow::onIpSetup()
{
    bool askIpConfig = false;
    for (;;) {
        MEDIACMD cmd = g_mediaCmdDefault;
        const int type = queryIpVideoType(&cmd);
        QStringList recent;
        {
            QSettingsVmo settings;
            if (settings.contains("net_source"))
                recent = settings.value("net_source").toStringList();
        }
        if (isIpBoardType(type) || askIpConfig) {
            QIPVideoConfig dialog(this);
            dialog.setLiveUpdates(false);
            const int result = ipSeams().runModal(&dialog);
            if (result == 0)
                return;
            if (result == 1) {
                dialog.reloadMedia();
                emit resetChannel();
                return;
            }
        }
        const QStringList offered = g_ndiStrings.isEmpty() ? recent : g_ndiStrings + recent;
        queryIpVideoType(&cmd);
        cmd.text[sizeof cmd.text - 1] = '\0';
        const QString current = QString::fromUtf8(cmd.text);
        const QString title = current.isEmpty() ? tr("Open URL") : tr("Open URL - ") + current;
        QMultiInput holder;
        const QString text = holder.getText(this, title, tr("Select the network source"), offered);
        if (holder.resultCode() == QMultiInput::Accepted) {
            if (!text.isEmpty())
                useNetworkSource(this, text, recent);
            return;
        }
        if (holder.resultCode() == QMultiInput::Cancelled)
            return;
        askIpConfig = true;
    }
}

namespace {

// The port the web server was configured with: "HKX\NetServer" "Port", or
// the server's own default where that is missing, out of range or 0 (any
// free port, which no address here can name).
uint32_t webPort()
{
    constexpr uint32_t kDefaultWebPort = 1080;
    uint32_t port = kDefaultWebPort;
    if (kvCFGValueDword(KVCFG_SHARED, "HKX\\NetServer", "Port", &port, KVCFG_READ) != 0 || port == 0 ||
        port > 65535)
        port = kDefaultWebPort;
    return port;
}

} // namespace

void MainWindow::onWebVmo()
{
    const QString url = QString("http://%1:%2")
                            .arg(localAddress(ipSeams().hostIPv4Addresses()).toString())
                            .arg(webPort());
    ipSeams().openUrl(QUrl(url, QUrl::TolerantMode));
}
