// The set-up window's "IP Video Setup" button: the IP video dialog for the
// IP board modes, else (or when that dialog asks for it) the source list.
#include "setupwindow.h"

#include "ipflow.h"
#include "ipseams.h"
#include "ipvideoconfig.h"
#include "multiinput.h"
#include "ndiinfo.h"
#include "netsource.h"

#include <appglobals.h>
#include <boardgateway.h>
#include <fontbutton.h>
#include <mediacmdblock.h>
#include <paintlabel.h>
#include <settingsvmo.h>
#include <zivereraz.h>

#include <QComboBox>

#include <cstring>

namespace {

// The board layer's IP video type, with its current source text in cmd.
int askIpVideoType(MEDIACMD &cmd)
{
    cmd = mediaCmdGet(ipflow::kIpVideoType, MCMD_MASK_VALUES);
    SetMode(&cmd);
    cmd.text[sizeof cmd.text - 1] = '\0';
    return cmd.value;
}

} // namespace

void QSetupWindow::makeIpButton()
{
    MEDIACMD cmd;
    const int type = askIpVideoType(cmd);
    if (type == 0 || type == -1)
        return;
    if (m_videoInput) {
        m_12GType->hide();
        m_labels.at(1)->hide();
        m_labels.move(0, 1);
        m_videoInput->show();
        m_labels.at(1)->show();
    }
    m_ipSetup = new QFontButton(this);
    m_ipSetup->setString(tr("IP Video Setup"));
    m_ipSetup->setStylePush(true);
    m_ipSetup->setAltColor(QColor(35, 225, 215));
    // The button shares the 24-pixel rows of the lists: at the buttons' usual
    // 12 points its label would be cut at the bottom.
    m_ipSetup->setFontSize(9);
    connect(m_ipSetup, SIGNAL(clicked()), this, SLOT(ipSetup()));
}

void QSetupWindow::ipSetup()
{
    MEDIACMD cmd;
    const int type = askIpVideoType(cmd);
    QStringList recent;
    {
        QSettingsVmo settings;
        if (settings.contains("net_source"))
            recent = settings.value("net_source").toStringList();
    }
    if (isIpBoardType(type)) {
        QIPVideoConfig dialog(this);
        dialog.setLiveUpdates(false);
        const int result = ipSeams().runModal(&dialog);
        if (result == 0)
            return;
        if (result == 1) {
            dialog.updateSettings(false);
            dialog.reloadMedia();
            emit resetChannel();
            return;
        }
    }

    const QStringList offered = g_ndiStrings.isEmpty() ? recent : g_ndiStrings;
    askIpVideoType(cmd);
    const QString current = QString::fromUtf8(cmd.text);
    const QString title = current.isEmpty() ? tr("Open URL") : tr("Open URL - ") + current;
    QMultiInput holder;
    const QString text = holder.getText(this, title, tr("Select the network source"), offered);
    if (holder.resultCode() != QMultiInput::Accepted || text.isEmpty())
        return;
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > kMaxSourceBytes) {
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "Network source of %d bytes refused", int(utf8.size()));
        return;
    }
    if (!g_ndiStrings.contains(text))
        QSettingsVmo().setValue("net_source", pushRecentSource(recent, text));
    gqstrNetworkAddress = text;

    MEDIACMD set = mediaCmdValue(MCMD_SET_VALUE, ipflow::kIpVideoType, MCMD_MASK_VALUES | MCMD_VALID_TEXT);
    std::memcpy(set.text, utf8.constData(), size_t(utf8.size()));
    SetMode(&set);
    emit resetChannel();
}
