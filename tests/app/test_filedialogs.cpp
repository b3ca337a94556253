// Files the program saves can be found again: a save dialog adds the chosen
// file type's extension to a bare name, and an open dialog's first filter
// lists every file it names.
#include "mainwindow_fixture.h"

#include "filenamecodec.h"
#include "mainwindow.h"
#include "savesuffix.h"
#include "settingsvmo.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs action on the next file dialog that opens modally.
void onNextFileDialog(std::function<void(QFileDialog *)> action)
{
    QTimer::singleShot(0, [action] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog)
            action(dialog);
        else
            onNextFileDialog(action);
    });
}

// The patterns a file dialog lists its files by, as Qt splits a filter.
bool lists(const QString &nameFilter, const QString &file)
{
    QString patterns = nameFilter;
    const int open = patterns.indexOf('('), close = patterns.lastIndexOf(')');
    if (open >= 0 && close > open)
        patterns = patterns.mid(open + 1, close - open - 1);
    return QDir::match(patterns.split(' ', Qt::SkipEmptyParts), file);
}

QString codecOf(const QString &path)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", path});
    if (!probe.waitForFinished(30000))
        return QString();
    return QString::fromLatin1(probe.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(FilterSuffix, FirstExtensionOfTheFilter)
{
    const std::pair<const char *, const char *> cases[] = {
        {"*.lay", "lay"},
        {"Portable Network Graphics (*.png)", "png"},
        {"Windows Bitmap (*.bmp);;", "bmp"},
        {"Any Uncompressed (*.v210 *.yuv)", "v210"},
        {"All Files (*.*)", ""},
        {"All Files (*)", ""},
        {"", ""},
    };
    for (const auto &[filter, suffix] : cases)
        EXPECT_EQ(filterSuffix(QString::fromLatin1(filter)), QString::fromLatin1(suffix)) << filter;
}

TEST_F(MainWindowTest, SavedPresetAndCaptureGetTheirTypesExtension)
{
    MainWindow &w = build();
    const QString folder = QDir::tempPath();

    // Save Preset: a bare name becomes a .lay file that Load Preset lists.
    onNextFileDialog([&](QFileDialog *dialog) {
        dialog->selectFile(folder + "/mine");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    w.savePreset();
    EXPECT_TRUE(QFile::exists(folder + "/mine.lay"));
    EXPECT_FALSE(QFile::exists(folder + "/mine"));
    EXPECT_TRUE(lists("Preset File (*.lay)", "mine.lay"));

    // Capture Display: the extension follows the file type the user picks
    // in the dialog's list, and the file is that type.
    onNextFileDialog([&](QFileDialog *dialog) {
        auto *types = dialog->findChild<QComboBox *>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        ASSERT_EQ(types->currentIndex(), 0);
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Down);   // Portable Network Graphics
        ASSERT_EQ(types->currentIndex(), 1);
        dialog->selectFile(folder + "/shot");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    w.onScreenShot();
    ASSERT_TRUE(QFile::exists(folder + "/shot.png"));
    EXPECT_FALSE(QFile::exists(folder + "/shot"));
    EXPECT_EQ(codecOf(folder + "/shot.png"), "png");
}

TEST_F(MainWindowTest, LoadFramesFirstFilterListsBothStillTypes)
{
    MainWindow &w = build();
    QString first;
    onNextFileDialog([&](QFileDialog *dialog) {
        first = dialog->selectedNameFilter();
        dialog->reject();
    });
    w.LoadFrame();
    EXPECT_TRUE(first.startsWith("Any Uncompressed")) << first.toStdString();
    EXPECT_TRUE(lists(first, "still.v210"));
    EXPECT_TRUE(lists(first, "still.yuv"));
    EXPECT_FALSE(lists(first, "still.jpg"));
}

// A still whose name is in another encoding than the locale's (Latin-1
// bytes under a UTF-8 or C locale) is listed by Load Frame's dialog, and
// the path it gives for it is the file's own bytes.
TEST_F(MainWindowTest, LoadFrameListsAStillNamedInAnotherEncoding)
{
    installFileNameCodec(); // as the program's start does
    const QByteArray folder = QFile::encodeName(QDir::tempPath() + "/stills");
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
    const QByteArray latin1 = folder + "/caf\xe9.jpg";
    QFile still(QFile::decodeName(latin1));
    ASSERT_TRUE(still.open(QIODevice::WriteOnly));
    still.close();
    ASSERT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(latin1)));
    MainWindow &w = build();

    QStringList listed;
    QByteArray chosen;
    onNextFileDialog([&](QFileDialog *dialog) {
        auto *model = dialog->findChild<QFileSystemModel *>();
        if (!model) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(QFile::decodeName(folder));
        const QModelIndex parent = model->index(QFile::decodeName(folder));
        (void)QTest::qWaitFor([&] { return model->rowCount(parent) > 0; }, 10000);
        for (int row = 0; row < model->rowCount(parent); ++row) {
            listed << model->index(row, 0, parent).data().toString();
            chosen = QFile::encodeName(model->filePath(model->index(row, 0, parent)));
        }
        dialog->reject();
    });
    w.LoadFrameJpg();
    ASSERT_EQ(listed.size(), 1) << "the still is not listed";
    EXPECT_EQ(chosen, latin1);
}

// The events folder is the settings' root key "csvpath"; the place earlier
// builds used is read once and moved there.
TEST_F(MainWindowTest, EventsFolderLivesAtTheSettingsRoot)
{
    const QString earlier = QDir::tempPath() + "/earlier";
    ASSERT_TRUE(QDir().mkpath(earlier));
    QSettingsVmo().setValue("Settings/csvpath", earlier);
    MainWindow &w = build();

    QString opened;
    onNextFileDialog([&](QFileDialog *dialog) {
        opened = dialog->directory().absolutePath();
        dialog->reject();
    });
    w.loadEvents();
    EXPECT_EQ(opened, earlier);
    QSettingsVmo settings;
    EXPECT_EQ(settings.value("csvpath").toString(), earlier);
    EXPECT_FALSE(settings.contains("Settings/csvpath"));
}
