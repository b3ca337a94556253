/*
 * Checks a number field with two step buttons: how it clamps, steps and commits, which actions
 * emit valueChanged, and where its parts lie. The fixture shows one field without a parent, takes
 * the inner edit and the buttons from its children and attaches a spy to the signal. Keys, wheel
 * turns and clicks go in as events, and the results are read from value(), the edit's text and
 * emitted(). Most tests set a range first, because a new field only allows -1 to 0.
 */
#include "uikit_support.h"

#include "lineselectedit.h"
#include "spinbutton.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {

class LineSelectTest : public UiKitTest
{
protected:
    void SetUp() override
    {
        UiKitTest::SetUp();
        field = new QLineSelectEdit(nullptr);
        field->resize(80, 24);
        showActive(field);
        edit = field->findChild<QLineEdit *>();
        const auto buttons = field->findChildren<QSpinButton *>();
        ASSERT_EQ(buttons.size(), 2);
        // The buttons are told apart only by their order among the children: the first steps up,
        // the second down.
        plus = buttons[0];
        minus = buttons[1];
        spy = new QSignalSpy(field, &QLineSelectEdit::valueChanged);
    }
    void TearDown() override
    {
        // If SetUp stops at its assertion the spy is still null, and deleting null does nothing.
        delete spy;
        delete field;
        UiKitTest::TearDown();
    }

    // A key released over the edit travels up to the field, as when typed.
    void release(Qt::Key key)
    {
        // Only the release is sent, with no press before it, so the steps must hang on the
        // release.
        QTest::keyRelease(edit, key);
    }

    void wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        // A turn over the edit reaches the field by propagation; a sent
        // event does not propagate, so it goes to the field.
        QApplication::sendEvent(field, &event);
    }

    QList<int> emitted() const
    {
        QList<int> values;
        for (const QList<QVariant> &args : *spy)
            values << args.at(0).toInt();
        return values;
    }

    QLineSelectEdit *field = nullptr;
    QLineEdit *edit = nullptr;
    QSpinButton *plus = nullptr;
    QSpinButton *minus = nullptr;
    QSignalSpy *spy = nullptr;
};

} // namespace

TEST_F(LineSelectTest, NewFieldIsEmptyWithRangeMinusOneToZero)
{
    EXPECT_EQ(edit->text(), "");
    // An empty edit reads as 0, and validate() accepts it.
    EXPECT_EQ(field->value(), 0);
    EXPECT_TRUE(field->validate());
    field->increment();
    EXPECT_EQ(edit->text(), "0");   // 0 + 1 is clamped back to the maximum 0
    EXPECT_TRUE(spy->isEmpty());
    // From 0 this reaches the minimum -1, the first real change and so the first signal.
    field->decrement();
    EXPECT_EQ(emitted(), QList<int>{-1});
}

TEST_F(LineSelectTest, AtTheMaximumNothingStepsOrEmits)
{
    field->setRange(0, 1079);
    field->setValue(1079);
    release(Qt::Key_Up);
    wheel(120);
    QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_EQ(edit->text(), "1079");
    EXPECT_TRUE(spy->isEmpty());
}

TEST_F(LineSelectTest, SetValueClampsWithoutEmitting)
{
    field->setRange(0, 1079);
    // The result tells whether the number was taken as given: 5000 becomes 1079 and -4 becomes 0,
    // both with false, while 540 fits and gives true.
    EXPECT_FALSE(field->setValue(5000));
    EXPECT_EQ(edit->text(), "1079");
    EXPECT_FALSE(field->setValue(-4));
    EXPECT_EQ(edit->text(), "0");
    EXPECT_TRUE(field->setValue(540));
    EXPECT_TRUE(spy->isEmpty());
}

TEST_F(LineSelectTest, KeysStepByOneAndTen)
{
    field->setRange(0, 1079);
    field->setValue(100);
    const struct { Qt::Key key; int expect; } steps[] = {
        {Qt::Key_Up, 101}, {Qt::Key_Down, 100}, {Qt::Key_PageUp, 110}, {Qt::Key_PageDown, 100},
    };
    QList<int> expected;
    for (const auto &s : steps) {
        release(s.key);
        expected << s.expect;
        EXPECT_EQ(field->value(), s.expect);
    }
    EXPECT_EQ(emitted(), expected);
    // A step leaves the number selected, so the next digit typed replaces it.
    EXPECT_EQ(edit->selectedText(), edit->text());
}

TEST_F(LineSelectTest, WheelStepsByModifier)
{
    field->setRange(-1000, 1000);
    field->setValue(0);
    // The turns build on each other: plain steps by 1, Shift by 5, Alt by 10 and Control by 25, so
    // 0 goes to 1, 0, 5, 15 and 40. Shift with Control adds 5, not 25 or 30, which gives 45: Shift
    // wins.
    const struct { int delta; Qt::KeyboardModifiers mods; int expect; } turns[] = {
        {120, Qt::NoModifier, 1},
        {-120, Qt::NoModifier, 0},
        {120, Qt::ShiftModifier, 5},
        {120, Qt::AltModifier, 15},
        {120, Qt::ControlModifier, 40},
        {120, Qt::ShiftModifier | Qt::ControlModifier, 45},
        {0, Qt::NoModifier, 44},   // a delta below 1 steps down
    };
    for (const auto &t : turns) {
        wheel(t.delta, t.mods);
        EXPECT_EQ(field->value(), t.expect) << t.delta << " " << int(t.mods);
    }
    field->setEnabled(false);
    wheel(120);
    EXPECT_EQ(field->value(), 44);
}

TEST_F(LineSelectTest, LeadingZerosAreRemovedAfterTheKey)
{
    field->setRange(0, 1079);
    edit->clear();
    QTest::keyClicks(edit, "007");
    EXPECT_EQ(edit->text(), "7");
    edit->clear();
    QTest::keyClicks(edit, "0");
    EXPECT_EQ(edit->text(), "0");
    // Typing alone emits nothing; the signal waits for a commit or a step.
    EXPECT_TRUE(spy->isEmpty());
}

TEST_F(LineSelectTest, ReturnCommitsEvenAnUnchangedValue)
{
    field->setRange(0, 1079);
    field->setValue(20);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_EQ(emitted(), (QList<int>{20, 20}));
}

TEST_F(LineSelectTest, TypedValueBelowTheRangeIsClampedOnCommit)
{
    field->setRange(100, 1079);
    edit->clear();
    QTest::keyClicks(edit, "5");   // an unfinished number the validator lets through
    // value() already reports the clamped number while the edit is unfinished; Return then writes
    // 100 into the edit and emits it.
    EXPECT_EQ(field->value(), 100);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), "100");
    EXPECT_EQ(emitted(), QList<int>{100});
    QTest::keyClicks(edit, "99999");
    // However many of these digits the edit accepts, value() must not pass the maximum.
    EXPECT_LE(field->value(), 1079);
}

TEST_F(LineSelectTest, SpinButtonClickCountsOnlyWhenReleasedOverIt)
{
    field->setRange(0, 10);
    field->setValue(5);
    QTest::mouseClick(plus, Qt::LeftButton);
    QTest::mouseClick(minus, Qt::LeftButton);
    QTest::mouseClick(minus, Qt::LeftButton);
    EXPECT_EQ(emitted(), (QList<int>{6, 5, 4}));

    // Pressed, then released after the pointer has left: no step.
    QTest::mousePress(plus, Qt::LeftButton);
    // The point lies left of and below the button, so this release does not complete a click.
    QTest::mouseRelease(plus, Qt::LeftButton, Qt::NoModifier, QPoint(-30, 40));
    QTest::mousePress(plus, Qt::LeftButton);
    // The second case releases over the button again, but the Leave event in between must already
    // have cancelled the press.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plus, &leave);
    QTest::mouseRelease(plus, Qt::LeftButton);
    EXPECT_EQ(field->value(), 4);
    EXPECT_EQ(spy->size(), 3);
}

TEST_F(LineSelectTest, LayoutPutsPlusOverMinus)
{
    // The odd height shows the rounding: both buttons are 13 high, and minus starts at 12, so they
    // share one pixel row. They also start at x 63, one column inside the 64 wide edit.
    field->resize(80, 25);
    QApplication::processEvents();
    EXPECT_EQ(edit->geometry(), QRect(0, 0, 64, 25));
    EXPECT_EQ(plus->geometry(), QRect(63, 0, 16, 13));
    EXPECT_EQ(minus->geometry(), QRect(63, 12, 16, 13));
}

// A click on the number focuses the field and selects the number, so that
// what is typed replaces it, also where the field was disabled (its
// feature off): the keys then reach the field, not the window. A second
// click inside the focused field places the cursor as usual.
TEST_F(LineSelectTest, AClickFocusesTheFieldAndSelectsTheNumber)
{
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        field->setRange(0, 2160);
        field->setValue(42);
        // Without the focus, the click below counts as a first click in both rounds.
        edit->clearFocus();
        field->setEnabled(enabled);
        // The click lands near the right edge, past the number, where placing the cursor alone
        // would select nothing.
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() - 4, edit->height() / 2));
        EXPECT_TRUE(field->isEnabled());
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->selectedText(), "42");
        QTest::keyClicks(edit, "540");
        EXPECT_EQ(edit->text(), "540");
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(2, edit->height() / 2));
        EXPECT_TRUE(edit->selectedText().isEmpty());
    }
}
