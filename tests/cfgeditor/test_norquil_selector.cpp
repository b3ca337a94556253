// The configuration-file selector: which files it offers and switching
// between them with and without unsaved changes.
#include "norquil_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using NorquilSelectorTest = NorquilTest;

namespace {

// Checks which files the selector lists and what a switch does to unsaved changes. The switching
// tests share a fixture that leaves a typed, unsaved 9 in config.xml and a second store,
// other.xml, to go to. Because the question about unsaved changes is modal, an answerer has to
// exist before the switch that raises it.
QComboBox *selector(Norquil *editor)
{
    return editor->findChild<QComboBox *>(QStringLiteral("configSelector"));
}

QStringList entries(QComboBox *box)
{
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names << box->itemText(i);
    // Sorting keeps the order in the box out of the comparison.
    names.sort();
    return names;
}

} // namespace

TEST_F(NorquilSelectorTest, OffersOnlyFilesWhoseWholeSuffixIsXml)
{
    writeSampleStore();
    // Two of these look close but must stay out: a.XML differs in case, and the whole suffix of
    // a.b.xml is "b.xml". The files are empty, so the name alone decides.
    for (const char *name : {"a.xml", "a.XML", "a.b.xml", "notes.txt", "xml"}) {
        QFile file(configFile(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A folder with a fitting name must not be offered either.
    QDir().mkpath(configFile("folder.xml"));

    openEditor();
    QComboBox *box = selector(m_editor.get());
    EXPECT_EQ(entries(box), (QStringList{"a.xml", "config.xml"}));
    EXPECT_EQ(box->currentText(), QStringLiteral("config.xml"));
    // The item shows the bare file name and carries the full path as its data.
    EXPECT_EQ(box->currentData().toString(), configFile());
    // The selector sits in the tab widget's corner.
    EXPECT_EQ(box->parentWidget()->objectName(), QStringLiteral("tabWidget"));
}

class NorquilSwitchTest : public NorquilTest
{
protected:
    void SetUp() override
    {
        NorquilTest::SetUp();
        writeSampleStore();
        writeStore(configFile("other.xml"), [](KVCFGHANDLE store) {
            uint32_t value = 1;
            kvCFGValueDword(store, "Orvanta\\Other", "Only", &value, KVCFG_WRITE);
        });
        openEditor();
        selectKey("HKX\\Panel");
        clickValue("Level");
        valueData()->setFocus();
        // With the old 255 selected, the typed 9 replaces it.
        valueData()->selectAll();
        QTest::keyClicks(valueData(), "9");
    }

    void switchTo(const QString &name)
    {
        QComboBox *box = selector(m_editor.get());
        // findText gives -1 for a name that is not listed, which would clear the selection rather
        // than switch.
        box->setCurrentIndex(box->findText(name));
    }
};

TEST_F(NorquilSwitchTest, SaveSavesTheOldFileBeforeTheNewOneOpens)
{
    ModalAnswerer answer(QStringList{QStringLiteral("Save")});
    switchTo("other.xml");
    EXPECT_EQ(answer.texts(), QStringList{QStringLiteral("There are unsaved changes")});
    // The file is named in full because the editor now shows the other one.
    EXPECT_EQ(runTool({configFile(), "get-dword", "HKX\\Panel", "Level"}), QStringLiteral("9"));
    EXPECT_NE(treeItem("Orvanta\\Other"), nullptr);
    EXPECT_EQ(treeItem("HKX\\Panel"), nullptr);
    EXPECT_FALSE(applyEnabled());
}

TEST_F(NorquilSwitchTest, DiscardLeavesTheFileAndTheChangesShowAsUnsavedOnReturn)
{
    {
        // The block ends this answerer before the next one is set up for the way back.
        ModalAnswerer answer(QStringList{QStringLiteral("Discard")});
        switchTo("other.xml");
        EXPECT_EQ(answer.count(), 1);
    }
    EXPECT_FALSE(applyEnabled());
    EXPECT_EQ(runTool({configFile(), "get-dword", "HKX\\Panel", "Level"}), QStringLiteral("255"));

    // The store keeps the tree with its changes; coming back must say so.
    ModalAnswerer none(QStringList{QStringLiteral("Discard")});
    switchTo("config.xml");
    // other.xml has no changes of its own, so leaving it asks nothing.
    EXPECT_EQ(none.count(), 0);
    selectKey("HKX\\Panel");
    EXPECT_EQ(shownValues().value("Level"), QStringLiteral("(0x00000009)\t9"));
    EXPECT_TRUE(applyEnabled());
}
