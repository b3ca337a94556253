#include "httpeventfiles.h"

#include "eventfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace http {

namespace {

const char kEmptyList[] = "[\n]\n";

// A name a read takes: a "*.csv" name that leads nowhere else.
bool servedName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1String("..")) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
}

// The real path of an existing entry of the folder when its name is one a
// read takes and it is a regular file inside the folder's own real path;
// empty otherwise. The list and the read both ask it.
QString servedPath(const QDir &folder, const QString &name)
{
    if (!servedName(name))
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

// How much JSON text a stream makes ahead of its reader, and how much of
// the file it reads at a time: one block of both for the stream's whole
// life, mapped apart from the heap so that it is returned whole at the end
// (pieces allocated one after another would stay in the reading threads'
// heaps).
constexpr std::size_t kPieceBytes = 1024 * 1024;
constexpr std::size_t kReadBytes = 256 * 1024;
// The longest row's JSON text (a control byte takes 6 bytes, each field 12
// more) fits into an empty piece, so every row is written out.
static_assert(kPieceBytes > 6 * eventfile::kMaxLineBytes + 12 * eventfile::kMaxColumns + 64, "a row fits a piece");

class StreamBlock
{
public:
    StreamBlock()
    {
        void *block = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_block = block == MAP_FAILED ? nullptr : static_cast<char *>(block);
    }
    ~StreamBlock()
    {
        if (m_block)
            munmap(m_block, kBytes);
    }
    StreamBlock(const StreamBlock &) = delete;
    StreamBlock &operator=(const StreamBlock &) = delete;

    bool valid() const { return m_block != nullptr; }
    char *readBuffer() { return m_block + kPieceBytes; }
    const char *piece() const { return m_block; }
    std::size_t size() const { return m_size; }
    void clear() { m_size = 0; }
    // False when text does not fit into what is left of the piece.
    bool append(const QByteArray &text)
    {
        const std::size_t bytes = std::size_t(text.size());
        if (bytes > kPieceBytes - m_size)
            return false;
        std::memcpy(m_block + m_size, text.constData(), bytes);
        m_size += bytes;
        return true;
    }

private:
    static constexpr std::size_t kBytes = kPieceBytes + kReadBytes;
    char *m_block = nullptr;
    std::size_t m_size = 0;
};

class EventFileStream : public ReplyStream
{
public:
    EventFileStream(int fd, uint64_t size, const QByteArray &head, const QByteArray &tail,
                    std::function<bool()> stopped)
        : m_fd(fd), m_size(size), m_head(head + "[\n"), m_tail(tail), m_stopped(std::move(stopped))
    {
        m_row.reserve(4096);
    }
    ~EventFileStream() override { close(m_fd); }

    int64_t read(char *buffer, std::size_t room) override
    {
        if (m_stopped && m_stopped())
            return -1;
        if (!m_block.valid())
            return -1;
        while (m_sent == m_block.size()) {
            if (m_done)
                return 0;
            m_block.clear();
            m_sent = 0;
            if (!fill())
                return -1;
        }
        const std::size_t n = std::min(room, m_block.size() - m_sent);
        std::memcpy(buffer, m_block.piece() + m_sent, n);
        m_sent += n;
        return int64_t(n);
    }

private:
    // The next piece: the head first, whole rows as far as they fit, then
    // the end of the list and the tail.
    bool fill()
    {
        if (!m_headSent) {
            if (!m_block.append(m_head))
                return false;
            m_headSent = true;
        }
        if (!m_rowsDone) {
            bool full = false;
            const auto take = [this, &full](uint64_t start, std::string &&line) {
                m_row.resize(0);
                appendRow(m_row, line, m_first);
                if (!m_block.append(m_row)) {
                    full = true; // this line starts the next piece
                    m_offset = start;
                    return false;
                }
                m_first = false;
                return true;
            };
            const bool read = eventfile::readLines(m_fd, m_offset, m_size, m_block.readBuffer(), kReadBytes, take);
            if (!read || (full && m_block.size() == 0))
                return false;
            if (full)
                return true;
            m_rowsDone = true;
        }
        if (m_block.append((m_first ? "]\n" : "\n]\n") + m_tail))
            m_done = true;
        else if (m_block.size() == 0)
            return false;
        return true;
    }

    const int m_fd;
    const uint64_t m_size;
    uint64_t m_offset = 0;
    bool m_first = true;
    bool m_headSent = false;
    bool m_rowsDone = false;
    bool m_done = false;
    StreamBlock m_block;
    std::size_t m_sent = 0;
    QByteArray m_row; // one row's text, its room kept from row to row
    const QByteArray m_head;
    const QByteArray m_tail;
    const std::function<bool()> m_stopped;
};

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
        // Only what a read serves: a file over the bound is refused there.
        const QString real = servedPath(folder, name);
        if (real.isEmpty() || QFileInfo(real).size() > kMaxEventFileBytes)
            continue;
        json += first ? "    " : ",\n    ";
        appendJsonString(json, name.toUtf8());
        first = false;
    }
    json += first ? "]\n" : "\n]\n";
    return json;
}

EventFileRead openEventFile(const QString &path, const QByteArray &raw, const QByteArray &head,
                            const QByteArray &tail, std::function<bool()> stopped)
{
    EventFileRead read;
    const QString name = QString::fromUtf8(raw);
    if (!servedName(name) || path.isEmpty()) {
        read.refused = true;
        return read;
    }
    const QDir folder(path);
    const QFileInfo entry(folder.absoluteFilePath(name));
    if (!entry.exists() && !entry.isSymLink()) {
        QFile missing(entry.absoluteFilePath());
        missing.open(QIODevice::ReadOnly);
        read.error = missing.errorString();
        read.reason = read.error;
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
        read.reason = read.error;
        if (fd >= 0)
            close(fd);
        return read;
    }
    if (info.st_size > kMaxEventFileBytes) {
        close(fd);
        read.reason = QStringLiteral("larger than %1 MiB").arg(kMaxEventFileBytes >> 20);
        read.error = name + QStringLiteral(" is ") + read.reason;
        return read;
    }
    read.rows = std::make_unique<EventFileStream>(fd, static_cast<uint64_t>(info.st_size), head, tail,
                                                  std::move(stopped));
    return read;
}

} // namespace http
