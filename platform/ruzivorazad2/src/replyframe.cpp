/*
 * Finds where an HTTP reply ends while its bytes pass in pieces of any size. take runs a state
 * machine from the head to a counted body, to chunks and their trailer, or straight to the end, as
 * endHead decides from the status and headers. line_ keeps an unfinished head or line between
 * calls, and left_ the body or chunk bytes still due. A reply that can't be framed goes to
 * UntilClose and never counts as ended, so the relay waits for the library's close.
 */
#include "replyframe.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ruz {

namespace {

// A reply's head is a status line and a few headers of the library's own;
// a chunk line is a size. One longer is not framed: it ends at the close.
constexpr std::size_t kMaxLine = 16 * 1024;

std::string trimmed(const std::string &text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whether a comma-separated list holds token (any case).
bool listHolds(const std::string &list, const char *token)
{
    std::size_t at = 0;
    while (at <= list.size()) {
        // In "keep-alive, close" the first item ends at 10 and the second at the list's size, 17;
        // at then becomes 18 and stops the loop. Items are compared whole, so "closed" is not
        // "close".
        const std::size_t comma = std::min(list.find(',', at), list.size());
        if (strcasecmp(trimmed(list.substr(at, comma - at)).c_str(), token) == 0)
            return true;
        at = comma + 1;
    }
    return false;
}

// A number of digits in base, the whole of text: false for anything else.
bool number(const std::string &text, int base, uint64_t &value)
{
    // strtoull would skip leading blanks and accept a sign, so the first character is checked
    // here. Sixteen digits fit 64 bits in either base used. A letter in a decimal number stops the
    // parse early and fails the end check.
    if (text.empty() || text.size() > 16 || !std::isxdigit(static_cast<unsigned char>(text[0])))
        return false;
    char *end = nullptr;
    errno = 0;
    value = std::strtoull(text.c_str(), &end, base);
    return errno == 0 && end == text.c_str() + text.size();
}

} // namespace

// Returns how many bytes belong to this reply; those after its end are left uncounted.
std::size_t ReplyFrame::take(const char *bytes, std::size_t size)
{
    std::size_t at = 0;
    while (at < size && state_ != State::Ended) {
        switch (state_) {
        case State::Head:
            line_ += bytes[at++];
            if (line_.size() >= 4 && line_.compare(line_.size() - 4, 4, "\r\n\r\n") == 0)
                endHead();
            else if (line_.size() > kMaxLine)
                state_ = State::UntilClose;
            break;
        case State::Body:
        case State::ChunkData: {
            // Compared in 64 bits, so a large left_ is not cut to a smaller size first.
            const std::size_t n = std::size_t(std::min<uint64_t>(left_, size - at));
            at += n;
            left_ -= n;
            if (left_ == 0)
                state_ = state_ == State::Body ? State::Ended : State::ChunkEnd;
            break;
        }
        // "5", five bytes, an empty line, "0" and an empty line pass through ChunkSize, ChunkData,
        // ChunkEnd, ChunkSize and Trailer to Ended. An extension after ';' is ignored.
        case State::ChunkSize:
            if (takeLine(bytes, size, at)) {
                const std::string digits = trimmed(line_.substr(0, line_.find(';')));
                line_.clear();
                if (!number(digits, 16, left_))
                    state_ = State::UntilClose;
                else
                    state_ = left_ ? State::ChunkData : State::Trailer;
            }
            break;
        case State::ChunkEnd:
            if (takeLine(bytes, size, at)) {
                // Anything between the data and its line end means the size did not match, so
                // later sizes can't be relied on.
                state_ = line_.empty() ? State::ChunkSize : State::UntilClose;
                line_.clear();
            }
            break;
        case State::Trailer:
            if (takeLine(bytes, size, at)) {
                if (line_.empty())
                    state_ = State::Ended;
                line_.clear();
            }
            break;
        case State::UntilClose:
            at = size;
            break;
        case State::Ended:
            break;
        }
    }
    return at;
}

// A line up to its CR LF (left out of line_): true once it is whole.
bool ReplyFrame::takeLine(const char *bytes, std::size_t size, std::size_t &at)
{
    // Without an LF in these bytes, line_ keeps the part read and the next call goes on from it.
    // An LF alone ends a line too.
    while (at < size) {
        const char c = bytes[at++];
        if (c == '\n') {
            if (!line_.empty() && line_.back() == '\r')
                line_.pop_back();
            return true;
        }
        line_ += c;
        if (line_.size() > kMaxLine) {
            state_ = State::UntilClose;
            return false;
        }
    }
    return false;
}

void ReplyFrame::endHead()
{
    const std::string head = line_;
    line_.clear();
    // "HTTP/1.1 200 OK"
    const int status = head.size() > 12 ? std::atoi(head.c_str() + 9) : 0;
    bool chunked = false;
    bool hasLength = false;
    uint64_t length = 0;
    // The head ends in an empty line, so the first find succeeds; that empty line has no colon and
    // is skipped.
    for (std::size_t start = head.find("\r\n") + 2, end; (end = head.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        const std::string field = head.substr(start, end - start);
        const std::size_t colon = field.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = field.substr(0, colon);
        const std::string value = trimmed(field.substr(colon + 1));
        if (strcasecmp(name.c_str(), "Connection") == 0)
            closes_ = closes_ || listHolds(value, "close");
        else if (strcasecmp(name.c_str(), "Transfer-Encoding") == 0)
            chunked = chunked || listHolds(value, "chunked");
        else if (strcasecmp(name.c_str(), "Content-Length") == 0)
            hasLength = number(value, 10, length);
    }
    // The state stays Head, so the next bytes are read as a new head.
    if (status >= 100 && status < 200) {
        closes_ = false; // an interim reply: the final one follows
        return;
    }
    // These replies have no body whatever their headers say. Chunked goes before a length, and a
    // length that is no number counts as none.
    if (headRequest_ || status == 204 || status == 304)
        state_ = State::Ended;
    else if (chunked)
        state_ = State::ChunkSize;
    else if (hasLength)
        state_ = length ? State::Body : State::Ended;
    else
        state_ = State::UntilClose;
    // Only Body uses this value; a chunk size line overwrites it.
    left_ = length;
}

} // namespace ruz
