#include "httpeventfiles.h"

#include "eventfile.h"

#include <zivereraz.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace http {

namespace {

constexpr int64_t kLargeFileBytes = 1024 * 1024;
const char kEmptyList[] = "[\n]\n";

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

// One row as QJsonDocument's indented form writes it at depth 1.
void appendRow(QByteArray &json, const std::string &line, bool first)
{
    json += first ? "    [\n" : ",\n    [\n";
    const eventfile::Fields fields = eventfile::splitLine(line);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        json += "        ";
        // Through QString as before: bytes that are no UTF-8 become U+FFFD.
        appendJsonString(json, QString::fromStdString(fields[i]).toUtf8());
        json += i + 1 < fields.size() ? ",\n" : "\n";
    }
    json += "    ]";
}

// Large reads one at a time: four at once must not hold four files' text.
QMutex g_largeRead;

} // namespace

void appendJsonString(QByteArray &json, const QByteArray &text)
{
    static const char hex[] = "0123456789abcdef";
    json += '"';
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        switch (u) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\b': json += "\\b"; break;
        case '\f': json += "\\f"; break;
        case '\n': json += "\\n"; break;
        case '\r': json += "\\r"; break;
        case '\t': json += "\\t"; break;
        default:
            if (u < 0x20) {
                json += "\\u00";
                json += hex[u >> 4];
                json += hex[u & 15];
            } else {
                json += c;
            }
        }
    }
    json += '"';
}

QByteArray listEventFiles(const QString &path)
{
    if (path.isEmpty())
        return kEmptyList;
    const QDir folder(path);
    QByteArray json("[\n");
    bool first = true;
    const QStringList entries =
        folder.entryList({QStringLiteral("*.csv")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : entries) {
        if (servedPath(folder, name).isEmpty())
            continue;
        json += first ? "    " : ",\n    ";
        appendJsonString(json, name.toUtf8());
        first = false;
    }
    json += first ? "]\n" : "\n]\n";
    return json;
}

EventFileRead readEventFile(const QString &path, const QByteArray &raw, QByteArray &json)
{
    EventFileRead read;
    const QString name = QString::fromUtf8(raw);
    if (name.isEmpty() || name.contains(QLatin1String("..")) || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || !name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ||
        path.isEmpty()) {
        read.refused = true;
        return read;
    }
    const QDir folder(path);
    const QFileInfo entry(folder.absoluteFilePath(name));
    if (!entry.exists() && !entry.isSymLink()) {
        QFile missing(entry.absoluteFilePath());
        missing.open(QIODevice::ReadOnly);
        read.error = missing.errorString();
        json += kEmptyList;
        return read;
    }
    const QString real = servedPath(folder, name);
    if (real.isEmpty()) {
        read.refused = true;
        return read;
    }
    const int fd = open(QFile::encodeName(real).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        QFile file(real);
        file.open(QIODevice::ReadOnly);
        read.error = file.errorString();
        if (fd >= 0)
            close(fd);
        json += kEmptyList;
        return read;
    }
    if (info.st_size > kMaxEventFileBytes) {
        close(fd);
        ErrOut("Event file %s is larger than %lld bytes: not served", QFile::encodeName(name).constData(),
               static_cast<long long>(kMaxEventFileBytes));
        json += kEmptyList;
        return read;
    }
    std::unique_ptr<QMutexLocker> oneAtATime;
    if (info.st_size > kLargeFileBytes)
        oneAtATime = std::make_unique<QMutexLocker>(&g_largeRead);
    // Room for the usual text at once: growing a large reply step by step
    // would hold old and new copies together.
    json.reserve(json.size() + int(info.st_size + info.st_size / 2 + 64));
    json += "[\n";
    bool first = true;
    eventfile::readLines(fd, 0, static_cast<uint64_t>(info.st_size), [&json, &first](uint64_t, std::string &&line) {
        appendRow(json, line, first);
        first = false;
        return true;
    });
    close(fd);
    json += first ? "]\n" : "\n]\n";
    return read;
}

} // namespace http
