// Scope presets: the application settings copied to and from INI files,
// with a snapshot of the board values that a preset may carry.
#include "copysettings.h"
#include "dialogfolder.h"
#include "savesuffix.h"
#include "mainwindow.h"
#include "presetkeys.h"

#include "mediacmdblock.h"
#include "scopeconfig.h"
#include "settingsfile.h"
#include "settingsvmo.h"

#include <boardgateway.h>
#include <felmar.h>
#include <zivereraz.h>

#include <QDir>
#include <QFileInfo>
#include <QFileDialog>

#include <algorithm>
#include <optional>

namespace {

struct SystemValue {
    const char *key;
    uint32_t valueId;
};

// The board values of a preset, in the order they are exchanged; the
// component type goes twice, right after the signal format.
constexpr SystemValue kSystemValues[] = {
    {"SignalFormat", 900},        {"CompType", 901},          {"CompType", 901},
    {"VidInSelect", 400},         {"VidOutSelect", 600},      {"VidOutGenlock", 601},
    {"VidOutGenlockSource", 602}, {"VideoEncodeFormat", 727}, {"AudioEncodeFormat", 728},
    {"AlphaChromaSource", 730},   {"CompressionType", 731},   {"VideoStandard", 732},
    {"VBlankEnable", 735},        {"AudioBitSize", 738},      {"AudioFrequency", 739},
};

const QString kSystemGroup = QStringLiteral("System Config");
const QString kIncludesSystem = QStringLiteral("ProfileIncludesSystem");

// Reads the board values into the settings with the flag 0: a preset saved
// from them records the current board without asking to apply it.
void snapshotSystem(QSettings &settings)
{
    MEDIACMD cmd = mediaCmdOf(MCMD_GET_VALUE);
    settings.beginGroup(kSystemGroup);
    for (const SystemValue &row : kSystemValues) {
        cmd.valueId = row.valueId;
        cmd.value = -1;
        avSetMode(&g_dChanInt, &cmd);
        settings.setValue(row.key, cmd.value);
    }
    settings.endGroup();
    settings.setValue(kIncludesSystem, 0);
}

void applySystem(QSettings &settings)
{
    MEDIACMD cmd = mediaCmdOf(MCMD_SET_VALUE);
    settings.beginGroup(kSystemGroup);
    for (const SystemValue &row : kSystemValues) {
        cmd.valueId = row.valueId;
        cmd.value = settings.value(row.key, 0).toInt();
        avSetMode(&g_dChanInt, &cmd);
    }
    settings.endGroup();
    cmd.command = MCMD_GET_VALUE;
    cmd.valueId = MCV_CONFIG_SWITCH;
    cmd.value = 1;
    avSetMode(&g_dChanInt, &cmd);
}

// The documents folder with sub ("Viremo/", ...); empty when there is none.
QString documentsFolder(const char *sub)
{
    char dir[KVOS_MAX_PATH] = {};
    if (kvOSGetDocumentsDir(dir) != 0)
        return QString();
    return QString::fromUtf8(dir) + QString::fromUtf8(sub);
}

bool makeFolder(const QString &folder)
{
    return !folder.isEmpty() && kvOSMakeDir(folder.toUtf8().constData(), 777) == 0;
}

// The numbered-preset path of name; empty (logged) when it cannot be made
// or does not fit the platform's path length.
QByteArray numberedPresetPath(const char *name)
{
    const QString folder = documentsFolder("Viremo/");
    if (!makeFolder(folder)) {
        ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "Preset folder %s cannot be made",
                  folder.toUtf8().constData());
        return QByteArray();
    }
    const QByteArray path = (folder + QString::fromUtf8(name)).toUtf8();
    if (path.size() >= KVOS_MAX_PATH) {
        ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "Preset path too long: %s", path.constData());
        return QByteArray();
    }
    return path;
}

// Why the path cannot be read as a preset, from its entry alone: nothing
// opens it, so a FIFO or a device never holds the GUI thread in its open.
// Empty when it names a readable regular file (a link to one included).
QString presetFileRefusal(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return QStringLiteral("no such file");
    if (!file.isFile())
        return QStringLiteral("not a regular file");
    if (!file.isReadable())
        return QStringLiteral("cannot be read");
    if (file.size() > kMaxPresetBytes)
        return QStringLiteral("larger than %1 KiB").arg(kMaxPresetBytes / 1024);
    return QString();
}

// Why the file holds no preset to load; empty when it holds one: a file
// with at least one key a preset carries (a preset may carry only part of
// a set-up, the board's colour choice alone for instance).
QString presetRefusal(const QSettings &preset)
{
    if (preset.status() == QSettings::FormatError)
        return QStringLiteral("not a settings file");
    if (preset.status() != QSettings::NoError)
        return QStringLiteral("cannot be read");
    const QStringList keys = preset.allKeys();
    return std::any_of(keys.begin(), keys.end(), presetCarriesKey) ? QString()
                                                                    : QStringLiteral("no preset key in it");
}

} // namespace

void copySettings(QSettings &to, QSettings &from, bool (*carries)(const QString &key))
{
    const QStringList keys = from.allKeys();
    for (const QString &key : keys)
        if (!carries || carries(key))
            to.setValue(key, from.value(key));
}

void MainWindow::SaveScopePreset(char *path)
{
    // A preset file is written only to a regular file (or through a link
    // to one of the user's): a FIFO or a device at the name is left alone.
    if (const QString refusal = settingsFileRefusal(QString::fromUtf8(path)); !refusal.isEmpty()) {
        const QString text = QStringLiteral("Preset not saved: %1: %2").arg(QString::fromUtf8(path), refusal);
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "%s", text.toUtf8().constData());
        showNotice(text);
        return;
    }
    QSettingsVmo settings;
    QSettings preset(QString::fromUtf8(path), QSettings::IniFormat);
    // The snapshot goes first, so that the file carries the board as it is
    // now and the flag 0, not what the previous save or load left behind.
    snapshotSystem(settings);
    copySettings(preset, settings, presetCarriesKey);
    preset.sync();
    if (preset.status() != QSettings::NoError)
        ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "Preset %s could not be written", path);
}

int MainWindow::LoadScopePreset(char *path)
{
    const QString file = QString::fromUtf8(path);
    QString refusal = presetFileRefusal(file);
    // The settings reader opens the file as it is made: only a regular file
    // gets that far.
    std::optional<QSettings> read;
    if (refusal.isEmpty()) {
        read.emplace(file, QSettings::IniFormat);
        refusal = presetRefusal(*read);
    }
    if (!refusal.isEmpty()) {
        // Nothing of the file reaches the settings: the layout stays as it is.
        const QString text = QStringLiteral("Preset not loaded: %1: %2").arg(file, refusal);
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "%s", text.toUtf8().constData());
        showNotice(text);
        return -1;
    }
    QSettings &preset = *read;
    QSettingsVmo settings;
    const int countQuad = preset.value("quadrants/count_quad", 0).toInt();
    const int previousCount = m_panels.displayCount;

    const PresetTaken taken = takePreset(settings, preset);
    if (taken.leftOut > 0 || taken.defaulted > 0)
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0,
                  "Preset %s: %d keys no preset carries left out, %d values out of range given their defaults",
                  path, taken.leftOut, taken.defaulted);
    if (settings.value(kIncludesSystem, 0).toInt() == 1)
        applySystem(settings);
    settings.sync();

    init(1);

    // The count before the load, and a different one in the window, so that
    // the update below sees a change.
    if (m_scopeConfig)
        m_scopeConfig->m_displayCount = previousCount;
    if (m_panels.displayCount == previousCount)
        m_panels.displayCount = m_panels.displayCount == 1 ? 2 : 1;
    if (m_scopeConfig) {
        switch (countQuad) {
        case 1: m_scopeConfig->onDisplay1(); break;
        case 2: m_scopeConfig->onDisplay2(); break;
        case 4: m_scopeConfig->onDisplay4(); break;
        case 6: m_scopeConfig->onDisplay6(); break;
        default: break;
        }
    }
    emit updateDisplayCount();
    return 0;
}

void MainWindow::saveDefaultPreset(char const *name)
{
    QByteArray path = numberedPresetPath(name);
    if (!path.isEmpty())
        SaveScopePreset(path.data());
}

void MainWindow::loadDefaultPreset(char const *name)
{
    QByteArray path = numberedPresetPath(name);
    if (!path.isEmpty())
        LoadScopePreset(path.data());
}

void MainWindow::savePreset()
{
    QString folder = m_presetFolder;
    if (folder.isEmpty()) {
        folder = documentsFolder("ZivorurEdiza/");
        if (!QDir(folder).exists())
            makeFolder(folder);
    }
    QFileDialog dialog(this, tr("Save Preset"), folder, "*.lay");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    followFilterSuffix(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QByteArray path = dialog.selectedFiles().first().toUtf8();
    SaveScopePreset(path.data());
    m_presetFolder = dialog.directory().absolutePath();
}

void MainWindow::loadPreset()
{
    QString folder = m_presetFolder;
    if (folder.isEmpty())
        folder = dialogStartFolder(documentsFolder("ZivorurEdiza/"));
    QFileDialog dialog(this, tr("Load Preset"), folder);
    dialog.setNameFilters({"Preset File (*.lay)", "All Files(*.*)"});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QByteArray path = dialog.selectedFiles().first().toUtf8();
    LoadScopePreset(path.data());
    m_presetFolder = dialog.directory().absolutePath();
}
