#pragma once

// Reading event files: comma-separated text whose first line names the
// columns. There is no quoting: every ',' separates. The reader is bounded
// whatever the file holds: a line keeps at most kMaxLineBytes bytes (the
// rest of a longer line is skipped unread where the file has a hole, never
// held), a line keeps at most kMaxColumns fields, invalid UTF-8 and NUL
// bytes become U+FFFD, and CR, CRLF and LF all end a line. Sizes and
// offsets are 64-bit. What is kept of a file is bounded in events and in
// bytes: the newest events within both. No Qt here, so the fuzzer can build
// it alone.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace eventfile {

constexpr std::size_t kMaxLineBytes = 64 * 1024;
constexpr std::size_t kMaxColumns = 256;
constexpr std::size_t kMaxEvents = 1000000;
// The memory the viewer may spend on the events it shows. A field costs its
// text and, far more for a short one, its table cell (the item, its string
// and the row lists hold about kCellBytes): a field count alone would let a
// file of many short fields take gigabytes.
constexpr std::size_t kCellBytes = 160;
constexpr std::size_t kMaxHeldBytes = std::size_t(256) << 20;

// What an event of `cells` fields with `textBytes` bytes of text costs.
constexpr std::size_t heldBytes(std::size_t cells, std::size_t textBytes)
{
    return cells * kCellBytes + textBytes;
}
std::size_t heldBytes(const std::vector<std::string> &event);

using Fields = std::vector<std::string>;

// The text with every invalid UTF-8 sequence and every NUL byte replaced by
// U+FFFD.
std::string sanitizeUtf8(const std::string &text);

// The fields of one raw line (without its line end), sanitized and split at
// every ',', at most kMaxColumns of them.
Fields splitLine(const std::string &raw);

// The column holding the sub-code: the last whose name contains "SubCode" in
// any case; -1 when none does.
int subCodeColumn(const Fields &header);

// An information event has a sub-code above 4 (read as strtoul with base 0,
// taken as 32-bit unsigned; text that is no number counts as 0).
bool isInformationEvent(const Fields &event, int subCodeColumn);
// The same rule for the sub-code field's text.
bool isInformationSubCode(const std::string &text);

// Calls sink(lineStart, rawLine) for every line of the open file descriptor
// between offset and end, the raw line cut at kMaxLineBytes, until sink
// answers false. A last line without a line end counts as a line. Returns
// false when reading fails.
bool readLines(int fd, uint64_t offset, uint64_t end, const std::function<bool(uint64_t, std::string &&)> &sink);
// The same through the caller's buffer (a reader that keeps one for its
// whole life holds no more while it reads).
bool readLines(int fd, uint64_t offset, uint64_t end, char *buffer, std::size_t bufferSize,
               const std::function<bool(uint64_t, std::string &&)> &sink);

// The bounds of what a follower's read keeps (smaller ones for tests).
struct FollowerLimits {
    std::size_t events = kMaxEvents;
    std::size_t bytes = kMaxHeldBytes;
};

// Follows one event file as the viewer does (empty lines after the first
// hold no event and are skipped): the first read and every read
// after forget() or a new path take the whole file; later reads happen only
// when the size has changed; a file that shrinks or whose first line changed
// is read whole again; a file that grew is read from the start of the last
// line already read (a line being written is completed in the kept events).
class Follower
{
public:
    enum class Change { None, Whole, Appended };

    struct Result {
        Change change = Change::None;
        // Whole: the column names.
        Fields header;
        // Whole: the newest kMaxEvents events of the file. Appended: the
        // events read from the start of the last line read before; when
        // replacesLast is set the first of them is that line again, now
        // perhaps longer, and takes the place of the last event kept.
        std::deque<Fields> events;
        bool replacesLast = false;
        // Events read but not kept, to stay within the limits.
        uint64_t dropped = 0;
        // What the events cost (heldBytes).
        uint64_t bytes = 0;

    };

    using Limits = FollowerLimits;

    explicit Follower(Limits limits = Limits()) : m_limits(limits) {}

    Result poll(const std::string &path);
    // The next poll reads the whole file, whatever its size.
    void forget();

    uint64_t sizeRead() const { return m_size; }

private:
    bool sameFirstLine(int fd, uint64_t size) const;
    Result readWhole(int fd, uint64_t size);
    Result readAppended(int fd, uint64_t size);
    // Adds an event to the result, dropping the oldest beyond the bounds;
    // true when an event was dropped.
    bool keep(Result &result, Fields &&event) const;

    Limits m_limits;

    std::string m_path;
    bool m_read = false;
    uint64_t m_size = 0;
    std::string m_firstLine;
    // Start of the last line read; 0 with only the header (or nothing) read.
    uint64_t m_lastLineStart = 0;
    bool m_haveEvents = false;
};

} // namespace eventfile
