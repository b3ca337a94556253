#include "httpeventfiles.h"

#include "eventfile.h"

#include <zivereraz.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace http {

namespace {

QByteArray indented(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// The real path of an existing entry of the folder when it is a regular
// "*.csv" file inside the folder's own real path; empty otherwise.
QString servedPath(const QDir &folder, const QString &name)
{
    if (!name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return {};
    const QString root = QFileInfo(folder.absolutePath()).canonicalFilePath();
    const QFileInfo file(folder.absoluteFilePath(name));
    const QString real = file.canonicalFilePath();
    if (root.isEmpty() || real.isEmpty() || !real.startsWith(root + QLatin1Char('/')) || !QFileInfo(real).isFile())
        return {};
    return real;
}

QJsonArray fieldsOf(const std::string &line)
{
    QJsonArray row;
    for (const std::string &field : eventfile::splitLine(line))
        row.append(QString::fromStdString(field));
    return row;
}

} // namespace

QByteArray listEventFiles(const QDir &folder)
{
    QJsonArray names;
    const QStringList entries =
        folder.entryList({QStringLiteral("*.csv")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : entries)
        if (!servedPath(folder, name).isEmpty())
            names.append(name);
    return indented(names);
}

EventFileRead readEventFile(const QDir &folder, const QByteArray &raw)
{
    EventFileRead read;
    const QString name = QString::fromUtf8(raw);
    if (name.isEmpty() || name.contains(QLatin1String("..")) || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || !name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        read.refused = true;
        return read;
    }
    read.json = indented({});
    const QFileInfo entry(folder.absoluteFilePath(name));
    if (!entry.exists() && !entry.isSymLink()) {
        QFile missing(entry.absoluteFilePath());
        missing.open(QIODevice::ReadOnly);
        read.error = missing.errorString();
        return read;
    }
    const QString path = servedPath(folder, name);
    if (path.isEmpty()) {
        read.refused = true;
        return read;
    }
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        read.error = file.errorString();
        if (fd >= 0)
            close(fd);
        return read;
    }
    if (info.st_size > kMaxEventFileBytes) {
        close(fd);
        ErrOut("Event file %s is larger than %lld bytes: not served", QFile::encodeName(name).constData(),
               static_cast<long long>(kMaxEventFileBytes));
        return read;
    }
    QJsonArray rows;
    eventfile::readLines(fd, 0, static_cast<uint64_t>(info.st_size), [&rows](uint64_t, std::string &&line) {
        rows.append(fieldsOf(line));
        return true;
    });
    close(fd);
    read.json = indented(rows);
    return read;
}

} // namespace http
