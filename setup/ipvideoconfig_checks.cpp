// The IP video dialog's checks and change handlers: the error check of the
// stored interfaces, the interface edit and alert, the NMOS override
// confirmation, and the slots of channel, type, flow selection, field and
// clock-ID changes.
#include "ipvideoconfig.h"

#include "ipkeys.h"
#include "ipseams.h"

#include <lineaddress.h>
#include <zivereraz.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// What an address entry left empty shows, and so sends: no interface set.
const char *const kUnsetInterface = "1.0.0.0";
// The leading space joins the text to the address before it, and the line break at the end keeps
// the next message on its own line: checkErrors appends one such line per missing interface, and
// the alert may put its lock warning after it.
const char *const kNotOnHost = " does not exist!  Please correct the adapter or setting\n";

// Unchecks the box without its signals, so no handler connected to it runs. The blocker ends with
// this scope, and later clicks by the user signal as before.
void uncheckQuietly(QCheckBox *box)
{
    const QSignalBlocker block(box);
    box->setChecked(false);
}

} // namespace

// The match is on the exact text, so an address counts only when it is written just as the host
// list writes it.
bool QIPVideoConfig::isHostIPv4(const QString &address) const
{
    return ipSeams().hostIPv4Addresses().contains(address);
}

// Looks up the six stored interface keys of the selected channel and reports the missing ones
// together in one dialog. It corrects nothing and returns 1 on every path, so the result does not
// tell whether something was found.
int QIPVideoConfig::checkErrors()
{
    // The check runs only while both the NMOS override and the error check are switched on.
    if (!overrideNmosBox->isChecked() || !checkErrorsBox->isChecked())
        return 1;
    const int channel = channelCombo->currentData().toInt();
    const struct {
        const char *key;
        const char *prefix;
    } keys[] = {{"ReceiveInterface", "Video IP "},    {"TransmitInterface", "Video IP "},
                {"ReceiveAudInterface", "Audio IP "}, {"TransmitAudInterface", "Audio IP "},
                {"ReceiveAncInterface", "Anc IP "},   {"TransmitAncInterface", "Anc IP "}};
    QString text;
    for (const auto &k : keys) {
        // An interface never set names no adapter that could be missing.
        const QString value = cfgValue(k.key, true, channel);
        if (!value.isEmpty() && value != kUnsetInterface && !ipSeams().isHostAddress(value))
            text += k.prefix + value + kNotOnHost;
    }
    if (!text.isEmpty()) {
        ErrOut("\nSMPTE2110-RiverMax:\n%s\n", text.toUtf8().constData());
        showError(text);
    }
    return 1;
}

void QIPVideoConfig::onInterfaceEdit()
{
    // sender() is meaningful only inside a slot that a signal has started, so it is read here and
    // handed on; the work itself can then be called with an explicit origin.
    onInterfaceEditFrom(sender());
}

void QIPVideoConfig::onInterfaceEditFrom(QObject *origin)
{
    // Any origin other than the receive field, null included, counts as the transmit field.
    QLineAddress *edited = origin == receiveInterface ? receiveInterface : transmitInterface;
    const bool receive = edited == receiveInterface;
    const char *key = receive ? "ReceiveInterface" : "TransmitInterface";
    // Types with several kinds keep one interface per kind, so the checked radio button picks the
    // key; with video checked, or for the other types, the video key chosen above stays.
    if (isMultiType() && audioRadio->isChecked())
        key = receive ? "ReceiveAudInterface" : "TransmitAudInterface";
    else if (isMultiType() && ancRadio->isChecked())
        key = receive ? "ReceiveAncInterface" : "TransmitAncInterface";

    const QString address = edited->address();
    const QStringList host = ipSeams().hostIPv4Addresses();
    for (const QString &own : host)
        ErrOut("interface address %s\n", own.toLatin1().constData());
    // An address the host does not have is dropped here: nothing is stored or sent, and the field
    // keeps the typed text.
    if (!host.contains(address))
        return;

    const int channel = currentChannel();
    const QString c = QString::number(channel);
    // Locks are kept per channel under the key name followed by the channel number, such as
    // "ReceiveInterface0" for channel 0.
    const bool receiveLocked = lockMap.value("ReceiveInterface" + c, false);
    const bool sendLocked = lockMap.value("TransmitInterface" + c, false);
    // Without the board layer the keys are written directly. Each locked direction takes the
    // address for video, audio and anc alike, whichever field was edited: with both locks set, one
    // edit fills all six keys.
    if (g_standAlone) {
        if (receiveLocked)
            for (const char *name : {"ReceiveInterface", "ReceiveAudInterface", "ReceiveAncInterface"})
                setCfgValue(name, address, true, channel);
        if (sendLocked)
            for (const char *name : {"TransmitInterface", "TransmitAudInterface", "TransmitAncInterface"})
                setCfgValue(name, address, true, channel);
        // Covers the edited field when its direction is not locked; otherwise it repeats a value
        // written just above.
        setCfgValue(key, address, true, channel);
    } else if ((origin == receiveInterface && receiveLocked) || (origin == transmitInterface && sendLocked)) {
        updateLockedItemsFrom(origin);
    } else {
        updateSettings(false);
    }
    // The reload follows the store or send, so the controls show what was kept.
    loadData();
    restartNmos();
}

void QIPVideoConfig::onInterfaceAlert()
{
    onInterfaceAlertFrom(sender());
}

void QIPVideoConfig::onInterfaceAlertFrom(QObject *origin)
{
    // No alert appears once the dialog has been accepted or while the error check is off.
    if (acceptedFlag || !checkErrorsBox->isChecked())
        return;
    const QString address = (origin == receiveInterface ? receiveInterface : transmitInterface)->address();
    QString text;
    if (!ipSeams().isHostAddress(address))
        text += "The IP " + address + kNotOnHost;
    const QString c = QString::number(currentChannel());
    // One missing lock is enough for the warning; it stays away only when both directions of the
    // channel are locked.
    if (!lockMap.value("ReceiveInterface" + c, false) || !lockMap.value("TransmitInterface" + c, false))
        text += "Warning: Lock not set, change will not be reflected in all cases";
    if (!text.isEmpty())
        showError(text);
}

void QIPVideoConfig::onBoardSettingChanged(bool on)
{
    // The flag is stored before the user is asked. After a refusal the box is checked again, and
    // the second pass through this handler writes the 1 back over the 0.
    ipkeys::setStoreDword("HKX\\Advanced\\AvHal", "nmosoverride", on ? 1 : 0);
    auto *confirm = new QDialog(this);
    // Closing must not delete the dialog, because its pointer is still used for deleteLater below.
    confirm->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *box = new QVBoxLayout(confirm);
    box->setContentsMargins(10, 10, 10, 10);
    box->setSpacing(10);
    auto *label = new QLabel(tr("Using NMOS may over write your current settings. Continue?"), confirm);
    QFont font = this->font();
    font.setPointSize(10);
    label->setFont(font);
    box->addWidget(label);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *okButton = new QPushButton(tr("OK"), confirm);
    okButton->setFixedWidth(100);
    connect(okButton, &QPushButton::clicked, confirm, &QDialog::accept);
    auto *cancelButtonBox = new QPushButton(tr("CANCEL"), confirm);
    connect(cancelButtonBox, &QPushButton::clicked, confirm, &QDialog::reject);
    row->addWidget(okButton);
    row->addWidget(cancelButtonBox);
    box->addLayout(row);

    // Only switching off asks the question; switching on takes effect at once, and the prepared
    // dialog is never shown.
    if (on) {
        overrideNmos(true);
    } else if (ipSeams().runModal(confirm) == QDialog::Accepted) {
        overrideNmos(false);
    } else {
        overrideNmosBox->setChecked(true);
    }
    confirm->deleteLater();
    // Declining turns the override back on (through this handler again), so
    // "Load File" follows the box's final state.
    loadButton->setEnabled(overrideNmosBox->isChecked());
}

void QIPVideoConfig::onChannelSettingChanged(int)
{
    // Done quietly, so that the handler of the lock box does not act on the channel just chosen.
    uncheckQuietly(lockAllBox);
    loadData();
}

int QIPVideoConfig::onTypeSettingChanged(int index)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    g_fontFactor = screen ? screen->logicalDotsPerInchY() / 96.0 : 1.0;
    if (isMultiType(index)) {
        videoRadio->show();
        audioRadio->show();
        ancRadio->show();
        const bool type8 = isType(8);
        clockTimeLabel->setVisible(!type8);
        clockTimeEdit->setVisible(!type8);
        fixSize(640, 640);
    } else {
        videoRadio->hide();
        audioRadio->hide();
        ancRadio->hide();
        clockTimeLabel->hide();
        clockTimeEdit->hide();
        fixSize(660, 640);
    }
    // The type must be in the store before loadData, which reads VideoType back to select the list
    // entry; in the other order the list would return to the old type.
    setCfgValue("VideoType", QString::number(uint32_t(typeCombo->currentData().toInt())), false, currentChannel());
    ipkeys::saveStore();
    loadData();
    return isType(1) ? checkErrors() : 0;
}

void QIPVideoConfig::onSelectionChanged(bool on)
{
    uncheckQuietly(lockAllBox);
    // A button being switched off needs no reload, but the labels and enabled states below are
    // refreshed either way.
    if (on)
        loadData();
    const bool audio = audioRadio->isChecked();
    flowGroup->setVisible(audio);
    flowLabel->setVisible(audio);
    if (audio) {
        saveSdpButton->setText(tr("Save Audio SDP"));
        updateFlowButtons(audioFlowsCombo->currentData().toInt());
    } else {
        saveSdpButton->setText(videoRadio->isChecked() ? tr("Save Video SDP") : tr("Save Anc SDP"));
    }
    for (QComboBox *combo : {audioChannelsCombo, audioFlowsCombo, transmitPacketCombo, receivePacketCombo})
        combo->setEnabled(audio);
}

// Unlike the int and bool overloads, this one passes the sender to updateLockedItemsFrom first.
// updateSettings then reads the controls, so anything changed there is sent as well.
void QIPVideoConfig::onSettingChanged()
{
    checkPTP();
    updateLockedItemsFrom(sender());
    updateSettings(false);
}

void QIPVideoConfig::onUseGmId(bool on)
{
    clockIdEdit->setEnabled(on);
    clockIdEdit->setStyleSheet(on ? "background-color: #131313;" : "background-color:#404040;");
}

void QIPVideoConfig::onItemChanged(QTreeWidgetItem *, int)
{
    if (isMultiType())
        loadData();
}

void QIPVideoConfig::onFileSettingChanged(bool on)
{
    // Stored first, so the reload already works with the new choice.
    setCfgValue("IpUseFileSettings", on ? "1" : "0", false, currentChannel());
    loadData();
}

QString QIPVideoConfig::GetIP(QString text)
{
    const int blank = text.indexOf(' ');
    return blank < 0 ? text : text.left(blank);
}
