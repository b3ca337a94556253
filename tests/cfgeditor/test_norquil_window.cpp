// The editor window: showing a store, editing values in decimal and hex,
// Apply, Reload, and what happens when files are missing, unreadable or
// cannot be saved.
#include "norquil_fixture.h"
#include "valuetext.h"

#include <zivereraz_test.h>

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The warning of a failed Apply names the file and the store's reason.
QString saveFailed(const QString &reason = QStringLiteral("write failed (No space left on device)"))
{
    // The two-argument arg() fills both places in one pass, so a percent sign in the path cannot
    // be taken for a place to fill. The default reason is the one an injected save failure gives.
    return QStringLiteral("Unable to save\n%1\n%2\n\nThe file is left as it was; the changes stay here "
                          "and Apply tries again.")
        .arg(NorquilTest::configFile(), reason);
}
const QString kUnsaved = QStringLiteral("There are unsaved changes");

// Reads a number as the editor's tree holds it now, saved or not; runTool, by contrast, sees only
// what is on disk.
quint32 openTreeDword(const char *key, const char *name)
{
    // Another handle of the same file shares the editor's tree in memory.
    const KVCFGHANDLE store = kvCFGOpen(QFile::encodeName(NorquilTest::configFile()).constData(), 0);
    // If the read finds nothing and leaves this as it is, the odd start value fails the comparison
    // instead of passing for a plausible 0.
    uint32_t value = 0xDEADBEEF;
    kvCFGValueDword(store, key, name, &value, KVCFG_READ);
    kvCFGClose(store, 0);
    return value;
}

// Replaces the text through key events, as a user would, so the editor reacts to it as to real
// typing. Text counts as ASCII when its Latin-1 and UTF-8 forms have the same length: "9600" has 4
// bytes in both and is typed, while "Grüß Gott" has 9 against 11 and is inserted.
void replaceEditText(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // QTest types ASCII only; the rest goes in as an input method would.
    if (QString::fromLatin1(text.toLatin1()) == text && text.toLatin1().size() == text.toUtf8().size())
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);
}

} // namespace

using NorquilWindowTest = NorquilTest;

TEST_F(NorquilWindowTest, ShowsEveryKeyAndValueOfAFileWrittenByAnotherProcess)
{
    int exitCode = -1;
    // The order is chosen to make sorting visible: Zeta is added before Empty, Video before Audio,
    // and HKX before Orvanta.
    runTool({"-",
             "set-dword", "HKX\\Panel", "BaudRate", "38400",
             "set-dword", "HKX\\Panel", "Level", "255",
             "set-string", "HKX\\Panel", "comPort", "/dev/ttyUSB0",
             "add-key", "HKX\\Zeta",
             "add-key", "HKX\\Empty",
             "set-dword", "HKX\\Advanced\\Limits\\Video", "Black", "16",
             "set-dword", "HKX\\Advanced\\Limits\\Audio", "Silence", "3",
             "set-dword", "HKX\\Config", "EnableNDISearch", "1",
             "set-string", "Orvanta\\PlugIns\\KVAdvAudio", "SegmentName", "seg",
             "set-dword", "Pandrake\\Display", "Baudot", "5"},
            &exitCode);
    ASSERT_EQ(exitCode, 0);
    ASSERT_TRUE(QFile::exists(configFile()));

    // The answerer stands ready so that an unexpected box is closed and counted instead of
    // blocking the test.
    ModalAnswerer noBoxes(QStringList{QStringLiteral("OK")});
    openEditor();
    EXPECT_EQ(noBoxes.count(), 0) << noBoxes.texts().join('|').toStdString();

    // HKX was written first, yet Orvanta leads, so the roots have an order of their own.
    EXPECT_EQ(topLevelNames(), (QStringList{"Orvanta", "HKX", "Pandrake"}));
    // Children of a root are sorted; deeper levels keep the store's order.
    EXPECT_EQ(childNames("HKX"), (QStringList{"Advanced", "Config", "Empty", "Panel", "Zeta"}));
    EXPECT_EQ(childNames("HKX\\Advanced\\Limits"), (QStringList{"Video", "Audio"}));
    EXPECT_EQ(childNames("Orvanta\\PlugIns"), QStringList{"KVAdvAudio"});
    EXPECT_EQ(childNames("Pandrake"), QStringList{"Display"});

    selectKey("HKX\\Panel");
    // The names sort without regard to case; by character code the lower-case comPort would come
    // last.
    EXPECT_EQ(shownNames(), (QStringList{"BaudRate", "comPort", "Level"}));
    EXPECT_EQ(shownValues().value("BaudRate"), QStringLiteral("(0x00009600)\t38400"));
    EXPECT_EQ(shownValues().value("Level"), QStringLiteral("(0x000000ff)\t255"));
    EXPECT_EQ(shownValues().value("comPort"), QStringLiteral("/dev/ttyUSB0"));

    clickValue("Level");
    EXPECT_EQ(valueData()->text(), QStringLiteral("255"));
    // The two buttons take turns: hex belongs to numbers and browse to strings.
    EXPECT_TRUE(toolButton("hexButton")->isVisible());
    EXPECT_FALSE(toolButton("browseButton")->isVisible());
    clickValue("comPort");
    EXPECT_EQ(valueData()->text(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_FALSE(toolButton("hexButton")->isVisible());
    EXPECT_TRUE(toolButton("browseButton")->isVisible());

    // A key without values must also clear the list that Panel filled.
    selectKey("HKX\\Empty");
    EXPECT_TRUE(shownNames().isEmpty());
    EXPECT_FALSE(applyEnabled());
}

TEST_F(NorquilWindowTest, EditReachesTheFileOnlyOnApplyAndReadsBackInAnotherProcess)
{
    writeSampleStore();
    openEditor();
    selectKey("HKX\\Panel");
    EXPECT_EQ(shownValues().value("Greeting"), QString::fromUtf8("Grüße"));

    clickValue("BaudRate");
    replaceEditText(valueData(), "9600");
    clickValue("Greeting");
    replaceEditText(valueData(), QString::fromUtf8("Grüß Gott"));
    // The list follows the edit line at once, before Apply; 9600 is 0x2580.
    EXPECT_EQ(shownValues().value("BaudRate"), QStringLiteral("(0x00002580)\t9600"));
    EXPECT_EQ(shownValues().value("Greeting"), QString::fromUtf8("Grüß Gott"));
    EXPECT_TRUE(applyEnabled());
    EXPECT_TRUE(button("reloadButton")->isEnabled());

    // Nothing is on disk yet.
    EXPECT_EQ(runTool({"-", "get-dword", "HKX\\Panel", "BaudRate"}), QStringLiteral("38400"));

    button("applyButton")->click();
    // Apply and Reload are enabled together while there are changes and go off together after a
    // save.
    EXPECT_FALSE(applyEnabled());
    EXPECT_FALSE(button("reloadButton")->isEnabled());
    EXPECT_EQ(runTool({"-", "get-dword", "HKX\\Panel", "BaudRate"}), QStringLiteral("9600"));
    EXPECT_EQ(runTool({"-", "get-string", "HKX\\Panel", "Greeting"}),
              QString::fromUtf8("Grüß Gott"));
    // A value that was not edited must come through the save unchanged.
    EXPECT_EQ(runTool({"-", "get-dword", "HKX\\Panel", "Level"}), QStringLiteral("255"));
}

TEST_F(NorquilWindowTest, HexDisplayConvertsWithoutWritingAndEditsInHex)
{
    writeSampleStore();
    openEditor();
    selectKey("HKX\\Panel");
    clickValue("Level");
    QToolButton *hex = toolButton("hexButton");

    hex->click();
    // The button reads D while hex is shown and H while decimal is shown.
    EXPECT_EQ(hex->text(), QStringLiteral("D"));
    EXPECT_EQ(valueData()->displayText(), QStringLiteral("0x000000ff"));
    // Rewriting the text for the other notation must not count as an edit, neither for Apply nor
    // for the stored number.
    EXPECT_FALSE(applyEnabled());
    EXPECT_EQ(openTreeDword("HKX\\Panel", "Level"), 255u);

    valueData()->setFocus();
    // Position 8 in "0x000000ff" is the first f, after the prefix and six zeros. The mask makes
    // typing overwrite, so an a there gives 0xaf, which is 175.
    valueData()->setCursorPosition(8);
    QTest::keyClicks(valueData(), "a");
    EXPECT_EQ(valueData()->displayText(), QStringLiteral("0x000000af"));
    EXPECT_EQ(openTreeDword("HKX\\Panel", "Level"), 0xafu);
    EXPECT_EQ(shownValues().value("Level"), QStringLiteral("(0x000000af)\t175"));
    EXPECT_TRUE(applyEnabled());

    // The hex display lasts across values and shows strings without a mask.
    clickValue("BaudRate");
    EXPECT_EQ(valueData()->displayText(), QStringLiteral("0x00009600"));
    clickValue("comPort");
    EXPECT_EQ(valueData()->displayText(), QStringLiteral("/dev/ttyUSB0"));
    clickValue("Level");

    // Going back to decimal shows the edited 0xaf as 175 and leaves the store alone.
    hex->click();
    EXPECT_EQ(hex->text(), QStringLiteral("H"));
    EXPECT_EQ(valueData()->displayText(), QStringLiteral("175"));
    EXPECT_EQ(openTreeDword("HKX\\Panel", "Level"), 0xafu);
}

TEST_F(NorquilWindowTest, DecimalTextsThatAreNoNumberWriteZeroAndAnEmptyTextWritesNothing)
{
    writeSampleStore();
    openEditor();
    selectKey("HKX\\Panel");
    clickValue("Level");

    // An empty line is a step on the way to a new number, so the old 255 stays and nothing is
    // marked as changed.
    valueData()->setFocus();
    valueData()->selectAll();
    QTest::keyClick(valueData(), Qt::Key_Backspace);
    EXPECT_EQ(valueData()->text(), QString());
    EXPECT_FALSE(applyEnabled());
    EXPECT_EQ(openTreeDword("HKX\\Panel", "Level"), 255u);

    // "12a" gives 0 and not 12, because the whole text must be a number. 4294967295 is the largest
    // value 32 bits hold; one more does not fit and gives 0. The plain 77 at the end shows that a
    // good number is taken again after a bad one.
    const struct {
        const char *typed;
        quint32 stored;
    } cases[] = {{"12a", 0}, {"4294967295", 4294967295u}, {"4294967296", 0}, {"77", 77}};
    for (const auto &c : cases) {
        replaceEditText(valueData(), QString::fromLatin1(c.typed));
        EXPECT_EQ(openTreeDword("HKX\\Panel", "Level"), c.stored) << c.typed;
        EXPECT_EQ(shownValues().value("Level"), dwordListText(c.stored)) << c.typed;
    }
    EXPECT_TRUE(applyEnabled());
}

TEST_F(NorquilWindowTest, AfterSelectingAnotherKeyTypingWritesNothing)
{
    writeSampleStore();
    openEditor();
    selectKey("HKX\\Panel");
    clickValue("comPort");
    // Choosing another key drops the selected value, so the edit line is left without a target.
    selectKey("HKX\\Config");
    EXPECT_EQ(valueData()->text(), QString());

    QTest::keyClicks(valueData(), "typed");
    EXPECT_FALSE(applyEnabled());
    selectKey("HKX\\Panel");
    EXPECT_EQ(shownValues().value("comPort"), QStringLiteral("/dev/ttyUSB0"));
    // Typing without a target must not create a value with an empty name either.
    EXPECT_FALSE(shownValues().contains(QString()));
}

TEST_F(NorquilWindowTest, FailedSaveWarnsAndKeepsTheChangesForAnotherApply)
{
    writeSampleStore();
    // The raw bytes are kept so that a failed save can be shown to leave the file exactly as it
    // was, not just readable.
    const QByteArray before = fileBytes(configFile());
    openEditor();
    selectKey("HKX\\Panel");
    clickValue("Level");
    replaceEditText(valueData(), "128");

    // A full disk (injected), then a file made read-only by hand.
    zivTestFailSaves(1);
    {
        // The block limits this answerer to one Apply, so each failure is checked against its own
        // list of texts.
        ModalAnswerer answer(QStringList{QStringLiteral("OK")});
        button("applyButton")->click();
        EXPECT_EQ(answer.texts(), QStringList{saveFailed()});
        EXPECT_EQ(answer.titles(), QStringList{QStringLiteral("Norquil")});
    }
    // Apply staying enabled is what lets the user try again without another edit.
    EXPECT_TRUE(applyEnabled());
    EXPECT_EQ(fileBytes(configFile()), before);
    QFile::setPermissions(configFile(), QFile::ReadOwner);
    {
        ModalAnswerer answer(QStringList{QStringLiteral("OK")});
        button("applyButton")->click();
        EXPECT_EQ(answer.texts(), QStringList{saveFailed(QStringLiteral("it is read-only"))});
    }
    EXPECT_TRUE(applyEnabled());
    EXPECT_EQ(fileBytes(configFile()), before);
    // Write permission has to come back before the last Apply can succeed.
    QFile::setPermissions(configFile(), QFile::ReadOwner | QFile::WriteOwner);

    // Nothing is typed again here: the 128 that reaches the disk is the edit that outlived both
    // failures.
    button("applyButton")->click();
    EXPECT_FALSE(applyEnabled());
    EXPECT_EQ(runTool({"-", "get-dword", "HKX\\Panel", "Level"}), QStringLiteral("128"));
}

TEST_F(NorquilWindowTest, UnreadableFileIsReportedAndKeptForTheUser)
{
    // Unclosed tags and control bytes make this invalid XML from any reader's view.
    const QByteArray garbage("<config><HKX><unclosed></config>\x01\x02");
    {
        QFile file(configFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }

    // Opening the editor raises the box, so the answerer has to be there first.
    ModalAnswerer answer(QStringList{QStringLiteral("OK")});
    openEditor();
    ASSERT_EQ(answer.count(), 1);
    EXPECT_TRUE(answer.texts().first().contains(configFile())) << answer.texts().first().toStdString();

    // The time or number after "corrupt-" is not known here, so the copy is found by pattern.
    const QStringList copies =
        QDir(configDir()).entryList({QStringLiteral("config.xml.corrupt-*")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(answer.texts().first().contains(copies.first()));
    // The copy must hold the user's bytes unchanged, since it is what they would repair by hand.
    EXPECT_EQ(fileBytes(configDir() + copies.first()), garbage);
    // The editor still opens, with just the three roots and nothing to save.
    EXPECT_EQ(topLevelNames(), (QStringList{"Orvanta", "HKX", "Pandrake"}));
    EXPECT_FALSE(applyEnabled());
}

TEST_F(NorquilWindowTest, EntriesTheStoreCannotReadAreAnnouncedAndSurviveApply)
{
    // One entry has a known type but a text that is no number; the other is an element of an
    // unknown kind with a child of its own.
    const QByteArray kept[] = {
        "<dword name=\"Speed\">fast</dword>",
        "<gadget name=\"Unknown\"><part>1</part></gadget>",
    };
    {
        QFile file(configFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?>\n<kvconfig version=\"1\"><key name=\"HKX\"><key name=\"Panel\">"
                   "<dword name=\"Level\"> 0x10 </dword>" + kept[0] + kept[1] +
                   "</key></key></kvconfig>\n");
    }

    ModalAnswerer answer(QStringList{QStringLiteral("OK")});
    openEditor();
    ASSERT_EQ(answer.count(), 1);
    const QString text = answer.texts().first();
    EXPECT_TRUE(text.contains(configFile())) << text.toStdString();
    // Only the two odd entries count; Level is read in spite of its hex notation and the spaces
    // around it.
    EXPECT_TRUE(text.contains(QStringLiteral("holds 2 entries"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("They are kept"))) << text.toStdString();

    selectKey("HKX\\Panel");
    EXPECT_EQ(shownValues().keys(), QStringList{QStringLiteral("Level")});
    clickValue("Level");
    // Apply needs a change to be enabled, and this edit makes it write the whole file again.
    replaceEditText(valueData(), "17");
    button("applyButton")->click();
    // The count is still the one from opening, so saving raised no box of its own.
    EXPECT_EQ(answer.count(), 1);
    EXPECT_EQ(runTool({"-", "get-dword", "HKX\\Panel", "Level"}), QStringLiteral("17"));
    // The raw file is searched because the entries do not show in the editor; they must be written
    // back character for character.
    const QByteArray saved = fileBytes(configFile());
    for (const QByteArray &entry : kept)
        EXPECT_TRUE(saved.contains(entry)) << saved.toStdString();
}

TEST_F(NorquilWindowTest, AValueWrittenTwiceByHandIsAnnouncedAndTheLaterOneShown)
{
    {
        QFile file(configFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?>\n<kvconfig version=\"1\"><key name=\"HKX\"><key name=\"NetServer\">"
                   "<dword name=\"Port\">21111</dword><dword name=\"Port\">22222</dword>"
                   "</key></key></kvconfig>\n");
    }
    ModalAnswerer answer(QStringList{QStringLiteral("OK")});
    openEditor();
    // The message counts the repeated values but names only the first, with its key.
    EXPECT_EQ(answer.texts(),
              QStringList{QStringLiteral("The configuration file\n%1\nholds 1 value(s) written more than once "
                                         "(the first: \"Port\" under \"HKX\\NetServer\").\n\nThe later of "
                                         "each is shown and used; Apply writes it alone.")
                              .arg(configFile())});
    selectKey("HKX\\NetServer");
    // The cell starts with the hex form, so only its decimal end is compared.
    EXPECT_TRUE(shownValues().value("Port").endsWith(QStringLiteral("22222"))) << shownValues().value("Port").toStdString();
}

TEST_F(NorquilWindowTest, FileThatCannotBeReadIsReportedAndNeverWritten)
{
    writeSampleStore();
    const QByteArray before = fileBytes(configFile());
    // With write permission alone the file cannot be read but could still be overwritten, which is
    // the loss this test guards against.
    ASSERT_TRUE(QFile::setPermissions(configFile(), QFile::WriteOwner));

    ModalAnswerer answer(QStringList{QStringLiteral("OK")});
    openEditor();
    ASSERT_EQ(answer.count(), 1);
    EXPECT_TRUE(answer.texts().first().contains(configFile()));
    EXPECT_TRUE(answer.texts().first().contains(QStringLiteral("cannot be read")));
    EXPECT_EQ(childNames("HKX"), QStringList());

    button("applyButton")->click(); // disabled: nothing happens
    // Calling the slot directly gets past the disabled button, so the slot itself must also refuse
    // to write.
    m_editor->onApplyButtonClicked();
    // Read permission has to return before the bytes can be compared.
    ASSERT_TRUE(QFile::setPermissions(configFile(), QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(fileBytes(configFile()), before);
    // An unreadable file is not treated as a damaged one, so no copy appears beside it.
    EXPECT_TRUE(QDir(configDir()).entryList({QStringLiteral("config.xml.*")}, QDir::Files).isEmpty());
}

TEST_F(NorquilWindowTest, MissingMasterFileWarnsOnceAndApplyCreatesIt)
{
    ModalAnswerer answer(QStringList{QStringLiteral("OK")});
    openEditor();
    EXPECT_EQ(answer.texts(),
              QStringList{QStringLiteral("Error locating master config file.\nDefault will be created.")});
    EXPECT_EQ(topLevelNames(), (QStringList{"Orvanta", "HKX", "Pandrake"}));
    // The message speaks of creating the file, but opening alone does not write it; Apply does.
    EXPECT_FALSE(QFile::exists(configFile()));

    // The new value goes under the selected key, so HKX is chosen first.
    selectKey("HKX");
    m_editor->AddNewValue(NewValueDialog::Numeric, "Created", "12");
    button("applyButton")->click();
    EXPECT_EQ(runTool({"-", "get-dword", "HKX", "Created"}), QStringLiteral("12"));
    // The count covers Apply as well: creating the file brings no second warning.
    EXPECT_EQ(answer.count(), 1);
}

TEST_F(NorquilWindowTest, ReloadRebuildsTheTreeAndKeepsTheModifiedState)
{
    writeSampleStore();
    openEditor();
    selectKey("HKX\\Panel");
    clickValue("Level");
    replaceEditText(valueData(), "1");
    // Expanding everything first makes the collapsed tree after Reload proof that it was rebuilt.
    tree()->expandAll();

    button("reloadButton")->click();
    EXPECT_EQ(tree()->currentItem(), nullptr);
    EXPECT_FALSE(treeItem("HKX")->isExpanded());
    EXPECT_TRUE(shownNames().isEmpty());
    // Reload builds the view again from the store in memory, so the unsaved 1 is still there and
    // still waits for Apply.
    EXPECT_TRUE(applyEnabled());
    selectKey("HKX\\Panel");
    EXPECT_EQ(shownValues().value("Level"), QStringLiteral("(0x00000001)\t1"));
}

TEST_F(NorquilWindowTest, QuittingWithUnsavedChangesAsks)
{
    // The answers are used in the order the boxes appear. After a failed save, OK closes the
    // warning and the third answer goes to the question asked again.
    const struct {
        const char *name;
        QStringList answers;
        int failingSaves;
        QStringList expectedTexts;
        const char *levelOnDisk;
    } cases[] = {
        {"discard", {"Discard"}, 0, {kUnsaved}, "255"},
        {"save", {"Save"}, 0, {kUnsaved}, "3"},
        // A failed save is reported and asked again, so nothing goes unnoticed.
        {"save fails, then discard", {"Save", "OK", "Discard"}, 1,
         {kUnsaved, saveFailed(), kUnsaved}, "255"},
        {"save fails, then saves", {"Save", "OK", "Save"}, 1, {kUnsaved, saveFailed(), kUnsaved},
         "3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round sets up and tears down by hand to start from a fresh store. The test
        // framework adds its own SetUp before the first round and TearDown after the last, so both
        // must bear being run twice in a row.
        SetUp();
        writeSampleStore();
        openEditor();
        selectKey("HKX\\Panel");
        clickValue("Level");
        replaceEditText(valueData(), "3");
        // With a count of 1 the first save fails and a second one goes through, which is how
        // "Save, OK, Save" ends with 3 on disk.
        zivTestFailSaves(c.failingSaves);
        {
            ModalAnswerer answer(c.answers);
            // The signal is raised directly, so the editor's questions are over when the call
            // returns and the test application keeps running.
            QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
            EXPECT_EQ(answer.texts(), c.expectedTexts);
        }
        EXPECT_EQ(runTool({configFile(), "get-dword", "HKX\\Panel", "Level"}),
                  QString::fromLatin1(c.levelOnDisk));
        TearDown();
    }
}

TEST_F(NorquilWindowTest, QuittingWithoutChangesAsksNothing)
{
    writeSampleStore();
    openEditor();
    // The answer is there only in case a question wrongly appears; the count must stay 0.
    ModalAnswerer answer(QStringList{QStringLiteral("Discard")});
    QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
    EXPECT_EQ(answer.count(), 0);
}

TEST_F(NorquilWindowTest, BrowsingFillsAStringValueWithTheChosenPath)
{
    writeSampleStore();
    openEditor();
    selectKey("HKX\\Panel");
    clickValue("comPort");
    const QString chosen = configDir() + QStringLiteral("device.bin");
    QMenu *menu = toolButton("browseButton")->menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Select a file."));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Select a folder."));
    EXPECT_EQ(toolButton("browseButton")->popupMode(), QToolButton::InstantPopup);

    // This starts as a mode the test does not expect, so the later comparison also shows that the
    // callback ran.
    QFileDialog::FileMode seenMode = QFileDialog::ExistingFiles;
    {
        ModalAnswerer answer([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(dialog, nullptr);
            seenMode = dialog->fileMode();
            dialog->selectFile(chosen);
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides it
        });
        // The file dialog is modal: trigger() returns only after the answerer has accepted it.
        menu->actions()[0]->trigger();
        EXPECT_EQ(answer.count(), 1);
    }
    // The test never creates device.bin, and AnyFile is the mode that accepts a name that does not
    // exist yet.
    EXPECT_EQ(seenMode, QFileDialog::AnyFile);
    EXPECT_EQ(valueData()->text(), chosen);
    EXPECT_EQ(shownValues().value("comPort"), chosen);
    EXPECT_TRUE(applyEnabled());

    // A number never takes a path.
    clickValue("Level");
    ModalAnswerer none([](QWidget *modal) { modal->close(); });
    // The action is still there in the menu while a number is selected, so it has to check the
    // kind of value itself and open no dialog.
    menu->actions()[1]->trigger();
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(valueData()->text(), QStringLiteral("255"));
}

TEST_F(NorquilWindowTest, LongStringsAreReadAndWrittenWhole)
{
    // Longer than the edit line takes by default, too.
    const QByteArray longText(40000, 'x');
    writeStore(configFile(), [&](KVCFGHANDLE store) {
        kvCFGValueString(store, "HKX\\Long", "Text", const_cast<char *>(longText.constData()),
                         nullptr, KVCFG_WRITE);
    });
    openEditor();
    selectKey("HKX\\Long");
    // The list must hold all 40000 characters, beyond the 32767 that QLineEdit allows unless told
    // otherwise.
    EXPECT_EQ(shownValues().value("Text").size(), longText.size());
    clickValue("Text");
    EXPECT_EQ(valueData()->text().toLatin1(), longText);
    valueData()->setFocus();
    // The cursor goes to the end without selecting, so the two keys are added and do not replace
    // the text; 40002 characters must reach the file.
    valueData()->end(false);
    QTest::keyClicks(valueData(), "yz");
    button("applyButton")->click();
    EXPECT_EQ(runTool({"-", "get-string", "HKX\\Long", "Text"}).toLatin1(), longText + "yz");
}
