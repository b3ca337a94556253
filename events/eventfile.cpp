#include "eventfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eventfile {

namespace {

constexpr std::size_t kChunkBytes = 1 << 20;
constexpr const char *kReplacement = "\xEF\xBF\xBD";

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The UTF-8 sequence at text[i]: its length and whether it is valid. An
// invalid one spans its maximal valid beginning (at least one byte), which
// becomes one replacement character, as Python's and Qt's decoders do.
struct Sequence {
    std::size_t length;
    bool valid;
};

Sequence sequenceAt(const std::string &text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    if (lead >= 0x01 && lead < 0x80)
        return {1, true};
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {1, false}; // NUL, a stray continuation byte or a byte never used
    }
    const std::size_t left = text.size() - i;
    if (left < 2 || byte(1) < low || byte(1) > high)
        return {1, false};
    for (std::size_t k = 2; k < length; ++k)
        if (k >= left || !isContinuation(byte(k)))
            return {k, false};
    return {length, true};
}

// Reads the first line of fd (cut as readLines cuts it) within end.
std::string firstLine(int fd, uint64_t end)
{
    std::string first;
    bool seen = false;
    readLines(fd, 0, end, [&](uint64_t, std::string &&line) {
        first = std::move(line);
        seen = true;
        return false;
    });
    return seen ? first : std::string();
}

} // namespace

std::string sanitizeUtf8(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Sequence sequence = sequenceAt(text, i);
        if (sequence.valid)
            out.append(text, i, sequence.length);
        else
            out += kReplacement;
        i += sequence.length;
    }
    return out;
}

Fields splitLine(const std::string &raw)
{
    // Lines of plain ASCII, nearly all of them, are split as they are.
    const bool plain = std::all_of(raw.begin(), raw.end(), [](char c) { return c > 0; });
    const std::string sanitized = plain ? std::string() : sanitizeUtf8(raw);
    const std::string &text = plain ? raw : sanitized;
    Fields fields;
    fields.reserve(std::min<std::size_t>(std::count(text.begin(), text.end(), ',') + 1, kMaxColumns));
    std::size_t start = 0;
    while (fields.size() < kMaxColumns) {
        const std::size_t comma = text.find(',', start);
        fields.emplace_back(text, start, comma == std::string::npos ? std::string::npos : comma - start);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return fields;
}

int subCodeColumn(const Fields &header)
{
    int column = -1;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string &name = header[i];
        for (std::size_t at = 0; at + 7 <= name.size(); ++at)
            if (strncasecmp(name.c_str() + at, "subcode", 7) == 0) {
                column = static_cast<int>(i);
                break;
            }
    }
    return column;
}

bool isInformationEvent(const Fields &event, int subCodeColumn)
{
    if (subCodeColumn < 0 || static_cast<std::size_t>(subCodeColumn) >= event.size())
        return false;
    return isInformationSubCode(event[subCodeColumn]);
}

bool isInformationSubCode(const std::string &text)
{
    std::size_t begin = text.find_first_not_of(" \t");
    const std::size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos || text[begin] == '-')
        return false;
    const std::string number = text.substr(begin, end - begin + 1);
    errno = 0;
    char *stop = nullptr;
    const unsigned long long value = std::strtoull(number.c_str(), &stop, 0);
    if (errno != 0 || stop != number.c_str() + number.size() || value > std::numeric_limits<uint32_t>::max())
        return false; // not a number: counts as 0
    return value > 4;
}

bool readLines(int fd, uint64_t offset, uint64_t end, const std::function<bool(uint64_t, std::string &&)> &sink)
{
    if (offset >= end)
        return true;
    // Small reads need no full chunk, and the buffer is not cleared first.
    const std::size_t bufferSize = static_cast<std::size_t>(std::min<uint64_t>(kChunkBytes, end - offset));
    const std::unique_ptr<char[]> buffer(new char[bufferSize]);
    return readLines(fd, offset, end, buffer.get(), bufferSize, sink);
}

bool readLines(int fd, uint64_t offset, uint64_t end, char *buffer, std::size_t bufferSize,
               const std::function<bool(uint64_t, std::string &&)> &sink)
{
    if (offset >= end)
        return true;
    if (!buffer || bufferSize == 0)
        return false;
    std::string line;
    uint64_t pos = offset;
    uint64_t lineStart = offset;
    bool skipping = false; // the line is full: its further bytes are dropped
    bool afterCR = false;
    while (pos < end) {
        if (skipping) {
            // A hole holds only NUL bytes, so no line end: step over it.
            const off_t data = lseek(fd, static_cast<off_t>(pos), SEEK_DATA);
            if (data < 0 && errno == ENXIO)
                pos = end;
            else if (data > static_cast<off_t>(pos))
                pos = std::min<uint64_t>(static_cast<uint64_t>(data), end);
            if (pos >= end)
                break;
        }
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(bufferSize, end - pos));
        const ssize_t got = pread(fd, buffer, want, static_cast<off_t>(pos));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (afterCR) {
                afterCR = false;
                if (c == '\n') {
                    lineStart = pos + i + 1;
                    continue;
                }
            }
            if (c == '\n' || c == '\r') {
                afterCR = c == '\r';
                if (!sink(lineStart, std::move(line)))
                    return true;
                line.clear();
                skipping = false;
                lineStart = pos + i + 1;
            } else if (line.size() < kMaxLineBytes) {
                line.push_back(c);
            } else {
                skipping = true;
            }
        }
        pos += static_cast<uint64_t>(got);
    }
    if (pos > lineStart)
        sink(lineStart, std::move(line));
    return true;
}

std::size_t heldBytes(const std::vector<std::string> &event)
{
    std::size_t text = 0;
    for (const std::string &field : event)
        text += field.size();
    return heldBytes(event.size(), text);
}

bool Follower::keep(Result &result, Fields &&event) const
{
    result.bytes += heldBytes(event);
    result.events.push_back(std::move(event));
    bool dropping = false;
    while (result.events.size() > m_limits.events ||
           (result.bytes > m_limits.bytes && result.events.size() > 1)) {
        result.bytes -= heldBytes(result.events.front());
        result.events.pop_front();
        ++result.dropped;
        dropping = true;
    }
    return dropping;
}

void Follower::forget()
{
    m_read = false;
    m_size = 0;
}

Follower::Result Follower::poll(const std::string &path)
{
    Result result;
    // A link put in place of the file is not followed, and a FIFO neither
    // blocks the open nor passes for a file.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return result;
    struct stat info{};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return result;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (path != m_path) {
        m_path = path;
        m_read = false;
    }
    // An empty file had no first line at all, which must not pass for an
    // empty first line; one that stays empty is not read again.
    if (!m_read || size < m_size || (m_size == 0 && size != 0))
        result = readWhole(fd, size);
    else if (size != m_size)
        result = sameFirstLine(fd, size) ? readAppended(fd, size) : readWhole(fd, size);
    close(fd);
    return result;
}

bool Follower::sameFirstLine(int fd, uint64_t size) const
{
    // Two bytes past the line kept are enough: a line that goes on, or one
    // that now ends sooner, reads differently within them. Every poll of a
    // growing file asks, so it reads a few bytes, not the file.
    return firstLine(fd, std::min<uint64_t>(size, m_firstLine.size() + 2)) == m_firstLine;
}

Follower::Result Follower::readWhole(int fd, uint64_t size)
{
    Result result;
    result.change = Change::Whole;
    bool first = true;
    uint64_t lastStart = 0;
    readLines(fd, 0, size, [&](uint64_t start, std::string &&line) {
        if (first) {
            lastStart = start;
            first = false;
            m_firstLine = line;
            result.header = splitLine(line);
            return true;
        }
        if (line.empty())
            return true;
        lastStart = start;
        keep(result, splitLine(line));
        return true;
    });
    if (first)
        m_firstLine.clear();
    m_read = true;
    m_size = size;
    m_lastLineStart = lastStart;
    m_haveEvents = !result.events.empty() || result.dropped > 0;
    return result;
}

Follower::Result Follower::readAppended(int fd, uint64_t size)
{
    Result result;
    result.change = Change::Appended;
    bool first = true;
    uint64_t lastStart = m_lastLineStart;
    readLines(fd, m_lastLineStart, size, [&](uint64_t start, std::string &&line) {
        if (first) {
            lastStart = start;
            first = false;
            if (!m_haveEvents)
                return true; // the header, unchanged
            result.replacesLast = true;
        } else if (line.empty()) {
            return true;
        }
        lastStart = start;
        if (keep(result, splitLine(line)))
            result.replacesLast = false;
        return true;
    });
    m_size = size;
    m_lastLineStart = lastStart;
    m_haveEvents = m_haveEvents || !result.events.empty();
    return result;
}

} // namespace eventfile
