/*
 * These tests drive QRadioGroup through its public calls, in the plain style of radio buttons and
 * in the push style. The usual path is to build a group on a host widget, add buttons wired by
 * slot text to a Receiver, act on the group by button text, then read back geometry, selection,
 * edit text or the recorded calls. The style changes the rules: plain buttons hold one exclusive
 * selection and their edits start disabled, while push buttons report no selection and their edits
 * start enabled. The tests that need the push style set it before adding buttons.
 */
#include "fontbutton.h"
#include "panelfixture.h"
#include "radiogroup.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>

namespace {

// A receiver with the slots the groups are wired to.
class Receiver : public QObject
{
    Q_OBJECT
public:
    // Slots append in the order they run, so comparing the whole list also proves that no other
    // slot of this receiver was called.
    QStringList calls;
public slots:
    void onA(bool checked) { calls << QStringLiteral("A=%1").arg(checked); }
    void onB(bool checked) { calls << QStringLiteral("B=%1").arg(checked); }
    void onPush() { calls << QStringLiteral("push"); }
    void onEdit() { calls << QStringLiteral("edit"); }
};

// geometry() is relative to the widget's parent, so the expected rectangles do not depend on where
// the window stands on the screen.
QRect rectOf(QWidget *w)
{
    return w->geometry();
}

using RadioGroupTest = PanelTest;

} // namespace

TEST_F(RadioGroupTest, PlacesRowsForEachStyleAndLayout)
{
    struct Case {
        const char *name;
        bool push, paired;
        int width, buttons;
        bool editOnLast;
        std::vector<QRect> buttonRects; // inclusive corners as in QRect(left, top, w, h)
        QRect lastEdit;
    };
    // In the plain case a 300 wide group gives buttons half the width, x 0 to 149, with 18 pixel
    // rows starting 25 apart. Paired puts two 147 wide columns at x 0 and 150, so the third button
    // wraps to the second row. In the zoom case the rows are 24 high and still 25 apart, and the
    // last row's edit fills the right half, x 60 to 119 of 120.
    const Case cases[] = {
        {"plain", false, false, 300, 3, false,
         {QRect(QPoint(0, 0), QPoint(149, 17)), QRect(QPoint(0, 25), QPoint(149, 42)),
          QRect(QPoint(0, 50), QPoint(149, 67))}, {}},
        // Two columns that never lie over each other.
        {"paired", false, true, 300, 3, false,
         {QRect(QPoint(0, 0), QPoint(146, 17)), QRect(QPoint(150, 0), QPoint(296, 17)),
          QRect(QPoint(0, 25), QPoint(146, 42))}, {}},
        {"zoom", true, false, 120, 3, true,
         {QRect(QPoint(0, 0), QPoint(59, 23)), QRect(QPoint(0, 25), QPoint(59, 48)),
          QRect(QPoint(0, 50), QPoint(59, 73))}, QRect(QPoint(60, 50), QPoint(119, 73))},
    };
    Receiver receiver;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        // The host is the group's parent and deletes it at the end of each case, so the group must
        // not be deleted here.
        auto *group = new QRadioGroup(&host, c.paired);
        group->setButtonStyle(c.push);
        for (int i = 0; i < c.buttons; ++i)
            group->addButton(QStringLiteral("b%1").arg(i), false, nullptr, &receiver,
                             c.editOnLast && i == c.buttons - 1, nullptr);
        // Qt holds back the resize event of a hidden widget until it is shown, so the host is
        // shown before the group gets its size.
        host.show();
        group->setGeometry(0, 0, c.width, 100);
        const QList<QWidget *> buttons = group->buttons();
        // This stops the test on a wrong count, since the loop below indexes both lists.
        ASSERT_EQ(buttons.size(), c.buttons);
        for (int i = 0; i < c.buttons; ++i)
            EXPECT_EQ(rectOf(buttons[i]), c.buttonRects[size_t(i)]) << i;
        if (c.editOnLast) {
            EXPECT_EQ(rectOf(group->edit(c.buttons - 1)), c.lastEdit);
        }
    }
}

// Two buttons share a text on purpose. Selecting, reading and enabling by text act on the first
// match, while setInputValue writes to both edits.
TEST_F(RadioGroupTest, PlainLookupsMatchExactTextAndActOnTheFirstButton)
{
    QWidget host;
    Receiver receiver;
    QRadioGroup group(&host);
    group.addButton("Same", false, "onA(bool)", &receiver, true, nullptr);
    group.addButton("Same", false, "onB(bool)", &receiver, true, nullptr);
    group.addButton("Other", false, nullptr, &receiver, false, nullptr);
    auto radios = group.buttons();

    group.setSelectedButton(QString());
    EXPECT_EQ(group.getEnabled(), QString());
    group.setSelectedButton("same");
    EXPECT_EQ(group.getEnabled(), QString()) << "lookups are case-sensitive";
    group.setSelectedButton("Same");
    EXPECT_TRUE(static_cast<QRadioButton *>(radios[0])->isChecked());
    EXPECT_FALSE(static_cast<QRadioButton *>(radios[1])->isChecked());
    group.setButtonState("Other", true);
    EXPECT_EQ(group.getEnabled(), "Other");

    group.setInputValue("Same", 0.25);
    EXPECT_EQ(group.edit(0)->text(), "0.25");
    EXPECT_EQ(group.edit(1)->text(), "0.25") << "setInputValue updates every edit of that text";
    group.setInputValue("Same", 10);
    EXPECT_EQ(group.edit(0)->text(), "10");
    // Until here both edits hold "10". Making the second differ is what shows which one getInput
    // reads.
    group.edit(1)->setText("7");
    EXPECT_EQ(group.getInput("Same").toString(), "10") << "getInput reads the first";
    // "Other" was added without an edit, so its input is an invalid variant, which converts to
    // 0.0.
    EXPECT_FALSE(group.getInput("Other").isValid());
    EXPECT_EQ(group.getInput("Other").toDouble(), 0.0);

    EXPECT_FALSE(group.edit(0)->isEnabled()) << "a plain-style edit starts disabled";
    group.setInputEnabled("Same", true);
    EXPECT_TRUE(group.edit(0)->isEnabled());
    EXPECT_FALSE(group.edit(1)->isEnabled());
    EXPECT_EQ(group.edit(0)->styleSheet(), group.lineeditStyle());
}

TEST_F(RadioGroupTest, PlainButtonsReportClicksAndStayExclusive)
{
    QWidget host;
    Receiver receiver;
    QRadioGroup group(&host);
    group.addButton("A", false, "onA(bool)", &receiver, false, nullptr);
    group.addButton("B", true, "onB(bool)", &receiver, false, nullptr);
    auto radios = group.buttons();
    EXPECT_EQ(group.getEnabled(), "B");
    // Clicking A also unchecks B, yet the list holds just "A=1". A slot wired to toggling would
    // have added "B=0" as well.
    static_cast<QRadioButton *>(radios[0])->click();
    EXPECT_EQ(group.getEnabled(), "A");
    EXPECT_EQ(receiver.calls, QStringList({"A=1"}));
    EXPECT_EQ(radios[0]->objectName(), "radio_button_Vmo");
}

TEST_F(RadioGroupTest, PushStyleKeepsNoSelectionAndItsEditIsEnabled)
{
    QWidget host;
    Receiver receiver;
    QRadioGroup group(&host);
    group.setButtonStyle(true);
    group.addButton("x1", true, "onPush()", &receiver, false, nullptr);
    group.addButton("Custom", false, "onPush()", &receiver, true, "onEdit()");
    auto buttons = group.buttons();
    // This cast relies on the push style set above; in the plain style the same list holds
    // QRadioButton objects.
    auto *custom = static_cast<QFontButton *>(buttons[1]);

    // Neither these calls nor the true passed for "x1" when it was added may leave a selection
    // behind, as push buttons only report clicks.
    group.setSelectedButton("x1");
    group.setButtonState("x1", true);
    group.setInputEnabled("Custom", false);
    EXPECT_EQ(group.getEnabled(), QString());
    EXPECT_FALSE(static_cast<QFontButton *>(buttons[0])->selected());
    EXPECT_TRUE(group.edit(1)->isEnabled()) << "push-style edits are enabled and ignore setInputEnabled";
    EXPECT_EQ(group.edit(1)->text(), "1.0");
    EXPECT_TRUE(group.edit(1)->styleSheet().contains("Times New Roman"));

    custom->click();
    // The signal is emitted by hand because setting text from code does not make a line edit send
    // editingFinished.
    emit group.edit(1)->editingFinished();
    EXPECT_EQ(receiver.calls, QStringList({"push", "edit"}));
    group.setInputValue("Custom", 2.5);
    EXPECT_EQ(group.getInput("Custom").toString(), "2.5");

    // A push-style edit starts with a style sheet of its own; updateDimness replaces it with the
    // group's common one.
    group.updateDimness();
    EXPECT_EQ(group.edit(1)->styleSheet(), group.lineeditStyle());
}

#include "test_radiogroup.moc"
