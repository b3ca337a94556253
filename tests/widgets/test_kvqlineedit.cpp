/*
 * Checks a line edit that treats its text as a number. Up and Page Up subtract 1 and 10, Down and
 * Page Down add them, and Home and End set 0 and 9999. A rewritten number is reported through
 * textEdited as if typed, while other keys keep their usual meaning. A validator set by the owner
 * can refuse the new number.
 */
#include "uikit_support.h"

#include "kvqlineedit.h"

#include <QIntValidator>
#include <QSignalSpy>
#include <QTest>

using NumberEditTest = UiKitTest;

TEST_F(NumberEditTest, KeysRewriteTheNumberAndReportItAsEdited)
{
    // Empty or non-numeric text counts as 0, so Down gives 1. The last case passes the 32-bit
    // limit without wrapping.
    const struct { const char *text; Qt::Key key; const char *expect; } cases[] = {
        {"0", Qt::Key_Up, "-1"},
        {"5", Qt::Key_PageUp, "-5"},
        {"", Qt::Key_Down, "1"},
        {"abc", Qt::Key_Down, "1"},
        {"12", Qt::Key_PageDown, "22"},
        {"12", Qt::Key_Home, "0"},
        {"-40", Qt::Key_End, "9999"},
        {"2147483647", Qt::Key_PageDown, "2147483657"},
    };
    for (const auto &c : cases) {
        KVQLineEdit edit(nullptr);
        edit.setText(c.text);
        QSignalSpy edited(&edit, &QLineEdit::textEdited);
        QTest::keyClick(&edit, c.key);
        EXPECT_EQ(edit.text(), c.expect) << c.text;
        ASSERT_EQ(edited.size(), 1);
        EXPECT_EQ(edited.at(0).at(0).toString(), c.expect);
    }
}

TEST_F(NumberEditTest, OtherKeysAreThoseOfALineEdit)
{
    KVQLineEdit edit(nullptr);
    edit.setText("1234");
    edit.setCursorPosition(2);
    QTest::keyClick(&edit, Qt::Key_Left);
    EXPECT_EQ(edit.cursorPosition(), 1);
    QTest::keyClick(&edit, Qt::Key_Right);
    EXPECT_EQ(edit.cursorPosition(), 2);
    QTest::keyClicks(&edit, "9");
    EXPECT_EQ(edit.text(), "12934");
}

TEST_F(NumberEditTest, AnOwnersValidatorIsHonoured)
{
    KVQLineEdit edit(nullptr);
    // Up would give -1 and End 9999, both outside 0 to 1079, so neither changes the text nor sends
    // a signal.
    edit.setValidator(new QIntValidator(0, 1079, &edit));
    edit.setText("0");
    QSignalSpy edited(&edit, &QLineEdit::textEdited);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.text(), "0");
    QTest::keyClick(&edit, Qt::Key_End);
    EXPECT_EQ(edit.text(), "0");
    EXPECT_TRUE(edited.isEmpty());
    QTest::keyClick(&edit, Qt::Key_PageDown);
    EXPECT_EQ(edit.text(), "10");
    EXPECT_EQ(edited.size(), 1);
}
