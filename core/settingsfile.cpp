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
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kOrganisation = "Korvane";
// Larger than any settings file the program writes by far; a file above it
// is not read through to find out whether it is damaged.
constexpr qint64 kMaxCheckedBytes = 64 * 1024 * 1024;
constexpr int kMaxAsideAttempts = 1000;

struct State {
    QMutex mutex;
    bool checked = false;
    QStringList problems;
    std::unique_ptr<QTemporaryDir> inMemory; // the private folder of a refused file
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

QString kindOf(const struct stat &info)
{
    if (S_ISCHR(info.st_mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(info.st_mode))
        return QStringLiteral("a block device");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("a FIFO");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("a socket");
    if (info.st_uid != geteuid())
        return QStringLiteral("another user's file");
    return QStringLiteral("not a regular file");
}

// Why the file at path may not be written ("" when it may, or is missing).
QString whyNotWritable(const QString &path)
{
    const QByteArray local = QFile::encodeName(path);
    struct stat info{};
    if (lstat(local.constData(), &info) != 0)
        return {};
    const bool link = S_ISLNK(info.st_mode);
    if (link && stat(local.constData(), &info) != 0)
        return QStringLiteral("a link to nothing");
    if (S_ISREG(info.st_mode) && info.st_uid == geteuid())
        return {};
    return link ? QStringLiteral("a link to ") + kindOf(info) : kindOf(info);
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

// Points the settings objects at a private folder for this run, with a copy
// of what the file holds when it can be read as a plain file.
void keepInMemory(State &s, const QString &path)
{
    s.inMemory = std::make_unique<QTemporaryDir>();
    if (!s.inMemory->isValid()) {
        qWarning("No private folder for this run's settings: they are not kept");
        return;
    }
    const QString copy = s.inMemory->path() + QLatin1Char('/') + path.mid(configBase().size() + 1);
    QDir().mkpath(QFileInfo(copy).path());
    struct stat info{};
    if (stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode))
        QFile::copy(path, copy);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, s.inMemory->path());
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
    const QString path = settingsPath();
    const SettingsFileVerdict verdict = examineSettingsFile(path);
    const QString name = QFileInfo(path).fileName();
    if (!verdict.refusal.isEmpty()) {
        keepInMemory(s, path);
        s.problems << QStringLiteral("Settings cannot be saved: %1 is %2").arg(name, verdict.refusal);
    } else if (!verdict.aside.isEmpty()) {
        s.problems << QStringLiteral("Settings could not be read: kept as %1; defaults in use")
                          .arg(QFileInfo(verdict.aside).fileName());
    }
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
