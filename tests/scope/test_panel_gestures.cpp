// What a press, a move and a wheel step mean on a panel, decided without a
// panel: the modifier combinations, the modes that take the mouse over, and
// the pan and zoom steps on a view.
#include "panelgestures.h"

#include "panelrules.h"

#include <mediacmd.h>

#include <gtest/gtest.h>

namespace {

using Press = PanelGestures::Press;

TEST(PanelGestures, LeftPressModifiersChooseTheCrosshairShapeOrNothing)
{
    const Qt::KeyboardModifiers S = Qt::ShiftModifier, C = Qt::ControlModifier, A = Qt::AltModifier;
    const struct {
        Qt::KeyboardModifiers mods;
        Press::Kind kind;
        int shape;
        bool dragged;
    } cases[] = {
        {S, Press::Crosshair, 0, false},        {S | C, Press::Crosshair, 1, true},
        {S | C | A, Press::Crosshair, 2, true}, {C | A, Press::Crosshair, 3, true},
        {S | A, Press::UndoCrosshair, -1, false}, {C, Press::None, -1, false},
        {A, Press::None, -1, false},
    };
    for (const auto &c : cases) {
        PanelGestures g;
        const Press p = g.press(QPoint(4, 5), Qt::LeftButton, c.mods);
        EXPECT_EQ(p.kind, c.kind) << int(c.mods);
        EXPECT_EQ(p.shape, c.shape) << int(c.mods);
        EXPECT_EQ(p.dragged(), c.dragged) << int(c.mods);
        EXPECT_TRUE(g.buttonDown());
        // A modifier press never starts a pan.
        EXPECT_FALSE(g.panning());
    }
}

TEST(PanelGestures, ModesTakeTheMouseOver)
{
    PanelGestures plain;
    EXPECT_EQ(plain.press(QPoint(1, 1), Qt::RightButton, Qt::ShiftModifier).kind, Press::RemoveCrosshairs);
    EXPECT_EQ(plain.press(QPoint(1, 1), Qt::RightButton, Qt::NoModifier).kind, Press::LinkedReset);
    EXPECT_TRUE(plain.linkedTransition());
    EXPECT_EQ(plain.press(QPoint(1, 1), Qt::MiddleButton, Qt::NoModifier).kind, Press::OneToOne);
    plain.release(Qt::RightButton);
    EXPECT_FALSE(plain.linkedTransition());
    EXPECT_EQ(plain.move(QPoint(2, 2), DT_VECTOR), PanelGestures::Move::Hover);
    EXPECT_TRUE(plain.vectorTracking());
    plain.leave();
    EXPECT_FALSE(plain.vectorTracking());

    // Selection mode: a drag draws the rectangle, the wheel does nothing,
    // the release applies it.
    PanelGestures select;
    select.setSelectionMode(true);
    EXPECT_EQ(select.press(QPoint(10, 20), Qt::LeftButton, Qt::NoModifier).kind, Press::StartSelection);
    EXPECT_EQ(select.wheel(Qt::NoModifier), PanelGestures::Wheel::Ignore);
    EXPECT_EQ(select.move(QPoint(30, 40), DT_PICTURE), PanelGestures::Move::ExtendSelection);
    EXPECT_TRUE(select.hasSelection());
    EXPECT_EQ(select.selectionStart(), QPoint(10, 20));
    EXPECT_EQ(select.selectionEnd(), QPoint(30, 40));
    EXPECT_TRUE(select.release(Qt::LeftButton).applySelection);
    EXPECT_EQ(select.move(QPoint(50, 60), DT_PICTURE), PanelGestures::Move::None);
    EXPECT_EQ(select.selectionEnd(), QPoint(30, 40));

    // Line select: presses only hold the button; the wheel steps pixels
    // (Ctrl) or lines; a click reports the video pixel.
    PanelGestures line;
    line.setLineSelect(true);
    EXPECT_EQ(line.press(QPoint(1, 1), Qt::LeftButton, Qt::ShiftModifier).kind, Press::None);
    EXPECT_EQ(line.wheel(Qt::ControlModifier), PanelGestures::Wheel::PixelStep);
    EXPECT_EQ(line.wheel(Qt::NoModifier), PanelGestures::Wheel::LineStep);
    EXPECT_EQ(line.move(QPoint(1, 1), DT_PICTURE), PanelGestures::Move::LineTip);
    EXPECT_EQ(line.lineClick(QPoint(480, 270), QSize(960, 540), QSize(1920, 1080)), QPoint(960, 540));
    EXPECT_EQ(line.selectedLine(), 540);
    EXPECT_FALSE(line.lineTip(QPoint(10, 600), QSize(960, 540), QSize(1920, 1080)));
    EXPECT_FALSE(line.lineClick(QPoint(1, 1), QSize(0, 0), QSize(1920, 1080)));
}

TEST(PanelGestures, PanAndZoomStepsOnTheView)
{
    PanelGestures g;
    PanelGestures::View view{1.0f, 1.0f, 0, 0};
    // No gesture under way: nothing changes.
    EXPECT_FALSE(g.transition(QPoint(9, 9), 0, Qt::NoModifier, true, DT_PICTURE, view));
    g.press(QPoint(100, 100), Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(g.move(QPoint(130, 80), DT_PICTURE), PanelGestures::Move::Drag);
    ASSERT_TRUE(g.panning());
    EXPECT_FALSE(g.transition(QPoint(130, 80), 0, Qt::NoModifier, false, DT_PICTURE, view)); // no channel
    g.press(QPoint(100, 100), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(g.transition(QPoint(130, 80), 0, Qt::NoModifier, true, DT_PICTURE, view));
    EXPECT_EQ(view.panX, 30);
    EXPECT_EQ(view.panY, 20);
    g.release(Qt::LeftButton);
    ASSERT_EQ(g.wheel(Qt::NoModifier), PanelGestures::Wheel::Zoom);
    EXPECT_TRUE(g.transition(QPoint(0, 0), 120, Qt::NoModifier, true, DT_PICTURE, view));
    EXPECT_FLOAT_EQ(view.zoomX, 1.1f);
    // A draw type that keeps its scale repaints without moving; the lock
    // neither moves nor repaints.
    ASSERT_TRUE(panel::isPanZoomLocked(12));
    EXPECT_TRUE(g.transition(QPoint(0, 0), 120, Qt::NoModifier, true, 12, view));
    EXPECT_FLOAT_EQ(view.zoomX, 1.1f);
    g.setLockPanZoom(true);
    EXPECT_FALSE(g.transition(QPoint(0, 0), 120, Qt::NoModifier, true, DT_PICTURE, view));
    EXPECT_FLOAT_EQ(view.zoomX, 1.1f);
}

} // namespace
