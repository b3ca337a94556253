// The scope view on the simulated board: what it sends at start, for its
// panels' draw records, around a channel re-open, and what it paints.
#include "scopetest.h"

#include "GLVideo.h"
#include "GLVideoContainer.h"
#include "appglobals.h"
#include "boardgateway.h"
#include "framedataview.h"
#include "mainwindow.h"
#include "../app/mainwindowinside.h"
#include "viremoresources.h"
#include "renderthread.h"
#include "scopeview.h"
#include "settingsvmo.h"
#include "vidsignal.h"

#include <dudureziz_sim.h>
#include <pontel_sim.h>
#include <zivereraz.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Simulated milliseconds, not wall time: SetUp puts the clock here, and TearDown hands the system
// clock back.
constexpr uint32_t kStartMs = 2000000;

// The view talks to the simulated board through process-wide globals, so SetUp must bring each of
// them to a known value before a view exists. The tests then read what the board received from its
// journal.
class ScopeView : public testing::Test {
protected:
    void SetUp() override
    {
        pontelSimSetTime(kStartMs);
        felmarSimReset();
        felmarSimSetJournalCapacity(4096);
        QSettingsVmo().clear();
        // With a zero handle the view opens the channel itself and sends its start values; a
        // handle left over from another test would suppress them.
        g_dChanInt = 0;
        gdwBoard = 0;
        gqstrNetworkAddress.clear();
        std::strcpy(g_szApplicationName, "viremo");
        main = std::make_unique<FakeMainWindow>();
    }
    void TearDown() override
    {
        // The view was built on the main window, so it has to go before main is reset. Tests that
        // never call build() leave the pointer null and skip this.
        if (view) {
            view->close();
            delete view;
        }
        main.reset();
        // Closes the channel whether the view or the test opened it. After a failed open the
        // handle is 0 and there is nothing to close.
        if (g_dChanInt)
            avClose(&g_dChanInt);
        felmarSimReset();
        pontelSimUseSystemClock();
    }
    // Kept out of SetUp so that a test can first open a channel, take the board away or set
    // gdwBoard, all of which have to be in place when the view is constructed. The 1920x1080 size
    // is the basis for the quadrant and region numbers in the tests below.
    void build()
    {
        view = new QScopeView(main.get());
        view->resize(1920, 1080);
    }

    std::unique_ptr<FakeMainWindow> main;
    QScopeView *view = nullptr;
};

TEST_F(ScopeView, OpensTheChannelAndSendsItsStartValues)
{
    build();
    ASSERT_NE(g_dChanInt, 0u);
    const std::vector<MEDIACMD> sets = setsReceived();
    const uint32_t expected[] = {MCV_VIDEO_DELAY, MCV_MODE_WORD, MCV_VBLANK_ENABLE, MCV_RENDER_ENABLE,
                                 MCV_CAPTION_DECODE, MCV_AUDIO_SCALE, MCV_DRAW_OBJECT};
    // More sets may follow the start values, so only the leading seven are fixed, in this order.
    // It is an ASSERT because the lines below index up to sets[6].
    ASSERT_GE(sets.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(sets[i].valueId, expected[i]) << i;
    EXPECT_EQ(sets[0].value2, 4);
    EXPECT_EQ(sets[0].validMask, 0x10100u);
    EXPECT_EQ(sets[1].value, 3);
    EXPECT_EQ(sets[2].value, 3);
    EXPECT_EQ(sets[3].value, 1);
    EXPECT_EQ(sets[3].validMask, 0x10050u);
    EXPECT_STREQ(sets[3].text, "viremo");
    EXPECT_EQ(sets[4].validMask, 0x10450u);
    EXPECT_EQ(sets[6].value2, 1);
    EXPECT_EQ(sets[6].validMask, 0x10550u);
    EXPECT_EQ(view->renderState()->canvasSize(), QSize(1920, 1080));
    // Priority is read on the test's own thread, the one that built the view.
    EXPECT_EQ(kvOSGetThreadPriority(kvOSGetCurrentThread()), 15);
}

TEST_F(ScopeView, BuiltOnAnOpenChannelSendsNoStartValues)
{
    // Opened before build(), so the view finds a non-zero handle and adopts it. The delay and mode
    // word are then not sent again, while rendering is still enabled once.
    g_dChanInt = avOpen(1, 0xFF, 0x700, nullptr, 0, 0, 0);
    build();
    EXPECT_TRUE(setsReceived(MCV_VIDEO_DELAY).empty());
    EXPECT_TRUE(setsReceived(MCV_MODE_WORD).empty());
    EXPECT_EQ(setsReceived(MCV_RENDER_ENABLE).size(), 1u);
    EXPECT_EQ(view->currentWidth(), 1920);
}

// With no channel the canvas stays at 1280x720 even though build() resizes the widget to
// 1920x1080, and nothing at all is sent.
TEST_F(ScopeView, WithoutABoardItStillBuildsOnTheDefaultCanvas)
{
    felmarSimSetNoBoard(1);
    build();
    EXPECT_EQ(g_dChanInt, 0u);
    EXPECT_EQ(view->renderState()->canvasSize(), QSize(1280, 720));
    EXPECT_EQ(felmarSimJournalCount(), 0u);
}

TEST_F(ScopeView, CaptionAndAudioScaleFromTheSettings)
{
    build();
    // Scale 257 gives value 1 with value3 1, and 512 gives value 1 with value3 0; 0, 0x40000 and
    // 999 all fall back to value 0. Caption type 0 still sends value 1, and value3 0 is what tells
    // it from type 1. The -1 entries are never compared, because their mask is 0x10040.
    const struct { int ccType, scale; int32_t ccValue, ccValue3, value, value3; uint32_t mask; } cases[] = {
        {0, 0, 1, 0, 0, -1, 0x10040}, {3, 257, 3, 1, 1, 1, 0x10540}, {1, 512, 1, 1, 1, 0, 0x10540},
        {0, 0x40000, 1, 0, 0, -1, 0x10040}, {0, 999, 1, 0, 0, -1, 0x10040},
    };
    for (const auto &c : cases) {
        QSettingsVmo settings;
        settings.setValue("Settings/ccType", c.ccType);
        settings.setValue("Settings/audioScaleType", c.scale);
        // The values must be written out before sigInit() reads the settings.
        settings.sync();
        felmarSimJournalClear();
        view->sigInit();
        const auto cc = setsReceived(MCV_CAPTION_DECODE);
        const auto scale = setsReceived(MCV_AUDIO_SCALE);
        ASSERT_EQ(cc.size(), 1u);
        ASSERT_EQ(scale.size(), 1u);
        EXPECT_EQ(cc[0].value, c.ccValue) << c.ccType;
        EXPECT_EQ(cc[0].value3, c.ccValue3) << c.ccType;
        EXPECT_EQ(scale[0].value, c.value) << c.scale;
        EXPECT_EQ(scale[0].value2, 3);
        EXPECT_EQ(scale[0].extra1, 0);
        EXPECT_EQ(scale[0].validMask, c.mask) << c.scale;
        // Under the shorter mask value3 and extra2 are not checked, so they are compared only for
        // the two scales that send 0x10540.
        if (c.mask == 0x10540) {
            EXPECT_EQ(scale[0].value3, c.value3) << c.scale;
            EXPECT_EQ(scale[0].extra2, c.scale) << "the board's loudness display names the units by it";
        }
    }
}

TEST_F(ScopeView, DrawRecordCarriesTheQuadrant)
{
    build();
    // Four panels on 1920x1080 make quadrants of 960x540, so panel 3, at the lower right, starts
    // at x 960, y 540.
    view->setDisplayCount(4);
    felmarSimJournalClear();
    view->setDrawInfo(3, 1, 1, 3, 0, 0, 0, 50, false);
    const auto sets = setsReceived();
    // One change makes four sets: rendering off, the record, the panel quality, rendering on. The
    // record is thus never changed while the board is drawing.
    ASSERT_EQ(sets.size(), 4u);
    EXPECT_EQ(sets[0].valueId, uint32_t(MCV_RENDER_ENABLE));
    EXPECT_EQ(sets[0].value, 0);
    const MEDIACMD &record = sets[1];
    EXPECT_EQ(record.valueId, uint32_t(MCV_DRAW_RECORD));
    EXPECT_EQ(record.index, 3);
    EXPECT_EQ(record.value, 3);
    EXPECT_EQ(record.validMask, 0x12570u);
    EXPECT_EQ(record.extra1, 500);
    // Position is packed as x in the high half and y in the low half, here 0x03C0021C. The next
    // field packs width and height the same way; in this quadrant the two happen to be equal.
    EXPECT_EQ(record.extra2, 960 << 16 | 540);
    EXPECT_EQ(record.extra3, 960 << 16 | 540);
    EXPECT_EQ(record.aux, 10);
    // Only this one bit is required; the other bits of value2 are left open.
    EXPECT_EQ(record.value2 & 0x800000, 0x800000);
    const MEDIACMD &quality = sets[2];
    EXPECT_EQ(quality.valueId, uint32_t(MCV_PANEL_QUALITY));
    EXPECT_EQ(quality.validMask, 0x10560u);
    EXPECT_EQ(quality.value3, 0x10001000);
    EXPECT_EQ(sets[3].valueId, uint32_t(MCV_RENDER_ENABLE));
    EXPECT_EQ(sets[3].value, 1);
}

TEST_F(ScopeView, RenderStateRecordRules)
{
    build();
    RenderThread *r = view->renderState();
    r->setKVDraw(1, 2);
    r->setKVDraw(1, 3);
    EXPECT_EQ(r->record(1).flags & 0x10000000, 0x10000000u);

    felmarSimJournalClear();
    // At the origin position and size differ, which shows which field is which: extra2 is 0 and
    // extra3 holds 960x540.
    r->setKVDrawRect(2, 0, 0, 960, 540, true);
    auto records = setsReceived(MCV_DRAW_RECORD);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].extra2, 0);
    EXPECT_EQ(records[0].extra3, 0x03C0021C);

    felmarSimJournalClear();
    // The two-argument form addresses one panel, sends the number as given and returns it; a panel
    // quality set follows the record.
    EXPECT_EQ(view->setIntensity(0, 40), 40u);
    const auto sets = setsReceived();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].value3, 40);
    EXPECT_EQ(sets[1].valueId, uint32_t(MCV_PANEL_QUALITY));

    felmarSimJournalClear();
    // The one-argument form goes out with index -1 instead of a panel number, and its value is
    // multiplied by ten: 7 becomes 70.
    view->setIntensity(7u);
    records = setsReceived(MCV_DRAW_RECORD);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].index, -1);
    EXPECT_EQ(records[0].value3, 70);
    EXPECT_EQ(records[0].validMask, 0x12540u);

    felmarSimJournalClear();
    EXPECT_EQ(view->setDrawFlags(2, 0xFFFFFFFFu, true), r->record(2).flags);
    EXPECT_EQ(felmarSimJournalCount(), 0u);

    view->setAudioMon(1);
    const auto pair = setsReceived(MCV_AUDIO_MONITOR_PAIR);
    ASSERT_EQ(pair.size(), 1u);
    EXPECT_EQ(pair[0].value, 1);
    EXPECT_EQ(pair[0].validMask, 0x10000u);
}

// Resizing to the same size still detaches and reattaches the draw object but sends no records. A
// new size sends one record for each displayed panel, here 0 and 1.
TEST_F(ScopeView, CanvasResizeResendsRecordsOnlyForANewSize)
{
    build();
    RenderThread *r = view->renderState();
    r->setDisplayCount(2);
    const QSize now = r->canvasSize();
    felmarSimJournalClear();
    r->sizeKVDraw(now);
    EXPECT_TRUE(setsReceived(MCV_DRAW_RECORD).empty());
    EXPECT_EQ(setsReceived(MCV_DRAW_OBJECT).size(), 2u);  // detached, attached again
    // Taken before the real resize: the count must be the same afterwards, so a draw object made
    // for the new size has to replace the old one rather than add to it.
    const int live = dudurezizSimLiveObjects();
    felmarSimJournalClear();
    r->sizeKVDraw(QSize(640, 360));
    const auto records = setsReceived(MCV_DRAW_RECORD);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].index, 0);
    EXPECT_EQ(records[1].index, 1);
    EXPECT_EQ(dudurezizSimLiveObjects(), live);
    DUDUREZIZ_SIM_CANVAS canvas{};
    ASSERT_EQ(dudurezizSimCanvas(r->drawObject(), &canvas), 0);
    EXPECT_EQ(canvas.width, 640);
    EXPECT_EQ(canvas.height, 360);
    EXPECT_EQ(r->xDim(), 640);
    EXPECT_EQ(r->yDim(), 360);
}

// Type 8 on panel 0 shows the data view, cuts the container to one quadrant and makes the picture
// quadrant -2. Type 254 undoes this and brings back the four quadrants set before.
TEST_F(ScopeView, DataViewTogglesWithTypeEight)
{
    build();
    view->setDisplayCount(4);
    view->setDrawType(0, 0, 0, 8, false);
    EXPECT_FALSE(view->frameData()->isHidden());
    EXPECT_EQ(view->container()->visibleQuads(), 1);
    EXPECT_EQ(view->getPictureQuad(), -2);
    felmarSimJournalClear();
    // Asking for the type already in force must send nothing.
    view->setDrawType(0, 0, 0, 8, false);
    EXPECT_EQ(felmarSimJournalCount(), 0u);
    view->setDrawType(0, 0, 0, 254, false);
    EXPECT_TRUE(view->frameData()->isHidden());
    EXPECT_EQ(view->container()->visibleQuads(), 4);
    EXPECT_EQ(view->getPictureQuad(), 0);
}

// The first poll emits because no frame has been reported yet. The second sees the same frame and
// stays silent; advancing the board by one frame makes the third emit again.
TEST_F(ScopeView, FramePollEmitsOnAChangeOnly)
{
    build();
    QSignalSpy spy(view, &QScopeView::changeFrameInfo);
    view->onFrameTimeout();
    view->onFrameTimeout();
    EXPECT_EQ(spy.count(), 1);
    felmarSimAdvanceFrames(1);
    view->onFrameTimeout();
    EXPECT_EQ(spy.count(), 2);
}

// The fixture provides just a FakeMainWindow, so the poll has no real MainWindow to work with and
// must leave the board alone.
TEST_F(ScopeView, StatePollWaitsForTheMainWindow)
{
    build();
    felmarSimJournalClear();
    view->onStateTimeout();
    EXPECT_EQ(felmarSimJournalCount(), 0u);
}

TEST_F(ScopeView, StatePollStopsOnlyALiveUnfrozenInput)
{
    initViremoResources();
    MainWindow window(nullptr);
    ASSERT_EQ(g_pMainWindow, &window);
    // This is the window's own view. The fixture's pointer stays null, so TearDown does not delete
    // a view that belongs to the window.
    QScopeView *own = inside(window).m_scopeView;
    MEDIACMD play = mediaCmdBare(MCMD_PLAY);
    // Puts the transport in play, so that there is something for the poll to stop.
    SetMode(&play);
    // Counts every stop since the journal was last cleared, so the counts add up across polls: 0
    // while the freeze mode reads 3, then 1 once it reads 0.
    const auto stops = [] {
        int n = 0;
        for (const MEDIACMD &b : blocksReceived())
            n += b.command == MCMD_STOP;
        return n;
    };
    felmarSimJournalClear();
    scriptValue(MCV_FREEZE_MODE, 3);
    own->onStateTimeout();
    EXPECT_EQ(stops(), 0);
    scriptValue(MCV_FREEZE_MODE, 0);
    own->onStateTimeout();
    EXPECT_EQ(stops(), 1);
    felmarSimJournalClear();
    own->onStateTimeout();  // the stop put the transport in state 4
    EXPECT_EQ(stops(), 0);
}

// The calls bypass the menu action, yet its check mark has to follow them, or the menu would show
// the wrong state.
TEST_F(ScopeView, FreezeAndThawSendTheFreezeValue)
{
    build();
    felmarSimJournalClear();
    view->freeze();
    EXPECT_TRUE(view->freezeAction()->isChecked());
    view->thaw();
    EXPECT_FALSE(view->freezeAction()->isChecked());
    const auto sets = setsReceived(MCV_FREEZE);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].value, 1);
    EXPECT_EQ(sets[1].value, 0);
    EXPECT_EQ(sets[0].validMask, 0u);
}

// One notch of 120 changes the zoom by 0.05, so 18 notches lead from 1.0 to 1.9 and the remaining
// 12 of the 30 must have no effect. Releasing the right button returns to 1.0.
TEST_F(ScopeView, WheelZoomsBetweenOneAndOnePointNine)
{
    build();
    const auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &e);
    };
    wheel(-120);
    EXPECT_DOUBLE_EQ(view->zoomFactor(), 1.0);
    for (int i = 0; i < 30; ++i)
        wheel(120);
    // Repeated steps of 0.05 gather rounding error, hence the tolerance. The next check compares
    // with the value actually reached, to show that a further notch adds nothing.
    EXPECT_NEAR(view->zoomFactor(), 1.9, 1e-6);
    const double top = view->zoomFactor();
    wheel(120);
    EXPECT_DOUBLE_EQ(view->zoomFactor(), top);
    wheel(-120);
    EXPECT_NEAR(view->zoomFactor(), 1.85, 1e-6);
    QTest::mouseRelease(view, Qt::RightButton);
    EXPECT_DOUBLE_EQ(view->zoomFactor(), 1.0);
}

// The required order is rendering off, draw object detached, start values, draw object attached,
// records and region, rendering on. Drawing must not run while the channel under it is being
// replaced.
TEST_F(ScopeView, ReopenSendsTheStartValuesAndReattaches)
{
    build();
    QSignalSpy pushed(view, &QScopeView::pushAvSyncPos);
    const uint64_t before = g_dChanInt;
    felmarSimJournalClear();
    view->reinitializeChannel();
    EXPECT_NE(g_dChanInt, 0u);
    // The new handle must differ from the old one, otherwise the panel check at the end could not
    // tell a stale channel from the current one.
    EXPECT_NE(g_dChanInt, before);
    EXPECT_EQ(pushed.count(), 1);
    std::vector<uint32_t> ids;
    for (const MEDIACMD &s : setsReceived())
        ids.push_back(s.valueId);
    const std::vector<uint32_t> head = {MCV_RENDER_ENABLE, MCV_DRAW_OBJECT, MCV_VIDEO_DELAY, MCV_MODE_WORD,
                                        MCV_VBLANK_ENABLE, MCV_DRAW_OBJECT, MCV_DRAW_RECORD, MCV_ACTIVE_REGION,
                                        MCV_RENDER_ENABLE};
    ASSERT_GE(ids.size(), head.size());
    EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.begin() + long(head.size())), head);
    const auto region = setsReceived(MCV_ACTIVE_REGION);
    EXPECT_EQ(region[0].validMask, 0x10520u);
    // Only the width and height are checked, as differences, so the region may start anywhere:
    // extra2 and extra3 are its horizontal bounds, value2 and value3 its vertical ones.
    EXPECT_EQ(region[0].extra3 - region[0].extra2, 1920);
    EXPECT_EQ(region[0].value3 - region[0].value2, 1080);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(view->panel(i)->channel(), reinterpret_cast<void *>(uintptr_t(g_dChanInt)));
}

TEST_F(ScopeView, FailedReopenKeepsTheActiveRegion)
{
    build();
    // Arguments are left, right, top, bottom. The comparison below builds the rectangle from its
    // two corners, because QRect counts the corner pixel in and its width would read 1921.
    setActiveRegion(0, 1920, 41, 1121);
    // The board goes away after the view was built, so it is the re-open that fails. The handle
    // ends at 0, but the region must survive.
    felmarSimSetNoBoard(1);
    view->reinitializeChannel();
    EXPECT_EQ(g_dChanInt, 0u);
    EXPECT_EQ(getActiveRegion(), QRect(QPoint(0, 41), QPoint(1920, 1121)));
}

TEST_F(ScopeView, ReopenWithSwitchesWritesTheStoreAndReopensSetup)
{
    gdwBoard = 21;
    build();
    QSignalSpy pushed(view, &QScopeView::pushAvSyncPos);
    felmarSimJournalClear();
    // Of the 21 switches, the 14th (7) and the 16th (9) are non-zero and distinct, so a shifted
    // argument would show up in the wrong stored name.
    view->reinitializeChannelAndReopenSetup(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 9, 0, 0, 0, 0, 0);
    EXPECT_EQ(pushed.count(), 1);
    // Starts at a value no switch has, so a 0 read back must have come from the store.
    uint32_t v = 0xFFFF;
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, "HKX\\Advanced\\AvHAL", "DisableMatroxFabric", &v, 0), 0);
    EXPECT_EQ(v, 0u);
    kvCFGValueDword(KVCFG_SHARED, "HKX\\Advanced\\AvHAL", "DisableAVMediafile", &v, 0);
    EXPECT_EQ(v, 7u);
    kvCFGValueDword(KVCFG_SHARED, "HKX\\Advanced\\AvHAL", "DisableAVStream", &v, 0);
    EXPECT_EQ(v, 9u);
    EXPECT_EQ(QSettingsVmo().value("board").toInt(), 21);
    // Unlike the plain re-open, this path sends no mode word, and its region carries 1920 and 1080
    // as absolute bounds under a different mask.
    EXPECT_TRUE(setsReceived(MCV_MODE_WORD).empty());
    const auto region = setsReceived(MCV_ACTIVE_REGION);
    ASSERT_EQ(region.size(), 1u);
    EXPECT_EQ(region[0].validMask, 0x10560u);
    EXPECT_EQ(region[0].extra3, 1920);
    EXPECT_EQ(region[0].value3, 1080);
    // Setup is not shown within the call but later from the event loop, which the next line runs
    // for up to two seconds.
    EXPECT_EQ(main->setupShown, 0);
    QTRY_COMPARE_WITH_TIMEOUT(main->setupShown, 1, 2000);
}

// A reset with the get command returns the board's value and sends nothing. With the set command
// it writes the switch if the board reports it as non-zero, so the unscripted first call sends
// none.
TEST_F(ScopeView, ConfigSwitchIsSetOnlyWhenTheBoardAsks)
{
    build();
    RenderThread *r = view->renderState();
    felmarSimJournalClear();
    r->reset(MCMD_SET_VALUE);
    EXPECT_TRUE(setsReceived(MCV_CONFIG_SWITCH).empty());
    scriptValue(MCV_CONFIG_SWITCH, 1);
    EXPECT_EQ(r->reset(MCMD_GET_VALUE), 1);
    EXPECT_TRUE(setsReceived(MCV_CONFIG_SWITCH).empty());
    r->reset(MCMD_SET_VALUE);
    EXPECT_EQ(setsReceived(MCV_CONFIG_SWITCH).size(), 1u);
}

TEST_F(ScopeView, ContextMenuNamesTheDataViewEntry)
{
    build();
    view->show();
    // popMenu() must return while the menu is open, and it renews the entry's text each time. The
    // entry names the view it would switch to, not the one on show.
    view->popMenu();
    EXPECT_EQ(view->dataViewAction()->text(), QString("Data View"));
    view->contextMenu()->hide();
    view->frameData()->show();
    view->popMenu();
    EXPECT_EQ(view->dataViewAction()->text(), QString("Scope View"));
    view->contextMenu()->hide();
}

} // namespace

namespace {

// Inputs -1 and 0 both count as no signal. When input and system format are equal the text is just
// dots; the format names appear only when the two differ.
TEST(ViewStatusText, ByInputAndSystemFormat)
{
    EXPECT_EQ(viewStatusText(-1, 0x1234, "", "1080p"), QString("No Signal"));
    EXPECT_EQ(viewStatusText(0, 0x1234, "", "1080p"), QString("No Signal"));
    EXPECT_EQ(viewStatusText(0x1234, 0x1234, "1080p", "1080p"), QString("..."));
    EXPECT_EQ(viewStatusText(0x1234, 0x4321, "1080i", "1080p"), QString("Input 1080i \nOutput 1080p"));
}

TEST_F(ScopeView, PaintsTheSwitchMessageInGrey)
{
    build();
    // Hidden so that the panels do not cover what the view itself paints.
    view->container()->hide();
    // Announced twice but ended once below: the state is a flag, not a count, so a single end has
    // to clear it.
    view->onSignalFormatSwitching();
    view->onSignalFormatSwitching();
    EXPECT_TRUE(view->isSignalFormatSwitching());
    const QImage shot = view->grab().toImage();
    // Samples every second pixel in both directions and counts exact matches only, so blended
    // glyph edges do not count. The low threshold leaves room for different fonts.
    int grey = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            grey += shot.pixel(x, y) == qRgb(175, 175, 175);
    EXPECT_GT(grey, 50);
    EXPECT_EQ(shot.pixel(5, 5), qRgb(0, 0, 0));
    view->onSignalFormatSwitched();
    EXPECT_FALSE(view->isSignalFormatSwitching());
    // The board keeps the colour space in force across a switch: the stored
    // one sent here made the same input read differently after it.
    EXPECT_TRUE(setsReceived(MCV_COLOR_SPACE).empty());
}

} // namespace
