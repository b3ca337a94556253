// Whatever a user types, no edit of the kit crashes or hands the program a
// value outside its range: a fixed-seed stream of keys goes into each.
#include "uikit_support.h"

#include "kvqlineedit.h"
#include "lineaddress.h"
#include "lineselectedit.h"
#include "shaderrange.h"

#include <QApplication>
#include <QIntValidator>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace {

using TypingTest = UiKitTest;

// Changing this count only cuts or extends a stream; the keys before that point stay the same for
// a given seed.
const int kKeystrokes = 600;

// Keys are drawn by index, so adding, removing or reordering entries changes what every seed
// types.
const Qt::Key kKeys[] = {
    Qt::Key_0, Qt::Key_1, Qt::Key_2, Qt::Key_5, Qt::Key_9, Qt::Key_Period, Qt::Key_Comma, Qt::Key_Minus,
    Qt::Key_Plus, Qt::Key_E, Qt::Key_X, Qt::Key_Space, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left,
    Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End,
    Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab,
};

// Types one key into whatever has the focus in `window`, as a keyboard would.
void typeRandomKey(QWidget *window, QRandomGenerator &random)
{
    // The table has 25 entries and bounded() excludes its limit, so the index runs from 0 to 24.
    const Qt::Key key = kKeys[random.bounded(int(sizeof kKeys / sizeof *kKeys))];
    // Chosen once, so the release goes to the same widget as the press even if the press moves the
    // focus.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QString text;
    // For these keys Qt's code equals the character code, so the key converts straight to its
    // text. Letter codes stand for capitals, hence the lower case below. The editing and movement
    // keys carry no text.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Period || key == Qt::Key_Comma
        || key == Qt::Key_Minus || key == Qt::Key_Plus || key == Qt::Key_Space)
        text = QChar(key);
    else if (key == Qt::Key_E || key == Qt::Key_X)
        text = QChar(key).toLower();
    QTest::sendKeyEvent(QTest::Press, target, key, text, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, target, key, text, Qt::NoModifier);
    // Focus changes that a key has queued must be done before the next key looks up its target.
    QApplication::processEvents();
}

} // namespace

TEST_F(TypingTest, LineSelectEditOnlyEverReportsValuesInRange)
{
    QLineSelectEdit field(nullptr);
    field.setRange(0, 1079);
    field.setValue(540);
    field.resize(90, 26);
    showActive(&field);
    field.findChild<QLineEdit *>()->setFocus();
    QSignalSpy spy(&field, &QLineSelectEdit::valueChanged);
    QRandomGenerator random(1);
    for (int i = 0; i < kKeystrokes; ++i) {
        typeRandomKey(&field, random);
        // Checked after every key, so numbers that are only half typed are covered as well as
        // committed ones.
        ASSERT_GE(field.value(), 0);
        ASSERT_LE(field.value(), 1079);
        // Keys such as Tab and Return can take the focus away; without this the rest of the stream
        // could miss the edit.
        field.findChild<QLineEdit *>()->setFocus();
    }
    // The loop below would pass without checking anything if no signal had come.
    EXPECT_FALSE(spy.isEmpty());
    for (const QList<QVariant> &args : spy) {
        EXPECT_GE(args.at(0).toInt(), 0);
        EXPECT_LE(args.at(0).toInt(), 1079);
    }
}

TEST_F(TypingTest, ShaderRangeSliderNeverLeavesItsRange)
{
    const struct { QSliderF::Type type; float min, max; } ranges[] = {
        {QSliderF::Int, 5, 60}, {QSliderF::Float, -1, 1}, {QSliderF::Percent, 0, 100}};
    for (const auto &r : ranges) {
        QShaderRange range(r.type, r.min, r.max, (r.min + r.max) / 2, 0, nullptr);
        range.resize(240, 24);
        showActive(&range);
        QLineEdit *edit = nullptr;
        // The range also holds edits that stay hidden for its type; the visible one is the one to
        // type into.
        for (QLineEdit *e : range.findChildren<QLineEdit *>())
            if (e->isVisible())
                edit = e;
        ASSERT_NE(edit, nullptr);
        // A percent slider counts in tenths, so 0 to 100 percent is 0 to 1000 on the slider.
        const float low = r.type == QSliderF::Percent ? 0 : r.min;
        const float high = r.type == QSliderF::Percent ? 1000 : r.max;
        QRandomGenerator random(2 + int(r.type));
        for (int i = 0; i < kKeystrokes; ++i) {
            edit->setFocus();
            typeRandomKey(&range, random);
            ASSERT_GE(range.slider->value(), low) << int(r.type) << " " << qPrintable(edit->text());
            ASSERT_LE(range.slider->value(), high) << int(r.type) << " " << qPrintable(edit->text());
        }
    }
}

TEST_F(TypingTest, AddressFieldsHoldOnlyOctets)
{
    QWidget window;
    auto *entry = new QLineAddress(&window);
    entry->resize(300, 28);
    showActive(&window);
    const QList<QLineEdit *> fields = entry->findChildren<QLineEdit *>();
    fields[0]->setFocus();
    // Allows an empty field, which is normal in the middle of editing, and 0 to 255 without
    // leading zeros: "25" and "250" match, "05" and "256" do not.
    const QRegularExpression octet("^(|0|[1-9][0-9]?|1[0-9][0-9]|2[0-4][0-9]|25[0-5])$");
    QRandomGenerator random(7);
    for (int i = 0; i < kKeystrokes; ++i) {
        typeRandomKey(&window, random);
        for (QLineEdit *field : fields)
            ASSERT_TRUE(octet.match(field->text()).hasMatch()) << qPrintable(entry->address());
        // When a key has moved the focus out of the entry, a random field gets it back. The draw
        // uses the same generator, so it is part of the repeatable stream. The parent check relies
        // on the edits being direct children of the entry.
        if (!QApplication::focusWidget() || QApplication::focusWidget()->parentWidget() != entry)
            fields[random.bounded(4)]->setFocus();
    }
}

TEST_F(TypingTest, NumberEditKeysKeepToTheOwnersLimit)
{
    // Typed text is the validator's business; what the edit's own keys
    // write must be a number the validator accepts.
    KVQLineEdit edit(nullptr);
    auto *limits = new QIntValidator(0, 1919, &edit);
    edit.setValidator(limits);
    edit.setText("960");
    showActive(&edit);
    const QSet<int> ownKeys = {Qt::Key_Home, Qt::Key_End, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown};
    QRandomGenerator random(11);
    for (int i = 0; i < kKeystrokes; ++i) {
        const Qt::Key key = kKeys[random.bounded(int(sizeof kKeys / sizeof *kKeys))];
        const QString before = edit.text();
        if (ownKeys.contains(key)) {
            QTest::keyClick(&edit, key);
            QString after = edit.text();
            int pos = 0;
            // Typed keys may have left unfinished text, and an own key that does not change it is
            // no failure; only text the key has written must be acceptable.
            if (after != before) {
                ASSERT_EQ(limits->validate(after, pos), QValidator::Acceptable) << qPrintable(after);
            }
        } else {
            typeRandomKey(&edit, random);
        }
    }
}
