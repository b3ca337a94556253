/*
 * Drives a horizontal slider with synthetic mouse events and checks the value, the signals and the
 * place of the handle that result. The fixture gives each test a fresh, shown slider with the
 * range 0 to 100, and the tests compare pixel positions with the handle rectangle that the style
 * reports. A left press on the groove starts a drag in which the handle follows the pointer, while
 * a press on the handle or with the right button is expected to act as on a plain QSlider.
 */
#include "uikit_support.h"

#include "customslider.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolTip>

namespace {

class SliderTest : public UiKitTest
{
protected:
    void SetUp() override
    {
        UiKitTest::SetUp();
        slider = new QCustomSlider(Qt::Horizontal, nullptr);
        slider->setRange(0, 100);
        slider->setSingleStep(1);
        slider->setPageStep(1);
        slider->resize(220, 24);
        showActive(slider);
    }
    void TearDown() override
    {
        // The slider has no parent to delete it, so the fixture does, before the base class tears
        // down.
        delete slider;
        UiKitTest::TearDown();
    }

    QRect handle() const
    {
        // The rectangle is worked out anew on each call, so it reflects the value the slider has
        // at that moment.
        QStyleOptionSlider option;
        slider->initStyleOption(&option);
        return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    }

    // QTest moves the cursor rather than sending a move; send one, with the
    // buttons held.
    void move(QPoint pos, Qt::MouseButtons buttons)
    {
        QMouseEvent event(QEvent::MouseMove, pos, slider->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    }

    QCustomSlider *slider = nullptr;
};

} // namespace

TEST_F(SliderTest, ClickOnTheGrooveCentresTheHandleUnderThePointer)
{
    QSignalSpy moved(slider, &QSlider::sliderMoved);
    const QPoint target(160, 12);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, target);
    EXPECT_EQ(moved.size(), 1);
    // 160 of 220 pixels is about 73 % of the width, so the value must be well over 60 whatever the
    // handle's exact width.
    EXPECT_GT(slider->value(), 60);
    EXPECT_LE(std::abs(handle().center().x() - target.x()), 2);

    // Holding the button, the handle follows the pointer, over itself too.
    move(QPoint(60, 12), Qt::LeftButton);
    EXPECT_LE(std::abs(handle().center().x() - 60), 2);
    // One pixel beside its centre the pointer is inside the handle. The jump to 200 afterwards
    // shows that passing there did not end the drag.
    move(QPoint(handle().center().x() + 1, 12), Qt::LeftButton);
    move(QPoint(200, 12), Qt::LeftButton);
    EXPECT_LE(std::abs(handle().center().x() - 200), 2);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(200, 12));

    // Released, a move without a button changes nothing.
    const int value = slider->value();
    move(QPoint(20, 12), Qt::NoButton);
    EXPECT_EQ(slider->value(), value);
}

TEST_F(SliderTest, PressOnTheHandleDragsAsAPlainSlider)
{
    slider->setValue(50);
    QSignalSpy moved(slider, &QSlider::sliderMoved);
    const QPoint grab = handle().center();
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, grab);
    EXPECT_EQ(slider->value(), 50);
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_TRUE(slider->isSliderDown());
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, grab);
}

TEST_F(SliderTest, RightClickBehavesAsOnAPlainSlider)
{
    slider->setValue(50);
    QSignalSpy moved(slider, &QSlider::sliderMoved);
    QTest::mouseClick(slider, Qt::RightButton, Qt::NoModifier, QPoint(200, 12));
    EXPECT_TRUE(moved.isEmpty());
    // The page step is 1, so a plain slider that answers the click by paging moves to 49 or 51 at
    // most.
    EXPECT_LE(std::abs(slider->value() - 50), 1);
}

TEST_F(SliderTest, PixelPositionMapsOntoTheRange)
{
    QStyleOptionSlider option;
    slider->initStyleOption(&option);
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    EXPECT_EQ(slider->pixelPosToRangeValue(groove.left()), 0);
    // Positions stand for the handle's left edge, so the maximum comes one handle width before the
    // groove's end. With a groove of 0 to 219 and a handle 20 wide that is 219 - 20 + 1 = 200.
    EXPECT_EQ(slider->pixelPosToRangeValue(groove.right() - handle().width() + 1), 100);
    EXPECT_EQ(slider->pixelPosToRangeValue(-500), 0);
    EXPECT_EQ(slider->pixelPosToRangeValue(5000), 100);
    // A null option must be tolerated; the test passes here by not crashing.
    slider->initStyleOption(nullptr);
}

TEST_F(SliderTest, ToolTipsTurnWhiteOnTransparent)
{
    const QPalette palette = QToolTip::palette();
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::ToolTipBase), QColor(0, 0, 0, 0));
    EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::ToolTipText), QColor(Qt::white));
    EXPECT_TRUE(slider->styleSheet().contains("url(:/image/slider_knob_flat.png)"));
    EXPECT_TRUE(slider->hasMouseTracking());
}
