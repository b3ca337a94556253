// The set-up window on the simulated board: what loading and each change
// send, write and emit, its layout, the back-end change and the update check.
#include "ipdialog_fixture.h"
#include "setupwindow.h"

#include "ipseams.h"

#include <appfont.h>
#include <appglobals.h>
#include <boardgateway.h>
#include <kvqlineedit.h>
#include <paintlabel.h>
#include <settingsvmo.h>
#include <vidsignal.h>
#include <fontbutton.h>
#include <felmar_sim.h>
#include <zivereraz.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrl>

#include <cstring>
#include <memory>

// Gives the tests the window's own widgets by label or index. It keeps only a reference, so it
// must not be used once the window is destroyed.
class SetupWindowProbe
{
public:
    explicit SetupWindowProbe(QSetupWindow &w) : w(w) {}
    // Finds a list by its label through a table that repeats the order of m_combos. A list added
    // to or moved within the window needs the same change here, including the count of 15, or the
    // tests will silently look at the wrong one. An unknown label returns null, which the tests
    // use without checking.
    QComboBox *combo(const char *label) const
    {
        const QList<QComboBox *> combos = w.m_combos;
        const char *order[] = {"Video Input", "12G Type",     "Video Format", "Color Format", "Primaries",
                               "Transfer",    "Picture Mode", "Down Convert", "Output",       "Closed Caption",
                               "Audio Input", "Audio Scale",  "Board Type",   "Board Select", "Preferred Scan"};
        for (int i = 0; i < 15; ++i)
            if (QString(order[i]) == label)
                return combos.at(i);
        return nullptr;
    }
    KVQLineEdit *region(int i) const { return w.m_region[i]; }
    QPaintLabel *regionLabel(int i) const { return w.m_regionLabel[i]; }
    QRadioButton *pair(int i) const { return w.m_pair[i]; }
    QRadioButton *audio8() const { return w.m_audio8; }
    QRadioButton *audio16() const { return w.m_audio16; }
    QCheckBox *scopeVBlank() const { return w.m_scopeVBlank; }
    QCheckBox *autoFollow() const { return w.m_autoFollow; }
    QCheckBox *updateAuto() const { return w.m_updateAuto; }
    QFontButton *ipButton() const { return w.m_ipSetup; }
    QList<QPaintLabel *> labels() const { return w.m_labels; }
    QSetupWindow &w;
};

namespace {

QStringList texts(QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Returns -1 if the text is absent. Passing that to setCurrentIndex would clear the selection, so
// a misspelt text shows up as a missing or wrong change.
int indexOfText(QComboBox *combo, const QString &text)
{
    return combo->findText(text, Qt::MatchExactly);
}

class SetupWindowTest : public IpDialogTest
{
protected:
    // Puts the process-wide state back to a known start after the base fixture is ready, since
    // settings and globals outlive a single test. 0xFF means eight audio channels, one bit each,
    // and the offset of 20 is what the region test's limits of 20 and 1100 rest on.
    void SetUp() override
    {
        IpDialogTest::SetUp();
        // QSignalSpy can record arguments of type DWORD only if the type is registered under that
        // name.
        qRegisterMetaType<DWORD>("DWORD");
        QSettingsVmo().clear();
        gdwBoard = 0;
        g_dwAudChan = 0xFF;
        g_cxWindow = 0;
        g_vidSignalLineOffset = 20;
        g_vidSignalIOffset = 20;
    }

    // Every set the board received since the journal was cleared.
    QList<MEDIACMD> allSets() const
    {
        QList<MEDIACMD> out;
        for (size_t i = 0; i < felmarSimJournalCount(); ++i) {
            FELMAR_SIM_BLOCK entry;
            // The journal holds other commands besides sets, so entries are filtered by command;
            // one that cannot be read is skipped.
            if (felmarSimJournalEntry(i, &entry) == 0 && entry.received.command == MCMD_SET_VALUE)
                out << entry.received;
        }
        return out;
    }

    // The window is made without a parent, so the returned pointer is its sole owner, and it is
    // not shown. Tests that check geometry or visibility have to call show() themselves.
    std::unique_ptr<QSetupWindow> makeWindow()
    {
        auto w = std::make_unique<QSetupWindow>(true, nullptr);
        return w;
    }
};

} // namespace

TEST_F(SetupWindowTest, LoadingSendsOnlyTheEncodeFormatCorrection)
{
    openBoard(0);
    {
        // The inner block destroys this window before the board's answer is changed, so the second
        // window is the only one that sees the scripted value.
        auto w = makeWindow();
        EXPECT_TRUE(allSets().isEmpty());
    }
    // A result of sizeof(MEDIACMD) makes the scripted answer count as a full, successful reply, so
    // the value 0 is taken as the board's real encode format.
    FELMAR_SIM_ANSWER answer{};
    answer.words = FELMAR_SIM_VALUE;
    answer.value = 0;
    answer.result = sizeof(MEDIACMD);
    felmarSimSetAnswer(MCV_VIDEO_ENCODE_FORMAT, &answer);
    // Switches whose stored state differs from their label keys stay quiet too.
    setIntViremo("ScopeVBlank", 0);
    uint32_t on = 1;
    kvCFGValueDword(KVCFG_SHARED, "HKX\\Advanced\\AvHAL", "PlayAudioComputerSpeakers", &on, KVCFG_WRITE);
    // The journal is cleared after the preparations and right before the window is made, so
    // whatever it holds afterwards was sent by loading.
    clearJournal();
    auto w = makeWindow();
    SetupWindowProbe p(*w);
    // Shows that the stored state was really loaded. Without this, a window that ignored the
    // setting would pass the silence check too.
    EXPECT_FALSE(p.scopeVBlank()->isChecked());
    const QList<MEDIACMD> sent = allSets();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].valueId, uint32_t(MCV_VIDEO_ENCODE_FORMAT));
    // The reported format 0 is replaced by 128, and this one set is all that loading may send.
    EXPECT_EQ(sent[0].value, 128);
    EXPECT_EQ(sent[0].validMask, 0x10040u);
}

TEST_F(SetupWindowTest, LoadsTheSimulatedBoard)
{
    openBoard(0);
    auto w = makeWindow();
    SetupWindowProbe p(*w);
    EXPECT_EQ(w->windowTitle(), "Simulated Board (v8.0.216)");
    EXPECT_EQ(p.combo("Video Input")->currentText(), "Serial Digital Single Link (4:2:2)");
    EXPECT_EQ(p.combo("Video Format")->currentText(), "1080P 59.94fps (1920)");
    EXPECT_EQ(p.combo("Color Format")->currentText(), "YCbCr 4:2:2 10 Bit");
    EXPECT_EQ(p.combo("Board Type")->currentText(), "Simulated Board");
    // The whole list is compared, so a back end that appears, disappears or changes place fails
    // here.
    EXPECT_EQ(texts(p.combo("Board Type")),
              (QStringList{"Simulated Board", "IP Video (ST 2110)", "NDI In", "Network Video Streams",
                           "Matrox Origin Fabric"}));
    EXPECT_EQ(p.combo("Output")->currentText(), "SDI Output Only");
    EXPECT_EQ(p.combo("Audio Input")->currentText(), "Embedded SDI or HDMI");
    EXPECT_EQ(p.combo("Down Convert")->currentText(), "Direct");
    EXPECT_EQ(p.combo("Picture Mode")->currentText(), "No Conversion");
    EXPECT_GT(p.combo("Board Select")->count(), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(p.pair(i)->isEnabled()) << i;
    EXPECT_TRUE(p.audio8()->isEnabled());
    EXPECT_TRUE(p.audio16()->isEnabled());
    // The IP button exists only in IP mode, so a null pointer is the expected state here and not a
    // failed lookup.
    EXPECT_EQ(p.ipButton(), nullptr);
}

// No board is opened, so each query goes unanswered and the lists show the fallbacks that the
// setuplists tests expect for an all-ones answer: placeholder entries, "Composite", or no
// selection at all for primaries and scan type.
TEST_F(SetupWindowTest, WithoutAChannelEveryListFallsBackToItsDefaults)
{
    auto w = makeWindow();
    SetupWindowProbe p(*w);
    // The board's name is empty without a channel, which leaves the title starting with the space
    // before the version.
    EXPECT_TRUE(w->windowTitle().startsWith(" (v8.0.216)")) << qPrintable(w->windowTitle());
    EXPECT_EQ(texts(p.combo("Down Convert")), QStringList{"No Monitor Setup"});
    EXPECT_EQ(texts(p.combo("Picture Mode")), QStringList{"No Up/Down Converter"});
    EXPECT_EQ(texts(p.combo("Audio Input")), QStringList{"No Audio Input"});
    EXPECT_EQ(p.combo("Output")->currentText(), "Composite");
    EXPECT_EQ(p.combo("Video Input")->currentText(), "No video Input");
    EXPECT_EQ(p.combo("Video Format")->currentText(), "NTSC CCIR-601");
    EXPECT_EQ(p.combo("Color Format")->currentText(), "YCbCr 4:2:2 8 Bit");
    EXPECT_EQ(p.combo("Primaries")->currentIndex(), -1);
    EXPECT_EQ(p.combo("Preferred Scan")->currentIndex(), -1);
    // With no device names from a board, the ten default devices are listed and the first is
    // selected.
    EXPECT_EQ(p.combo("Board Select")->count(), 10);
    EXPECT_EQ(p.combo("Board Select")->currentIndex(), 0);
    EXPECT_EQ(p.ipButton(), nullptr);
    // Changes still write their settings and emit.
    QSignalSpy reset(w.get(), SIGNAL(resetChannel()));
    p.audio16()->click();
    EXPECT_EQ(intViremo("AudioChannels", 0), 16);
    // SetUp left 0xFF, eight channels; sixteen channels set one bit each, which gives 0xFFFF. The
    // global and the setting are updated although there is no board to send to.
    EXPECT_EQ(g_dwAudChan, 0xFFFFu);
    EXPECT_EQ(reset.count(), 1);
}

TEST_F(SetupWindowTest, ChangesSendTheirBlocks)
{
    openBoard(0);
    auto w = makeWindow();
    SetupWindowProbe p(*w);
    QSignalSpy reset(w.get(), SIGNAL(resetChannel()));
    QSignalSpy graticules(w.get(), SIGNAL(updateGraticules()));

    // The box starts checked, so switching it off and on again makes two real changes. Setting a
    // state it already has would emit nothing and send nothing.
    p.scopeVBlank()->setChecked(false);
    p.scopeVBlank()->setChecked(true);
    const QList<MEDIACMD> vblank = sets(MCV_VBLANK_ENABLE);
    const QList<MEDIACMD> scope = sets(MCV_SCOPE_VBLANK);
    ASSERT_EQ(vblank.size(), 2);
    ASSERT_EQ(scope.size(), 2);
    EXPECT_EQ(vblank[0].value, 0);
    // One switch drives two board values with different "on" states: 3 for the vertical blank and
    // 1 for the scope.
    EXPECT_EQ(vblank[1].value, 3);
    EXPECT_EQ(scope[1].value, 1);
    // The default of 9 is a value the window does not store, so a missing key cannot pass for the
    // expected 1.
    EXPECT_EQ(intViremo("ScopeVBlank", 9), 1);

    clearJournal();
    p.pair(4)->click();
    const QList<MEDIACMD> pair = sets(MCV_AUDIO_MONITOR_PAIR);
    ASSERT_EQ(pair.size(), 1);
    // Pairs are counted from zero: index 4 is the fifth button, channels 9 and 10.
    EXPECT_EQ(pair[0].value, 4);
    EXPECT_EQ(pair[0].validMask, 0x10000u);
    EXPECT_EQ(intViremo("AudioPair", 0), 4);
    // Changing the monitored pair takes effect without reopening the channel, whereas the channel
    // count below needs one reset.
    EXPECT_EQ(reset.count(), 0);

    p.audio16()->click();
    const QList<MEDIACMD> channels = sets(MCV_AUDIO_CHANNELS);
    ASSERT_EQ(channels.size(), 1);
    EXPECT_EQ(channels[0].value, 0xFFFF);
    EXPECT_EQ(channels[0].validMask, 0x10000u);
    EXPECT_EQ(reset.count(), 1);

    clearJournal();
    QComboBox *colour = p.combo("Color Format");
    // The board already runs 10 bit, and choosing the current entry again would emit nothing. The
    // test therefore goes to 8 bit first and then back, for two changes.
    colour->setCurrentIndex(indexOfText(colour, "YCbCr 4:2:2 8 Bit"));
    colour->setCurrentIndex(indexOfText(colour, "YCbCr 4:2:2 10 Bit"));
    const QList<MEDIACMD> depth = sets(MCV_BIT_DEPTH);
    const QList<MEDIACMD> compression = sets(MCV_COMPRESSION_TYPE);
    ASSERT_EQ(depth.size(), 2);
    // The 10 bit format is sent as depth 10 with compression 0x1000000. The 8 bit format uses the
    // same compression, so the depth is what carries the choice.
    EXPECT_EQ(depth[1].value, 10);
    EXPECT_EQ(compression[1].value, 0x1000000);
    EXPECT_EQ(graticules.count(), 2);

    clearJournal();
    QComboBox *cc = p.combo("Closed Caption");
    cc->setCurrentIndex(indexOfText(cc, "Service2 (708)"));
    EXPECT_EQ(intViremo("ccType", 0), 0x1004);
    // The caption type is kept in the settings alone; a set in the journal here would mean that
    // the board was addressed needlessly.
    EXPECT_TRUE(allSets().isEmpty());

    QSignalSpy scale(w.get(), SIGNAL(audioScaleChanged()));
    QComboBox *scales = p.combo("Audio Scale");
    scales->setCurrentIndex(indexOfText(scales, "LUFS -23 EBU 9"));
    EXPECT_EQ(intViremo("audioScaleType", 0), 256);
    EXPECT_EQ(scale.count(), 1);
    EXPECT_TRUE(allSets().isEmpty());

    // The next window shows what was chosen.
    auto again = makeWindow();
    // The second window is made while the first is still open, so its state has to come from the
    // settings, the globals and the board, and not from anything saved on closing.
    SetupWindowProbe q(*again);
    EXPECT_TRUE(q.pair(4)->isChecked());
    EXPECT_TRUE(q.audio16()->isChecked());
    EXPECT_EQ(q.combo("Color Format")->currentText(), "YCbCr 4:2:2 10 Bit");
    EXPECT_EQ(q.combo("Closed Caption")->currentText(), "Service2 (708)");
}

// "Transfer" chooses the waveform's PQ scale: on for PQ, off for the others.
TEST_F(SetupWindowTest, TransferChoosesThePqScale)
{
    openBoard(0);
    auto w = makeWindow();
    SetupWindowProbe p(*w);
    QSignalSpy chosen(w.get(), SIGNAL(pqScaleChosen(bool)));
    QComboBox *transfer = p.combo("Transfer");
    // The texts alternate so that each step is a real change of entry and brings one signal. The
    // second "PQ/HDR10" shows that the scale comes back on after it was switched off.
    for (const char *text : {"PQ/HDR10", "HLG", "PQ/HDR10", "SDR 709/601"})
        transfer->setCurrentIndex(indexOfText(transfer, text));
    ASSERT_EQ(chosen.count(), 4);
    const bool expected[] = {true, false, true, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(chosen[i][0].toBool(), expected[i]) << i;
}

// A new conversion refills the Picture Mode list, and filling a combo box can itself emit change
// signals. This test holds the window to a single picture mode set, the one for the mode it ends
// on.
TEST_F(SetupWindowTest, AConversionChangeSendsOnePictureMode)
{
    openBoard(0);
    auto w = makeWindow();
    SetupWindowProbe p(*w);
    QSignalSpy reset(w.get(), SIGNAL(resetChannel()));
    QComboBox *down = p.combo("Down Convert");
    down->setCurrentIndex(indexOfText(down, "to SD (NTSC/PAL)"));
    const QList<MEDIACMD> modes = sets(MCV_PICTURE_MODE);
    ASSERT_EQ(modes.size(), 1);
    EXPECT_EQ(modes[0].value, 1);
    EXPECT_EQ(texts(p.combo("Picture Mode")),
              (QStringList{"Down Convert Letterbox", "Down Convert Crop", "Down Convert Anamorphic",
                           "Down Convert 14x9"}));
    // Two resets go with one conversion set and one picture mode set. A further reset would point
    // to a signal that escaped while the list was refilled.
    EXPECT_EQ(reset.count(), 2);
    ASSERT_EQ(sets(MCV_CONVERSION).size(), 1);
    // "to SD (NTSC/PAL)" is conversion 2, the value for which pictureModes lists the down convert
    // modes checked above.
    EXPECT_EQ(sets(MCV_CONVERSION)[0].value, 2);
}

TEST_F(SetupWindowTest, RegionEditsAreClampedAndSent)
{
    openBoard(0);
    auto w = makeWindow();
    SetupWindowProbe p(*w);
    p.region(0)->setText("2000");
    p.region(1)->setText("5");
    p.region(2)->setText("1500");
    p.region(3)->setText("1200");
    // setText does not emit editingFinished, so the signal is raised by hand. It comes from the
    // last field only, yet all four fields are clamped and sent together in one set.
    emit p.region(3)->editingFinished();
    EXPECT_EQ(p.region(0)->text(), "1920");
    EXPECT_EQ(p.region(1)->text(), "20");
    EXPECT_EQ(p.region(3)->text(), "1100");
    const QList<MEDIACMD> region = sets(MCV_ACTIVE_REGION);
    ASSERT_EQ(region.size(), 1);
    // The four edges travel in one block: x1 in extra2, y1 in value2, x2 in extra3 and y2 in
    // value3. Y is limited to 20 and 1080 + 20 = 1100.
    EXPECT_EQ(region[0].extra2, 1920);
    EXPECT_EQ(region[0].value2, 20);
    EXPECT_EQ(region[0].extra3, 1500);
    EXPECT_EQ(region[0].value3, 1100);
    EXPECT_EQ(region[0].validMask, 0x10520u);
    // The stored rectangle must carry the same clamped edges as the board. Its left edge 1920 lies
    // beyond its right edge 1500, so it must not be normalised on the way.
    const QRect r = getActiveRegion();
    EXPECT_EQ(r.left(), 1920);
    EXPECT_EQ(r.top(), 20);
    EXPECT_EQ(r.right(), 1500);
    EXPECT_EQ(r.bottom(), 1100);
}

TEST_F(SetupWindowTest, BoardTypeChangeSendsTheSwitchesAndCloses)
{
    openBoard(0);
    auto w = makeWindow();
    SetupWindowProbe p(*w);
    // The signature is matched as text, so it needs exactly 21 DWORDs, one for each back-end
    // switch. If the signal gains or loses a parameter, this spy has to change with it or it
    // records nothing.
    QSignalSpy reopen(w.get(), SIGNAL(resetChannelAndReopenSetup(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                                                                 DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                                                                 DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD)));
    QSignalSpy changed(w.get(), SIGNAL(boardTypeChanged()));
    QSignalSpy finished(w.get(), SIGNAL(finished(int)));

    // setBoard takes a writable char pointer, so the names are held in byte arrays. An unknown
    // name, a null pointer and the name of the running board must all leave the window open and
    // send nothing.
    QByteArray unknown("No Such Board");
    w->setBoard(unknown.data());
    w->setBoard(static_cast<char *>(nullptr));
    QByteArray current("Simulated Board");
    w->setBoard(current.data());
    EXPECT_EQ(reopen.count(), 0);
    EXPECT_TRUE(allSets().isEmpty());

    QByteArray ndi("NDI In");
    w->setBoard(ndi.data());
    ASSERT_EQ(reopen.count(), 1);
    const QList<QVariant> flags = reopen.at(0);
    ASSERT_EQ(flags.size(), 21);
    // "NDI In" is board type 11, whose row in the switch table clears switch 9 as well as 14 and
    // leaves all others at 1.
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(flags[i].toUInt(), i == 9 ? 0u : (i == 14 ? 0u : 1u)) << i;
    EXPECT_EQ(gdwBoard, 11u);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(finished.count(), 1);
    // The window closes itself with result 1, which is QDialog::Accepted.
    EXPECT_EQ(finished.at(0).at(0).toInt(), 1);
    const QList<MEDIACMD> select = sets(MCV_BOARD_SELECT);
    ASSERT_EQ(select.size(), 1);
    // A device number belongs to the old back end, so the device is set back to 0 when the board
    // type changes.
    EXPECT_EQ(select[0].value, 0);
}

TEST_F(SetupWindowTest, DeviceChoiceWritesSkipBoardsAndNamesTheNdiSource)
{
    openBoard(11);
    // A recognisable value shows that the address was really replaced by the device choice and was
    // not right beforehand.
    gqstrNetworkAddress = "untouched";
    auto w = makeWindow();
    SetupWindowProbe p(*w);
    QComboBox *select = p.combo("Board Select");
    // Entry 1 is chosen below, so the list needs at least two entries for the choice to be a
    // change.
    ASSERT_GT(select->count(), 1);
    QSignalSpy reset(w.get(), SIGNAL(resetChannel()));
    select->setCurrentIndex(1);
    EXPECT_EQ(intViremo("SkipBoards", -1), 1);
    // For NDI the chosen entry's text becomes the network address, while the setting and the board
    // get its index.
    EXPECT_EQ(gqstrNetworkAddress, "ndi://" + select->itemText(1));
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(sets(MCV_BOARD_SELECT).size(), 1);
    EXPECT_EQ(sets(MCV_BOARD_SELECT)[0].value, 1);
}

// Board Select shows the input the simulated board runs, whatever was
// chosen before, and none when it runs one it does not list; every other
// entry, and in that case every entry, is applied when chosen.
TEST_F(SetupWindowTest, BoardSelectShowsTheRunningInputAndAppliesEveryChoice)
{
    // Reads the simulator's stored input back from the shared configuration. The buffer starts
    // zeroed, so a failed read gives an empty string and not stray bytes.
    const auto input = [] {
        char text[64] = {};
        uint32_t size = sizeof text;
        kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", text, &size, 0);
        return std::string(text);
    };
    // In the first and third rows the input to choose is the very one the stored device number 0
    // names. A window that selected its entry from that setting would already stand on "bars75",
    // and choosing it would change nothing and send nothing. "avsync:40" is not in the list, hence
    // the empty text.
    const struct {
        const char *running, *shown, *chosen;
    } cases[] = {{"moving", "moving", "bars75"}, {"bars75", "bars75", "ramp"}, {"avsync:40", "", "bars75"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.running);
        QSettingsVmo().setValue("Settings/SkipBoards", 0); // bars75, chosen in an earlier session
        kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>(c.running), nullptr,
                         KVCFG_WRITE);
        // The board is opened after the input is written, so that it finds the new input when it
        // starts up.
        openBoard(0);
        felmarSimAdvanceFrames(1); // the board takes up its input
        felmarSimSettle();
        auto w = makeWindow();
        SetupWindowProbe p(*w);
        QComboBox *select = p.combo("Board Select");
        EXPECT_EQ(select->currentText().toStdString(), c.shown);
        select->setCurrentIndex(select->findText(c.chosen));
        // Exactly one set shows that the choice was taken as a change; the check after it shows
        // that the simulator's input followed.
        ASSERT_EQ(sets(MCV_BOARD_SELECT).size(), 1);
        EXPECT_EQ(input(), c.chosen);
        // The window goes first because it works on the channel, then the channel is closed. The
        // handle is zeroed so that nothing later uses a closed channel.
        w.reset();
        avClose(&g_dChanInt);
        g_dChanInt = 0;
    }
}

TEST_F(SetupWindowTest, LayoutFollowsTheFixedGrid)
{
    auto w = makeWindow();
    SetupWindowProbe p(*w);
    // The layout is applied when the window is shown; before that the geometries would not be the
    // final ones.
    w->show();
    EXPECT_EQ(w->size(), QSize(480, 814));
    // Region labels and fields alternate in steps of 40 from x 146: 146, 186, 226 and so on, which
    // puts the last field at 146 + 7 * 40 = 426.
    EXPECT_EQ(p.regionLabel(0)->geometry().left(), 146);
    EXPECT_EQ(p.region(0)->geometry().left(), 186);
    EXPECT_EQ(p.regionLabel(1)->geometry().left(), 226);
    EXPECT_EQ(p.region(3)->geometry().left(), 426);
    EXPECT_EQ(p.region(0)->geometry().width(), 40);
    EXPECT_EQ(p.region(0)->geometry().top(), 548);
    EXPECT_EQ(p.autoFollow()->geometry().top(), 596);
    EXPECT_EQ(p.audio8()->geometry().top(), 656);
    EXPECT_EQ(p.pair(0)->geometry().top(), 684);
    // The pairs stand in two rows of four, 28 pixels apart, in columns of 70: pair 3 ends the
    // first row at 146 + 3 * 70 and pair 4 starts the second.
    EXPECT_EQ(p.pair(4)->geometry().top(), 712);
    EXPECT_EQ(p.pair(3)->geometry().left(), 146 + 210);
    EXPECT_EQ(p.combo("Video Input")->geometry(), QRect(146, 8, 326, 24));
    for (QPaintLabel *label : p.labels()) {
        if (label->paintedText() == "Audio Channels") {
            EXPECT_EQ(label->geometry().top(), 656);
        } else if (label->paintedText() == "Audio Pairs") {
            EXPECT_EQ(label->geometry().top(), 686);
        }
    }
}

// The IP button takes the first row and pushes Video Input down by one row of 36, from 8 to 44.
// The 12G list is hidden to make up for it, so Video Format stays at 8 + 2 * 36 = 80 and
// everything below keeps its place.
TEST_F(SetupWindowTest, IpModeAddsTheIpButtonAboveTheVideoInput)
{
    openIpBoard();
    auto w = makeWindow();
    SetupWindowProbe p(*w);
    w->show();
    ASSERT_NE(p.ipButton(), nullptr);
    EXPECT_EQ(p.ipButton()->geometry().top(), 8);
    EXPECT_EQ(p.combo("Video Input")->geometry().top(), 44);
    EXPECT_FALSE(p.combo("12G Type")->isVisible());
    EXPECT_EQ(p.combo("Video Format")->geometry().top(), 80);
    EXPECT_EQ(p.labels().at(1)->paintedText(), "Video Input");
    EXPECT_EQ(p.labels().at(1)->geometry().top(), 44);
    EXPECT_EQ(p.region(0)->geometry().top(), 548);
}

TEST_F(SetupWindowTest, TrainingModeWritesEveryBackEndSwitch)
{
    auto w = makeWindow();
    w->onTrainingMode(true);
    for (const char *name : {"DisableAjaKona", "DisableAVShMem", "DisableAVShmem", "ForceAjaKonaSlave",
                             "DisableDeltaCast"}) {
        // The value starts at 0 and the return code is checked as well, so a switch that was not
        // written cannot look like a 1.
        uint32_t v = 0;
        EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, "HKX\\Advanced\\AvHAL", name, &v, KVCFG_READ), 0) << name;
        EXPECT_EQ(v, 1u) << name;
    }
    // The one message tells the user to restart the application.
    ASSERT_EQ(modalTexts.size(), 1);
    EXPECT_TRUE(modalTexts[0].contains("Please close and restart the application"));
}

namespace {

// Writes the file that the update check reads in place of a server's answer. Its lines are the
// status, the version, the address and the message; the cases below use status 1 for a new
// version, 0 for none and -1 for a failure. Truncating removes the previous case's text, and the
// file is closed when the function returns, before the check runs.
void writeUpdateAnswer(const QString &text)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Korvane";
    QDir().mkpath(dir);
    QFile file(dir + "/update-answer.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// One hour into day 20000, so the stored day must come out as exactly 20000 with the hour dropped.
std::time_t fixedDay()
{
    return 20000 * 86400 + 3600;
}

} // namespace

TEST_F(SetupWindowTest, UpdateCheckOpensOnlyWebAddresses)
{
    QList<QUrl> opened;
    // Addresses are recorded instead of being handed to the desktop, so the test starts no browser
    // and can count what would have been opened.
    ipSeams().openUrl = [&opened](const QUrl &url, const std::function<void()> &) { opened << url; };
    auto w = makeWindow();
    w->m_updateClock = fixedDay;
    // Stands in for the user on each message box and presses "Download" or "Ok" by its visible
    // text. A button that is renamed would no longer be pressed here.
    modalHook = [](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        for (QAbstractButton *b : box->buttons())
            if (b->text() == "Download" || b->text() == "Ok")
                b->click();
        return 1;
    };
    struct Case {
        const char *answer;
        bool opens;
        const char *boxText;
    };
    // The first two rows announce a new version with an address that is not a web address, so
    // pressing the button must open nothing. The https row has to stay last, because the stored
    // day is read after the loop.
    const Case cases[] = {
        {"1\n9.1\nfile:///etc/passwd\n\n", false, "not a web address"},
        {"1\n9.1\nsomeapp://run\n\n", false, "not a web address"},
        {"0\n\n\nUp to date here\n", false, "Up to date here"},
        {"-1\n\n\nService down\n", false, "Service down"},
        {"1\n9.1\nhttps://example.com/get\n\n", true, "Version: 9.1"},
    };
    for (const Case &c : cases) {
        modalTexts.clear();
        opened.clear();
        // The key is removed for each case, so its presence afterwards is due to this answer
        // alone. It is expected only when an address was opened.
        QSettingsVmo().remove("LastUpdateTime");
        writeUpdateAnswer(c.answer);
        w->on_pushButtonCheckForUpdates_clicked();
        EXPECT_TRUE(modalTexts.join("\n").contains(c.boxText)) << c.answer << qPrintable(modalTexts.join("\n"));
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.answer;
        EXPECT_EQ(QSettingsVmo().contains("LastUpdateTime"), c.opens) << c.answer;
    }
    EXPECT_EQ(QSettingsVmo().value("LastUpdateTime").toULongLong(), 20000u);

    // "Cancel" stores nothing and opens nothing.
    QSettingsVmo().remove("LastUpdateTime");
    opened.clear();
    // Without a hook the message box counts as cancelled. The answer file still holds the https
    // case, so only the user's refusal differs from the run that opened the address.
    modalHook = nullptr;
    w->on_pushButtonCheckForUpdates_clicked();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(QSettingsVmo().contains("LastUpdateTime"));

    SetupWindowProbe p(*w);
    // Checking first and then unchecking guarantees a change to "off" whatever state the box
    // started in. The read uses true as its default, so only a stored false can pass.
    p.updateAuto()->setChecked(true);
    p.updateAuto()->setChecked(false);
    EXPECT_FALSE(QSettingsVmo().value("CheckForUpdates", true).toBool());
}

TEST_F(SetupWindowTest, IpButtonStoresTheChosenSourceAmongTwentyFiveRecents)
{
    // The ordinary simulated board is opened, and the scripted IP type below is what makes the
    // window offer the IP button.
    openBoard(0);
    FELMAR_SIM_ANSWER answer{};
    answer.words = FELMAR_SIM_VALUE | FELMAR_SIM_TEXT;
    answer.value = 0x10; // an IP mode the IP video dialog does not configure
    std::strcpy(answer.text, "srt://current");
    answer.result = sizeof(MEDIACMD);
    felmarSimSetAnswer(MCV_IP_VIDEO_TYPE, &answer);
    QStringList recent;
    // The list is filled to its limit of 25, so one more source forces the oldest out.
    for (int i = 0; i < 25; ++i)
        recent << QString("srt://old%1").arg(i);
    QSettingsVmo().setValue("net_source", recent);

    auto w = makeWindow();
    SetupWindowProbe p(*w);
    ASSERT_NE(p.ipButton(), nullptr);
    QSignalSpy reset(w.get(), SIGNAL(resetChannel()));
    QString offeredTitle;
    // Plays the user in the address dialog: notes the title, types a new address and presses "OK".
    // The title is kept because the dialog is gone once the click returns.
    modalHook = [&offeredTitle](QDialog *dialog) {
        offeredTitle = dialog->windowTitle();
        dialog->findChild<QComboBox *>()->setEditText("srt://new");
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == "OK")
                b->click();
        return 1;
    };
    clearJournal();
    p.ipButton()->click();
    EXPECT_EQ(offeredTitle, "Open URL - srt://current");
    const QStringList stored = QSettingsVmo().value("net_source").toStringList();
    ASSERT_EQ(stored.size(), 25);
    EXPECT_EQ(stored.first(), "srt://new");
    EXPECT_EQ(stored.last(), "srt://old23");
    EXPECT_EQ(gqstrNetworkAddress, "srt://new");
    const QList<MEDIACMD> sent = sets(MCV_IP_VIDEO_TYPE);
    ASSERT_EQ(sent.size(), 1);
    // The address reaches the board in the text of one set, and the same address goes into the
    // global used for opening the channel.
    EXPECT_STREQ(sent[0].text, "srt://new");
    EXPECT_EQ(sent[0].validMask, 0x12540u);
    EXPECT_EQ(reset.count(), 1);

    // Cancelled: nothing stored, sent or reopened.
    modalHook = nullptr;
    // The journal is emptied so that the set from the accepted dialog is not counted against the
    // cancelled one. The reset count carries on from 1, so it has to stay there.
    clearJournal();
    p.ipButton()->click();
    EXPECT_TRUE(sets(MCV_IP_VIDEO_TYPE).isEmpty());
    EXPECT_EQ(reset.count(), 1);
}

// Opening the window and showing it send nothing; the channel count in
// force clicked again is no choice and reopens nothing (the scopes would
// blink); only another count is sent.
TEST_F(SetupWindowTest, TheChannelCountInForceClickedAgainSendsNothing)
{
    openBoard(0);
    // Opening the board may leave entries of its own, and only what the window sends is to be
    // judged.
    clearJournal();
    auto w = makeWindow();
    SetupWindowProbe p(*w);
    QSignalSpy reset(w.get(), SIGNAL(resetChannel()));
    w->show();
    // Runs the events queued by show(), so that a value sent late, from a paint or a timer that is
    // due, is caught too.
    QCoreApplication::processEvents();
    EXPECT_TRUE(allSets().isEmpty()) << "opening the window sent a value";
    ASSERT_TRUE(p.audio8()->isChecked());
    // A click on a radio button that is already checked still emits clicked() but not toggled(),
    // so the window must not treat every click as a new choice.
    p.audio8()->click();
    EXPECT_TRUE(sets(MCV_AUDIO_CHANNELS).isEmpty());
    EXPECT_EQ(reset.count(), 0);

    p.audio16()->click();
    ASSERT_EQ(sets(MCV_AUDIO_CHANNELS).size(), 1);
    EXPECT_EQ(reset.count(), 1);
    // The repeat is tried on the new count as well, so the comparison has to be with the count in
    // force and not with the one the window opened with.
    p.audio16()->click();
    EXPECT_EQ(sets(MCV_AUDIO_CHANNELS).size(), 1);
    EXPECT_EQ(reset.count(), 1);
}
