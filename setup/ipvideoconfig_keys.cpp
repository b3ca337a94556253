// The IP video dialog and the configuration keys: the two accessors, the
// transfer of a channel's keys into the controls and back (stand-alone), and
// the choice of the store file.
#include "ipvideoconfig.h"

#include "ipflow.h"
#include "ipkeys.h"

#include <lineaddress.h>
#include <zivereraz.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// The keys of one flow kind in the order of the controls they fill.
struct KindKeys {
    // The tables below fill these members by position, so the order here and in the three
    // initialisers must change together. All the names have the same type, and a swapped pair
    // would still compile and send, say, a port key to an address field.
    const char *receiveSource, *receiveSourcePort, *receiveDestination, *receiveDestinationPort;
    const char *receiveInterface, *receiveFlags;
    const char *sendSource, *sendSourcePort, *sendDestination, *sendDestinationPort;
    const char *sendInterface, *sendFlags;
    bool perFlow; // address and port keys carry the flow number
};

const KindKeys kVideoKeys = {"ReceiveSourceIp", "ReceiveSourcePort", "ReceiveDestinationIp",
                             "ReceiveDestinationPort", "ReceiveInterface", "ReceiveFlags",
                             "TransmitIp", "TransmitSourcePort", "TransmitDestinationIp",
                             "TransmitRemotePort", "TransmitInterface", "TransmitFlags", false};
// This is the one family with perFlow set. An address or port name such as ReceiveAudSourceIp goes
// through ipkeys::flowKey with the flow number before use, while the interface names are used as
// they stand.
const KindKeys kAudioKeys = {"ReceiveAudSourceIp", "ReceiveAudSourcePort", "ReceiveAudDestinationIp",
                             "ReceiveAudDestinationPort", "ReceiveAudInterface", "ReceiveAudFlags",
                             "TransmitAudIp", "TransmitAudSourcePort", "TransmitAudDestinationIp",
                             "TransmitAudRemotePort", "TransmitAudInterface", "TransmitAudFlags", true};
const KindKeys kAncKeys = {"ReceiveAncSourceIp", "ReceiveAncSourcePort", "ReceiveAncDestinationIp",
                           "ReceiveAncDestinationPort", "ReceiveAncInterface", "ReceiveAncFlags",
                           "TransmitAncIp", "TransmitAncSourcePort", "TransmitAncDestinationIp",
                           "TransmitAncRemotePort", "TransmitAncInterface", "TransmitAncFlags", false};

// saveDataStandAlone picks these by index: 0 and 1 for video, 2 and 3 for audio, transmit before
// receive in each pair. Every format takes the same seven arguments in the same order, so a change
// to one line's placeholders has to be made in all four and in the ErrOut call.
const char *const kLogLines[] = {
    "\nTransmit Video Chan %d Source %s:%d Dest %s:%d interface %s Flags (0x%08X) ",
    "\nReceive video Chan %d Source %s:%d Dest %s:%d interface %s Flags (0x%08X) ",
    "\nTransmit Audio Chan %d Source %s:%d Dest %s:%d interface %s Flags (0x%08X) ",
    "\nReceive Audio Chan %d Source %s:%d Dest %s:%d interface %s Flags (0x%08X) ",
};

} // namespace

QString QIPVideoConfig::channelIpKeyName(int channel)
{
    return ipkeys::channelIpKeyName(channel);
}

// Reads one key of a channel as a string, numbers included; callers turn those into values with
// ipkeys::parseNumber. The port filter is touched only for a numeric key read with portFilter set,
// so a text key never reaches windowsSetUdpPortFilter.
QString QIPVideoConfig::cfgValue(const char *name, bool text, int channel, bool portFilter)
{
    const QString value = ipkeys::cfgValue(name, text, channel);
    if (!text && portFilter)
        windowsSetUdpPortFilter(ipkeys::parseNumber(value), true);
    return value;
}

// Takes numbers as strings too, with text telling the two kinds apart. Callers that write a batch,
// such as saveDataStandAlone, call ipkeys::saveStore once after the last key.
void QIPVideoConfig::setCfgValue(const char *name, QString value, bool text, int channel)
{
    ipkeys::setCfgValue(name, value, text, channel);
}

void QIPVideoConfig::useSetting(QCheckBox *box, uint32_t flags, uint32_t bit)
{
    box->setChecked((flags & bit) != 0);
}

// Fills the controls from the current channel's keys. The order matters: the flow count settles
// the flow buttons, the checked button and the stream type settle which key family is used, and
// only then can the address, port and flag fields be read. Signals are off throughout so that
// filling a control does not run its edit handler.
void QIPVideoConfig::loadDataStandAlone()
{
    disconnectSignals();
    const int c = currentChannel();
    auto number = [this, c](const char *name) { return ipkeys::parseNumber(cfgValue(name, false, c)); };
    auto text = [this, c](const QByteArray &name) { return cfgValue(name.constData(), true, c); };

    // The per-flow count divides the total below, so a missing or zero value is replaced by 2
    // before the division.
    uint32_t perFlow = number("ReceiveAudChannels");
    if (perFlow == 0)
        perFlow = 2;
    // The flow count is not read from a key of its own but derived: a total of 8 channels at 2 per
    // flow gives 4 flows. Integer division drops any remainder, so 7 at 2 gives 3.
    const int count = int(number("ReceiveAudTotalChannels") / perFlow);
    selectFromData(audioFlowsCombo, uint32_t(count));
    updateFlowButtons(count);

    // A negative result means no flow button is checked. Flow 0 is then checked as well as used,
    // so the button shown agrees with the numbered keys read below.
    int s = checkedFlow();
    if (s < 0) {
        s = 0;
        flowRadio[0]->setChecked(true);
    }

    selectFromData(typeCombo, number("VideoType"));
    selectFromData(formatCombo, number("SignalFormat"));

    // Read back from the combo, so typeCombo must already have been set from VideoType. The key
    // family chosen next depends on it.
    const uint32_t type = uint32_t(typeCombo->currentData().toInt());
    const bool multi = isMultiType(type);
    // The video keys are the default and serve every type that is not a multi type, whatever the
    // radio buttons say. Only a multi type looks at them: audio if its button is checked, ANC if
    // neither audio nor video is.
    const KindKeys *k = &kVideoKeys;
    if (multi && audioRadio->isChecked())
        k = &kAudioKeys;
    else if (multi && !videoRadio->isChecked())
        k = &kAncKeys;
    // Adds the checked flow's number for the audio family and returns the plain name for the other
    // two, so the reads below need no case for the kind.
    auto key = [k, s](const char *name) {
        return k->perFlow ? ipkeys::flowKey(name, s) : QByteArray(name);
    };
    auto flagsKey = [k](const char *name) { return k->perFlow ? ipkeys::flowKey(name, 0) : QByteArray(name); };

    if (k == &kVideoKeys)
        selectFromData(audioChannelsCombo, number("TransmitAudChannels"));
    if (k == &kAudioKeys) {
        selectFromData(audioChannelsCombo, number("ReceiveAudChannels"));
        selectFromData(receivePacketCombo, number("ReceiveAudPacketLength"));
    }
    receiveSourceAddress->setAddress(text(key(k->receiveSource)));
    receiveSourcePort->setText(QString::number(number(key(k->receiveSourcePort).constData())));
    receiveDestinationAddress->setAddress(text(key(k->receiveDestination)));
    receiveDestinationPort->setText(QString::number(number(key(k->receiveDestinationPort).constData())));
    receiveInterface->setAddress(text(k->receiveInterface));
    setUseFlags(false, number(flagsKey(k->receiveFlags).constData()));
    transmitSourceAddress->setAddress(text(key(k->sendSource)));
    transmitSourcePort->setText(QString::number(number(key(k->sendSourcePort).constData())));
    transmitDestinationAddress->setAddress(text(key(k->sendDestination)));
    transmitDestinationPort->setText(QString::number(number(key(k->sendDestinationPort).constData())));
    transmitInterface->setAddress(text(k->sendInterface));
    setUseFlags(true, number(flagsKey(k->sendFlags).constData()));
    if (k == &kAudioKeys) {
        selectFromData(transmitPacketCombo, number("TransmitAudPacketLength"));
        // One combo stands for both directions. The transmit count is selected after the receive
        // count, and saveDataStandAlone writes the combo's value back to both keys.
        selectFromData(audioChannelsCombo, number("TransmitAudChannels"));
    }

    selectFromData(clockSourceCombo, number("ClockType"));
    if (type == 8)
        clockTimeEdit->setText(QString::number(number("ClockDomain")));
    domainEdit->setText(QString::number(number("ClockDomain")));
    clockIdEdit->setText(text("ClockGrandMaster"));
    // This is the same key that fills transmitDestinationAddress in the video case, so two
    // controls show one stored value. saveDataStandAlone settles which of them is kept.
    multicastAddress->setAddress(text("TransmitDestinationIp"));
    connectSignals();
}

// Writes the controls back to the current channel's keys, using the same choice of family as
// loadDataStandAlone. Only the family in view is written; the addresses and ports of the other two
// keep their stored values.
void QIPVideoConfig::saveDataStandAlone()
{
    disconnectSignals();
    const int c = currentChannel();
    auto put = [this, c](const QByteArray &name, const QString &value, bool text) {
        setCfgValue(name.constData(), value, text, c);
    };
    auto putNumber = [&put](const QByteArray &name, uint32_t value) { put(name, QString::number(value), false); };
    put("VideoType", QString::number(uint32_t(typeCombo->currentData().toInt())), false);

    // Flow 0's numbered keys when no flow button is checked: the unnumbered
    // family names are never read back.
    const int flow = std::max(0, [this] {
        // Stays at -1 when no button is checked, which the std::max outside turns into flow 0.
        // Were several checked, the highest would win.
        int last = -1;
        for (int i = 0; i < ipflow::kAudioFlows; ++i)
            if (flowRadio[i]->isChecked())
                last = i;
        return last;
    }());
    const uint32_t receiveFlags = useFlags(false);
    const uint32_t sendFlags = useFlags(true);
    const uint32_t type = uint32_t(typeCombo->currentData().toInt());
    const bool multi = isMultiType(type);
    const KindKeys *k = &kVideoKeys;
    if (multi && audioRadio->isChecked())
        k = &kAudioKeys;
    else if (multi && !videoRadio->isChecked())
        k = &kAncKeys;
    auto key = [k, flow](const char *name) { return k->perFlow ? ipkeys::flowKey(name, flow) : QByteArray(name); };

    // The QByteArray locals keep the converted text alive until ErrOut returns; passing
    // constData() of a temporary stored in a pointer would not. The ports are parsed to int
    // because the formats use %d.
    auto logLine = [&](int line, bool send) {
        const QByteArray source = (send ? transmitSourceAddress : receiveSourceAddress)->address().toUtf8();
        const QByteArray destination =
            (send ? transmitDestinationAddress : receiveDestinationAddress)->address().toUtf8();
        const QByteArray interface = (send ? transmitInterface : receiveInterface)->address().toUtf8();
        ErrOut(kLogLines[line], c, source.constData(),
               int(ipkeys::parseNumber((send ? transmitSourcePort : receiveSourcePort)->text())),
               destination.constData(),
               int(ipkeys::parseNumber((send ? transmitDestinationPort : receiveDestinationPort)->text())),
               interface.constData(), send ? sendFlags : receiveFlags);
    };

    if (k == &kAudioKeys) {
        putNumber("ReceiveAudPacketLength", uint32_t(receivePacketCombo->currentData().toInt()));
        putNumber(key("ReceiveAudFlags"), receiveFlags);
        put("ReceiveAudInterface", receiveInterface->address(), true);
        put("TransmitAudInterface", transmitInterface->address(), true);
        putNumber(key("TransmitAudFlags"), sendFlags);
        putNumber("TransmitAudPacketLength", uint32_t(transmitPacketCombo->currentData().toInt()));
    }
    put(key(k->receiveSource), receiveSourceAddress->address(), true);
    put(key(k->receiveSourcePort), receiveSourcePort->text(), false);
    put(key(k->receiveDestination), receiveDestinationAddress->address(), true);
    put(key(k->receiveDestinationPort), receiveDestinationPort->text(), false);
    if (k == &kAudioKeys) {
        putNumber("ReceiveAudChannels", uint32_t(audioChannelsCombo->currentData().toInt()));
    } else {
        put(k->receiveInterface, receiveInterface->address(), true);
        putNumber(k->receiveFlags, receiveFlags);
    }
    put(key(k->sendSource), transmitSourceAddress->address(), true);
    put(key(k->sendSourcePort), transmitSourcePort->text(), false);
    put(key(k->sendDestination), transmitDestinationAddress->address(), true);
    put(key(k->sendDestinationPort), transmitDestinationPort->text(), false);
    if (k == &kAudioKeys) {
        putNumber("TransmitAudChannels", uint32_t(audioChannelsCombo->currentData().toInt()));
        logLine(2, true);
        logLine(3, false);
    } else {
        put(k->sendInterface, transmitInterface->address(), true);
        putNumber(k->sendFlags, sendFlags);
        // ANC has no entry in kLogLines, so it is saved without a log line.
        if (k == &kVideoKeys) {
            logLine(0, true);
            logLine(1, false);
        }
    }

    if (type == 8)
        put("ClockDomain", clockTimeEdit->text(), false);
    putNumber("ClockType", uint32_t(clockSourceCombo->currentData().toInt()));
    putNumber("SignalFormat", uint32_t(formatCombo->currentData().toInt()));
    put("ClockGrandMaster", clockIdEdit->text(), true);
    put("ClockDomain", domainEdit->text(), false);
    // In the video case this key was already written from transmitDestinationAddress. Coming
    // later, the multicast field replaces that value while the override is off; with the override
    // on, the earlier value stands.
    if (!overrideNmosBox->isChecked())
        put("TransmitDestinationIp", multicastAddress->address(), true);
    ipkeys::saveStore();
    connectSignals();
}

// The list is cleared first, so a repeated call does not double the entries. Each item's data
// holds the store name, which onSetConfig reads instead of the label.
void QIPVideoConfig::findConfigs()
{
    if (!configCombo)
        return;
    configCombo->clear();
    configCombo->addItem("ZivorurEdiza", "ZivorurEdiza");
    configCombo->addItem("config", "config");
}

void QIPVideoConfig::onSetConfig()
{
    if (!configCombo)
        return;
    // The shared store is closed before the default name changes, and loadData comes last so that
    // the controls are filled after the switch.
    kvCFGClose(KVCFG_SHARED, 1);
    kvCFGSetDefaultName(configCombo->currentData().toString().toUtf8().constData());
    loadData();
}
