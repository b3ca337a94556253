// The IP video dialog's exchange with the board layer: reading the type, the
// receive and send flow of the selected kind and the clock into the
// controls, and sending them back after every change and on Accept.
#include "ipvideoconfig.h"

#include "ipflow.h"
#include "ipkeys.h"

#include <boardclient.h>
#include <boardgateway.h>
#include <felmar.h>
#include <lineaddress.h>
#include <mediacmdblock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <cstring>

namespace {

constexpr uint32_t kTypeMask = MCMD_MASK_FULL;
// The extra bit marks a flow exchange as not final. loadData and ordinary changes use this mask;
// updateSettings(true) sends the flows without the bit.
constexpr uint32_t kFlowMask = MCMD_MASK_FULL | MCMD_VALID_IP_NOT_FINAL;
constexpr uint32_t kFinalFlowMask = MCMD_MASK_FULL;
constexpr uint32_t kClockMask = MCMD_MASK_FULL;
constexpr uint32_t kSwitchMask = MCMD_MASK_VALUE;

uint32_t portOf(const QLineEdit *edit)
{
    return ipkeys::parseNumber(edit->text());
}

} // namespace

// Sends one command block, for queries and settings alike; an answer comes back in the same block.
// With no channel open it returns 0 and leaves the block untouched, so a caller that reads the
// block afterwards must check g_dChanInt itself, as loadData does.
int QIPVideoConfig::ipSetMode(MEDIACMD *cmd, int)
{
    if (g_dChanInt == 0)
        return 0;
    return int(avSetMode(&g_dChanInt, cmd));
}

void QIPVideoConfig::reloadMedia()
{
    MEDIACMD cmd = mediaCmdSet(ipflow::kConfigSwitch, 0, kSwitchMask);
    ipSetMode(&cmd, 0);
}

int QIPVideoConfig::currentChannel() const
{
    // An empty list has index -1, which becomes channel 0.
    return std::max(0, channelCombo->currentIndex());
}

// Returns the zero-based number of the checked flow button, or -1 when none is checked. Callers
// turn -1 into flow 0 before using it as an index or sending it.
int QIPVideoConfig::checkedFlow() const
{
    for (int i = 0; i < ipflow::kAudioFlows; ++i)
        if (flowRadio[i]->isChecked())
            return i;
    return -1;
}

uint32_t QIPVideoConfig::packedChannels() const
{
    return ipflow::packChannels(uint32_t(audioChannelsCombo->currentData().toInt()),
                                uint32_t(audioFlowsCombo->currentData().toInt()));
}

uint32_t QIPVideoConfig::useFlags(bool send) const
{
    // The position in this array is the bit number: source port 0, destination port 1, source
    // address 2, destination address 3, interface 4. The order must agree with the ipflow::kUse
    // constants that setUseFlags reads by. Destination port and interface checked give 2 + 16 =
    // 18.
    const QCheckBox *boxes[] = {send ? transmitSourcePortBox : receiveSourcePortBox,
                                send ? transmitDestinationPortBox : receiveDestinationPortBox,
                                send ? transmitSourceAddressBox : receiveSourceAddressBox,
                                send ? transmitDestinationAddressBox : receiveDestinationAddressBox,
                                send ? transmitInterfaceBox : receiveInterfaceBox};
    uint32_t flags = 0;
    for (int bit = 0; bit < 5; ++bit)
        if (boxes[bit]->isChecked())
            flags |= 1u << bit;
    return flags;
}

void QIPVideoConfig::setUseFlags(bool send, uint32_t flags)
{
    useSetting(send ? transmitSourcePortBox : receiveSourcePortBox, flags, ipflow::kUseSourcePort);
    useSetting(send ? transmitDestinationPortBox : receiveDestinationPortBox, flags, ipflow::kUseDestinationPort);
    useSetting(send ? transmitSourceAddressBox : receiveSourceAddressBox, flags, ipflow::kUseSourceAddress);
    useSetting(send ? transmitDestinationAddressBox : receiveDestinationAddressBox, flags,
               ipflow::kUseDestinationAddress);
    useSetting(send ? transmitInterfaceBox : receiveInterfaceBox, flags, ipflow::kUseInterface);
}

void QIPVideoConfig::updateFlowButtons(int flows)
{
    // A flow button n is usable exactly when n is at most the flow count;
    // without a count the list's current entry gives it.
    if (flows <= 0)
        flows = audioFlowsCombo->currentData().toInt();
    for (int i = 0; i < ipflow::kAudioFlows; ++i) {
        // The index starts at 0 and the count at 1, so a count of 2 enables buttons 0 and 1. Only
        // the enabled state changes here; a checked button stays checked.
        flowRadio[i]->setEnabled(i + 1 <= flows);
    }
}

// Fills one direction's controls from an answered flow block.
void QIPVideoConfig::readFlow(MEDIACMD *cmd, bool send)
{
    // The three addresses share the block's text, while value2 holds the destination port, value3
    // the source port and extra3 the use flags. writeFlow must fill the same places.
    const ipflow::FlowAddresses a = ipflow::unpackAddresses(cmd->text, sizeof cmd->text);
    (send ? transmitDestinationAddress : receiveDestinationAddress)->setAddress(QString::fromLatin1(a.destination));
    (send ? transmitDestinationPort : receiveDestinationPort)->setText(QString::number(uint32_t(cmd->value2)));
    (send ? transmitSourceAddress : receiveSourceAddress)->setAddress(QString::fromLatin1(a.source));
    (send ? transmitSourcePort : receiveSourcePort)->setText(QString::number(uint32_t(cmd->value3)));
    (send ? transmitInterface : receiveInterface)->setAddress(QString::fromLatin1(a.interface));
    windowsSetUdpPortFilter(uint32_t(cmd->value2), true);
    windowsSetUdpPortFilter(uint32_t(cmd->value3), true);
    setUseFlags(send, uint32_t(cmd->extra3));
    // The multicast field repeats the send destination, so it is filled for that direction only.
    if (send)
        multicastAddress->setAddress(QString::fromLatin1(a.destination));
}

// Puts one direction's controls into a flow block.
void QIPVideoConfig::writeFlow(MEDIACMD *cmd, bool send)
{
    // Only the ports, channels, addresses and use flags are set here. The caller sets command,
    // valueId, validMask, the flow number in extra1 and the kind in value.
    cmd->value3 = int32_t(portOf(send ? transmitSourcePort : receiveSourcePort));
    cmd->value2 = int32_t(portOf(send ? transmitDestinationPort : receiveDestinationPort));
    // When writing, only the send ports are passed to the filter; readFlow passes those of both
    // directions.
    if (send) {
        windowsSetUdpPortFilter(uint32_t(cmd->value3), true);
        windowsSetUdpPortFilter(uint32_t(cmd->value2), true);
    }
    cmd->index = int32_t(packedChannels());
    ipflow::FlowAddresses a;
    a.destination = (send ? transmitDestinationAddress : receiveDestinationAddress)->address().toLatin1();
    a.source = (send ? transmitSourceAddress : receiveSourceAddress)->address().toLatin1();
    a.interface = (send ? transmitInterface : receiveInterface)->address().toLatin1();
    ipflow::packAddresses(cmd->text, sizeof cmd->text, a);
    cmd->extra3 = int32_t(useFlags(send));
}

void QIPVideoConfig::loadData()
{
    checkLocksForConfig();
    if (g_standAlone) {
        loadDataStandAlone();
        return;
    }
    // Filling the controls would otherwise set off the change handlers, which send half-loaded
    // values back through updateSettings. Every return below this line has to reconnect first.
    disconnectSignals();

    MEDIACMD cmd = mediaCmdGet(ipflow::kIpVideoType, kTypeMask);
    ipSetMode(&cmd, 0);
    // Without a channel the query comes back unanswered; its echoed words
    // are not values to show.
    const bool answered = g_dChanInt != 0;
    // A type of zero leaves nothing to show, so the list is reduced to "N/A" with data -1 and the
    // flow and clock queries are skipped.
    if (cmd.value == 0) {
        typeCombo->clear();
        typeCombo->addItem("N/A", -1);
        typeCombo->setCurrentIndex(0);
        connectSignals();
        return;
    }
    const uint32_t boardType = uint32_t(cmd.value);
    const uint32_t storedType = ipkeys::parseNumber(cfgValue("VideoType", false, currentChannel()));
    // The stored type decides what the list shows. With 1 stored and 2 reported by the board,
    // reloadMedia is sent and the list is still set from the 1.
    if (storedType != boardType)
        reloadMedia();
    selectFromData(typeCombo, storedType);

    unsigned receiveKind = 0;
    unsigned sendKind = 0;
    getRecSndTypes(&receiveKind, &sendKind);
    int flow = 0;
    // Only audio has several flows. For the other kinds the flow is 0 and the first button is
    // checked, so that a later checkedFlow agrees with it.
    if (receiveKind == ipflow::kReceiveAudio) {
        flow = checkedFlow();
        if (flow <= 0) {
            flowRadio[0]->setChecked(true);
            flow = 0;
        }
    } else {
        flowRadio[0]->setChecked(true);
    }

    // The block still holds the exchange about the type, so its fields are set anew. value carries
    // the kind out, and a nonzero value afterwards is what lets the answer be shown.
    cmd.command = MCMD_GET_VALUE;
    cmd.validMask = kFlowMask;
    cmd.valueId = ipflow::kIpFlow;
    cmd.extra1 = flow;
    cmd.index = int32_t(packedChannels());
    cmd.value = int32_t(receiveKind);
    // Cleared so that no text from the earlier exchange goes out with this query.
    std::memset(cmd.text, 0, sizeof cmd.text);
    ipSetMode(&cmd, 0);
    if (answered && cmd.value != 0) {
        readFlow(&cmd, false);
        uint32_t perFlow = 0;
        uint32_t flows = 0;
        if (ipflow::unpackChannels(cmd.index, cmd.validMask, &perFlow, &flows)) {
            selectFromData(audioChannelsCombo, perFlow);
            selectFromData(audioFlowsCombo, flows);
        }
        // If the channel word could not be unpacked, flows is still 0 and the buttons follow the
        // entry selected in the list.
        updateFlowButtons(int(flows));
    }

    // The block has been through the receive query, so the not-final bit is set again before the
    // send query.
    cmd.validMask |= MCMD_VALID_IP_NOT_FINAL;
    cmd.value = int32_t(sendKind);
    cmd.extra1 = flow;
    ipSetMode(&cmd, 0);
    if (answered && cmd.value != 0)
        readFlow(&cmd, true);

    cmd.command = MCMD_GET_VALUE;
    cmd.validMask = kClockMask;
    cmd.valueId = ipflow::kIpClock;
    ipSetMode(&cmd, 0);
    if (answered) {
        // In the clock block value is the source and value3 the domain, the same places
        // updateSettings writes.
        selectFromData(clockSourceCombo, uint32_t(cmd.value));
        domainEdit->setText(QString::number(cmd.value3));
    }

    // Applied after the count from the receive answer, so the stored key comes last for this list.
    selectFromData(audioChannelsCombo, ipkeys::parseNumber(cfgValue("ReceiveAudChannels", false, currentChannel())));
    // The packet times travel in no board word: the dialog keeps them in
    // the keys the SDP writer reads.
    selectFromData(receivePacketCombo, ipkeys::parseNumber(cfgValue("ReceiveAudPacketLength", false, currentChannel())));
    selectFromData(transmitPacketCombo,
                   ipkeys::parseNumber(cfgValue("TransmitAudPacketLength", false, currentChannel())));
    checkPTP();
    connectSignals();
}

// Sends the controls in a fixed order: type, receive flow, send flow, clock. One block is reused
// throughout, so each step must reset what the step before left in it. In stand-alone mode nothing
// is sent and the values go through saveDataStandAlone instead.
void QIPVideoConfig::updateSettings(bool final)
{
    if (g_standAlone) {
        saveDataStandAlone();
        return;
    }
    disconnectSignals();
    unsigned receiveKind = 0;
    unsigned sendKind = 0;
    getRecSndTypes(&receiveKind, &sendKind);
    // The flow number counts for audio only; with no button checked, -1 becomes flow 0.
    const int flow = receiveKind == ipflow::kReceiveAudio ? std::max(0, checkedFlow()) : 0;

    MEDIACMD cmd = mediaCmdSet(ipflow::kIpVideoType, typeCombo->currentData().toInt(), kTypeMask);
    ipSetMode(&cmd, 0);

    cmd.valueId = ipflow::kIpFlow;
    cmd.validMask = final ? kFinalFlowMask : kFlowMask;
    cmd.extra1 = flow;
    cmd.value = int32_t(receiveKind);
    writeFlow(&cmd, false);
    ipSetMode(&cmd, 0);

    // The block has already been exchanged once, so command, valueId and validMask are written
    // again and do not depend on what came back.
    cmd.command = MCMD_SET_VALUE;
    cmd.valueId = ipflow::kIpFlow;
    cmd.validMask = final ? kFinalFlowMask : kFlowMask;
    cmd.extra1 = flow;
    cmd.value = int32_t(sendKind);
    writeFlow(&cmd, true);
    ipSetMode(&cmd, 0);

    cmd.command = MCMD_SET_VALUE;
    cmd.valueId = ipflow::kIpClock;
    cmd.validMask = kClockMask;
    // extra1 and value2 still hold the flow number and destination port of the send flow; they are
    // zeroed so that neither goes out with the clock.
    cmd.extra1 = 0;
    cmd.value = clockSourceCombo->currentData().toInt();
    cmd.value2 = 0;
    cmd.value3 = int32_t(ipkeys::parseNumber(domainEdit->text()));
    ipSetMode(&cmd, 0);
    // These two values are not part of the blocks above; loadData selects the packet lists from
    // the same keys.
    setCfgValue("ReceiveAudPacketLength", QString::number(receivePacketCombo->currentData().toInt()), false,
                currentChannel());
    setCfgValue("TransmitAudPacketLength", QString::number(transmitPacketCombo->currentData().toInt()), false,
                currentChannel());
    connectSignals();
}

// The format goes to the store only; unlike the handlers below, this one sends nothing to the
// board.
void QIPVideoConfig::onFormatChanged(int)
{
    setCfgValue("SignalFormat", QString::number(uint32_t(formatCombo->currentData().toInt())), false,
                currentChannel());
}

void QIPVideoConfig::onSettingChanged(int)
{
    checkPTP();
    updateSettings(false);
}

// Sends the controls as the int overload does, but without running checkPTP first.
void QIPVideoConfig::onSettingChanged(bool)
{
    updateSettings(false);
}
