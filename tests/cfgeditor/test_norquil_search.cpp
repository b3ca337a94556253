// The "Search" tab: finding values by name and jumping to them.
#include "norquil_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

// Checks the search tab against the sample store, from typed text to result rows and from a double
// click back to the value in the tree. Each test starts with an open editor; the helpers type a
// search, read the result table as plain strings and double-click a row by its path. The later
// tests go on to edit the value jumped to, or rebuild the tree under a standing search.
class NorquilSearchTest : public NorquilTest
{
protected:
    void SetUp() override
    {
        NorquilTest::SetUp();
        writeSampleStore();
        openEditor();
    }

    void type(const QString &text)
    {
        // Clearing first makes the new text replace the last search instead of adding to it.
        searchInput()->clear();
        QTest::keyClicks(searchInput(), text);
    }

    QStringList results() const
    {
        // Each row becomes "path = text", from columns 0 and 1, so a whole table compares as one
        // list and the row order counts too.
        QStringList rows;
        const QAbstractItemModel *model = searchResults()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            rows << model->index(row, 0).data().toString() + " = "
                        + model->index(row, 1).data().toString();
        return rows;
    }

    void doubleClickResult(const QString &path)
    {
        // The search tab comes to the front first, since visualRect and the clicks need a table
        // that is laid out and shown.
        m_editor->findChild<QTabWidget *>("tabWidget")->setCurrentIndex(1);
        const QAbstractItemModel *model = searchResults()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data().toString() == path) {
                const QPoint at = searchResults()->visualRect(index).center();
                // A view takes a double click only on the row the press chose.
                QTest::mouseClick(searchResults()->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(searchResults()->viewport(), Qt::LeftButton, {}, at);
                return;
            }
        }
        ADD_FAILURE() << "no result " << path.toStdString();
    }
};

TEST_F(NorquilSearchTest, FindsValuesByPartOfTheirNameIgnoringCase)
{
    type("baud");
    // 38400 is 0x9600; a number's row holds the hex form, a tab and the decimal form.
    EXPECT_EQ(results(), (QStringList{"HKX\\Panel\\BaudRate = (0x00009600)\t38400",
                                      "Pandrake\\Display\\Baudot = (0x00000005)\t5"}));
    type("PATH");
    EXPECT_EQ(results(), QStringList{"HKX\\NetServer\\HttpDirs\\Path = /srv/www"});
    type("nothing matches this");
    EXPECT_TRUE(results().isEmpty());
}

TEST_F(NorquilSearchTest, EmptyTextListsEveryValueBelowTheRootsInTreeOrder)
{
    // Typing something first makes the clear a real change of text, which is what sets off the
    // search.
    type("x");
    searchInput()->clear();
    // Level comes before comPort here, while the value list sorts comPort first, so the rows are
    // not sorted by value name.
    EXPECT_EQ(results(), (QStringList{
                             "Orvanta\\PlugIns\\KVAdvAudio\\SegmentName = seg",
                             "HKX\\Advanced\\Limits\\Video\\Black = (0x00000010)\t16",
                             "HKX\\Config\\EnableNDISearch = (0x00000001)\t1",
                             "HKX\\NetServer\\HttpDirs\\Path = /srv/www",
                             "HKX\\Panel\\BaudRate = (0x00009600)\t38400",
                             "HKX\\Panel\\Level = (0x000000ff)\t255",
                             "HKX\\Panel\\comPort = /dev/ttyUSB0",
                             QString::fromUtf8("HKX\\Panel\\Greeting = Grüße"),
                             "Pandrake\\Display\\Baudot = (0x00000005)\t5",
                         }));
}

TEST_F(NorquilSearchTest, DoubleClickShowsTheValueReadyForEditing)
{
    type("black");
    doubleClickResult("HKX\\Advanced\\Limits\\Video\\Black");
    EXPECT_EQ(m_editor->findChild<QTabWidget *>("tabWidget")->currentIndex(), 0);
    EXPECT_EQ(tree()->currentItem(), treeItem("HKX\\Advanced\\Limits\\Video"));
    for (const char *path : {"HKX", "HKX\\Advanced", "HKX\\Advanced\\Limits", "HKX\\Advanced\\Limits\\Video"})
        EXPECT_TRUE(treeItem(path)->isExpanded()) << path;
    // The current cell may be in either column, so the name is read from column 0 of its row.
    EXPECT_EQ(valueList()->currentIndex().siblingAtColumn(0).data().toString(), QStringLiteral("Black"));
    EXPECT_EQ(valueData()->text(), QStringLiteral("16"));

    // No click or selection comes before this key, so the jump itself must have bound the edit
    // line to the value: 16 with a 0 at its end is 160.
    QTest::keyClicks(valueData(), "0");
    button("applyButton")->click();
    EXPECT_EQ(runTool({"-", "get-dword", "HKX\\Advanced\\Limits\\Video", "Black"}), QStringLiteral("160"));
}

TEST_F(NorquilSearchTest, TheJumpSelectsTheNamedValueNotOneWhoseTextIsThatName)
{
    // Alpha holds the text "Beta", so a jump that looked for that word in every column would stop
    // at Alpha's row and show "Beta" instead of "second".
    writeStore(configFile(), [](KVCFGHANDLE store) {
        kvCFGValueString(store, "HKX\\Names", "Alpha", const_cast<char *>("Beta"), nullptr, KVCFG_WRITE);
        kvCFGValueString(store, "HKX\\Names", "Beta", const_cast<char *>("second"), nullptr, KVCFG_WRITE);
    });
    reopenEditor();
    type("beta");
    doubleClickResult("HKX\\Names\\Beta");
    EXPECT_EQ(valueData()->text(), QStringLiteral("second"));
}

TEST_F(NorquilSearchTest, ResultsFollowTheTreeWhenItIsRebuilt)
{
    type("level");
    selectKey("HKX\\Panel");
    clickValue("Level");
    // The 0 turns 255 into 2550 (0x9f6), a change that lives only in memory when Reload is
    // pressed.
    QTest::keyClicks(valueData(), "0");
    button("reloadButton")->click();
    EXPECT_EQ(results(), QStringList{"HKX\\Panel\\Level = (0x000009f6)\t2550"});
    // The rows must lead into the rebuilt tree, not to items that Reload threw away.
    doubleClickResult("HKX\\Panel\\Level");
    EXPECT_EQ(valueData()->text(), QStringLiteral("2550"));
}
