// The H/S scope's file commands against the simulated board: the blocks it
// received (in-process journal) and the journal file it writes for tools
// outside the process.
#include "boardgateway.h"
#include "fontbutton.h"
#include "panelfixture.h"

#include <felmar_sim.h>
#include <zivereraz_test.h>

#include <QDir>
#include <QFile>

#include <vector>

namespace {

// Records the panel's last request to the file dialog and supplies the reply. An empty answer, the
// default, counts as a cancelled dialog.
struct Dialog {
    int calls = 0;
    bool save = false;
    QString caption, folder, filter, answer;
};

// Opens a channel on the simulated board and replaces the file dialog before the panel is built,
// so that button clicks can run without a user. Tests read back what the board got through
// received, from memory, and journalSetLines, from the file.
class HSFiles : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        char dir[4096];
        ASSERT_EQ(zivStateDir(dir, sizeof dir), 0);
        journalPath = QString::fromUtf8(dir) + "felmar-journal.txt";
        QDir().mkpath(QString::fromUtf8(dir));
        QFile journal(journalPath);
        // Emptying the file keeps lines of earlier tests out of the counts; it is closed again
        // before the simulator is used.
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate));
        journal.close();
        felmarSimReset();
        g_dChanInt = avOpen(1, 0xFF, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
        ASSERT_NE(g_dChanInt, 0u);
        felmarSimJournalClear();
        QControlGroup::setFileDialog([this](QWidget *, bool save, const QString &caption, const QString &folder,
                                            const QString &filter) {
            ++dialog.calls;
            dialog.save = save;
            dialog.caption = caption;
            dialog.folder = folder;
            dialog.filter = filter;
            return dialog.answer;
        });
        configPanel();
        // Cleared once more after the panel is built, so that the tests count only blocks sent by
        // their own clicks.
        felmarSimJournalClear();
    }
    void TearDown() override
    {
        // The channel is closed while the simulator still holds its state; the reset comes after
        // that.
        avClose(&g_dChanInt);
        g_dChanInt = 0;
        felmarSimReset();
        QFile::remove(journalPath);
        PanelTest::TearDown();
    }

    std::vector<MEDIACMD> received()
    {
        // Blocks for other value ids are skipped, and the order of arrival is kept, so that tests
        // can check the query before the command.
        std::vector<MEDIACMD> blocks;
        for (size_t i = 0; i < felmarSimJournalCount(); ++i) {
            FELMAR_SIM_BLOCK entry;
            if (felmarSimJournalEntry(i, &entry) == 0 && entry.received.valueId == MCV_HS_FILE)
                blocks.push_back(entry.received);
        }
        return blocks;
    }

    QStringList journalSetLines()
    {
        QFile journal(journalPath);
        EXPECT_TRUE(journal.open(QIODevice::ReadOnly));
        QStringList lines;
        // Only set commands are collected, not queries. The space after the id keeps a longer
        // number that starts with the same digits from matching.
        for (const QByteArray &line : journal.readAll().split('\n'))
            if (line.startsWith("set id=64020 "))
                lines << QString::fromLatin1(line);
        return lines;
    }

    QString journalPath;
    Dialog dialog;
};

} // namespace

TEST_F(HSFiles, ButtonsWithoutADialogSendOneSetEach)
{
    const struct {
        QControlGroup::PushButton button;
        int32_t value;
    } cases[] = {{QControlGroup::BtnCalibSet, 1}, {QControlGroup::BtnCalibReset, 0xFFFF},
                 {QControlGroup::BtnEmuReset, 0x1000FFFF}, {QControlGroup::BtnCurveSet, 0x40000001},
                 {QControlGroup::BtnCurveClr, 0x4000FFFF}};
    for (const auto &c : cases)
        panel->pushButton(c.button)->click();
    const std::vector<MEDIACMD> blocks = received();
    // This must stop the test on a mismatch, because the loop uses the index of a block to read
    // cases.
    ASSERT_EQ(blocks.size(), std::size(cases));
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].command, uint32_t(MCMD_SET_VALUE));
        EXPECT_EQ(blocks[i].validMask, 0u);
        EXPECT_EQ(blocks[i].value, cases[i].value);
        EXPECT_EQ(blocks[i].extra1, 0x7FFFFFFF) << "the rest is the default block";
    }
    // The file must tell the same story as the memory journal: five buttons, five set lines.
    EXPECT_EQ(journalSetLines().size(), 5);
    EXPECT_EQ(dialog.calls, 0);
}

TEST_F(HSFiles, LoadAsksTheFolderThenSendsThePath)
{
    dialog.answer = QDir::homePath() + "/calibration.hssc";
    panel->pushButton(QControlGroup::BtnCurveSave)->click();
    ASSERT_EQ(dialog.calls, 1);
    EXPECT_TRUE(dialog.save);
    EXPECT_EQ(dialog.caption, "Save Last Light");
    EXPECT_EQ(dialog.filter, "H/S Scope File (*.hssc *.json)");
    EXPECT_TRUE(QDir(dialog.folder).exists()) << dialog.folder.toStdString();
    EXPECT_FALSE(dialog.folder.isEmpty());

    // Saving takes two blocks: a get with 0x40000002 fetches the folder in which the dialog opens,
    // then a set with 0x40000003 carries the chosen path.
    const std::vector<MEDIACMD> blocks = received();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].command, uint32_t(MCMD_GET_VALUE));
    EXPECT_EQ(blocks[0].value, 0x40000002);
    EXPECT_EQ(blocks[1].command, uint32_t(MCMD_SET_VALUE));
    EXPECT_EQ(blocks[1].value, 0x40000003);
    EXPECT_STREQ(blocks[1].text, dialog.answer.toUtf8().constData());

    const QStringList lines = journalSetLines();
    ASSERT_EQ(lines.size(), 1);
    // The file writes the value in decimal: 1073741827 is 0x40000003. The text is written as the
    // hex digits of its UTF-8 bytes.
    EXPECT_TRUE(lines[0].contains(" value=1073741827 ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("text=" + QString::fromLatin1(dialog.answer.toUtf8().toHex())))
        << "only the path, nothing of the folder answer behind it";
}

TEST_F(HSFiles, CancelSendsOnlyTheQueryAndALongPathIsRefused)
{
    // dialog.answer is still empty here, so the dialog counts as cancelled: the folder query has
    // gone out, and no command follows it.
    panel->pushButton(QControlGroup::BtnCalibLoad)->click();
    EXPECT_EQ(received().size(), 1u);
    EXPECT_EQ(dialog.caption, "Load Calibration");
    EXPECT_FALSE(dialog.save);

    felmarSimJournalClear();
    // With N for MEDIACMD_TEXT_BYTES, this path takes 1 + 2 x (N - 1) bytes and a NUL, 2N in all.
    // The path below takes 1 + (N - 2) + 1, exactly N.
    dialog.answer = "/" + QString(MEDIACMD_TEXT_BYTES - 1, QChar(0x00E9)); // two bytes each in UTF-8
    panel->pushButton(QControlGroup::BtnEmuLoad)->click();
    EXPECT_EQ(received().size(), 1u) << "nothing follows the query";
    EXPECT_TRUE(journalSetLines().isEmpty());
    char logPath[4096];
    ASSERT_EQ(zivTestLogPath(logPath, sizeof logPath), 0);
    QFile log(QString::fromUtf8(logPath));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("WARNING(gen): H/S scope file path")) << logPath;

    // The longest path that fits, with its NUL, goes through.
    felmarSimJournalClear();
    dialog.answer = "/" + QString(MEDIACMD_TEXT_BYTES - 2, QLatin1Char('a'));
    panel->pushButton(QControlGroup::BtnEmuLoad)->click();
    ASSERT_EQ(received().size(), 2u);
    EXPECT_EQ(received()[1].value, 0x10000002);
}

TEST_F(HSFiles, WithoutAChannelTheDialogOpensInTheDefaultFolderAndNothingIsSent)
{
    // Without a channel the folder can't be asked for, so the dialog gets an empty one. It still
    // opens and returns a path, but no block may follow.
    avClose(&g_dChanInt);
    g_dChanInt = 0;
    dialog.answer = QDir::homePath() + "/x.hssc";
    panel->pushButton(QControlGroup::BtnCalibSave)->click();
    EXPECT_EQ(dialog.calls, 1);
    EXPECT_TRUE(dialog.folder.isEmpty());
    EXPECT_TRUE(received().empty());
}
