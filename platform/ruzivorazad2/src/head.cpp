#include "head.h"

#include "target.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <strings.h>

namespace ruz {

namespace {

bool control(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// RFC 9110's token characters (of a method or a header name).
bool tokenChar(char byte)
{
    const unsigned char c = static_cast<unsigned char>(byte);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

// A header name.
bool token(const char *text)
{
    if (!*text)
        return false;
    for (; *text; ++text)
        if (!tokenChar(*text))
            return false;
    return true;
}

// A header value: visible bytes, blanks and tabs.
bool fieldValue(const char *text)
{
    for (; *text; ++text)
        if (*text != '\t' && control(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

// Whether only separators lie from from up to to: the NULs the library
// wrote, blanks, tabs, and line ends (a CR only before an LF, or before
// the NUL the library wrote in the LF's place).
bool onlySeparators(const char *from, const char *to)
{
    const auto a = reinterpret_cast<std::uintptr_t>(from);
    const auto b = reinterpret_cast<std::uintptr_t>(to);
    if (b < a)
        return false;
    for (const char *c = from; c < to; ++c) {
        if (*c == '\0' || *c == ' ' || *c == '\t' || *c == '\n')
            continue;
        if (*c == '\r' && c + 1 < to && (c[1] == '\n' || c[1] == '\0'))
            continue;
        return false;
    }
    return true;
}

// The strings follow one another with only separators between them, from
// the version to the head's last byte: no byte the client sent lies
// outside them.
bool wholeLines(const RequestHead &head)
{
    if (!head.begin || !head.version || !head.targetEnd || head.version != head.targetEnd + 1)
        return false;
    const char *end = head.begin + head.bytes;
    const char *at = head.version + std::strlen(head.version);
    for (const HeaderLine &line : head.headers) {
        if (!line.value || line.key > end || !onlySeparators(at, line.key))
            return false;
        const char *keyEnd = line.key + std::strlen(line.key);
        if (!onlySeparators(keyEnd, line.value) || line.value == keyEnd)
            return false;
        at = line.value + std::strlen(line.value);
        if (at > end)
            return false;
    }
    return onlySeparators(at, end);
}

} // namespace

HeadBounds judgeHead(const RequestHead &head)
{
    static const char *const kAccessHeaders[] = {"Origin", "Referer", "Sec-Fetch-Site"};
    int accessSeen[std::size(kAccessHeaders)] = {};
    HeadBounds bounds;
    bounds.malformed = !wholeLines(head);
    bounds.headers = head.headers.size();
    for (const HeaderLine &line : head.headers) {
        const char *value = line.value ? line.value : "";
        bounds.bytes += std::strlen(line.key) + std::strlen(value) + 4;
        if (!token(line.key) || !fieldValue(value))
            bounds.malformed = true;
        for (std::size_t i = 0; i < std::size(kAccessHeaders); ++i)
            if (strcasecmp(line.key, kAccessHeaders[i]) == 0 && ++accessSeen[i] > 1)
                bounds.doubledAccess = true;
        if (strcasecmp(line.key, "Host") == 0) {
            ++bounds.hosts;
        } else if (strcasecmp(line.key, "Transfer-Encoding") == 0) {
            bounds.chunked = true;
        } else if (strcasecmp(line.key, "Content-Length") == 0) {
            uint64_t length = 0;
            if (!contentLength(value, length) || (bounds.hasLength && length != bounds.length))
                bounds.malformed = true;
            bounds.hasLength = true;
            bounds.length = length;
        }
    }
    return bounds;
}

LineStart judgeLineStart(const char *bytes, std::size_t size)
{
    std::size_t at = 0;
    while (at < size && (bytes[at] == '\n' || bytes[at] == '\r')) {
        if (bytes[at] == '\r' && at + 1 < size && bytes[at + 1] != '\n')
            return LineStart::Malformed; // a CR that ends no line
        ++at;
    }
    const std::size_t method = at;
    while (at < size && tokenChar(bytes[at]))
        ++at;
    if (at == size)
        return LineStart::Incomplete;
    return at > method && bytes[at] == ' ' ? LineStart::Served : LineStart::Malformed;
}

LineStart judgeRequestStart(const char *bytes, std::size_t size, bool peerDone)
{
    const LineStart line = judgeLineStart(bytes, std::min(size, kLineWindow));
    if (line == LineStart::Incomplete && (size >= kLineWindow || peerDone))
        return LineStart::Malformed;
    return line;
}

bool targetHasControl(const char *target, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        if (control(static_cast<unsigned char>(target[i])))
            return true;
    return false;
}

} // namespace ruz
