#include "settingsfile.h"

#include "settingsvmo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <zivereraz.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kOrganisation = "Korvane";
// Larger than any settings file the program writes by far; a file above it
// is not read through to find out whether it is damaged.
constexpr qint64 kMaxCheckedBytes = 64 * 1024 * 1024;
constexpr int kMaxAsideAttempts = 1000;

// Where a file stands: which file is at a name, how long it is and when it
// last changed; a name with nothing at it has none of it.
struct FileMark {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec changed{};
    bool operator==(const FileMark &o) const
    {
        return device == o.device && inode == o.inode && size == o.size && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
    bool operator!=(const FileMark &o) const { return !(*this == o); }
};

FileMark markOf(const QString &path)
{
    struct stat info{};
    FileMark mark;
    if (stat(QFile::encodeName(path).constData(), &info) == 0)
        mark = {info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    return mark;
}

// The settings objects never open the user's file: they work on a copy in
// a private folder of the run, which the run writes back to the user's
// file after each of its saves, only while that file may be written. The
// settings library's own saves go through links and rename over what they
// find; a link or a FIFO put in place of the file during the run is then
// never written through.
struct State {
    QMutex mutex;
    bool checked = false;
    QStringList problems;
    QString userFile;                    // the user's settings file
    std::unique_ptr<QTemporaryDir> work; // the private folder of the run
    QString workFile;                    // the settings objects' file ("" without a private folder)
    bool writesBack = false;             // false: the run keeps its settings in memory
    FileMark userSeen;                   // the user's file as the run last read or wrote it
    FileMark workWritten;                // the working copy as last written back
};

State &state()
{
    static State instance;
    return instance;
}

// The folder of the user's settings files.
QString configBase()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// Where QSettings keeps the organisation's file in user scope.
QString settingsPath()
{
    const QString base = configBase() + QLatin1Char('/') + QLatin1String(kOrganisation);
    return m_Scopeinstance.isEmpty() ? base + QStringLiteral(".conf")
                                     : base + QLatin1Char('/') + m_Scopeinstance + QStringLiteral(".conf");
}

// Why the file at path may not be written ("" when it may, or is missing):
// the rule of every file the program writes for the user.
QString whyNotWritable(const QString &path)
{
    char why[128] = {};
    return kvOSUserFileRefusal(QFile::encodeName(path).constData(), why, sizeof why) > 0
               ? QString::fromUtf8(why)
               : QString();
}

bool tagged(const QByteArray &value)
{
    static const char *const kTags[] = {"@Rect(", "@Size(", "@Point(", "@ByteArray(", "@Variant(", "@DateTime("};
    for (const char *tag : kTags)
        if (value.startsWith(tag))
            return true;
    return false;
}

// Why the text is no settings file as the program writes and people edit
// them ("" when it is one): bytes that are no text, a line that is neither a
// group, a comment nor a setting, or a value cut off before its end.
QString whyDamaged(const QByteArray &data)
{
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n')
            return QStringLiteral("bytes that are no text");
    }
    if (QString::fromUtf8(data).toUtf8() != data)
        return QStringLiteral("bytes that are no text");
    bool continued = false;
    for (const QByteArray &raw : data.split('\n')) {
        const QByteArray line = raw.trimmed();
        const bool continuation = continued;
        continued = line.endsWith('\\');
        if (continuation || line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            if (!line.endsWith(']'))
                return QStringLiteral("a group name cut short");
            continue;
        }
        const int equals = line.indexOf('=');
        if (equals <= 0)
            return QStringLiteral("a line that is no setting");
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (tagged(value) && !value.endsWith(')'))
            return QStringLiteral("a value cut short");
    }
    return {};
}

// Renames the file aside, never over another one; the new name, or "".
QString moveAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 0; attempt < kMaxAsideAttempts; ++attempt) {
        QString target = path + QStringLiteral(".corrupt-") + stamp;
        if (attempt > 0)
            target += QLatin1Char('-') + QString::number(attempt);
        if (QFileInfo::exists(target))
            continue;
        return QFile::rename(path, target) ? target : QString();
    }
    return {};
}

// The damage of the file at path and where it went; nothing for a file that
// is fine, missing or too large to be read through.
void checkDamage(const QString &path, SettingsFileVerdict &verdict)
{
    QFile file(path);
    if (!file.exists() || file.size() > kMaxCheckedBytes || !file.open(QIODevice::ReadOnly))
        return;
    verdict.damage = whyDamaged(file.readAll());
    file.close();
    if (verdict.damage.isEmpty())
        return;
    verdict.aside = moveAside(path);
    if (verdict.aside.isEmpty())
        qWarning("Settings file %s cannot be read (%s) and cannot be moved aside; it is read as it is",
                 qPrintable(path), qPrintable(verdict.damage));
    else
        qWarning("Settings file %s cannot be read (%s); kept as %s; defaults in use", qPrintable(path),
                 qPrintable(verdict.damage), qPrintable(verdict.aside));
}

// A settings file, read only when it is a regular file (a device is never
// opened, and a FIFO put there since the look never holds the read); false
// when it is not one or cannot be read whole.
bool readUserFile(const QString &path, QByteArray *bytes)
{
    const QByteArray local = QFile::encodeName(path);
    struct stat info{};
    if (stat(local.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const int fd = open(local.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    QFile file;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxCheckedBytes ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool writeWorkFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// From now on the run keeps its settings in the private folder alone.
void keepInMemory(State &s, const QString &why)
{
    s.writesBack = false;
    s.problems << QStringLiteral("Settings cannot be saved: %1 is %2").arg(QFileInfo(s.userFile).fileName(), why);
}

// The user's file became something that may not be written during the run.
void stopWritingBack(State &s, const QString &why)
{
    qWarning("Settings file %s is now %s: it is left alone, and this run keeps its settings in memory",
             qPrintable(s.userFile), qPrintable(why));
    keepInMemory(s, why);
}

// Makes the run's private folder with a copy of the user's file, when it
// can be read as a plain file.
void beginWorkCopy(State &s)
{
    s.work = std::make_unique<QTemporaryDir>();
    if (!s.work->isValid()) {
        qWarning("No private folder for this run's settings: they are not kept");
        s.writesBack = false;
        return;
    }
    s.workFile = s.work->path() + QLatin1Char('/') + s.userFile.mid(configBase().size() + 1);
    QDir().mkpath(QFileInfo(s.workFile).path());
    QByteArray bytes;
    if (readUserFile(s.userFile, &bytes))
        writeWorkFile(s.workFile, bytes);
    s.userSeen = markOf(s.userFile);
    s.workWritten = markOf(s.workFile);
}

// A user's file changed by someone else since the run last saw it is taken
// into the working copy; the settings objects then read it again and lay
// their unsaved changes over it. One that may no longer be written ends the
// writing back.
void takeOutsideChange(State &s)
{
    if (!s.writesBack)
        return;
    const FileMark now = markOf(s.userFile);
    if (now == s.userSeen)
        return;
    if (const QString why = whyNotWritable(s.userFile); !why.isEmpty()) {
        stopWritingBack(s, why);
        return;
    }
    s.userSeen = now;
    QByteArray bytes;
    if (readUserFile(s.userFile, &bytes) && writeWorkFile(s.workFile, bytes))
        s.workWritten = markOf(s.workFile);
}

// Writes the working copy to the user's file when it changed since it was
// last written back; a user's file that may no longer be written is left
// alone and ends the writing back.
void writeBack(State &s)
{
    if (!s.writesBack)
        return;
    const FileMark work = markOf(s.workFile);
    if (work == s.workWritten)
        return;
    QByteArray bytes;
    if (!readUserFile(s.workFile, &bytes))
        return;
    // Saved through a temporary renamed over the file: a full disk or a
    // kill midway leaves the previous settings, never a file cut short.
    char why[256] = {};
    if (kvOSSaveUserFile(QFile::encodeName(s.userFile).constData(), bytes.constData(), uint32_t(bytes.size()), why,
                         sizeof why) != 0) {
        if (const QString refusal = whyNotWritable(s.userFile); !refusal.isEmpty())
            stopWritingBack(s, refusal);
        else
            qWarning("settings: cannot save %s: %s", qPrintable(s.userFile), why);
        return;
    }
    s.userSeen = markOf(s.userFile);
    s.workWritten = work;
}

} // namespace

QString settingsFileRefusal(const QString &path)
{
    return whyNotWritable(path);
}

SettingsFileVerdict examineSettingsFile(const QString &path)
{
    SettingsFileVerdict verdict;
    verdict.refusal = whyNotWritable(path);
    if (verdict.refusal.isEmpty())
        checkDamage(path, verdict);
    else
        qWarning("Settings file %s is %s: it is left alone, and this run keeps its settings in memory",
                 qPrintable(path), qPrintable(verdict.refusal));
    return verdict;
}

void checkSettingsFile()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.checked)
        return;
    s.checked = true;
    s.userFile = settingsPath();
    const SettingsFileVerdict verdict = examineSettingsFile(s.userFile);
    s.writesBack = verdict.refusal.isEmpty();
    beginWorkCopy(s);
    if (!verdict.refusal.isEmpty()) {
        keepInMemory(s, verdict.refusal);
    } else if (!verdict.aside.isEmpty()) {
        s.problems << QStringLiteral("Settings could not be read: kept as %1; defaults in use")
                          .arg(QFileInfo(verdict.aside).fileName());
    }
}

QString workingSettingsFile()
{
    checkSettingsFile();
    State &s = state();
    QMutexLocker lock(&s.mutex);
    takeOutsideChange(s);
    return s.workFile;
}

void saveSettings(QSettings &settings)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // An outside change first, so that the save lays this run's changes
    // over it rather than writing it away.
    takeOutsideChange(s);
    settings.sync();
    writeBack(s);
}

QStringList settingsFileProblems()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.problems;
}

bool storedBool(const QSettings &settings, const QString &key, bool defaultValue)
{
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return defaultValue;
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    qWarning("Settings: \"%s\" holds \"%s\", which is no yes or no; the default (%s) is used", qPrintable(key),
             qPrintable(value.toString()), defaultValue ? "true" : "false");
    return defaultValue;
}
