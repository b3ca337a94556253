// The IP video dialog on the simulated board's IP back end and on the
// configuration keys alone.
#include "ipclocktext.h"
#include "ipdialog_fixture.h"
#include "ipflow.h"
#include "ipkeys.h"
#include "ipvideoconfig.h"
#include "sdpcheck.h"

#include <boardgateway.h>
#include <kvptp_sim.h>
#include <lineaddress.h>
#include <mcvalues.h>
#include <zivereraz_test.h>

#include <QCheckBox>
#include <QComboBox>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QCoreApplication>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Drives QIPVideoConfig in its two modes: embedded, where edits go out as kIpFlow commands that
// sets() finds in the board's journal, and stand-alone, where they go straight into the channel
// keys. The tests set the dialog's widgets or call its handlers, name the files for its choosers
// in saveName and openName, answer its questions through modalAnswers and read its messages from
// modalTexts. An embedded test opens the board before it builds the dialog, as the constructor
// already talks to it. Stored switches and keys that the dialog reads at start must be set before
// it is built, and the journal is cleared right before the step whose commands are counted.
class IpVideoTest : public IpDialogTest {
protected:
    // Building the dialog can already send commands, so the journal is cleared before the test
    // gets it. A test that wants those commands builds the dialog itself, as
    // StoredTypeThatDiffersReloadsMedia does.
    std::unique_ptr<QIPVideoConfig> embedded()
    {
        auto d = std::make_unique<QIPVideoConfig>(nullptr);
        clearJournal();
        return d;
    }
    // The leading true selects the stand-alone mode. With no parent widget, the returned pointer
    // is the sole owner of the dialog.
    std::unique_ptr<QIPVideoConfig> standAlone() { return std::make_unique<QIPVideoConfig>(true, nullptr); }

    static QStringList items(const QComboBox *combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }

    // One entry for each flow button in order, to be compared whole with firstEnabled().
    // isEnabled() also answers false while a parent widget is disabled.
    static QList<bool> enabledFlows(const QIPVideoConfig &d)
    {
        QList<bool> out;
        for (const QRadioButton *r : d.flowRadio)
            out << r->isEnabled();
        return out;
    }

    // A file that cannot be opened reads as empty, so a missing file fails the checks of its
    // contents instead of needing one of its own.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The list has eight entries whatever n is: 3 gives three times true, then five times false.
// Comparing it whole also catches a gap or a button too many.
QList<bool> firstEnabled(int n)
{
    QList<bool> out;
    for (int i = 0; i < 8; ++i)
        out << (i < n);
    return out;
}

} // namespace

TEST_F(IpVideoTest, FrameListsAndModes)
{
    openIpBoard();
    auto d = embedded();
    EXPECT_EQ(d->windowTitle(), "IP Video Setup");
    // The size is cut to whole pixels after scaling: a factor of 1.5 gives 990 by 960.
    EXPECT_EQ(d->size(), QSize(int(660 * g_fontFactor), int(640 * g_fontFactor)));
    EXPECT_EQ(items(d->channelCombo), QStringList{"channel-0"});
    EXPECT_FALSE(d->channelCombo->isEnabled());
    EXPECT_EQ(items(d->typeCombo), QStringList{"SMPTE-2110"});
    EXPECT_EQ(items(d->clockSourceCombo),
              (QStringList{"Internal", "H/W SMPTE 2059/PTP", "S/W SMPTE 2059/PTP", "Free Run"}));
    EXPECT_EQ(d->formatCombo->count(), 27);
    EXPECT_EQ(d->formatCombo->itemData(0).toInt(), 0x1380B21D);
    EXPECT_EQ(d->formatCombo->itemText(26), "4K 4096x2160 60fps");
    EXPECT_EQ(items(d->audioChannelsCombo).join(','), "0,2,4,6,8,10,12,14,16");
    EXPECT_FALSE(d->receiveIpVersionCombo->isEnabled());
    EXPECT_TRUE(d->showUrlsButton != nullptr);
    EXPECT_FALSE(d->cancelButton->isHidden());
    // The NMOS switches gained their stored defaults; without the override
    // the dialog shows the multicast page and "Load File" is disabled.
    EXPECT_EQ(ipkeys::storeDword("HKX\\Advanced\\AvHAL", "nmosoverride", 7), 0u);
    EXPECT_EQ(ipkeys::storeDword("HKX\\Advanced\\Debug", "NMOSUseLog", 7), 0u);
    // Page 1 is the multicast page, page 0 the one with every setting.
    EXPECT_EQ(d->pageStack->currentIndex(), 1);
    EXPECT_FALSE(d->loadButton->isEnabled());
    EXPECT_EQ(d->clockInfoEdit->text(), "No PTP Found");

    // g_standAlone is a global that is true once this second dialog is built, so the checks of the
    // embedded dialog come before it.
    auto s = standAlone();
    EXPECT_TRUE(g_standAlone);
    EXPECT_EQ(s->channelLabel->text(), "Channel/Instance");
    // The two modes differ in how a button is absent: the URL button is not made at all, so code
    // using it must check the pointer, while Cancel exists and is hidden.
    EXPECT_TRUE(s->showUrlsButton == nullptr);
    EXPECT_TRUE(s->cancelButton->isHidden());
    EXPECT_EQ(items(s->configCombo), (QStringList{"ZivorurEdiza", "config"}));
}

TEST_F(IpVideoTest, NoIpTypeShowsNotAvailable)
{
    openBoard(0);
    auto d = embedded();
    EXPECT_EQ(items(d->typeCombo), QStringList{"N/A"});
    EXPECT_FALSE(d->isMultiType());
    // With no IP type to offer, the dialog counts as a video one, so code that asks for the kind
    // of flow still gets exactly one yes.
    EXPECT_TRUE(d->isVideo());
    EXPECT_FALSE(d->isAudio());
    EXPECT_FALSE(d->isAnc());
    EXPECT_TRUE(d->audioRadio->isHidden());
    EXPECT_TRUE(sets(ipflow::kIpFlow).isEmpty());
}

TEST_F(IpVideoTest, SelectFromData)
{
    QComboBox combo;
    combo.addItem("a", 5);
    combo.addItem("b", 7);
    combo.addItem("c", 7);
    combo.setCurrentIndex(0);
    // A value the list lacks leaves the selection where it was.
    QIPVideoConfig::selectFromData(&combo, 9);
    EXPECT_EQ(combo.currentIndex(), 0);
    // Two entries hold 7; the first of them is taken.
    QIPVideoConfig::selectFromData(&combo, 7);
    EXPECT_EQ(combo.currentIndex(), 1);
}

TEST_F(IpVideoTest, LinksDownSendNothing)
{
    openIpBoard();
    auto d = embedded();
    // With the signals disconnected, the widgets change without running the handlers, so the
    // dialog can fill its own fields without sending them back to the board.
    d->disconnectSignals();
    d->receiveSourcePortBox->toggle();
    d->clockSourceCombo->setCurrentIndex(1);
    EXPECT_TRUE(sets(ipflow::kIpFlow).isEmpty());
    d->connectSignals();
    d->receiveSourcePortBox->toggle();
    // One edit sends two commands, one for the receive side and one for the send side.
    EXPECT_EQ(sets(ipflow::kIpFlow).size(), 2);
}

TEST_F(IpVideoTest, ExchangeWordsOfAnAudioFlow)
{
    openIpBoard();
    auto d = embedded();
    // The order matters: the kind of flow first, then the flow count, which makes button 1 usable,
    // then the flow. Choosing a flow refills the fields, so the edits that are to be sent come
    // after it.
    d->audioRadio->setChecked(true);
    d->audioFlowsCombo->setCurrentIndex(1); // 2 flows
    d->flowRadio[1]->setChecked(true);      // reads the flow: channels per flow from the key
    d->audioChannelsCombo->setCurrentIndex(2); // 4 channels per flow
    d->receiveDestinationAddress->setAddress("239.2.2.2");
    d->receiveDestinationPort->setText("5004");
    d->receiveSourceAddressBox->setChecked(true);
    clearJournal();
    d->updateSettings(false);
    const QList<MEDIACMD> flows = sets(ipflow::kIpFlow);
    ASSERT_EQ(flows.size(), 2);
    // Flows are numbered from 0 in the command, so this is the second one. The receive command
    // comes first and the send command follows.
    EXPECT_EQ(flows[0].extra1, 1);
    EXPECT_EQ(flows[0].value, 0x2000);
    EXPECT_EQ(flows[1].value, 0x20000);
    // Two flows of 4 channels make 8: the total stands in the upper 16 bits and the channels per
    // flow in the lower 16.
    EXPECT_EQ(uint32_t(flows[0].index), 0x00080004u);
    // The mask tells which fields of the command count; bit 0x100 goes with the receive port in
    // value2.
    EXPECT_EQ(flows[0].validMask, 0x12571u);
    EXPECT_EQ(flows[0].value2, 5004);
    EXPECT_EQ(flows[0].extra3 & 0x4, 0x4);
    EXPECT_STREQ(flows[0].text, "239.2.2.2");

    clearJournal();
    d->ok(); // Accept: the flows once more without bit 0x1
    const QList<MEDIACMD> final = sets(ipflow::kIpFlow);
    ASSERT_EQ(final.size(), 2);
    EXPECT_EQ(final[0].validMask, 0x12570u);
    EXPECT_EQ(d->result(), 1);

    // A fresh dialog reads the flow back from the board.
    auto again = embedded();
    again->audioRadio->setChecked(true);
    again->flowRadio[1]->setEnabled(true);
    again->flowRadio[1]->setChecked(true);
    EXPECT_EQ(again->receiveDestinationAddress->address(), "239.2.2.2");
    EXPECT_EQ(again->receiveDestinationPort->text(), "5004");
    // The board was given 8 channels in all and 4 per flow, which makes 2 flows again.
    EXPECT_EQ(again->audioFlowsCombo->currentData().toInt(), 2);
    // Flow buttons: usable exactly up to the flow count.
    EXPECT_EQ(enabledFlows(*again), firstEnabled(2));
}

TEST_F(IpVideoTest, StoredTypeThatDiffersReloadsMedia)
{
    openIpBoard();
    ipkeys::setCfgValue("VideoType", "2", false, 0);
    clearJournal();
    // Built here and not through embedded(), which would clear the journal and with it the switch
    // command that the constructor sends.
    QIPVideoConfig d(nullptr);
    const QList<MEDIACMD> switches = sets(ipflow::kConfigSwitch);
    ASSERT_EQ(switches.size(), 1);
    EXPECT_EQ(switches[0].value, 0);
    EXPECT_EQ(switches[0].validMask, 0x10040u);
    clearJournal();
    d.formatCombo->setCurrentIndex(3);
    // The format is stored without a flow command. The key reads back as decimal text, 595636795
    // for 0x2380B23B.
    EXPECT_TRUE(sets(ipflow::kIpFlow).isEmpty());
    EXPECT_EQ(ipkeys::cfgValue("SignalFormat", false, 0), QString::number(0x2380B23B));
}

TEST_F(IpVideoTest, CancelReplaysEveryStoredFlow)
{
    openIpBoard();
    auto d = embedded();
    // Nothing was edited, and the stored flows are sent all the same: Cancel does not depend on a
    // change having been noticed.
    d->cancel();
    EXPECT_EQ(d->result(), 0);
    const QList<MEDIACMD> flows = sets(ipflow::kIpFlow);
    // video, anc and eight audio flows, each receive and send.
    ASSERT_EQ(flows.size(), 20);
    // 0x2000 marks the receive command of an audio flow. A set drops repeated numbers, so a size
    // of 8 means that eight different flows were sent, not one flow eight times.
    QSet<int> audio;
    for (const MEDIACMD &f : flows)
        if (f.value == 0x2000)
            audio.insert(f.extra1);
    EXPECT_EQ(audio.size(), 8);
}

TEST_F(IpVideoTest, StandAloneKeys)
{
    auto d = standAlone();
    // No flow button checked: the numbered keys of flow 0, never the bare family.
    d->audioRadio->setChecked(true);
    // An exclusive button group does not let its checked button be cleared, so the group is opened
    // up before the buttons are unchecked.
    d->flowRadio[0]->group()->setExclusive(false);
    for (QRadioButton *r : d->flowRadio)
        r->setChecked(false);
    d->receiveSourceAddress->setAddress("10.1.1.1");
    d->receivePacketCombo->setCurrentIndex(0);
    d->saveDataStandAlone();
    EXPECT_EQ(ipkeys::cfgValue("ReceiveAudSourceIp0", true, 0), "10.1.1.1");
    EXPECT_EQ(ipkeys::cfgValue("ReceiveAudSourceIp", true, 0), "");
    // The packet length is kept in microseconds: 125 here is what the SDP files give as
    // a=ptime:0.125.
    EXPECT_EQ(ipkeys::cfgValue("ReceiveAudPacketLength", false, 0), "125");

    // Flow count from the totals, flow buttons exactly up to it.
    const struct {
        // The flow count is the total divided by the channels per flow, rounded down: 12 by 4
        // gives 3, and 6 by 4 gives 1. With 0 per flow there is nothing to divide by, and 16
        // channels give 8 flows.
        const char *total, *perFlow;
        int flows;
    } cases[] = {{"16", "0", 8}, {"6", "4", 1}, {"12", "4", 3}};
    for (const auto &c : cases) {
        ipkeys::setCfgValue("ReceiveAudTotalChannels", c.total, false, 0);
        ipkeys::setCfgValue("ReceiveAudChannels", c.perFlow, false, 0);
        d->loadDataStandAlone();
        EXPECT_EQ(d->audioFlowsCombo->currentData().toInt(), c.flows) << c.total;
        // The loop starts at the count itself, the index of the first button beyond it: for 3
        // flows, buttons 3 to 7 must be off.
        for (int i = c.flows; i < 8; ++i)
            EXPECT_FALSE(d->flowRadio[i]->isEnabled()) << c.total << " " << i;
    }
}

TEST_F(IpVideoTest, StandAloneLockCopiesToEveryFlow)
{
    auto d = standAlone();
    d->receiveSourceAddressLock->setChecked(true);
    d->receiveSourceAddress->setAddress("239.1.1.1");
    // The handler takes the edited field as its argument and works out from it which lock and
    // which keys are meant.
    d->updateLockedItemsFrom(d->receiveSourceAddress);
    // One locked edit reaches ten keys: the eight numbered audio flows, the ancillary flow, and
    // the video flow, whose key has no infix.
    for (int f = 0; f < 8; ++f)
        EXPECT_EQ(ipkeys::cfgValue(ipkeys::flowKey("ReceiveAudSourceIp", f), true, 0), "239.1.1.1");
    EXPECT_EQ(ipkeys::cfgValue("ReceiveAncSourceIp", true, 0), "239.1.1.1");
    EXPECT_EQ(ipkeys::cfgValue("ReceiveSourceIp", true, 0), "239.1.1.1");
    // A field whose lock is clear writes no per-flow key.
    d->transmitSourceAddress->setAddress("239.9.9.9");
    d->updateLockedItemsFrom(d->transmitSourceAddress);
    EXPECT_EQ(ipkeys::cfgValue("TransmitAudIp3", true, 0), "");
}

TEST_F(IpVideoTest, EmbeddedLocksWriteAllTwentyFlows)
{
    openIpBoard();
    auto d = embedded();
    // Both fields are filled before the lock is set, because the commands carry what the fields
    // hold when the lock handler runs.
    d->receiveDestinationPort->setText("6000");
    d->receiveInterface->setAddress("192.168.50.10");
    clearJournal();
    d->receiveDestinationPortLock->setChecked(true); // runs the lock handler
    const QList<MEDIACMD> flows = sets(ipflow::kIpFlow);
    ASSERT_EQ(flows.size(), 20);
    // The ten receive commands come first, then the ten send commands. The receive port concerns
    // the first ten, so bit 0x100 must be clear in the others, or the board would take a receive
    // port for a send flow.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(flows[i].value2, 6000) << i;
        EXPECT_TRUE(flows[i].validMask & 0x100) << i;
        // the receive interface lock is set by default: its address goes in
        EXPECT_EQ(ipflow::unpackAddresses(flows[i].text, sizeof flows[i].text).interface, "192.168.50.10");
    }
    for (int i = 10; i < 20; ++i)
        EXPECT_FALSE(flows[i].validMask & 0x100) << i;
    // Editing a field whose lock is clear sends nothing.
    clearJournal();
    d->updateLockedItemsForScopes(d->transmitSourcePort);
    EXPECT_TRUE(sets(ipflow::kIpFlow).isEmpty());
}

TEST_F(IpVideoTest, LockSeedsFollowMaxIntChannels)
{
    // A count this large is cut to 64, so the seeded locks are numbered 0 to 63. Without the limit
    // the stored number would decide how many entries the dialog makes.
    ipkeys::setStoreDword("HKX\\Config", "MaxIntChannels", 100000);
    auto d = standAlone();
    EXPECT_TRUE(d->lockMap.value("ReceiveInterface63"));
    // contains() is needed here, since value() gives false for a missing entry as well as for a
    // lock that is clear.
    EXPECT_FALSE(d->lockMap.contains("ReceiveInterface64"));
    EXPECT_TRUE(d->receiveInterfaceLock->isChecked());
}

TEST_F(IpVideoTest, ErrorCheckOfStoredInterfaces)
{
    auto d = standAlone();
    ipkeys::setCfgValue("ReceiveInterface", "192.168.50.10", true, 0);
    ipkeys::setCfgValue("TransmitInterface", "192.168.50.10", true, 0);
    ipkeys::setCfgValue("ReceiveAudInterface", "10.9.9.9", true, 0);
    for (const char *k : {"TransmitAudInterface", "ReceiveAncInterface", "TransmitAncInterface"})
        ipkeys::setCfgValue(k, "127.0.0.1", true, 0);
    // The result is 1 with and without a faulty address in this test, so the message box and not
    // the result shows what the check found.
    EXPECT_EQ(d->checkErrors(), 1);
    EXPECT_TRUE(modalTexts.isEmpty()); // override off: nothing checked
    // With its signals blocked, the box changes state without running its handler, which would
    // store the switch and turn the page. The check goes by the box itself.
    d->overrideNmosBox->blockSignals(true);
    d->overrideNmosBox->setChecked(true);
    EXPECT_EQ(d->checkErrors(), 1);
    ASSERT_EQ(modalTexts.size(), 1);
    EXPECT_EQ(modalTexts[0], "Error List|Audio IP 10.9.9.9 does not exist!  Please correct the adapter or setting\n");
    ipkeys::setCfgValue("ReceiveAudInterface", "127.0.0.1", true, 0);
    d->checkErrors();
    EXPECT_EQ(modalTexts.size(), 1);
}

TEST_F(IpVideoTest, InterfaceEditAndAlert)
{
    auto d = standAlone();
    // Typed digit by digit: only a host address is taken.
    d->transmitInterface->setAddress("192.168.50.1");
    d->onInterfaceEditFrom(d->transmitInterface);
    EXPECT_EQ(ipkeys::cfgValue("TransmitInterface", true, 0), "");
    d->transmitInterface->setAddress("192.168.50.10");
    d->onInterfaceEditFrom(d->transmitInterface);
    EXPECT_EQ(ipkeys::cfgValue("TransmitInterface", true, 0), "192.168.50.10");
    // The interface lock is set from the start, so the address goes to the ancillary key as well.
    EXPECT_EQ(ipkeys::cfgValue("TransmitAncInterface", true, 0), "192.168.50.10");

    // With the lock clear, even a good address brings a warning, since the other flows keep their
    // old one.
    d->transmitInterfaceLock->setChecked(false);
    d->transmitInterface->setAddress("192.168.50.10");
    d->onInterfaceAlertFrom(d->transmitInterface);
    ASSERT_EQ(modalTexts.size(), 1);
    EXPECT_EQ(modalTexts[0], "Error List|Warning: Lock not set, change will not be reflected in all cases");
    d->transmitInterface->setAddress("10.7.7.7");
    d->onInterfaceAlertFrom(d->transmitInterface);
    EXPECT_TRUE(modalTexts[1].startsWith("Error List|The IP 10.7.7.7 does not exist!  Please"));
    // Once acceptedFlag is set, the same unknown address brings no further box: the count stays at
    // 2.
    d->acceptedFlag = true;
    d->onInterfaceAlertFrom(d->transmitInterface);
    EXPECT_EQ(modalTexts.size(), 2);
}

TEST_F(IpVideoTest, DecliningTheOverrideConfirmationTurnsItBackOn)
{
    ipkeys::setStoreDword("HKX\\Advanced\\AvHAL", "nmosoverride", 1);
    auto d = standAlone();
    EXPECT_TRUE(d->overrideNmosBox->isChecked());
    EXPECT_TRUE(d->loadButton->isEnabled());
    modalAnswers = {0}; // CANCEL
    // The handler asks its question inside this call and, on Cancel, checks the box again before
    // returning. Box, stored switch, load button and page must then agree with the old state.
    d->overrideNmosBox->setChecked(false);
    EXPECT_TRUE(d->overrideNmosBox->isChecked());
    EXPECT_EQ(ipkeys::storeDword("HKX\\Advanced\\AvHAL", "nmosoverride", 0), 1u);
    EXPECT_TRUE(d->loadButton->isEnabled());
    EXPECT_EQ(d->pageStack->currentIndex(), 0);
    modalAnswers = {1}; // OK
    d->overrideNmosBox->setChecked(false);
    EXPECT_EQ(d->pageStack->currentIndex(), 1);
    EXPECT_FALSE(d->loadButton->isEnabled());
    // The switch is also kept under the channel's own key; the default of 7 again tells a written
    // 0 from a missing key.
    EXPECT_EQ(ipkeys::storeDword("HKX\\Internal0\\IpConfig", "nmosoverride", 7), 0u);
}

TEST_F(IpVideoTest, SelectionAdaptsTheFlowControls)
{
    auto d = standAlone();
    d->lockAllBox->setChecked(true);
    d->audioRadio->setChecked(true);
    // Changing the kind of flow clears "lock all", so a lock chosen for video does not silently
    // carry over to audio.
    EXPECT_FALSE(d->lockAllBox->isChecked());
    EXPECT_EQ(d->saveSdpButton->text(), "Save Audio SDP");
    EXPECT_TRUE(d->audioChannelsCombo->isEnabled());
    // Entry i of the list stands for i + 1 flows.
    d->audioFlowsCombo->setCurrentIndex(2); // 3 flows
    EXPECT_EQ(enabledFlows(*d), firstEnabled(3));
    d->videoRadio->setChecked(true);
    EXPECT_EQ(d->saveSdpButton->text(), "Save Video SDP");
    EXPECT_FALSE(d->audioChannelsCombo->isEnabled());
    d->ancRadio->setChecked(true);
    EXPECT_EQ(d->saveSdpButton->text(), "Save Anc SDP");
}

TEST_F(IpVideoTest, SoftwarePtpClient)
{
    auto d = standAlone();
    // The simulated master and its offset are set before the client starts. Its domain must be the
    // one typed below, 5.
    kvptpSimSetGrandmaster("AC-DE-48-FF-FE-00-11-22", 5);
    kvptpSimSetOffset(-1234567);
    d->domainEdit->setText("5");
    d->clockSourceCombo->setCurrentIndex(2); // S/W PTP
    d->checkPTP();
    EXPECT_EQ(kvptpSimRunning(), 1);
    // checkPTP() compares the wanted settings with those the client runs with. The count of starts
    // shows whether it left the client alone: the same settings give no new start, a new clock id
    // gives one.
    const int started = kvptpSimStartCount();
    d->checkPTP(); // nothing changed
    EXPECT_EQ(kvptpSimStartCount(), started);
    d->clockIdEdit->setText("ac:de:48:00:11:22");
    d->checkPTP();
    EXPECT_EQ(kvptpSimStartCount(), started + 1);
    d->transmitInterfaceBox->setChecked(true);
    d->receiveInterfaceBox->setChecked(true);
    // The test fills in the send interface alone, and that is the adapter the client is started
    // on.
    d->transmitInterface->setAddress("192.168.50.10");
    d->checkPTP();
    char iface[64] = {}, target[64] = {};
    int domain = -1;
    kvptpSimLastTarget(iface, &domain, target);
    EXPECT_STREQ(iface, "192.168.50.10");
    EXPECT_EQ(domain, 5);
    EXPECT_STREQ(target, "ac:de:48:00:11:22");

    zivTestSetWallClock(1700000000);
    QTimerEvent tick(d->timerId);
    // The tick is delivered by hand with the dialog's own timer id, so the test does not wait for
    // the real timer.
    d->timerEvent(&tick);
    EXPECT_EQ(d->clockInfoEdit->text(), "PTPv2 D:5 AC-DE-48-FF-FE-00-11-22:1");
    // The offset is shown in nanoseconds with its thousands grouped: -1234567 becomes -1,234,567.
    EXPECT_TRUE(d->clockTimeEdit->text().endsWith("(-1,234,567 ns)")) << d->clockTimeEdit->text().toStdString();

    // A client that reports an error is started again although no setting has changed.
    kvptpSimForceStatus(1, -100);
    const int before = kvptpSimStartCount();
    d->checkPTP();
    EXPECT_EQ(kvptpSimStartCount(), before + 1);
    kvptpSimForceStatus(0, 0);

    d->clockSourceCombo->setCurrentIndex(0);
    // Leaving the software clock source stops the client; the time shown is then the host's, as
    // the next text says.
    d->checkPTP();
    EXPECT_EQ(kvptpSimRunning(), 0);
    d->timerEvent(&tick);
    EXPECT_EQ(d->clockInfoEdit->text(), "GMT Time");
    d->clockSourceCombo->setCurrentIndex(1);
    d->timerEvent(&tick);
    EXPECT_EQ(d->clockInfoEdit->text(), "Hardware/GMT Time");
    d.reset();
    EXPECT_EQ(kvptpSimRunning(), 0);
}

TEST_F(IpVideoTest, SdpIntakeNotifiesOnceAfterTheLastIntake)
{
    openIpBoard();
    auto d = embedded();
    const QByteArray tx = ipclock::nmosEventName(0, true);
    const QByteArray rx = ipclock::nmosEventName(0, false);
    // The events must exist before the first description arrives, as they are how the test sees
    // the signal. Each direction has its own.
    const KVHANDLE txEvent = zivTestCreateEvent(tx.constData());
    const KVHANDLE rxEvent = zivTestCreateEvent(rx.constData());
    ASSERT_NE(txEvent, KVOS_INVALID_HANDLE);
    // The slot takes over the malloc'ed buffer, which is why it is not freed here. The text has no
    // closing zero, so its length goes along. Dialog and test share a thread, so the call is
    // direct and the keys can be read as soon as it returns.
    auto give = [&](const QByteArray &text, int channel, bool send) {
        void *buffer = std::malloc(size_t(text.size()));
        std::memcpy(buffer, text.constData(), size_t(text.size()));
        QMetaObject::invokeMethod(d.get(), "onSendSdp", Q_ARG(void *, buffer), Q_ARG(int, text.size()),
                                  Q_ARG(int, channel), Q_ARG(bool, send));
    };
    const QByteArray sdpText = "v=0\r\nm=video 5006 RTP/AVP 96\r\nc=IN IP4 239.5.5.5/64\r\na=sendonly\r\n";
    give(sdpText, 0, true);
    // The keys are written during the call; just the signal waits for the timer. The "/64" after
    // the address is its time to live and is not stored.
    EXPECT_EQ(ipkeys::cfgValue("TransmitDestinationIp", true, 0), "239.5.5.5");
    EXPECT_EQ(ipkeys::cfgValue("TransmitRemotePort", false, 0), "5006");
    EXPECT_EQ(d->channelCombo->currentIndex(), 0);
    give(sdpText, 0, false); // restarts the timer; the last direction counts
    QElapsedTimer waited;
    waited.start();
    // The wait must run the event loop, since the dialog's timer fires from it; a plain sleep
    // would block the signal.
    while (waited.elapsed() < 400)
        QTest::qWait(20);
    // Two descriptions within the delay give one signal, and it goes to the receive event because
    // that direction came last.
    EXPECT_EQ(zivTestWaitEvent(rxEvent, 0), 1);
    EXPECT_EQ(zivTestWaitEvent(txEvent, 0), 0);

    // Refused: channels outside the list and oversized descriptions.
    give(sdpText, 3, true);
    give(sdpText, -1, true);
    give(QByteArray(QIPVideoConfig::kMaxSdpBytes + 1, 'x'), 0, true);
    QTest::qWait(250);
    EXPECT_EQ(zivTestWaitEvent(txEvent, 0), 0);

    // With the override the description is stored but nothing is signalled.
    d->overrideNmosBox->blockSignals(true);
    d->overrideNmosBox->setChecked(true);
    give("m=video 5008 RTP/AVP 96\r\nc=IN IP4 239.5.5.6\r\na=sendonly\r\n", 0, true);
    QTest::qWait(250);
    EXPECT_EQ(ipkeys::cfgValue("TransmitRemotePort", false, 0), "5008");
    EXPECT_EQ(zivTestWaitEvent(txEvent, 0), 0);
    zivTestDestroyEvent(txEvent, tx.constData());
    zivTestDestroyEvent(rxEvent, rx.constData());
}

TEST_F(IpVideoTest, SettingsFileRoundTripAndLoadRules)
{
    ipkeys::setStoreDword("HKX\\Advanced\\AvHAL", "nmosoverride", 1);
    auto d = standAlone();
    ipkeys::setCfgValue("TransmitIp", "10.0.0.9", true, 0);
    d->lastFolder.clear();
    saveName.clear();
    d->save(); // cancelled chooser: the folder stays unset
    EXPECT_TRUE(d->lastFolder.isEmpty());
    saveName = tempDir + "/flows.ipp";
    d->save();
    EXPECT_EQ(d->lastFolder, tempDir);
    const QByteArray written = readFile(saveName);
    EXPECT_TRUE(written.startsWith("[KorvaneIpConfig]\n"));
    EXPECT_TRUE(written.contains("\nTransmitIp=10.0.0.9\n"));

    // The key is emptied after saving, so the address found below can have come from the file
    // alone.
    ipkeys::setCfgValue("TransmitIp", "", true, 0);
    openName = saveName;
    d->load();
    EXPECT_EQ(ipkeys::cfgValue("TransmitIp", true, 0), "10.0.0.9");
    // Loading also stores the folder, for the next chooser to start in.
    EXPECT_EQ(ipkeys::cfgValue("lastConfigPath", true, 0), tempDir);

    // Neither settings file nor SDP: the log line and "Error List".
    QFile other(tempDir + "/notes.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("hello\n");
    other.close();
    openName = other.fileName();
    d->load();
    ASSERT_FALSE(modalTexts.isEmpty());
    EXPECT_EQ(modalTexts.last(), "Error List|Not a valid config file");

    // An upper-case .SDP is an IP settings file; only ".sdp" writes SDPs.
    saveName = tempDir + "/upper.SDP";
    d->save();
    EXPECT_TRUE(readFile(saveName).startsWith("[KorvaneIpConfig]"));
}

TEST_F(IpVideoTest, SdpFilesFromTheStoreAreValid)
{
    auto d = standAlone();
    // This comes before the keys are written: the change stores the dialog's controls, which would
    // overwrite them.
    d->audioChannelsCombo->setCurrentIndex(1); // 2 channels per flow (stores the controls)
    const struct {
        const char *key;
        const char *value;
        bool text;
    } keys[] = {{"ReceiveDestinationIp", "239.20.0.1", true}, {"ReceiveDestinationPort", "20000", false},
                {"TransmitDestinationIp", "239.21.0.1", true}, {"TransmitRemotePort", "21000", false},
                {"ReceiveAudDestinationIp0", "239.20.1.1", true}, {"ReceiveAudDestinationPort0", "20010", false},
                {"TransmitAudDestinationIp0", "239.21.1.1", true}, {"TransmitAudRemotePort0", "21010", false},
                {"ReceiveAncDestinationIp", "239.20.2.1", true}, {"ReceiveAncDestinationPort", "20020", false},
                {"TransmitAncDestinationIp", "239.21.2.1", true}, {"TransmitAncRemotePort", "21020", false},
                {"ReceiveAudPacketLength", "125", false}, {"TransmitAudPacketLength", "1000", false},
                {"TransmitInterface", "192.168.50.10", true}};
    for (const auto &k : keys)
        ipkeys::setCfgValue(k.key, k.value, k.text, 0);
    saveName = tempDir + "/flows.sdp";
    // One chosen name gives two files, flows.rx.sdp and flows.tx.sdp, and flows.sdp itself is not
    // among those read here.
    d->save();
    const QByteArray rx = readFile(tempDir + "/flows.rx.sdp");
    const QByteArray tx = readFile(tempDir + "/flows.tx.sdp");
    EXPECT_EQ(checkSdp(rx), QStringList()) << rx.constData();
    EXPECT_EQ(checkSdp(tx), QStringList()) << tx.constData();
    // One media section each for video, the single audio flow and the ancillary data.
    EXPECT_EQ(rx.count("m="), 3);
    // The stored microseconds appear as milliseconds: 1000 as 1 and 125 as 0.125.
    EXPECT_TRUE(tx.contains("a=ptime:1\r\n"));
    EXPECT_TRUE(rx.contains("a=ptime:0.125\r\n"));

    // The element writer strips only a real ".sdp" or ".txt".
    d->audioRadio->setChecked(true);
    for (const auto &name : {QString("element.sdp"), QString("element.txt"), QString("plain")}) {
        saveName = tempDir + "/" + name;
        // Writes the chosen kind of flow alone, so the file has a single media section. The first
        // two names lead to the same pair of files.
        d->saveElement();
    }
    EXPECT_TRUE(QFile::exists(tempDir + "/element.rx.sdp"));
    EXPECT_TRUE(QFile::exists(tempDir + "/element.tx.sdp"));
    EXPECT_TRUE(QFile::exists(tempDir + "/plain.rx.sdp"));
    EXPECT_FALSE(QFile::exists(tempDir + "/element.sdp.rx.sdp"));
    const QByteArray audioOnly = readFile(tempDir + "/element.rx.sdp");
    EXPECT_EQ(audioOnly.count("m="), 1);
    EXPECT_TRUE(audioOnly.contains("m=audio 20010 RTP/AVP 96\r\n"));
    EXPECT_EQ(checkSdp(audioOnly), QStringList());

    // Reading the written receive file back stores the same flows.
    zivTestReset();
    openName = tempDir + "/flows.rx.sdp";
    d->load();
    EXPECT_EQ(ipkeys::cfgValue("ReceiveDestinationIp", true, 0), "239.20.0.1");
    EXPECT_EQ(ipkeys::cfgValue("ReceiveAncDestinationPort", false, 0), "20020");
}

// The board layer keeps the flows in the channel's keys: the dialog's edits
// reach them at once, the files hold what the dialog shows, Cancel puts back
// what was there before the dialog opened, Accept keeps the edits through a
// restart, and the error check finds no unset interface missing.
TEST_F(IpVideoTest, FlowsLiveInTheStoreThroughCancelAcceptAndARestart)
{
    ipkeys::setStoreDword("HKX\\Advanced\\AvHAL", "nmosoverride", 1); // "Check and display errors" applies
    openIpBoard();
    ipkeys::setCfgValue("ReceiveDestinationIp", "239.1.1.1", true, 0);
    ipkeys::setCfgValue("ReceiveDestinationPort", "5000", false, 0);
    ipkeys::setCfgValue("TransmitDestinationIp", "239.2.2.2", true, 0);
    ipkeys::setCfgValue("TransmitRemotePort", "5002", false, 0);
    // The process id spreads the ports so that parallel runs seldom meet: an id ending in 567
    // gives 26000 + 2268 = 28268. Steps of 4 keep the port even, as RTP expects, with the odd one
    // above it free for RTCP.
    const int port = 26000 + int(QCoreApplication::applicationPid() % 1000) * 4;

    // Edits as a user would: the address field's Return is emitted by hand, the port is typed and
    // confirmed with the key. The port is cleared first, as typed characters would otherwise be
    // added to the old number.
    auto edit = [port](QIPVideoConfig &d) {
        d.receiveDestinationAddress->setAddress("127.0.0.1");
        emit d.receiveDestinationAddress->processReturn();
        d.receiveDestinationPort->clear();
        QTest::keyClicks(d.receiveDestinationPort, QString::number(port));
        QTest::keyClick(d.receiveDestinationPort, Qt::Key_Return);
    };
    {
        auto d = embedded();
        EXPECT_EQ(d->receiveDestinationAddress->address(), "239.1.1.1");
        EXPECT_EQ(d->receiveDestinationPort->text(), "5000");
        edit(*d);
        // The keys hold the edit before Accept or Cancel, because the board layer stores a flow
        // when it gets the command. Cancel therefore has to send the old values again.
        EXPECT_EQ(ipkeys::cfgValue("ReceiveDestinationIp", true, 0), "127.0.0.1");
        EXPECT_EQ(ipkeys::cfgValue("ReceiveDestinationPort", false, 0), QString::number(port));

        // "Save File" as SDP: what the dialog shows, and ffprobe takes it.
        saveName = tempDir + "/shown.sdp";
        d->save();
        const QByteArray rx = readFile(tempDir + "/shown.rx.sdp");
        EXPECT_TRUE(rx.contains("m=video " + QByteArray::number(port) + " RTP/AVP 100\r\nc=IN IP4 127.0.0.1\r\n"))
            << rx.constData();
        QProcess probe;
        // ffprobe needs rtp and udp allowed besides file, since the description leads it on to
        // them. Nothing is sent to the port, so it is told not to look for stream data and goes by
        // the description alone.
        probe.start("ffprobe", {"-v", "error", "-protocol_whitelist", "file,rtp,udp", "-nofind_stream_info",
                                "-show_entries", "stream=codec_type", "-of", "compact=p=0",
                                tempDir + "/shown.rx.sdp"});
        ASSERT_TRUE(probe.waitForFinished(60000));
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().constData();
        EXPECT_TRUE(probe.readAllStandardOutput().contains("codec_type=video"));

        d->cancel();
    }
    EXPECT_EQ(ipkeys::cfgValue("ReceiveDestinationIp", true, 0), "239.1.1.1");
    EXPECT_EQ(ipkeys::cfgValue("ReceiveDestinationPort", false, 0), "5000");
    EXPECT_EQ(ipkeys::cfgValue("TransmitDestinationIp", true, 0), "239.2.2.2");
    EXPECT_EQ(ipkeys::cfgValue("TransmitAudFlags3", false, 0), "0"); // added by the dialog's replay, gone again
    {
        auto d = embedded();
        EXPECT_EQ(d->receiveDestinationAddress->address(), "239.1.1.1"); // the board answers the same
        edit(*d);
        // Messages from earlier steps are dropped, so whatever is in the list after ok() comes
        // from its error check.
        modalTexts.clear();
        d->ok();
        EXPECT_EQ(d->result(), 1);
        EXPECT_TRUE(modalTexts.isEmpty()) << modalTexts.join('|').toStdString(); // no unset interface is "missing"
    }
    // A restart: the store forgets what it held and reads its file again.
    zivTestReset();
    EXPECT_EQ(ipkeys::cfgValue("ReceiveDestinationIp", true, 0), "127.0.0.1");
    EXPECT_EQ(ipkeys::cfgValue("ReceiveDestinationPort", false, 0), QString::number(port));
    // A new dialog on the store as read from its file must show the accepted address, so the board
    // layer also answers from the keys.
    auto d = embedded();
    EXPECT_EQ(d->receiveDestinationAddress->address(), "127.0.0.1");
}

// Loading a FIFO named as a settings file neither blocks nor reads it; an
// SDP with an IPv6 flow is refused with a message, not half applied.
TEST_F(IpVideoTest, LoadTakesOnlyRegularFilesAndSaysWhatItRefused)
{
    auto d = standAlone();
    const QString fifo = tempDir + "/flows.ipp";
    ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0);
    openName = fifo;
    d->load(); // returns: a FIFO's open would wait for a writer
    ASSERT_FALSE(modalTexts.isEmpty());
    EXPECT_TRUE(modalTexts.last().contains("no regular file")) << modalTexts.last().toStdString();

    QFile sdp(tempDir + "/six.sdp");
    ASSERT_TRUE(sdp.open(QIODevice::WriteOnly));
    sdp.write("v=0\nm=video 5000 RTP/AVP 96\nc=IN IP6 ff15::1\na=recvonly\n");
    sdp.close();
    openName = sdp.fileName();
    d->load();
    // The port stands in the file before the IPv6 line. A reader that stored each line as it came
    // would already have 5000 in the key when it met the address it refuses.
    EXPECT_NE(ipkeys::cfgValue("ReceiveDestinationPort", false, 0), "5000"); // not half applied
    EXPECT_TRUE(modalTexts.last().contains("IPv6")) << modalTexts.last().toStdString();
}

// A file the dialog cannot write whole (here: past the process's file-size
// limit, as on a full disk) leaves the file that was there as it was and is
// reported, for the settings file and for each SDP file alike.
TEST_F(IpVideoTest, FilesAreWrittenWholeOrNotAtAllAndAFailureIsShown)
{
    auto d = standAlone();
    ipkeys::setCfgValue("ReceiveDestinationIp", "239.20.0.1", true, 0);
    ipkeys::setCfgValue("ReceiveDestinationPort", "20000", false, 0);
    const QByteArray previous = "previous\n";
    const struct {
        const char *chosen;
        // The chosen name and the file on disk differ for SDP: the receive file is the first of
        // the two, and the old contents are placed there.
        const char *written;
    } cases[] = {{"flows.ipp", "flows.ipp"}, {"flows.sdp", "flows.rx.sdp"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        const QString target = tempDir + "/" + c.written;
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(previous);
        old.close();
        modalTexts.clear();
        saveName = tempDir + "/" + c.chosen;
        rlimit was{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
        // Going past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write fail with an error that the dialog can report.
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = was;
        // Just the soft limit is lowered; the hard one stays, so the old value can be set again
        // without privileges.
        small.rlim_cur = 64; // every file the dialog writes is longer
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        d->save();
        // The limit goes back before the signal handler, and both before the checks: otherwise the
        // test's own output to a file could hit the limit.
        setrlimit(RLIMIT_FSIZE, &was);
        std::signal(SIGXFSZ, handler);
        EXPECT_EQ(readFile(target), previous) << "the old file is kept whole";
        // One message, even for the SDP name that stands for two files.
        ASSERT_EQ(modalTexts.size(), 1);
        EXPECT_TRUE(modalTexts[0].startsWith("Error List|" + target + " was not written"))
            << modalTexts[0].toStdString();
        // Without the limit the same save replaces it.
        modalTexts.clear();
        d->save();
        EXPECT_NE(readFile(target), previous);
        EXPECT_TRUE(modalTexts.isEmpty()) << modalTexts.join('|').toStdString();
    }
}

// An empty settings file loads nothing, sends nothing, and says so.
TEST_F(IpVideoTest, AnEmptySettingsFileIsReportedAndLoadsNothing)
{
    openIpBoard();
    auto d = embedded();
    QFile empty(tempDir + "/empty.ipp");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    openName = empty.fileName();
    modalTexts.clear();
    // The journal is cleared after the dialog is built, so a flow command found below could have
    // come from load() alone.
    clearJournal();
    d->load();
    ASSERT_EQ(modalTexts.size(), 1);
    EXPECT_EQ(modalTexts[0], "Error List|" + empty.fileName() + " is empty: nothing was loaded");
    EXPECT_TRUE(sets(ipflow::kIpFlow).isEmpty()) << "nothing is sent";
}
