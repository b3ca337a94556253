#pragma once

// Where a reply of the library ends in the bytes it writes: its head, then
// a body of its Content-Length, chunked, or up to the close. A relay hands
// the library one request at a time, so the reply's end is where the next
// request may go on, and a reply that says "Connection: close" has no next.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ruz {

class ReplyFrame
{
public:
    // A reply to a HEAD request has no body whatever its head says.
    explicit ReplyFrame(bool headRequest = false) : headRequest_(headRequest) {}

    // Takes the next size bytes of the reply: how many of them belong to it
    // (all, until it ends).
    std::size_t take(const char *bytes, std::size_t size);
    // The reply has ended (a body up to the close never does).
    bool ended() const { return state_ == State::Ended; }
    // Its head asks for the connection's close.
    bool closes() const { return closes_; }

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose, Ended };
    void endHead();
    bool takeLine(const char *bytes, std::size_t size, std::size_t &at);

    bool headRequest_;
    State state_ = State::Head;
    std::string line_;     // the head, or the chunk line, as far as it has come
    uint64_t left_ = 0;    // body or chunk bytes still to come
    bool closes_ = false;
};

} // namespace ruz
