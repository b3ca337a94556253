#pragma once

// The request head as the library read it, judged before anything runs.
//
// The library splits the head in place: its strings are pointers into the
// connection's memory, where the separators it found (the blanks of the
// request line, each colon, each line end) became NUL bytes. A byte the
// client sent that ends a string early (a NUL) or that the library kept
// inside a string (a bare CR, another control byte) would let a peer in
// front of this server read the head otherwise: a header it sees could be
// hidden here, or the reverse, so a body could run as a second request. So
// the strings must follow one another with nothing but separators between
// them, and hold no control byte.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruz {

// One header as the library keeps it.
struct HeaderLine {
    const char *key = nullptr;
    const char *value = nullptr;
};

struct RequestHead {
    // Where the head begins (the method) and its length in bytes, as the
    // library counted them.
    const char *begin = nullptr;
    std::size_t bytes = 0;
    // Where the target's string ends, and the version's string (the target
    // ended at the blank before it unless it held a NUL).
    const char *targetEnd = nullptr;
    const char *version = nullptr;
    // The client's headers in the order they came.
    std::vector<HeaderLine> headers;
};

// The client's headers as far as framing, size and access go.
struct HeadBounds {
    std::size_t bytes = 0;
    bool hasLength = false;
    uint64_t length = 0;    // the client's Content-Length
    bool malformed = false; // see judgeHead
    bool chunked = false;   // a Transfer-Encoding
    std::size_t headers = 0; // header lines
    int hosts = 0;          // Host headers
    // Origin, Referer or Sec-Fetch-Site more than once: the access rules
    // would judge one copy while a browser or a proxy may act on another.
    bool doubledAccess = false;
    bool declaresBody() const { return malformed || chunked || length > 0; }
};

// Malformed: a string cut short by a NUL or holding a control byte (a CR
// not followed by LF among them), a header name that is no token (a blank
// before its colon), a line folded into the one before, a Content-Length
// that is no plain number or two that differ.
HeadBounds judgeHead(const RequestHead &head);

// What the first bytes of a connection say of its request line, judged
// before the library reads them: the library closes a connection whose
// first line holds no blank without a reply.
enum class LineStart {
    Incomplete, // more bytes must come
    Served,     // a method and a blank: the library reads the rest
    Malformed,  // no method, or something other than a blank after it
};
// Empty lines before the request line are passed over, as the library
// does.
LineStart judgeLineStart(const char *bytes, std::size_t size);

// What is looked at of a request's first bytes: more than any method with
// the empty lines a client may send before it.
constexpr std::size_t kLineWindow = 1024;
// As judgeLineStart, for the size bytes a connection has sent so far of a
// request: a line start not judged within kLineWindow bytes, or one its
// peer has stopped sending (peerDone), is malformed.
LineStart judgeRequestStart(const char *bytes, std::size_t size, bool peerDone);

// Whether the target (its raw bytes) holds a control byte.
bool targetHasControl(const char *target, std::size_t bytes);

} // namespace ruz
