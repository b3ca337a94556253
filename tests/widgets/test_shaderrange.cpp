#include "uikit_support.h"

#include "shaderrange.h"
#include "sliderf.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// A dialog that takes a range's slider signals by name, as the monitor
// settings and event limits dialogs do.
class ParamOwner : public QWidget
{
    Q_OBJECT
public:
    QList<int> ints, percents;
    QList<float> floats;
public slots:
    void onValueChangedInt(int v) { ints << v; }
    void onValueChangedFloat(float v) { floats << v; }
    void onValueChangedPercent(int v) { percents << v; }
};

using RangeTest = UiKitTest;

QLineEdit *shownEdit(QShaderRange &range)
{
    range.resize(200, 24);
    range.window()->show();
    for (QLineEdit *edit : range.findChildren<QLineEdit *>())
        if (edit->isVisible())
            return edit;
    return nullptr;
}

} // namespace

TEST_F(RangeTest, PercentRangeStartsAtTenTimesTheDefault)
{
    ParamOwner owner;
    auto *range = new QShaderRange(QSliderF::Percent, 0, 100, 50, 10, &owner);
    QLineEdit *edit = shownEdit(*range);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(range->slider->QSlider::value(), 500);
    EXPECT_EQ(edit->text(), "50");
    EXPECT_TRUE(owner.percents.isEmpty());   // the owner hears nothing during construction

    range->slider->QSlider::setValue(505);
    EXPECT_EQ(edit->text(), "50.5");
    EXPECT_EQ(owner.percents, QList<int>{505});
    EXPECT_EQ(range->wholeValue, 505);
}

TEST_F(RangeTest, TypedPercentSettlesOnItsOwnTenthWithoutCreep)
{
    ParamOwner owner;
    auto *range = new QShaderRange(QSliderF::Percent, 0, 100, 0, 10, &owner);
    QLineEdit *edit = shownEdit(*range);
    ASSERT_NE(edit, nullptr);
    for (int tenths = 0; tenths <= 1000; ++tenths) {
        const QString typed = QString::number(tenths / 10.0, 'g', 6);
        edit->setText(typed);
        ASSERT_EQ(range->slider->QSlider::value(), tenths) << qPrintable(typed);
        ASSERT_EQ(edit->text(), typed);
    }
}

TEST_F(RangeTest, FloatRangeMapsOntoThousandths)
{
    ParamOwner owner;
    auto *range = new QShaderRange(QSliderF::Float, 0, 1, 0.25f, 0, &owner);
    QLineEdit *edit = shownEdit(*range);
    ASSERT_NE(edit, nullptr);
    QSliderF *slider = range->slider;
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 1000);
    EXPECT_EQ(edit->text(), "0.25");

    slider->setValueF(0.5f);
    EXPECT_EQ(slider->QSlider::value(), 500);
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    EXPECT_EQ(edit->text(), "0.5");
    EXPECT_EQ(owner.floats, QList<float>{0.5f});

    // Every thousandth typed lands on its own position and stays as typed.
    for (int k = 0; k <= 1000; ++k) {
        const QString typed = QString::number(k / 1000.0, 'g', 6);
        edit->setText(typed);
        ASSERT_EQ(slider->QSlider::value(), k) << qPrintable(typed);
        ASSERT_EQ(edit->text(), typed);
    }
}

TEST_F(RangeTest, ValueOutsideTheRangeNeverReachesTheProgram)
{
    QShaderRange range(QSliderF::Float, 0, 1, 0.5f, 0, nullptr);
    QLineEdit *edit = shownEdit(range);
    ASSERT_NE(edit, nullptr);
    QSliderF *slider = range.slider;

    slider->setValueF(7.5f);   // moves to the end
    EXPECT_EQ(slider->QSlider::value(), 1000);
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    slider->setValueF(9.0f);   // already at the end: still the end value
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    slider->setValueF(-3.0f);
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);

    // The validator lets "5" through as unfinished input; the slider keeps
    // its end, and leaving the edit shows the value in use.
    slider->setValueF(1.0f);
    edit->setText("5");
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), "1");
}

TEST_F(RangeTest, IntRangeTruncatesItsEnds)
{
    ParamOwner owner;
    auto *range = new QShaderRange(QSliderF::Int, 0.9f, 10.7f, 3, 2, &owner);
    QLineEdit *edit = shownEdit(*range);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(range->slider->minimum(), 0);
    EXPECT_EQ(range->slider->maximum(), 10);
    EXPECT_EQ(range->slider->tickInterval(), 2);
    EXPECT_EQ(edit->text(), "3");

    // "37" is unfinished input to the validator; the slider stops at its end
    // and the edit shows that, never 37.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_7);
    EXPECT_EQ(edit->text(), "10");
    EXPECT_EQ(range->slider->QSlider::value(), 10);
    QTest::keyClick(edit, Qt::Key_5);   // "105" has too many digits: refused
    EXPECT_EQ(edit->text(), "10");
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_7);
    EXPECT_EQ(range->slider->QSlider::value(), 7);
    EXPECT_EQ(owner.ints, (QList<int>{10, 7}));
    EXPECT_EQ(range->wholeValue, 7);
}

TEST_F(RangeTest, LayoutShowsTheEditOfTheType)
{
    QShaderRange range(QSliderF::Float, 0, 1, 0.5f, 0, nullptr);
    range.resize(300, 26);
    range.show();
    int shown = 0;
    for (QLineEdit *edit : range.findChildren<QLineEdit *>()) {
        if (edit->isVisible()) {
            ++shown;
            EXPECT_EQ(edit->geometry(), QRect(0, 0, 48, 26));
        }
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(range.slider->geometry(), QRect(48, 0, 252, 26));
}

#include "test_shaderrange.moc"
