// The IP video dialog's address locks: a locked field of the current channel
// is copied into every flow of its direction (stand-alone into the keys,
// embedded into the board layer's twenty flows), and the handlers of the
// audio flow layout.
#include "ipvideoconfig.h"

#include "ipflow.h"
#include "ipkeys.h"

#include <boardclient.h>
#include <lineaddress.h>
#include <mediacmdblock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <cstring>

namespace {

// The two port fields are left out on purpose: updateLockedItemsForScopes adds MCMD_VALID_VALUE2
// or MCMD_VALID_VALUE3 only when the port in question is locked, so an unlocked port is not marked
// valid in the command.
constexpr uint32_t kLockFlowMask =
    MCMD_VALID_VALUECMD | MCMD_VALID_TEXT | MCMD_VALID_VALUE | MCMD_VALID_EXTRA1 | MCMD_VALID_IP_NOT_FINAL;
constexpr uint32_t kCountsMask = MCMD_MASK_VALUE | MCMD_VALID_EXTRA1;

// One of the eight address and port locks.
struct FieldLock {
    // Serves twice: with the channel number added it is the key into lockMap, and alone it is the
    // video family's configuration key.
    const char *base;      // lock key without the channel
    QWidget *field;
    QCheckBox *lock;
    bool text;             // address (text) or port (number)
    const char *audio;     // per-flow family
    const char *anc;
};

// Any field that is not a QLineAddress is cast to QLineEdit without a check, so the lock table may
// hold only these two widget types.
QString fieldValue(QWidget *field)
{
    if (auto *address = qobject_cast<QLineAddress *>(field))
        return address->address();
    return static_cast<QLineEdit *>(field)->text();
}

} // namespace

// A macro because the rows name member widgets and two methods need the same table as a local
// array. The two interface locks are not in it; they are handled apart from the address and port
// rows in both methods.
#define FIELD_LOCKS                                                                                              \
    const FieldLock locks[] = {                                                                                  \
        {"ReceiveDestinationIp", receiveDestinationAddress, receiveDestinationAddressLock, true,                 \
         "ReceiveAudDestinationIp", "ReceiveAncDestinationIp"},                                                  \
        {"ReceiveSourceIp", receiveSourceAddress, receiveSourceAddressLock, true, "ReceiveAudSourceIp",          \
         "ReceiveAncSourceIp"},                                                                                  \
        {"TransmitDestinationIp", transmitDestinationAddress, transmitDestinationAddressLock, true,              \
         "TransmitAudDestinationIp", "TransmitAncDestinationIp"},                                                \
        {"TransmitIp", transmitSourceAddress, transmitSourceAddressLock, true, "TransmitAudIp", "TransmitAncIp"}, \
        {"ReceiveDestinationPort", receiveDestinationPort, receiveDestinationPortLock, false,                    \
         "ReceiveAudDestinationPort", "ReceiveAncDestinationPort"},                                              \
        {"ReceiveSourcePort", receiveSourcePort, receiveSourcePortLock, false, "ReceiveAudSourcePort",           \
         "ReceiveAncSourcePort"},                                                                                \
        {"TransmitRemotePort", transmitDestinationPort, transmitDestinationPortLock, false,                      \
         "TransmitAudRemotePort", "TransmitAncRemotePort"},                                                      \
        {"TransmitSourcePort", transmitSourcePort, transmitSourcePortLock, false, "TransmitAudSourcePort",       \
         "TransmitAncSourcePort"},                                                                               \
    }

// The ten lock boxes with their base names, the interfaces included. checkLocksForConfig and
// onLockSettingFrom both walk this list, so a box missing here would be neither restored nor
// remembered on a channel change.
std::array<QIPVideoConfig::LockBox, 10> QIPVideoConfig::lockBoxes() const
{
    return {{{"ReceiveSourceIp", receiveSourceAddressLock},
             {"ReceiveSourcePort", receiveSourcePortLock},
             {"ReceiveDestinationIp", receiveDestinationAddressLock},
             {"ReceiveDestinationPort", receiveDestinationPortLock},
             {"ReceiveInterface", receiveInterfaceLock},
             {"TransmitIp", transmitSourceAddressLock},
             {"TransmitSourcePort", transmitSourcePortLock},
             {"TransmitDestinationIp", transmitDestinationAddressLock},
             {"TransmitRemotePort", transmitDestinationPortLock},
             {"TransmitInterface", transmitInterfaceLock}}};
}

// Shows the remembered locks of the current channel. Signals are off because setChecked would
// otherwise run the lock handler and copy fields into flows just because the channel changed.
void QIPVideoConfig::checkLocksForConfig()
{
    disconnectSignals();
    const QString c = QString::number(currentChannel());
    // The map key is the base name followed by the channel, so ReceiveSourceIp on channel 3 is
    // ReceiveSourceIp3. A lock not seen before is created as false, which leaves its box
    // unchecked.
    for (const LockBox &b : lockBoxes())
        b.box->setChecked(lockMap[QString::fromLatin1(b.base) + c]);
    connectSignals();
}

// Records all ten boxes for the current channel before any field is copied, because
// updateLockedItemsFrom decides from lockMap and not from the boxes. The origin then limits which
// fields are acted on.
void QIPVideoConfig::onLockSettingFrom(QObject *origin)
{
    const QString c = QString::number(currentChannel());
    for (const LockBox &b : lockBoxes())
        lockMap[QString::fromLatin1(b.base) + c] = b.box->isChecked();
    updateLockedItemsFrom(origin);
}

void QIPVideoConfig::onLockSetting(bool)
{
    // sender() is only meaningful while a slot runs from a signal. Code that calls directly uses
    // onLockSettingFrom and names the origin itself, as onLockGroup does.
    onLockSettingFrom(sender());
}

// Sets all ten boxes with signals off, then makes one pass with lockAllBox as the origin. With
// signals on, each box that changed would start its own pass over the flows.
void QIPVideoConfig::onLockGroup(bool)
{
    disconnectSignals();
    const bool on = lockAllBox->isChecked();
    for (QCheckBox *lock : {receiveSourceAddressLock, receiveSourcePortLock, receiveDestinationAddressLock,
                            receiveDestinationPortLock, receiveInterfaceLock, transmitSourceAddressLock,
                            transmitSourcePortLock, transmitDestinationAddressLock, transmitDestinationPortLock,
                            transmitInterfaceLock})
        lock->setChecked(on);
    connectSignals();
    onLockSettingFrom(lockAllBox);
}

void QIPVideoConfig::updateLockedItems(QObject *origin)
{
    updateLockedItemsFrom(origin);
}

// Copies the locked fields that the origin concerns into all flows. Stand-alone it writes
// configuration keys here; otherwise it hands over to updateLockedItemsForScopes. Both paths turn
// the signals back on before returning.
void QIPVideoConfig::updateLockedItemsFrom(QObject *origin)
{
    disconnectSignals();
    const int channel = currentChannel();
    const QString c = QString::number(channel);
    if (!g_standAlone) {
        updateLockedItemsForScopes(origin);
        connectSignals();
        return;
    }
    FIELD_LOCKS;
    for (const FieldLock &l : locks) {
        // A field or its own lock concerns one row, and lockAllBox concerns all eight. The row
        // must also be locked on this channel, so unchecking a lock writes nothing here.
        const bool concerned = origin == l.field || origin == l.lock || origin == lockAllBox;
        if (!concerned || !lockMap.value(QString::fromLatin1(l.base) + c, false))
            continue;
        const QString value = fieldValue(l.field);
        // One locked value goes to every numbered audio key, then to the single ANC key and the
        // video key, so all three kinds on this channel end up with the same address or port.
        for (int f = 0; f < ipflow::kAudioFlows; ++f)
            setCfgValue(ipkeys::flowKey(l.audio, f).constData(), value, l.text, channel);
        setCfgValue(l.anc, value, l.text, channel);
        setCfgValue(l.base, value, l.text, channel);
    }
    // The interfaces have no row in the table, so their locks are passed to the interface edit
    // handler instead.
    if (origin == receiveInterfaceLock || origin == transmitInterfaceLock)
        onInterfaceEditFrom(origin);
    connectSignals();
}

// The board-layer counterpart of the key copy. It first reads the addresses of every flow and then
// rewrites every flow, because the three addresses travel together in one text block: an unlocked
// address has to be sent back with its own old value when a locked one changes.
void QIPVideoConfig::updateLockedItemsForScopes(QObject *origin)
{
    const QString c = QString::number(currentChannel());
    auto locked = [this, &c](const char *base) { return lockMap.value(QString::fromLatin1(base) + c, false); };
    FIELD_LOCKS;
    // An edit of an unlocked field, or a lock just switched off, ends here before any flow is read
    // or written. lockAllBox and the interface widgets match no row and go on.
    for (const FieldLock &l : locks)
        if ((origin == l.field || origin == l.lock) && !locked(l.base))
            return;

    // Read phase: every flow's own three addresses.
    const uint32_t kinds[2][3] = {{ipflow::kReceiveVideo, ipflow::kReceiveAudio, ipflow::kReceiveAnc},
                                  {ipflow::kSendVideo, ipflow::kSendAudio, ipflow::kSendAnc}};
    ipflow::FlowAddresses own[2][ipflow::kFlowsPerDirection];
    MEDIACMD cmd = mediaCmdGet(ipflow::kIpFlow, kLockFlowMask);
    for (int d = 0; d < 2; ++d)
        for (int f = 0; f < ipflow::kFlowsPerDirection; ++f) {
            // Index 0 is the video flow, 1 up to kAudioFlows are the audio flows and what follows
            // is ANC. For audio the board's flow number starts at 0, so index 3 is sent as extra1
            // = 2.
            const int kind = f == 0 ? 0 : f <= ipflow::kAudioFlows ? 1 : 2;
            cmd.value = int32_t(kinds[d][kind]);
            if (kind == 1)
                cmd.extra1 = f - 1;
            // The same command is reused for every read and the answer is unpacked from its text,
            // so the previous flow's addresses are cleared first and cannot be taken for this
            // one's.
            std::memset(cmd.text, 0, sizeof cmd.text);
            ipSetMode(&cmd, 0);
            own[d][f] = ipflow::unpackAddresses(cmd.text, sizeof cmd.text);
        }

    // Write phase, receive then send, with every locked field put in.
    for (int d = 0; d < 2; ++d) {
        const bool send = d == 1;
        // A fresh command for each direction drops the port bits added to validMask below;
        // otherwise a locked receive port would also be marked valid in the transmit writes.
        cmd = mediaCmdValue(MCMD_SET_VALUE, ipflow::kIpFlow, kLockFlowMask);
        cmd.extra1 = 0;
        if (locked(send ? "TransmitRemotePort" : "ReceiveDestinationPort")) {
            cmd.validMask |= MCMD_VALID_VALUE2;
            // Ports need no read phase: they have fields of their own in the command, set once and
            // the same for all flows of the direction.
            cmd.value2 = int32_t(ipkeys::parseNumber((send ? transmitDestinationPort : receiveDestinationPort)->text()));
        }
        if (locked(send ? "TransmitSourcePort" : "ReceiveSourcePort")) {
            cmd.validMask |= MCMD_VALID_VALUE3;
            cmd.value3 = int32_t(ipkeys::parseNumber((send ? transmitSourcePort : receiveSourcePort)->text()));
        }
        QLineAddress *ownInterface = send ? transmitInterface : receiveInterface;
        QLineAddress *otherInterface = send ? receiveInterface : transmitInterface;
        QCheckBox *otherInterfaceLock = send ? receiveInterfaceLock : transmitInterfaceLock;
        // The other direction's interface comes in only when that interface
        // (or its lock) started the write; any other trigger keeps each
        // direction on its own interface field.
        const bool fromOther = origin == otherInterface || origin == otherInterfaceLock;
        for (int f = 0; f < ipflow::kFlowsPerDirection; ++f) {
            const int kind = f == 0 ? 0 : f <= ipflow::kAudioFlows ? 1 : 2;
            cmd.value = int32_t(kinds[d][kind]);
            if (kind == 1)
                cmd.extra1 = f - 1;
            // Starts from a copy of the flow's own addresses and replaces only the locked ones.
            // With just the source locked, destination and interface go back as they were read.
            ipflow::FlowAddresses a = own[d][f];
            if (locked(send ? "TransmitDestinationIp" : "ReceiveDestinationIp"))
                a.destination = (send ? transmitDestinationAddress : receiveDestinationAddress)->address().toLatin1();
            if (locked(send ? "TransmitIp" : "ReceiveSourceIp"))
                a.source = (send ? transmitSourceAddress : receiveSourceAddress)->address().toLatin1();
            if (locked(send ? "TransmitInterface" : "ReceiveInterface"))
                a.interface = (fromOther ? otherInterface : ownInterface)->address().toLatin1();
            ipflow::packAddresses(cmd.text, sizeof cmd.text, a);
            ipSetMode(&cmd, 0);
        }
    }
}

#undef FIELD_LOCKS

// Stores a new count of channels per flow together with the total. The total must follow: 8
// channels per flow on 4 flows is 32, and loadDataStandAlone divides the total by the per-flow
// count to find the 4 again.
void QIPVideoConfig::enableAudChannel(int)
{
    const uint32_t perFlow = uint32_t(audioChannelsCombo->currentData().toInt());
    const uint32_t flows = uint32_t(audioFlowsCombo->currentData().toInt());
    if (g_standAlone) {
        const int c = currentChannel();
        for (const char *name : {"ReceiveAudChannels", "TransmitAudChannels"})
            setCfgValue(name, QString::number(perFlow), false, c);
        for (const char *name : {"ReceiveAudTotalChannels", "TransmitAudTotalChannels"})
            setCfgValue(name, QString::number(perFlow * flows), false, c);
        ipkeys::saveStore();
    } else {
        MEDIACMD cmd = mediaCmdSet(ipflow::kIpVideoType, typeCombo->currentData().toInt(), kCountsMask);
        cmd.index = int32_t(ipflow::packChannels(perFlow, flows));
        ipSetMode(&cmd, 0);
    }
    updateSettings(false);
}

// The flow count changes while the channels per flow stay, so stand-alone only the two totals are
// rewritten: 2 flows of 8 channels store 16.
void QIPVideoConfig::enableAudFlow(int)
{
    const int flows = audioFlowsCombo->currentData().toInt();
    updateFlowButtons(flows);
    if (g_standAlone) {
        const uint32_t total = uint32_t(flows) * uint32_t(audioChannelsCombo->currentData().toInt());
        const int c = currentChannel();
        for (const char *name : {"ReceiveAudTotalChannels", "TransmitAudTotalChannels"})
            setCfgValue(name, QString::number(total), false, c);
        ipkeys::saveStore();
    } else {
        MEDIACMD cmd = mediaCmdSet(ipflow::kIpVideoType, typeCombo->currentData().toInt(), kCountsMask);
        ipSetMode(&cmd, 0);
    }
    updateSettings(false);
}

// Switches between one audio flow and several. In the single case the total is set equal to the
// channels per flow, which loadDataStandAlone reads as one flow as long as the per-flow key holds
// the same count.
void QIPVideoConfig::audChanUseSingle(bool single)
{
    const int c = currentChannel();
    setCfgValue("AudioFlowType", single ? "0" : "1", false, c);
    if (single) {
        audioFlowsCombo->setCurrentIndex(0);
        audioFlowsCombo->setEnabled(false);
        const QString perFlow = QString::number(audioChannelsCombo->currentData().toInt());
        for (const char *name : {"ReceiveAudTotalChannels", "TransmitAudTotalChannels"})
            setCfgValue(name, perFlow, false, c);
        ipkeys::saveStore();
    } else {
        audioFlowsCombo->setEnabled(true);
    }
    for (QRadioButton *radio : flowRadio) {
        radio->setEnabled(!single);
        // Qt refuses to uncheck the checked button of an auto-exclusive group, so for the single
        // case exclusivity has to be off before setChecked(false) below can clear the selection.
        radio->setAutoExclusive(!single);
        if (radio->isChecked())
            radio->setChecked(false);
    }
    // Reloads last, after the buttons have their new state, since the checked flow takes part in
    // choosing what is shown.
    loadData();
}
