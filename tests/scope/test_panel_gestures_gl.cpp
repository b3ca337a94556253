// The panel's mouse and wheel in a real GL context: crosshair gestures, the
// wheel's zoom and its limits, pan, the lock and the no-pan types, the
// selection drag into the board's active region, Ctrl+double-click freeze,
// and the pixel read from the panel's own framebuffer.
#include "scopetest.h"

#include "GLVideo.h"
#include "boardgateway.h"
#include "vidsignal.h"

#include <pontel_sim.h>

#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets a freshly reset simulated board, an open channel and a shown 960 x 600 panel,
// number 3, with a 1920 x 1080 picture. Input goes in as Qt events; results are read from the
// panel, from g_activeRegion or from the set commands the board received. The picture fits at half
// scale, 960 x 540, leaving bars of 30 rows above and below, and the positions used in the tests
// count on that.
class Gestures : public testing::Test {
protected:
    void SetUp() override
    {
        felmarSimReset();
        felmarSimSetJournalCapacity(4096);
        g_dChanInt = avOpen(1, 0xFF, 0x700, nullptr, 0, 0, 0);
        ASSERT_NE(g_dChanInt, 0u);
        panel = std::make_unique<GLVideo>(3, nullptr);
        panel->resize(960, 600);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        QTRY_VERIFY(panel->context() && panel->context()->isValid());
        panel->SetVideoSize(1920, 1080);
        panel->setChannel(reinterpret_cast<void *>(uintptr_t(g_dChanInt)));
        // The region is a global that outlives a test, so every test starts from the full frame
        // whatever an earlier drag left.
        g_activeRegion = QRect(0, 0, 1920, 1080);
    }
    void TearDown() override
    {
        // The panel goes first, since it was given the channel that is closed next. gtest also
        // comes here after a failed ASSERT in SetUp, when the panel may still be null; reset()
        // accepts that.
        panel.reset();
        avClose(&g_dChanInt);
        felmarSimReset();
    }
    // Sends one wheel event at the panel's centre, with delta as the vertical angle; 120 is one
    // notch of a common wheel. sendEvent delivers before it returns, so the zoom can be checked
    // straight away.
    void wheel(int delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPoint at(480, 300);
        QWheelEvent e(QPointF(at), QPointF(panel->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel.get(), &e);
    }
    std::unique_ptr<GLVideo> panel;
};

TEST_F(Gestures, CrosshairsAddRemoveAndKeepTwentyThree)
{
    QTest::mouseClick(panel.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 120));
    ASSERT_EQ(panel->crosshairs().size(), 1);
    EXPECT_EQ(panel->crosshairs()[0]->type, 0);
    EXPECT_EQ(panel->crosshairs()[0]->x1, 100);
    EXPECT_EQ(panel->crosshairs()[0]->y1, 120);
    // Shift+Ctrl drags a line whose end follows the mouse.
    QTest::mousePress(panel.get(), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(10, 10));
    // Built by hand to carry the held left button but no modifiers: the line's end must follow
    // even with Shift and Ctrl released.
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 60), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel.get(), &move);
    QTest::mouseRelease(panel.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    ASSERT_EQ(panel->crosshairs().size(), 2);
    EXPECT_EQ(panel->crosshairs()[1]->type, 1);
    EXPECT_EQ(panel->crosshairs()[1]->x2, 50);
    EXPECT_EQ(panel->crosshairs()[1]->y2, 60);
    QTest::mouseClick(panel.get(), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier, QPoint(5, 5));
    EXPECT_EQ(panel->crosshairs().size(), 1);
    // One crosshair is left, and 30 more at x 200 to 229 make 31. Keeping 23 drops the eight
    // oldest, the earlier one and those at 200 to 206, so the first is now at 207.
    for (int i = 0; i < 30; ++i)
        QTest::mouseClick(panel.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(200 + i, 200));
    ASSERT_EQ(panel->crosshairs().size(), 23);
    EXPECT_EQ(panel->crosshairs().last()->x1, 229);
    EXPECT_EQ(panel->crosshairs().first()->x1, 207);
    // Shift and the right button remove them all, keeping pan and zoom.
    wheel(120);
    QTest::mouseClick(panel.get(), Qt::RightButton, Qt::ShiftModifier, QPoint(5, 5));
    EXPECT_TRUE(panel->crosshairs().isEmpty());
    EXPECT_FLOAT_EQ(panel->zoomX(), 1.1f);
}

TEST_F(Gestures, WheelZoomsPansAndRightClickResets)
{
    wheel(120);
    EXPECT_FLOAT_EQ(panel->zoomX(), 1.1f);
    EXPECT_FLOAT_EQ(panel->zoomY(), 1.1f);
    // Ctrl limits the wheel to the horizontal zoom. Steps add 0.1 and do not multiply: 1.1 becomes
    // 1.2, not 1.21.
    wheel(120, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(panel->zoomX(), 1.2f);
    EXPECT_FLOAT_EQ(panel->zoomY(), 1.1f);
    QTest::mousePress(panel.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 80), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel.get(), &move);
    QTest::mouseRelease(panel.get(), Qt::LeftButton, Qt::NoModifier, QPoint(130, 80));
    // Pan counts y upwards: from (100, 100) to (130, 80) is 30 right and 20 up.
    EXPECT_EQ(panel->pan(), QPoint(30, 20));
    // Press and release are sent apart because the press alone resets, while linkedTransition
    // holds until the release.
    QTest::mousePress(panel.get(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(panel->pan(), QPoint(0, 0));
    EXPECT_FLOAT_EQ(panel->zoomX(), 1.0f);
    EXPECT_TRUE(panel->linkedTransition());
    QTest::mouseRelease(panel.get(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(panel->linkedTransition());
    // Locked: nothing moves.
    panel->setLockPanZoom(true);
    wheel(120);
    EXPECT_FLOAT_EQ(panel->zoomX(), 1.0f);
}

TEST_F(Gestures, SelectionDragSetsTheActiveRegion)
{
    QSignalSpy off(panel.get(), &GLVideo::innerZoomOff);
    panel->killInnerZoom();
    EXPECT_EQ(off.count(), 0);
    EXPECT_TRUE(panel->setModeSelection(true));
    // Dragged from bottom right to top left, so the corners must be sorted. A panel point maps to
    // (x * 2, (y - 30) * 2): (300, 330) gives (600, 600) and (100, 130) gives (200, 200).
    QTest::mousePress(panel.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 330));
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 130), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel.get(), &move);
    QTest::mouseRelease(panel.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 130));
    const auto sets = setsReceived(MCV_ACTIVE_REGION);
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.back().extra2, 200);
    EXPECT_EQ(sets.back().extra3, 600);
    EXPECT_EQ(sets.back().value2, 200);
    EXPECT_EQ(sets.back().value3, 600);
    // The command's right and bottom edges are exclusive, 600, while QRect's corner is the last
    // pixel inside, 599.
    EXPECT_EQ(g_activeRegion, QRect(QPoint(200, 200), QPoint(599, 599)));
    // Leaving selection mode gives the whole frame back.
    panel->setModeSelection(false);
    EXPECT_EQ(setsReceived(MCV_ACTIVE_REGION).back().extra3, 1920);
    EXPECT_EQ(g_activeRegion, QRect(0, 0, 1920, 1080));
}

TEST_F(Gestures, ControlDoubleClickTogglesThePanelsFreeze)
{
    QSignalSpy doubles(panel.get(), &GLVideo::doubleClick);
    QTest::mouseDClick(panel.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    auto sets = setsReceived(MCV_FREEZE);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].value, 1);
    EXPECT_EQ(sets[0].index, 3);
    EXPECT_EQ(sets[0].validMask & 0x10060u, 0x10060u);  // the asked block, sent again
    QTest::mouseDClick(panel.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    sets = setsReceived(MCV_FREEZE);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[1].value, 0);
    EXPECT_EQ(doubles.count(), 0);
    QTest::mouseDClick(panel.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(doubles.count(), 1);
}

// The tracking ticks repaint a vector panel while the pointer rests on it;
// they run from that hover to the leave and never on another type.
TEST_F(Gestures, TrackingTicksRunOnlyWhileThePointerRestsOnAVectorPanel)
{
    struct Case { int drawType; bool ticks; };
    for (const Case c : {Case{DT_PICTURE, false}, Case{DT_VECTOR, true}}) {
        SCOPED_TRACE(c.drawType);
        // The board answers the panel's draw-state request with the type.
        FELMAR_SIM_ANSWER a{};
        a.words = FELMAR_SIM_VALUE | FELMAR_SIM_EXTRA1;
        a.value = c.drawType;
        a.extra1 = 50;
        a.result = MEDIACMD_BYTES;
        felmarSimSetAnswer(MCV_DRAW_TYPE, &a);
        // The reset makes the panel ask for its draw state again, so the answer has to be in place
        // before it.
        panel->resetTexture();
        ASSERT_EQ(panel->drawType(), c.drawType);
        EXPECT_FALSE(panel->trackingTicks());
        QMouseEvent move(QEvent::MouseMove, QPointF(200, 200), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(panel.get(), &move);
        EXPECT_EQ(panel->trackingTicks(), c.ticks);
        if (c.ticks) {
            // No more input is sent, so the paints must come by themselves; 20 s is only a ceiling
            // for slow machines.
            const uint64_t before = panel->paints();
            QTRY_VERIFY_WITH_TIMEOUT(panel->paints() >= before + 3, 20000);
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(panel.get(), &leave);
        EXPECT_FALSE(panel->trackingTicks());
    }
}

TEST_F(Gestures, GetPixelReadsThePanelsFramebuffer)
{
    // Bars: wait until the picture is painted, then compare with a grab.
    QImage grab;
    // The comma expression takes a new grab at each poll. Without the brightness check, a black
    // grab and a black getPixel would agree before anything was painted.
    QTRY_VERIFY_WITH_TIMEOUT((grab = panel->grabFramebuffer(), qGray(grab.pixel(60, 300)) > 100), 20000);
    for (QPoint p : {QPoint(60, 300), QPoint(420, 300), QPoint(900, 300)}) {
        const QColor c = panel->getPixel(p);
        const QColor g = QColor(grab.pixel(p));
        EXPECT_NEAR(c.red(), g.red(), 2) << p.x();
        EXPECT_NEAR(c.green(), g.green(), 2) << p.x();
        EXPECT_NEAR(c.blue(), g.blue(), 2) << p.x();
    }
}

} // namespace
