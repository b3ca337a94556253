// The audio meter panel against the simulated board: what it reads and
// shows, its two displays and layouts, loudness statistics, peak modes, and
// the freeze and line-select controls with the blocks they send.
#include "audiometerctrl.h"
#include "audiotest.h"
#include "fontbutton.h"
#include "lineselectedit.h"
#include "meterctrl.h"
#include "settingsvmo.h"
#include "vidsignal.h"

#include <zivereraz.h>

#include <QComboBox>
#include <QSignalSpy>

#include <memory>

// The panel's parent must offer onAudioPairSelected(int).
class PanelOwner : public QWidget
{
    Q_OBJECT
public:
    // Collects the pairs in order of arrival, so a test can check how often the slot was called as
    // well as with what.
    std::vector<int> pairs;
public slots:
    void onAudioPairSelected(int pair) { pairs.push_back(pair); }
};

namespace {

constexpr int kPanelWidth = 192;
constexpr int kPanelHeight = 486;

class AudioPanel : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        g_vidSignalLineOffset = 42;
        g_vidSignalIOffset = 42;
        g_vidSignalInterlaced = false;
    }
    void TearDown() override
    {
        // Deletes the panel along with its owner before the base class takes down the set-up that
        // the panel works on.
        owner.reset();
        AudioTest::TearDown();
    }
    // May be called repeatedly in one test. Assigning the new owner deletes the previous one
    // together with its panel, so pointers from an earlier call, including those to its bars and
    // buttons, are no longer valid.
    QAudioMeterCtrl *build(int channels, int scale = 0)
    {
        QSettingsVmo().setValue(QStringLiteral("Settings/audioScaleType"), scale);
        owner = std::make_unique<PanelOwner>();
        owner->resize(kPanelWidth + 20, kPanelHeight);
        panel = new QAudioMeterCtrl(owner.get());
        panel->setGeometry(0, 0, kPanelWidth, kPanelHeight);
        panel->setAudioChannels(channels);
        // isVisible() is true only if all parents are shown too, so without this the visibility
        // checks would fail for every child.
        owner->show();
        return panel;
    }
    // Searches by the label shown at the moment. The freeze-type button changes its label with the
    // type, so finding "Frame" or "Live" is itself the check that the type was taken up.
    QFontButton *button(const char *text) const
    {
        for (QFontButton *b : panel->findChildren<QFontButton *>())
            if (b->text() == QLatin1String(text))
                return b;
        return nullptr;
    }
    QLineSelectEdit *edit() const { return panel->findChild<QLineSelectEdit *>(); }

    std::unique_ptr<PanelOwner> owner;
    // Owned by `owner` and valid only as long as it is.
    QAudioMeterCtrl *panel = nullptr;
};

TEST_F(AudioPanel, PairWordsCarryTheFirstChannelLow)
{
    build(16);
    // Channel 2 is the first of pair 1 and so lands in the low half of its word; channel 9 is the
    // second of pair 4 and lands in the high half. A level of 0.25 reads 0.25 * 65536 = 16384.
    feedSquare(1u << 2 | 1u << 9, 0.25);
    panel->audioTimeoutEvent();
    EXPECT_EQ(panel->rmsWord(1) & 0xFFFF, 16384u);
    EXPECT_EQ(panel->rmsWord(1) >> 16, 0u);
    EXPECT_EQ(panel->peakWord(4) >> 16, 16384u);
    EXPECT_EQ(panel->peakWord(4) & 0xFFFF, 0u);
    const int h = panel->bar(2)->meterHeight();
    // The expected offsets come from the same scale functions at the bar's actual height, so the
    // check does not depend on the layout's pixel sizes.
    EXPECT_EQ(panel->bar(2)->levelOffset(), meters::levelOffset(16384, h));
    EXPECT_EQ(panel->bar(9)->peakOffset(), meters::dbPixel(16384, h, true, true));
    EXPECT_EQ(panel->bar(3)->levelOffset(), 0) << "silence";
}

// Samples at the ends of the integer range, 16- and 24-bit, on both
// channels of the first pair: a pair at full scale on both channels answers
// 0xFFFFFFFF in each word, which must read as full scale (an over at the
// 0 dBFS mark), not as no answer.
TEST_F(AudioPanel, FullScaleSamplesReadFullScaleAtEveryDepth)
{
    constexpr unsigned kChannels = 16;
    constexpr size_t kFrames = 48000 * 3 / 10; // the level window
    struct Case {
        const char *name;
        int32_t even, odd; // the samples of even and odd frames, as stored
        bool lone;         // only the last frame holds min, the rest silence
        // Full scale is 65536, held to 65535 to fit 16 bits. At 16 bits +max gives 32767 / 32768 *
        // 65536 = 65534; at 24 bits it is so close to full scale that it reads 65535.
        uint32_t rms[2], peak[2]; // at 16 and at 24 bits
    } cases[] = {
        // 32767 / 32768 of full scale reads a step below it at 16 bits.
        {"+max and -max alternating", 1, -1, false, {65534, 65535}, {65534, 65535}},
        {"+max and min alternating", 1, 0, false, {65535, 65535}, {65535, 65535}},
        {"min alone", 0, 0, true, {546, 546}, {65535, 65535}},
        {"DC at min", 0, 0, false, {65535, 65535}, {65535, 65535}},
    };
    for (const int depth : {16, 24}) {
        const int32_t max = (1 << (depth - 1)) - 1, min = -max - 1;
        // Samples are stored at the top of 32 bits: 16-bit ones move up by 16, 24-bit ones by 8.
        const int shift = 32 - depth;
        const size_t d = depth == 16 ? 0 : 1;
        // Case values: 1 stands for max, -1 for -max, 0 for min.
        auto stored = [&](int32_t code) { return code == 1 ? max : code == -1 ? -max : min; };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(depth) + "-bit " + c.name);
            build(8);
            std::vector<int32_t> samples(kFrames * kChannels, 0);
            for (size_t f = 0; f < kFrames; ++f) {
                int32_t v = stored(f % 2 ? c.odd : c.even);
                // One full-scale sample among 14400 frames has an RMS of 65536 / sqrt(14400) =
                // 65536 / 120, which reads 546, while its peak is still full scale.
                if (c.lone)
                    v = f + 1 == kFrames ? min : 0;
                // Fills channels 0 and 1 alike. The shift is done unsigned because v can be
                // negative; 16-bit min becomes 0x80000000.
                samples[f * kChannels] = samples[f * kChannels + 1] = int32_t(uint32_t(v) << shift);
            }
            felmarSimPushAudio(samples.data(), kFrames, kChannels);
            panel->audioTimeoutEvent();
            EXPECT_EQ(panel->rmsWord(0), c.rms[d] << 16 | c.rms[d]);
            EXPECT_EQ(panel->peakWord(0), c.peak[d] << 16 | c.peak[d]);
            const int h = panel->bar(0)->meterHeight();
            // 65536 is one more than a 16-bit half can hold. Peaks of 65534 and 65535 must still
            // come out at this mark's pixel.
            const long zeroDbfs = meters::dbPixel(65536, h, true, true);
            for (int bar : {0, 1}) {
                EXPECT_EQ(panel->bar(bar)->levelOffset(), meters::levelOffset(c.rms[d], h)) << bar;
                // A lone sample's RMS lies below the axis; the others fill
                // the bar up to the 0 dBFS mark.
                EXPECT_EQ(panel->bar(bar)->filled(), !c.lone) << bar;
                // The peak line at the 0 dBFS mark.
                EXPECT_EQ(panel->bar(bar)->peakOffset(), zeroDbfs) << bar;
            }
            // Each case starts from a fresh board, so no samples of the last one remain in the
            // level window. The panel goes first, then the board is closed, reset and reopened;
            // the reopening also leaves an open board for the tear-down.
            owner.reset();
            closeBoard();
            felmarSimReset();
            openBoard();
        }
    }
}

TEST_F(AudioPanel, UnansweredLevelsDrawNoPeakLine)
{
    build(8);
    // Closed only after the panel was built, so the panel is fully set up and just its readings go
    // unanswered.
    closeBoard();
    panel->audioTimeoutEvent();
    for (int i = 0; i < 8; ++i) {
        EXPECT_LE(panel->bar(i)->peakOffset(), 1) << i;
        EXPECT_FALSE(panel->bar(i)->filled()) << i;
    }
}

TEST_F(AudioPanel, ChannelCountChoosesRowsAndOnlyEvenCountsUpTo16)
{
    build(8);
    EXPECT_FALSE(panel->scaleB()->isVisible());
    EXPECT_FALSE(panel->bar(8)->isVisible());
    EXPECT_TRUE(panel->pairButton(3)->isVisible());
    EXPECT_FALSE(panel->pairButton(4)->isVisible());
    // With 8 channels all bars stand in one row; with 16, bar 8 starts a second row directly below
    // bar 0.
    EXPECT_EQ(panel->bar(7)->geometry().top(), panel->bar(0)->geometry().top());

    panel->setAudioChannels(16);
    EXPECT_TRUE(panel->scaleB()->isVisible());
    EXPECT_TRUE(panel->bar(15)->isVisible());
    EXPECT_TRUE(panel->pairButton(7)->isVisible());
    EXPECT_GT(panel->bar(8)->geometry().top(), panel->bar(0)->geometry().bottom());
    EXPECT_EQ(panel->bar(8)->geometry().left(), panel->bar(0)->geometry().left());

    // Zero, odd, negative and too large counts are ignored and leave the previous count of 16 in
    // place.
    for (int bad : {0, 3, 18, 32, -2}) {
        panel->setAudioChannels(bad);
        EXPECT_EQ(panel->audioChannels(), 16) << bad;
    }
}

TEST_F(AudioPanel, PairButtonSelectsOnlyItsPair)
{
    build(16);
    panel->pairButton(5)->click();
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(panel->pairButton(j)->isChecked(), j == 5) << j;
    // Comparing the whole list also catches a click that is reported twice.
    EXPECT_EQ(owner->pairs, std::vector<int>{5});
}

TEST_F(AudioPanel, LoudnessDisplayHidesPairButtonsAndLevelLists)
{
    build(16, meters::kScaleLufs);
    EXPECT_TRUE(panel->loudnessDisplay());
    for (int j = 0; j < 8; ++j)
        EXPECT_FALSE(panel->pairButton(j)->isVisible()) << j;
    EXPECT_TRUE(button("Config")->isVisible());
    // Looks at direct children only, which leaves out any list nested inside another child widget.
    for (QComboBox *list : panel->findChildren<QComboBox *>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(list->isVisible());

    QSettingsVmo().setValue(QStringLiteral("Settings/audioScaleType"), 0);
    // The setting was changed without telling the panel; this call makes it take up the new scale
    // and lay itself out again.
    panel->reposition();
    EXPECT_FALSE(panel->loudnessDisplay());
    EXPECT_TRUE(panel->pairButton(7)->isVisible());
    EXPECT_FALSE(button("Config")->isVisible());
}

TEST_F(AudioPanel, ListsAreFilledOnceWithTheirEntries)
{
    build(8);
    for (int i = 0; i < 3; ++i) {
        // The first pass keeps the size, the next two widen the panel by a pixel each and so cause
        // new layouts. Lists refilled on a layout would show multiples of their counts, such as 6
        // instead of 3.
        panel->resize(kPanelWidth + i, kPanelHeight);
        QCoreApplication::processEvents();
    }
    std::vector<int> counts;
    for (QComboBox *list : panel->findChildren<QComboBox *>(QString(), Qt::FindDirectChildrenOnly))
        counts.push_back(list->count());
    EXPECT_EQ(counts, (std::vector<int>{3, 8, 5}));
}

TEST_F(AudioPanel, LoudnessWithoutReadingIsEmptyAndUncounted)
{
    build(16, meters::kScaleLufs);
    panel->audioTimeoutEvent();
    // No meter is configured: every reading is "none".
    for (int m = 0; m < 10; ++m)
        EXPECT_EQ(panel->loudnessReading(m), meters::kNoLoudness) << m;
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(panel->bar(i)->filled()) << i;
    panel->setHighestLoudness(0);
    EXPECT_FALSE(panel->getHighestLoudness().level) << "no reading is no figure, not 0 LUFS";
    EXPECT_FALSE(panel->getAvgLoudness().level);
    EXPECT_FALSE(panel->loudnessMeterSetUp()) << "the display asks for a format";

    char format[] = "stereo2";
    kvCFGValueString(KVCFG_SHARED, "HKX\\Advanced\\AudioMeters", "LoudnessMeterFormat5", format, nullptr,
                     KVCFG_WRITE);
    // The newly stored format is noticed on the next timer pass, without the dialog having been
    // accepted.
    panel->audioTimeoutEvent();
    EXPECT_TRUE(panel->loudnessMeterSetUp()) << "any meter with a format is a set-up";

    closeBoard();
    panel->onLoudnessCfgAcpt();
    EXPECT_EQ(panel->loudnessReading(0), meters::kNoLoudness) << "no answer is no reading, not 0 LU";
}

TEST_F(AudioPanel, PeakHoldFollowsTheModeList)
{
    build(8);
    QComboBox *peakMode = nullptr;
    // The peak mode list is recognised by its five entries; the other two lists have three and
    // eight. A sixth mode would make the assertion below stop the test.
    for (QComboBox *list : panel->findChildren<QComboBox *>(QString(), Qt::FindDirectChildrenOnly))
        if (list->count() == 5)
            peakMode = list;
    ASSERT_NE(peakMode, nullptr);
    peakMode->setCurrentIndex(3);  // "Hold Peak Infinite"
    feedSquare(1u, 0.5);
    panel->audioTimeoutEvent();
    const int64_t loud = panel->bar(0)->peakOffset();
    // Replaces the loud signal in the level window, so an unchanged peak can only come from the
    // hold.
    feedSquare(1u, 0.1);
    panel->audioTimeoutEvent();
    EXPECT_EQ(panel->bar(0)->peakOffset(), loud);
    peakMode->setCurrentIndex(0);
    panel->audioTimeoutEvent();
    // Offsets grow downwards, so a greater one is a lower peak. Leaving the hold mode releases the
    // old peak at the next reading.
    EXPECT_GT(panel->bar(0)->peakOffset(), loud);
}

TEST_F(AudioPanel, FreezeWithoutTypeFreezesTheFrame)
{
    build(8);
    felmarSimJournalClear();
    button("Freeze")->click();
    EXPECT_TRUE(panel->frozen());
    // Freezing also sends one caption block, with value 1 and value3 0, whatever caption type is
    // set.
    const std::vector<MEDIACMD> captions = sent(MCV_CAPTION_DECODE);
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_EQ(captions[0].value, 1);
    EXPECT_EQ(captions[0].value3, 0);
    const std::vector<MEDIACMD> freezes = sent(MCV_FREEZE_MODE);
    ASSERT_EQ(freezes.size(), 1u);
    EXPECT_EQ(freezes[0].value, 3);
    EXPECT_EQ(freezes[0].validMask, 0x10140u);
    // The fallback type is written to the settings too. The default of -1 shows that the 3 was
    // really stored.
    EXPECT_EQ(intViremo(QStringLiteral("freeze_type"), -1), 3);
    EXPECT_TRUE(button("Frame"));

    // Stored while frozen, so that releasing the freeze has a caption type to restore: the caption
    // block then carries this 3, with value3 back at 1.
    QSettingsVmo().setValue(QStringLiteral("Settings/ccType"), 3);
    felmarSimJournalClear();
    panel->cmdPressFreeze();
    EXPECT_FALSE(panel->frozen());
    EXPECT_EQ(sent(MCV_FREEZE_MODE).at(0).value, 0);
    EXPECT_EQ(sent(MCV_CAPTION_DECODE).at(0).value, 3);
    EXPECT_EQ(sent(MCV_CAPTION_DECODE).at(0).value3, 1);
}

TEST_F(AudioPanel, ChoosingATypeSendsOnlyWhileFrozen)
{
    build(8);
    felmarSimJournalClear();
    panel->onFreezeFrameLive();
    EXPECT_TRUE(sent(MCV_FREEZE_MODE).empty());
    // The choice is kept and shown although nothing was sent; the next freeze uses it and sends 8.
    EXPECT_TRUE(button("Live"));
    panel->cmdPressFreeze();
    EXPECT_EQ(sent(MCV_FREEZE_MODE).at(0).value, 8);
    panel->onFreezeField1();
    // The second block since the journal was cleared: a new type chosen during a freeze goes out
    // at once, with no further click.
    EXPECT_EQ(sent(MCV_FREEZE_MODE).at(1).value, 2);

    felmarSimJournalClear();
    // Clears only the panel's own state. The board receives no block, not even one that ends the
    // freeze.
    panel->resetFreezeAndLineSel();
    EXPECT_FALSE(panel->frozen());
    EXPECT_EQ(journalSize(), 0u);
}

TEST_F(AudioPanel, LineSelectNarrowsTheRegionToOneClampedLine)
{
    build(8);
    QSignalSpy lines(panel, &QAudioMeterCtrl::audioLineChanged);
    panel->onDataLineChanged(42);
    felmarSimJournalClear();
    button("Line Sel")->click();
    ASSERT_TRUE(panel->lineSelected());
    std::vector<MEDIACMD> regions = sent(MCV_ACTIVE_REGION);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].validMask, 0x10560u);
    EXPECT_EQ(regions[0].extra3, 1920);
    EXPECT_EQ(regions[0].value2, 0);
    EXPECT_EQ(regions[0].value3, 1);
    ASSERT_FALSE(lines.isEmpty());
    // The signal carries the picture line, not the data line. Only the last emission is checked,
    // as there may have been several.
    EXPECT_EQ(lines.last().at(0).toInt(), 0);

    panel->onDataLineChanged(2000);
    // 2000 is held to 1122, which is 42 + 1080, and the region sent becomes 1080 to 1081.
    EXPECT_EQ(edit()->value(), 1122);
    regions = sent(MCV_ACTIVE_REGION);
    EXPECT_EQ(regions.back().value2, 1080);
    EXPECT_EQ(regions.back().value3, 1081);
    // QRect counts both corner points as inside. The one-line region keeps the end values 1920 and
    // 1081 as they were sent, while the whole frame is described by its last column and line, 1919
    // and 1079.
    EXPECT_EQ(getActiveRegion(), QRect(QPoint(0, 1080), QPoint(1920, 1081)));

    button("Line Sel")->click();
    EXPECT_FALSE(panel->lineSelected());
    EXPECT_EQ(getActiveRegion(), QRect(QPoint(0, 0), QPoint(1919, 1079)));
}

TEST_F(AudioPanel, LineSelectOffWithoutBoardKeepsAWholeFrame)
{
    build(8);
    button("Line Sel")->click();
    closeBoard();
    // This click cannot get an answer from the board, yet the region, which is kept outside the
    // panel, must return to the whole frame.
    button("Line Sel")->click();
    EXPECT_FALSE(panel->lineSelected());
    EXPECT_EQ(getActiveRegion(), QRect(QPoint(0, 0), QPoint(1919, 1079)));
}

TEST_F(AudioPanel, InterlacedLinesSkipTheFieldGap)
{
    build(8);
    g_vidSignalLineOffset = 21;
    g_vidSignalIOffset = 584;
    g_vidSignalInterlaced = true;
    panel->onDataLineChanged(539);
    // The result depends on the line set before. 540 after 539 is a step up and lands on 584; 583
    // after 584 is a step down and lands on 539. The order of these calls therefore matters.
    panel->onDataLineChanged(540);
    EXPECT_EQ(edit()->value(), 584) << "stepping up jumps over the gap";
    panel->onDataLineChanged(583);
    EXPECT_EQ(edit()->value(), 539) << "stepping down from the last line jumps back";
}

} // namespace

#include "test_audio_panel.moc"
