// The event-limit dialog: what opening writes to the store (also under a
// comma-decimal locale), the rows a kind shows, Reset All, values kept
// across kinds, and ".evt" presets read by Python's configparser and loaded
// from a hand-written file.
#include "eventsensitivity.h"

#include "shaderrange.h"

#include <eventkinds.h>
#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <clocale>
#include <cstdio>

namespace {

// The helpers drive the dialog through its widgets, as a user would, and read the outcome back
// through the shared store. Since opening the dialog already reads and writes that store, a test
// puts its own values there before it builds a QEventSensitivity.
class EventSensitivity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zivTestReset();
        // The test process keeps one configuration folder: start each test
        // without the store file an earlier one saved.
        char dir[KVOS_MAX_PATH] = {};
        kvOSGetConfigDir(dir, 0);
        // The file name is appended without a separator, so this relies on the folder text ending
        // in one. With no file there yet, the remove just returns false, which is fine for the
        // first test.
        QFile::remove(QString::fromUtf8(dir) + "config.xml");
    }
    void TearDown() override { zivTestReset(); }

    // Gives a limit as the text the shared store holds. A failed read comes back as "<missing>",
    // so a comparison with the expected number fails with a telling message instead of looking
    // like an empty value. To check the file and not the tree in memory, call zivTestReset()
    // first.
    static QString stored(const char *kind, const char *name)
    {
        char text[64] = {};
        uint32_t size = sizeof text;
        const QByteArray path = QByteArray(HKX_EVENT_LIMITS_KEY) + kind;
        if (kvCFGValueString(KVCFG_SHARED, path.constData(), name, text, &size, KVCFG_READ) != 0)
            return "<missing>";
        return QString::fromUtf8(text);
    }
    // Picks a kind by its exact tree text, at whatever depth it sits. A failed ASSERT here leaves
    // this helper but not the calling test, which then runs on with the selection unchanged.
    static void select(QEventSensitivity &dialog, const QString &kind)
    {
        QTreeWidget *tree = dialog.findChild<QTreeWidget *>();
        const QList<QTreeWidgetItem *> found = tree->findItems(kind, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        tree->setCurrentItem(found[0]);
    }
    // Gives the rows now in use, top to bottom, so an index means a row: for StillFrames 0 is
    // Limit, 1 DiffMax, 2 PSNRCheckY and 3 FrameDur. It asks isHidden(), not isVisible(), because
    // some tests use the dialog without showing it, and then no child counts as visible.
    static QList<QShaderRange *> visibleEditors(QEventSensitivity &dialog)
    {
        QList<QShaderRange *> shown;
        for (QShaderRange *editor : dialog.findChildren<QShaderRange *>())
            if (!editor->isHidden())
                shown << editor;
        std::sort(shown.begin(), shown.end(), [](QShaderRange *a, QShaderRange *b) { return a->y() < b->y(); });
        return shown;
    }
    static QPushButton *button(QEventSensitivity &dialog, const QString &text)
    {
        for (QPushButton *b : dialog.findChildren<QPushButton *>())
            if (b->text() == text && !b->isHidden())
                return b;
        // Null when no unhidden button has the text; the tests use the result without a check, so
        // a renamed button ends in a null call.
        return nullptr;
    }
    // Answers the next file dialog with the file (empty: cancels it).
    static void answerFileDialog(const QString &file)
    {
        // Must be armed before the click that opens the file dialog. The click blocks in that
        // dialog's own event loop, and the zero timer fires there, when the file dialog is the
        // active modal widget.
        QTimer::singleShot(0, [file] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (file.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(file);
                // QFileDialog makes accept() protected while QDialog has it public, hence the
                // cast. The call is virtual, so QFileDialog's own version still runs.
                static_cast<QDialog *>(dialog)->accept();
            }
        });
    }
    // Returns what the script prints. The exit code is not looked at: a script that fails before
    // printing gives an empty string, which the caller's comparison then rejects.
    static QString python(const QString &script, const QString &argument)
    {
        QProcess process;
        process.start("python3", {"-c", script, argument});
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // A new folder for each test, because the fixture is built anew, and deleted with it. It holds
    // the presets and the locale a test makes.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(EventSensitivity, OpeningWritesEveryLimitWithItsDefaultAndSaves)
{
    {
        QEventSensitivity dialog(nullptr);
        // A lower bound, since packet types can be listed as well as the signal kinds. The loop
        // below stays within the table's own count for the same reason.
        ASSERT_EQ(dialog.kinds().size() >= kHkxEventKindCount, true);
        for (int i = 0; i < kHkxEventKindCount; ++i)
            EXPECT_FALSE(dialog.kinds()[i]->enabled);
        EXPECT_FALSE(dialog.kinds()[0]->items[0].defaultValue.isNull());
    }
    // Float limits are stored with six decimals and integer ones plain: 0.01 becomes "0.010000", 3
    // stays "3".
    EXPECT_EQ(stored("StillFrames", "DiffMax"), "0.010000");
    EXPECT_EQ(stored("StillFrames", "Limit"), "3");
    EXPECT_EQ(stored("YComponent", "Max"), "235");
    EXPECT_EQ(stored("UComponent", "Max"), "240");
    EXPECT_EQ(stored("SingleColor", "SingleColorRange"), "15");
    EXPECT_EQ(stored("Loudness", "LKFS"), "24.000000");
    // Neither 0 nor 1, so a read that leaves the variable untouched cannot pass for a stored
    // "off".
    uint32_t enabled = 7;
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, HKX_EVENT_LIMITS_KEY "Silence", "Enabled", &enabled, KVCFG_READ), 0);
    EXPECT_EQ(enabled, 0u);

    // Saved: a fresh load of the store file sees them.
    zivTestReset(); // forgets the tree unsaved: what follows is read from the file
    EXPECT_EQ(stored("MissingEdges", "RightFrameDur"), "1");
}

TEST_F(EventSensitivity, StoredValuesReadBackAsNumbers)
{
    // Written before the dialog is built, because its constructor is what reads the store. The
    // write call takes a non-const char pointer, hence the temporary QByteArray, which lives until
    // the call returns.
    kvCFGValueString(KVCFG_SHARED, HKX_EVENT_LIMITS_KEY "StillFrames", "DiffMax", QByteArray("0.050000").data(),
                     nullptr, KVCFG_WRITE);
    kvCFGValueString(KVCFG_SHARED, HKX_EVENT_LIMITS_KEY "StillFrames", "Limit", QByteArray("7").data(), nullptr,
                     KVCFG_WRITE);
    kvCFGValueString(KVCFG_SHARED, HKX_EVENT_LIMITS_KEY "StillFrames", "FrameDur", QByteArray("x").data(), nullptr,
                     KVCFG_WRITE);
    QEventSensitivity dialog(nullptr);
    QEventItemList *kind = dialog.getList("StillFrames");
    ASSERT_NE(kind, nullptr);
    EXPECT_DOUBLE_EQ(kind->items[1].value.toDouble(), 0.05);
    EXPECT_DOUBLE_EQ(kind->items[0].value.toDouble(), 7.0);
    EXPECT_DOUBLE_EQ(kind->items[3].value.toDouble(), 2.0); // not a number: the default
    EXPECT_EQ(stored("StillFrames", "Limit"), "7");
    // Kinds are looked up with their exact case; an unknown name gives null.
    EXPECT_EQ(dialog.getList("stillframes"), nullptr);
    EXPECT_FALSE(QEventItem("EventType", 0, 3, 0, 0).defaultValue.isValid());
}

TEST_F(EventSensitivity, LimitsAreWrittenWithAPointUnderACommaDecimalLocale)
{
    // A locale of our own, made now, whose decimal separator is a comma.
    const QString locales = m_dir.filePath("locales");
    QDir().mkpath(locales);
    const int made = QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", locales + "/de_DE.UTF-8"});
    // localedef exits with 1 when it gave warnings but still wrote the locale, so 1 is as good as
    // 0. Other results, among them the negative ones QProcess gives when the program cannot start
    // or crashes, skip the test.
    if (made != 0 && made != 1)
        GTEST_SKIP() << "localedef cannot build de_DE here";
    // The C library looks in LOCPATH when setlocale() runs, so this has to come first.
    qputenv("LOCPATH", locales.toUtf8());
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    // Qt's default locale is separate from the C one. Both are switched, so that a comma from
    // either way of formatting would show up in the store.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    char probe[32];
    std::snprintf(probe, sizeof probe, "%f", 0.01);
    EXPECT_STREQ(probe, "0,010000"); // the locale is in force

    {
        QEventSensitivity dialog(nullptr);
        select(dialog, "StillFrames");
        // Row 1 is DiffMax. A float holds 0.25 exactly, so the value can be compared below without
        // a tolerance.
        visibleEditors(dialog)[1]->slider->setValueF(0.25f);
        button(dialog, "OK")->click();
    }
    // Both locales are put back before the checks, as they belong to the whole process and would
    // carry over into later tests. The second dialog then also shows that text written under the
    // comma locale reads back under the C one.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(stored("StillFrames", "DiffMax"), "0.250000");
    EXPECT_EQ(stored("StillFrames", "PSNRCheckY"), "38.000000");
    QEventSensitivity again(nullptr);
    EXPECT_DOUBLE_EQ(again.getList("StillFrames")->items[1].value.toDouble(), 0.25);
}

TEST_F(EventSensitivity, KindsShowTheirRowsAndResetAllRestoresDefaults)
{
    QEventSensitivity dialog(nullptr);
    dialog.show();
    EXPECT_EQ(dialog.width(), 700 + 0);
    // No kind is selected yet, so there are no rows to show.
    EXPECT_TRUE(visibleEditors(dialog).isEmpty());
    select(dialog, "MissingEdges");
    EXPECT_EQ(visibleEditors(dialog).size(), 12);
    select(dialog, "Loudness");
    ASSERT_EQ(visibleEditors(dialog).size(), 1);
    EXPECT_EQ(visibleEditors(dialog)[0]->slider->type(), QSliderF::Float);
    EXPECT_EQ(visibleEditors(dialog)[0]->toolTip(), "0 - 32");
    select(dialog, "YComponent");
    EXPECT_EQ(visibleEditors(dialog)[0]->toolTip(), "16 - 235");

    select(dialog, "StillFrames");
    QList<QShaderRange *> editors = visibleEditors(dialog);
    ASSERT_EQ(editors.size(), 4);
    // Moving a slider changes the kind's item at once, before OK, as the check on items[0] shows.
    // The other three are moved off their defaults too, so that Reset All has something to restore
    // in each row.
    editors[0]->slider->setValue(9);
    editors[1]->slider->setValueF(0.5f);
    editors[2]->slider->setValueF(100.0f);
    editors[3]->slider->setValue(50);
    QEventItemList *kind = dialog.getList("StillFrames");
    EXPECT_DOUBLE_EQ(kind->items[0].value.toDouble(), 9.0);
    button(dialog, "Reset All")->click();
    EXPECT_DOUBLE_EQ(kind->items[0].value.toDouble(), 3.0);
    // The nearest float to 0.01 is about 0.0099999998, so a value that passes through a float
    // slider is compared with a tolerance.
    EXPECT_NEAR(kind->items[1].value.toDouble(), 0.01, 1e-6);
    EXPECT_NEAR(kind->items[2].value.toDouble(), 38.0, 1e-4);
    EXPECT_DOUBLE_EQ(kind->items[3].value.toDouble(), 2.0);

    // Values typed for one kind survive a switch to another; OK stores them.
    editors[0]->slider->setValue(11);
    select(dialog, "Silence");
    visibleEditors(dialog)[0]->slider->setValue(1200);
    select(dialog, "StillFrames");
    EXPECT_EQ(int(visibleEditors(dialog)[0]->slider->value()), 11);
    QCheckBox *enable = dialog.findChild<QCheckBox *>("", Qt::FindDirectChildrenOnly);
    // The box is chosen by its label here; the lookup above merely supplies a starting value.
    for (QCheckBox *box : dialog.findChildren<QCheckBox *>())
        if (box->text() == "Enable")
            enable = box;
    enable->setChecked(true);
    EXPECT_FALSE(visibleEditors(dialog)[0]->isEnabled() == false);
    enable->setChecked(false);
    EXPECT_FALSE(visibleEditors(dialog)[0]->isEnabled());
    // Ticked again so that OK stores Enabled as 1, which the end of the test reads.
    enable->setChecked(true);
    button(dialog, "OK")->click();
    EXPECT_EQ(stored("StillFrames", "Limit"), "11");
    EXPECT_EQ(stored("Silence", "Limit"), "1200");
    uint32_t on = 0;
    kvCFGValueDword(KVCFG_SHARED, HKX_EVENT_LIMITS_KEY "StillFrames", "Enabled", &on, KVCFG_READ);
    EXPECT_EQ(on, 1u);
}

TEST_F(EventSensitivity, CancelAndTheWindowFrameStoreNothingMore)
{
    // Runs once with the Cancel button and once with the window's close. Opening has already
    // stored the default, so 900 is expected and not "<missing>". The store is not reset between
    // the passes, so a 42 that leaked from the first would still be there in the second.
    for (const bool frame : {false, true}) {
        QEventSensitivity dialog(nullptr);
        dialog.show();
        select(dialog, "Silence");
        visibleEditors(dialog)[0]->slider->setValue(42);
        if (frame)
            dialog.close();
        else
            button(dialog, "Cancel")->click();
        EXPECT_EQ(stored("Silence", "Limit"), "900");
    }
}

TEST_F(EventSensitivity, PresetsSaveForConfigparserAndLoadByHand)
{
    const QString saved = m_dir.filePath("mine.evt");
    int kinds = 0; // the signal kinds and, with the ancillary library, its packet types
    {
        QEventSensitivity dialog(nullptr);
        dialog.show();
        kinds = dialog.kinds().size();
        select(dialog, "StillFrames");
        // Saved without pressing OK: a preset takes the values the dialog holds at that moment,
        // not those in the store.
        visibleEditors(dialog)[1]->slider->setValueF(0.25f);
        answerFileDialog(saved);
        button(dialog, "Save...")->click();
        EXPECT_EQ(dialog.lastPresetFile(), saved);
        answerFileDialog(QString()); // a cancelled save forgets the file
        button(dialog, "Save...")->click();
        EXPECT_TRUE(dialog.lastPresetFile().isEmpty());
    }
    // One section for each kind the dialog lists. Numbers are written short here, 0.25 and 38,
    // where the store has "0.250000" and "38.000000".
    EXPECT_EQ(python("import configparser, sys\n"
                     "c = configparser.ConfigParser()\n"
                     "c.read(sys.argv[1])\n"
                     "s = c['StillFrames']\n"
                     "print(len(c.sections()), s['enabled'], s['Limit'], s['DiffMax'], s['PSNRCheckY'])\n",
                     saved),
                  QString("%1 0 3 0.25 38\n").arg(kinds));

    // A hand-written preset naming two kinds: the others are switched off
    // with their limits at 0; OK puts it in the store.
    const QString hand = m_dir.filePath("hand.evt");
    QFile file(hand);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Mixes the accepted spellings of a switch, "1" and "true", and gives the integer limit
    // FrameDur a decimal, 2.5, which is refused.
    file.write("[StillFrames]\nenabled=1\nLimit=5\nDiffMax=0.02\nPSNRCheckY=40\nFrameDur=4\n"
               "[Silence]\nenabled=true\nLimit=1000\nFrameDur=2.5\n[Loudness]\nenabled=0\nLKFS=23.5\n");
    // QFile buffers its writes; closing puts the text on disk before the dialog reads it.
    file.close();
    QEventSensitivity dialog(nullptr);
    dialog.show();
    select(dialog, "StillFrames");
    answerFileDialog(hand);
    button(dialog, "Load...")->click();
    EXPECT_EQ(int(visibleEditors(dialog)[0]->slider->value()), 5); // the selected kind refilled
    // Resets the selected kind alone. StillFrames goes from the preset's 5 and 0.02 back to 3 and
    // 0.01, while Loudness keeps 23.5 and Silence 1000, as the store shows after OK.
    button(dialog, "Reset All")->click();
    EXPECT_EQ(int(visibleEditors(dialog)[0]->slider->value()), 3);
    visibleEditors(dialog)[0]->slider->setValue(5);
    button(dialog, "OK")->click();
    EXPECT_EQ(stored("StillFrames", "Limit"), "5");
    EXPECT_EQ(stored("StillFrames", "DiffMax"), "0.010000"); // "Reset All" restored it
    EXPECT_EQ(stored("Loudness", "LKFS"), "23.500000");
    EXPECT_EQ(stored("Silence", "Limit"), "1000");
    EXPECT_EQ(stored("Silence", "FrameDur"), "3"); // a decimal for an integer limit: its default
    // The zero given to a left-out kind is stored as it is, not replaced by the default of 235.
    EXPECT_EQ(stored("YComponent", "Max"), "0");
    uint32_t on = 9;
    kvCFGValueDword(KVCFG_SHARED, HKX_EVENT_LIMITS_KEY "Silence", "Enabled", &on, KVCFG_READ);
    EXPECT_EQ(on, 1u);
    kvCFGValueDword(KVCFG_SHARED, HKX_EVENT_LIMITS_KEY "Loudness", "Enabled", &on, KVCFG_READ);
    EXPECT_EQ(on, 0u);
}

// Each value a preset gives is one its control takes, or the item's default
// (logged once with their count); what the file leaves out stays as before.
TEST_F(EventSensitivity, PresetValuesOutOfRangeGetTheirDefaults)
{
    const QString hand = m_dir.filePath("range.evt");
    QFile file(hand);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Eight values are refused: StillFrames' enabled, Limit, DiffMax and PSNRCheckY, both Silence
    // limits, LKFS and YComponent's Max. The rest sit on the accepted side: FrameDur=100 passes
    // where Limit=101 does not, Min=16 and MaxFrameDur=0 pass, and the blanks around 7 are
    // dropped. The nan matters because it compares false with both ends of a range, so a plain
    // "below or above" test would let it through.
    file.write("[StillFrames]\nenabled=maybe\nLimit=101\nDiffMax=nan\nPSNRCheckY=-1\nFrameDur=100\n"
               "[Silence]\nenabled=1\nLimit=-99999999999\nFrameDur=garbage\n"
               "[Loudness]\nenabled=true\nLKFS=1e308\n"
               "[YComponent]\nenabled=0\nMax=236\nMin=16\nMaxFrameDur=0\nMinFrameDur= 7 \n");
    file.close();
    QEventSensitivity dialog(nullptr);
    dialog.show();
    answerFileDialog(hand);
    button(dialog, "Load...")->click();
    button(dialog, "OK")->click();
    const struct {
        const char *kind, *name, *value;
    } expected[] = {
        {"StillFrames", "Limit", "3"},      {"StillFrames", "DiffMax", "0.010000"},
        {"StillFrames", "PSNRCheckY", "38.000000"}, {"StillFrames", "FrameDur", "100"},
        {"Silence", "Limit", "900"},        {"Silence", "FrameDur", "3"},
        {"Loudness", "LKFS", "24.000000"},  {"YComponent", "Max", "235"},
        {"YComponent", "Min", "16"},        {"YComponent", "MaxFrameDur", "0"},
        {"YComponent", "MinFrameDur", "7"},
    };
    for (const auto &row : expected)
        EXPECT_EQ(stored(row.kind, row.name), row.value) << row.kind << " " << row.name;
    // Starts from 9, so a missing value shows up as neither on nor off.
    const auto enabled = [](const char *kind) {
        uint32_t on = 9;
        kvCFGValueDword(KVCFG_SHARED, (QByteArray(HKX_EVENT_LIMITS_KEY) + kind).constData(), "Enabled", &on,
                        KVCFG_READ);
        return on;
    };
    // "maybe" is not a switch value, so the kind falls back to off.
    EXPECT_EQ(enabled("StillFrames"), 0u);
    EXPECT_EQ(enabled("Silence"), 1u);
    EXPECT_EQ(enabled("Loudness"), 1u);
    char path[4096] = {};
    ASSERT_EQ(zivTestLogPath(path, sizeof path), 0);
    QFile log(QString::fromUtf8(path));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // One line for the whole load, carrying the total, not one per refused value. The 8 in the
    // searched text also keeps a line from a load with another total from matching.
    EXPECT_EQ(text.count("holds 8 values out of range: defaults used"), 1) << text.toStdString();
}
