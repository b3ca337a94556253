// Adding values and sub-keys through the new-value dialog, and deleting.
#include "norquil_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// %1 is the name of the value or key to go, %2 the path of the key that holds it.
const QString kQuestion = QStringLiteral("Are you sure you want to delete the key \"%1\"\n\nfrom \"%2\"");

// Hidden dialogs are found too, which lets tests look at the fields after the dialog has closed.
// The result is null when there is no such dialog.
NewValueDialog *newValueDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<NewValueDialog *>(widget))
            return dialog;
    }
    return nullptr;
}

} // namespace

class NorquilAddDeleteTest : public NorquilTest
{
protected:
    // The sample file has to be written after the base class empties the directory and before the
    // editor opens and reads it.
    void SetUp() override
    {
        NorquilTest::SetUp();
        writeSampleStore();
        openEditor();
    }

    // Fills the dialog as a user would and presses OK.
    void addThroughDialog(int type, const QString &name, const QString &value)
    {
        toolButton("newButton")->click();
        NewValueDialog *dialog = newValueDialog();
        ASSERT_NE(dialog, nullptr);
        // A dialog left over from an earlier use is still found while hidden, so its visibility
        // shows that the click really opened it.
        ASSERT_TRUE(dialog->isVisible());
        // The NewValueDialog type constants serve directly as combo box indexes.
        dialog->findChild<QComboBox *>("typeComboBox")->setCurrentIndex(type);
        dialog->findChild<QLineEdit *>("nameLineEdit")->setText(name);
        dialog->findChild<QLineEdit *>("valueLineEdit")->setText(value);
        dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    }
};

TEST_F(NorquilAddDeleteTest, AddedStringValueShowsSortedInAndMarksTheFileModified)
{
    selectKey("HKX\\Panel");
    addThroughDialog(NewValueDialog::String, "Test", "abc");
    // Sorting ignores case: comPort comes between BaudRate and Greeting, where a plain byte order
    // would put it last.
    EXPECT_EQ(shownNames(), (QStringList{"BaudRate", "comPort", "Greeting", "Level", "Test"}));
    EXPECT_EQ(shownValues().value("Test"), QStringLiteral("abc"));
    EXPECT_FALSE(valueList()->currentIndex().isValid());
    EXPECT_TRUE(applyEnabled());
    EXPECT_TRUE(button("reloadButton")->isEnabled());

    // After OK the dialog is hidden but kept, with its type back at String and both fields empty.
    // CancelKeepsTheDialogFields checks the opposite case.
    NewValueDialog *dialog = newValueDialog();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QComboBox *>("typeComboBox")->currentText(), QStringLiteral("String"));
    EXPECT_TRUE(dialog->findChild<QLineEdit *>("nameLineEdit")->text().isEmpty());
    EXPECT_TRUE(dialog->findChild<QLineEdit *>("valueLineEdit")->text().isEmpty());

    // The tool reads the file from its own process, so the change must be applied first.
    button("applyButton")->click();
    EXPECT_EQ(runTool({"-", "get-string", "HKX\\Panel", "Test"}), QStringLiteral("abc"));
}

// Text that is not a decimal number is stored as 0 rather than refused. "0x10" therefore gives 0,
// not 16, while 42 is shown as 0x0000002a followed by a tab and the decimal form.
TEST_F(NorquilAddDeleteTest, NumericValuesAreReadAsDecimal)
{
    const struct {
        const char *name;
        const char *typed;
        const char *shown;
    } cases[] = {
        {"Decimal", "42", "(0x0000002a)\t42"},
        {"HexText", "0x10", "(0x00000000)\t0"},
        {"Word", "ten", "(0x00000000)\t0"},
    };
    selectKey("HKX\\Config");
    for (const auto &c : cases)
        addThroughDialog(NewValueDialog::Numeric, c.name, c.typed);
    for (const auto &c : cases)
        EXPECT_EQ(shownValues().value(c.name), QString::fromLatin1(c.shown)) << c.name;
}

TEST_F(NorquilAddDeleteTest, SubKeyBecomesAChildOfTheSelectedKeyOnce)
{
    selectKey("HKX\\Panel");
    const QStringList valuesBefore = shownNames();
    addThroughDialog(NewValueDialog::SubKey, "Ports", "");
    EXPECT_EQ(childNames("HKX\\Panel"), QStringList{"Ports"});
    // Adding a sub-key leaves the selection on the parent, so the value list stays as it was.
    EXPECT_EQ(tree()->currentItem(), treeItem("HKX\\Panel"));
    EXPECT_EQ(shownNames(), valuesBefore);
    EXPECT_TRUE(applyEnabled());

    // A repeated or empty name adds no second or phantom item.
    addThroughDialog(NewValueDialog::SubKey, "Ports", "");
    addThroughDialog(NewValueDialog::SubKey, "", "");
    EXPECT_EQ(childNames("HKX\\Panel"), QStringList{"Ports"});

    // Reopening builds the tree from the saved file, which shows that a key without values is
    // stored too.
    button("applyButton")->click();
    reopenEditor();
    EXPECT_EQ(childNames("HKX\\Panel"), QStringList{"Ports"});
}

// Both kinds are tried, because a value and a sub-key each need a key to go under. The Apply
// button staying disabled shows that neither counted as a change.
TEST_F(NorquilAddDeleteTest, NothingIsAddedBeforeAKeyIsChosen)
{
    addThroughDialog(NewValueDialog::String, "Stray", "x");
    addThroughDialog(NewValueDialog::SubKey, "Stray", "");
    EXPECT_FALSE(applyEnabled());
}

TEST_F(NorquilAddDeleteTest, CancelKeepsTheDialogFields)
{
    toolButton("newButton")->click();
    NewValueDialog *dialog = newValueDialog();
    dialog->findChild<QComboBox *>("typeComboBox")->setCurrentIndex(NewValueDialog::Numeric);
    dialog->findChild<QLineEdit *>("nameLineEdit")->setText("Kept");
    dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(dialog->isVisible());
    toolButton("newButton")->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QComboBox *>("typeComboBox")->currentIndex(), NewValueDialog::Numeric);
    EXPECT_EQ(dialog->findChild<QLineEdit *>("nameLineEdit")->text(), QStringLiteral("Kept"));
}

TEST_F(NorquilAddDeleteTest, DeletingTheSelectedValueAsksAndRebuildsTheTree)
{
    selectKey("HKX\\Panel");
    // Everything is expanded first so that the collapsed HKX further down proves the tree was
    // built anew.
    tree()->expandAll();
    clickValue("Level");
    {
        // The inner scope ends the answerer with this one question, so it cannot answer a later
        // box unnoticed.
        ModalAnswerer answer(QStringList{QStringLiteral("Yes")});
        toolButton("deleteButton")->click();
        EXPECT_EQ(answer.texts(), QStringList{kQuestion.arg("Level", "HKX\\Panel")});
    }
    EXPECT_EQ(shownNames(), (QStringList{"BaudRate", "comPort", "Greeting"}));
    EXPECT_EQ(tree()->currentItem(), nullptr);
    EXPECT_FALSE(treeItem("HKX")->isExpanded());
    EXPECT_TRUE(applyEnabled());
    // The file still holds 255 here: deleting changes the editor's tree, and the file follows only
    // on Apply.
    EXPECT_EQ(runTool({"-", "get-dword", "HKX\\Panel", "Level"}), QStringLiteral("255"));

    button("applyButton")->click();
    EXPECT_EQ(runTool({"-", "get-dword", "HKX\\Panel", "Level"}), QStringLiteral("missing"));
}

// Selecting a key does not select a value, so Delete falls back to the key itself and the question
// names its parent as the place it is removed from.
TEST_F(NorquilAddDeleteTest, WithoutASelectedValueTheCurrentKeyIsDeletedFromItsParent)
{
    selectKey("HKX\\NetServer\\HttpDirs");
    {
        ModalAnswerer answer(QStringList{QStringLiteral("Yes")});
        toolButton("deleteButton")->click();
        EXPECT_EQ(answer.texts(), QStringList{kQuestion.arg("HttpDirs", "HKX\\NetServer")});
    }
    EXPECT_EQ(treeItem("HKX\\NetServer\\HttpDirs"), nullptr);
    EXPECT_NE(treeItem("HKX\\NetServer"), nullptr);
    EXPECT_TRUE(shownNames().isEmpty());

    // The parent is now the key that new values go to.
    addThroughDialog(NewValueDialog::String, "Added", "here");
    EXPECT_EQ(shownNames(), QStringList{"Added"});
    button("applyButton")->click();
    // Reading from the parent's path proves where the new value went; the list on screen alone
    // would not show which key it belongs to.
    EXPECT_EQ(runTool({"-", "get-string", "HKX\\NetServer", "Added"}), QStringLiteral("here"));
    EXPECT_EQ(runTool({"-", "get-string", "HKX\\NetServer\\HttpDirs", "Path"}), QStringLiteral("missing"));
}

TEST_F(NorquilAddDeleteTest, AnsweringNoChangesNothing)
{
    selectKey("HKX\\Panel");
    clickValue("Level");
    // One answerer covers both questions, since its last answer is used again: first for a value,
    // then for a key with no value selected.
    ModalAnswerer answer(QStringList{QStringLiteral("No")});
    toolButton("deleteButton")->click();

    selectKey("HKX\\Advanced\\Limits\\Video");
    toolButton("deleteButton")->click();
    EXPECT_EQ(answer.count(), 2);
    EXPECT_EQ(tree()->currentItem(), treeItem("HKX\\Advanced\\Limits\\Video"));
    EXPECT_EQ(shownNames(), QStringList{"Black"});
    EXPECT_FALSE(applyEnabled());
    // The key is selected again so that the list is filled afresh, and Level must still be in it.
    selectKey("HKX\\Panel");
    EXPECT_TRUE(shownNames().contains("Level"));
}

// The answer is Yes on purpose: if a question did come up, the deletion would go ahead and the
// checks below would fail. The first click has nothing selected, the second has a root.
TEST_F(NorquilAddDeleteTest, ARootOrNothingSelectedIsNeverDeleted)
{
    ModalAnswerer answer(QStringList{QStringLiteral("Yes")});
    toolButton("deleteButton")->click();
    selectKey("HKX");
    toolButton("deleteButton")->click();
    EXPECT_EQ(answer.count(), 0);
    EXPECT_NE(treeItem("HKX\\Panel"), nullptr);
    EXPECT_FALSE(applyEnabled());
}
