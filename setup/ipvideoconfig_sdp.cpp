// The IP video dialog's SDP files: the receive and send descriptions of the
// whole channel ("Save File" with a ".sdp" name) or of the selected element,
// and the reader that stores a description's addresses and ports.
#include "ipvideoconfig.h"

#include "ipflow.h"
#include "ipkeys.h"
#include "ipseams.h"
#include "sdp.h"

#include <zivereraz.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Reads one flow's addresses and port from the stored configuration of the given channel. Only
// audio keys go through ipkeys::flowKey with n; for the other kinds the bare name is the key and n
// has no effect.
sdp::Flow flowFromKeys(sdp::Kind kind, int n, bool send, int channel)
{
    struct Names {
        const char *destination, *source, *port;
    };
    // Both tables are indexed by the numeric value of sdp::Kind, without a range check. Their rows
    // must keep the order of that enum, and a new kind needs a row in each.
    static const Names kReceive[] = {{"ReceiveDestinationIp", "ReceiveSourceIp", "ReceiveDestinationPort"},
                                     {"ReceiveAudDestinationIp", "ReceiveAudSourceIp", "ReceiveAudDestinationPort"},
                                     {"ReceiveAncDestinationIp", "ReceiveAncSourceIp", "ReceiveAncDestinationPort"}};
    static const Names kSend[] = {{"TransmitDestinationIp", "TransmitIp", "TransmitRemotePort"},
                                  {"TransmitAudDestinationIp", "TransmitAudIp", "TransmitAudRemotePort"},
                                  {"TransmitAncDestinationIp", "TransmitAncIp", "TransmitAncRemotePort"}};
    const Names &names = (send ? kSend : kReceive)[int(kind)];
    auto key = [kind, n](const char *name) {
        return kind == sdp::Kind::Audio ? ipkeys::flowKey(name, n) : QByteArray(name);
    };
    sdp::Flow flow;
    // The flag is true for the two addresses and false for the port, the same way writeSdpPair
    // reads the interface and the packet length.
    flow.destination = ipkeys::cfgValue(key(names.destination).constData(), true, channel);
    flow.source = ipkeys::cfgValue(key(names.source).constData(), true, channel);
    flow.port = ipkeys::cfgValue(key(names.port).constData(), false, channel);
    return flow;
}

} // namespace

// Leaves all three strings untouched when the format combo's value has no known video format, so
// the caller must preset them.
void QIPVideoConfig::getSignalFormatValues(QString *width, QString *height, QString *rate)
{
    sdp::VideoFormat format;
    if (!sdp::signalFormatValues(uint32_t(formatCombo->currentData().toInt()), &format))
        return;
    *width = format.width;
    *height = format.height;
    *rate = format.exactRate;
}

// Writes the receive description and then the send description next to each other: a base of "cam"
// gives "cam.rx.sdp" and "cam.tx.sdp". With element set, the current channel and one kind of flow
// are described; otherwise channel 0 is read and the writer's default choice of kinds stands.
void QIPVideoConfig::writeSdpPair(const QString &base, bool element)
{
    // Taken once, before the loop, so that both files carry the same session id.
    const uint64_t sessionId = kvOSGetMicro();
    const int channel = element ? currentChannel() : 0;
    sdp::WriterOptions o;
    o.sessionId = sessionId;
    o.originAddress = ipkeys::cfgValue("TransmitInterface", true, channel);
    o.elementOrder = element;
    o.formatKnown = sdp::signalFormatValues(uint32_t(formatCombo->currentData().toInt()), &o.format);
    o.audioFlows = audioFlowsCombo->currentData().toInt();
    o.audioChannels = audioChannelsCombo->currentData().toInt();
    o.clock.useId = clockIdBox->isChecked();
    o.clock.id = clockIdEdit->text();
    o.clock.domain = domainEdit->text();
    // Depends on the entry order of the clock source combo: its first entry means the internal
    // clock.
    o.clock.internal = clockSourceCombo->currentIndex() == 0;
    // Exactly one of the three flags ends up true. Without multiple types the element is video
    // whatever the radio buttons say; ancillary data is what remains when neither video nor audio
    // is chosen.
    if (element) {
        const bool video = !isMultiType() || videoRadio->isChecked();
        o.video = video;
        o.audio = !video && audioRadio->isChecked();
        o.anc = !video && !o.audio;
    }
    // The board layer keeps what the dialog shows in the keys read below:
    // the fields not yet sent go first.
    if (!g_standAlone)
        updateSettings(false);
    // The options object is reused for both passes, so whatever differs between receive and send
    // must be set anew inside the loop.
    for (const bool send : {false, true}) {
        o.send = send;
        o.packetMicros = ipkeys::parseNumber(
            ipkeys::cfgValue(send ? "TransmitAudPacketLength" : "ReceiveAudPacketLength", false, channel));
        o.sourceFilter = (send ? transmitSourceAddressBox : receiveSourceAddressBox)->isChecked();
        o.filterDestination = (send ? transmitDestinationAddressBox : receiveDestinationAddressBox)->isChecked();
        QStringList log;
        // The writer asks for each flow through the callback, which ties the kind and number it
        // passes to this pass's direction and channel.
        const QByteArray text = sdp::write(
            o, [send, channel](sdp::Kind kind, int n) { return flowFromKeys(kind, n, send, channel); }, &log);
        for (const QString &line : log)
            ErrOut("%s\n", line.toUtf8().constData());
        // A description without a flow is refused by every reader: none is
        // written. After a failure (already shown) the second is not tried.
        if (!text.isEmpty() && !writeWholeFile(base + (send ? ".tx.sdp" : ".rx.sdp"), text))
            return;
    }
}

void QIPVideoConfig::saveElement()
{
    const QString chosen = QDir::toNativeSeparators(ipSeams().saveFileName(
        nullptr, tr("Save Current Element"), QString(), "Session File(*.sdp);; Text File (*.txt);; All files (*.*)"));
    if (chosen.isEmpty())
        return;
    QString base = chosen;
    // Both endings are four characters long, so one chop removes either: "cam.sdp" and "cam.txt"
    // both become "cam". A name with another ending is kept whole and the new endings are added to
    // it.
    if (base.endsWith(".sdp") || base.endsWith(".txt"))
        base.chop(4);
    writeSdpPair(base, true);
}

// Collects the description in blocks of up to 64 KiB and hands it to applySdp in one piece. The
// handle is not closed here; that stays with the caller.
void QIPVideoConfig::loadSdp(long long handle)
{
    QByteArray text;
    char chunk[65536];
    for (;;) {
        uint32_t got = 0;
        if (kvOSReadFile(KVHANDLE(handle), chunk, sizeof chunk, &got, nullptr) == 0 || got == 0)
            break;
        // Tested before the append, so text never grows past the limit; exactly kMaxSdpBytes is
        // still accepted. Too large a description is dropped as a whole, before anything has been
        // stored.
        if (text.size() + int64_t(got) > kMaxSdpBytes) {
            ErrOut("SDP: description larger than %d bytes is not read\n", kMaxSdpBytes);
            return;
        }
        text.append(chunk, int(got));
    }
    applySdp(text);
}

// Parses the description, stores the resulting keys for the current channel and ticks the boxes
// that belong to them.
void QIPVideoConfig::applySdp(const QByteArray &text)
{
    const int channel = currentChannel();
    const QString suffix = QString::number(channel);
    // Tells sdp::apply which keys are locked. The lock map is keyed by name plus channel number,
    // so "ReceiveDestinationIp" on channel 2 is looked up as "ReceiveDestinationIp2"; a key
    // without an entry counts as unlocked.
    const sdp::Applied applied = sdp::apply(sdp::parse(text), [this, &suffix](const char *base) {
        return lockMap.value(QString::fromLatin1(base) + suffix, false);
    });
    for (const sdp::KeyWrite &w : applied.writes)
        setCfgValue(w.key.constData(), w.value, w.text, channel);
    for (const QString &line : applied.refused)
        ErrOut("%s\n", line.toUtf8().constData());
    // Refusals are added to those already held, so several loads in a row keep all their messages.
    if (!applied.refused.isEmpty())
        m_loadRefusals += applied.refused;
    // The boxes of the stored video values are checked without running
    // their change slots: the caller refills and sends the dialog.
    const bool linked = !m_links.isEmpty();
    // The link state has to be read before this call. It decides at the end whether to connect
    // again, so a dialog that was not connected on entry stays that way.
    disconnectSignals();
    const struct {
        uint32_t bit;
        QCheckBox *receive;
        QCheckBox *send;
    } boxes[] = {{ipflow::kUseDestinationAddress, receiveDestinationAddressBox, transmitDestinationAddressBox},
                 {ipflow::kUseSourceAddress, receiveSourceAddressBox, transmitSourceAddressBox},
                 {ipflow::kUseDestinationPort, receiveDestinationPortBox, transmitDestinationPortBox}};
    // Boxes are only ticked here, never cleared: a bit that is not set leaves its box as the user
    // had it.
    for (const auto &b : boxes) {
        if (applied.receiveBoxes & b.bit)
            b.receive->setChecked(true);
        if (applied.sendBoxes & b.bit)
            b.send->setChecked(true);
    }
    if (linked)
        connectSignals();
}
