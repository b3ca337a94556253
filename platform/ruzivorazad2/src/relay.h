#pragma once

// One connection the library serves through a socket pair. The library
// reads ahead: given the peer's socket, it would read a kept-alive
// connection's next request line itself and close one that holds no blank
// without a reply. So the peer's bytes are read here, and the library gets
// one request head at a time: what follows a head (a pipelined request, or
// the next one of a kept-alive connection) is held until the library has
// answered that head, and its line start is judged first. A malformed one
// gets 400 and a close, behind the replies before it. No body is ever
// handed on: the server refuses a request that declares one and closes its
// connection.
//
// A relay runs on the thread of its loop (see relayloop.h), which tells it
// when a socket is ready. The library's reply to a request ends where its
// framing says (see replyframe.h).

#include "replyframe.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace ruz {

struct PendingRules;

class Relay
{
public:
    // client: the peer's socket; library: this side of the pair whose other
    // end the library serves, or -1 for a connection that is only refused.
    // Both are non-blocking; the relay closes them.
    Relay(int client, int library, const PendingRules &rules);
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;
    ~Relay();

    int client() const { return client_; }
    int library() const { return library_; }
    // The readiness (EPOLLIN, EPOLLOUT) each socket is waited for with.
    uint32_t clientEvents() const;
    uint32_t libraryEvents() const;
    // Once the peer has gone and the library's side is closed.
    bool over() const { return client_ < 0 && library_ < 0; }
    // Closing, while what is left of the replies goes out: not served by
    // the library any more, yet holding the peer's socket.
    bool closing() const;

    void clientReady();
    void libraryReady();
    // The request in front is malformed: 400, and the connection closed.
    void refuse();
    // Drops what is still queued for the peer: the close is a reset.
    void abort();
    // Ends a close the peer does not take within the request deadline.
    void expire(int64_t now);

private:
    enum class Phase {
        Line,      // waiting to judge the next request's line start
        Head,      // handing the request's head to the library
        Served,    // the library answers the head
        Closing,   // the rest of the replies goes to the peer
        Lingering, // sent and shut: what the peer still sends is read
    };
    void readClient();
    void writeClient();
    void readLibrary();
    void writeLibrary();
    void advance();
    bool takeHead();
    void beginClosing();
    void closeLibrary();
    void finish();

    const PendingRules &rules_;
    int client_;
    int library_;
    Phase phase_ = Phase::Line;
    std::string held_;      // the peer's bytes not handed on yet
    std::string toLibrary_; // head bytes the library has still to take
    std::string toClient_;  // reply bytes the peer has still to take
    bool clientDone_ = false;  // the peer sends no more
    bool libraryDone_ = false; // the library has closed its side
    // Whether the request handed on is a HEAD, and where its reply stands:
    // once it has ended, the next request is judged, unless the reply
    // closes the connection.
    bool headRequest_ = false;
    ReplyFrame reply_;
    // Where the head being handed on stands: whether its request line has
    // passed, and whether the current line has had a byte.
    bool requestLine_ = false;
    bool lineBytes_ = false;
    bool pendingCr_ = false;
    int64_t closingSince_ = 0;
    std::size_t lingered_ = 0;
};

} // namespace ruz
