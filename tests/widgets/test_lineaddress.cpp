/*
 * Drives the four-part address entry with key and mouse events and reads back its text, focus and
 * signals. The fixture puts the entry above a plain line edit in one window, so that the focus can
 * also leave the entry, and collects the inner edits in `fields`. The tests index that list by
 * address part and find the focus through focusedField(). Pending events are run after input and
 * focus changes, since the entry reacts partly through the event queue.
 */
#include "uikit_support.h"

#include "lineaddress.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

class AddressTest : public UiKitTest
{
protected:
    void SetUp() override
    {
        UiKitTest::SetUp();
        window = new QWidget;
        auto *layout = new QVBoxLayout(window);
        entry = new QLineAddress(window);
        outside = new QLineEdit(window);
        layout->addWidget(entry);
        layout->addWidget(outside);
        window->resize(320, 80);
        showActive(window);
        // Index 0 is read as the first address part, so the tests depend on findChildren returning
        // the edits in that order.
        fields = entry->findChildren<QLineEdit *>();
        // A fatal failure here keeps the test body from running, so no test indexes past the list.
        ASSERT_EQ(fields.size(), 4);
    }
    void TearDown() override
    {
        // The entry, its edits and the outside edit are all descendants of the window and go with
        // it.
        delete window;
        UiKitTest::TearDown();
    }

    // Types into a field and lets the queued auto-advance run.
    void type(int index, const QString &keys)
    {
        // The focused widget gets the keys even if it is not field `index`; the index counts only
        // when nothing has the focus.
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : fields[index], keys);
        QApplication::processEvents();
    }

    void focus(int index, int cursor)
    {
        fields[index]->setFocus();
        fields[index]->deselect();
        fields[index]->setCursorPosition(cursor);
        QApplication::processEvents();
    }

    int focusedField() const
    {
        // Gives -1 when nothing has the focus or when it lies outside the four fields.
        return fields.indexOf(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    }

    QWidget *window = nullptr;
    QLineAddress *entry = nullptr;
    QLineEdit *outside = nullptr;
    QList<QLineEdit *> fields;
};

} // namespace

TEST_F(AddressTest, EmptyAddressShowsTheDefaultOfTheRangeType)
{
    EXPECT_EQ(entry->address(), "1.0.0.0");
    entry->setAddress("");
    EXPECT_EQ(entry->address(), "1.0.0.0");
    entry->setIpRange(QLineAddress::Multicast);
    EXPECT_EQ(entry->address(), "1.0.0.0");   // the shown address stays
    entry->setAddress("");
    EXPECT_EQ(entry->address(), "239.0.0.0");
}

TEST_F(AddressTest, SetAddressFillsOnlyTheGivenParts)
{
    entry->setAddress("192.168.7.9");
    entry->setAddress("10.1");
    EXPECT_EQ(entry->address(), "10.1.7.9");
    entry->setAddress("1.2.3.4.5");
    EXPECT_EQ(entry->address(), "1.2.3.4");
    // The empty middle part clears its field, 6 goes into the third, and the 4 stays from the call
    // before.
    entry->setAddress("5..6");
    EXPECT_EQ(entry->address(), "5..6.4");
}

TEST_F(AddressTest, ThreeDigitsOrALoneZeroMoveOn)
{
    QSignalSpy changed(entry, &QLineAddress::addressChanged);
    fields[0]->setFocus();
    fields[0]->selectAll();
    type(0, "192");
    EXPECT_EQ(fields[0]->text(), "192");
    EXPECT_EQ(focusedField(), 1);
    EXPECT_EQ(fields[1]->selectedText(), fields[1]->text());
    EXPECT_GE(changed.size(), 3);

    // A lone 0 is already complete, because no octet may go on after a leading zero.
    fields[1]->clear();
    type(1, "0");
    EXPECT_EQ(fields[1]->text(), "0");
    EXPECT_EQ(focusedField(), 2);
}

TEST_F(AddressTest, DotInAnEmptyFieldWritesZeroAndMovesOn)
{
    fields[1]->clear();
    focus(1, 0);
    QTest::keyClick(fields[1], Qt::Key_Period);
    EXPECT_EQ(fields[1]->text(), "0");
    EXPECT_EQ(focusedField(), 2);
    fields[2]->clear();
    QTest::keyClick(fields[2], Qt::Key_Comma);
    EXPECT_EQ(fields[2]->text(), "0");
    EXPECT_EQ(focusedField(), 3);
}

TEST_F(AddressTest, BackspaceAndArrowsCrossFieldBorders)
{
    entry->setAddress("10.20.30.40");
    // With the cursor at the start, Backspace only moves to the field before; the 30 must survive.
    focus(2, 0);
    QTest::keyClick(fields[2], Qt::Key_Backspace);
    EXPECT_EQ(focusedField(), 1);
    EXPECT_EQ(fields[2]->text(), "30");

    focus(0, 0);
    QTest::keyClick(fields[0], Qt::Key_Backspace);
    EXPECT_EQ(focusedField(), 0);

    // Position 2 is the end of "20", so Right crosses over; position 1 in "30" still has a digit
    // to pass.
    focus(1, 2);
    QTest::keyClick(fields[1], Qt::Key_Right);
    EXPECT_EQ(focusedField(), 2);
    focus(2, 1);
    QTest::keyClick(fields[2], Qt::Key_Right);
    EXPECT_EQ(focusedField(), 2);
    focus(3, 0);
    QTest::keyClick(fields[3], Qt::Key_Left);
    EXPECT_EQ(focusedField(), 2);
}

TEST_F(AddressTest, FieldsRefuseWhatIsNoOctet)
{
    // The strings go in key by key, so an acceptable beginning such as "25" of "256" may remain;
    // the checks cover that remainder.
    for (const char *bad : {"256", "01", "999", "-1", "a"}) {
        fields[3]->clear();
        fields[3]->setFocus();
        QTest::keyClicks(fields[3], bad);
        QApplication::processEvents();
        const QString text = fields[3]->text();
        EXPECT_NE(text, QString(bad));
        EXPECT_LE(text.toInt(), 255);
        EXPECT_FALSE(text.length() > 1 && text.startsWith('0')) << bad;
    }
}

TEST_F(AddressTest, ProcessReturnOnlyWhenTheFocusLeavesTheEntry)
{
    QSignalSpy commit(entry, &QLineAddress::processReturn);
    fields[0]->setFocus();
    QApplication::processEvents();
    // Moving between two fields of the same entry is no commit.
    QTest::mouseClick(fields[2], Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(focusedField(), 2);
    EXPECT_EQ(commit.size(), 0);

    QTest::mouseClick(outside, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(commit.size(), 1);
}

TEST_F(AddressTest, ReturnCommitsAndFillsAnEmptyField)
{
    QSignalSpy commit(entry, &QLineAddress::processReturn);
    fields[3]->clear();
    fields[3]->setFocus();
    QApplication::processEvents();
    QTest::keyClick(fields[3], Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(fields[3]->text(), "0");
    EXPECT_EQ(commit.size(), 1);
    EXPECT_EQ(focusedField(), -1);
}
