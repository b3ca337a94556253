#include "relay.h"

#include "head.h"
#include "listener.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ruz {

namespace {

// What each direction holds at most: the peer's bytes read ahead of the
// library, and the library's reply ahead of the peer. Beyond it the relay
// stops reading, and the sender waits; the sockets' own buffers hold the
// rest, so a connection whose peer does not read costs little memory.
constexpr std::size_t kRelayBytes = 16 * 1024;
// What a close reads of what the peer still sends, so that the kernel ends
// the connection after the reply instead of dropping it with a reset.
constexpr std::size_t kLingerBytes = 64 * 1024;

const char kRefusal[] = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

} // namespace

Relay::Relay(int client, int library, const PendingRules &rules) : rules_(rules), client_(client), library_(library)
{
    // Replies come in pieces as the library writes them: none waits for
    // the acknowledgement of the one before.
    const int on = 1;
    setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (library_ < 0)
        libraryDone_ = true;
}

Relay::~Relay()
{
    closeLibrary();
    if (client_ >= 0)
        close(client_);
}

uint32_t Relay::clientEvents() const
{
    if (client_ < 0)
        return 0;
    uint32_t events = toClient_.empty() ? 0u : uint32_t(EPOLLOUT);
    // The next request is read only once the one before has been answered;
    // a head is read as the library takes it.
    if (!clientDone_ && held_.size() < kRelayBytes &&
        (phase_ == Phase::Line || (phase_ == Phase::Head && toLibrary_.size() < kRelayBytes)))
        events |= EPOLLIN;
    if (phase_ == Phase::Lingering)
        events = uint32_t(EPOLLIN);
    return events;
}

uint32_t Relay::libraryEvents() const
{
    if (library_ < 0)
        return 0;
    uint32_t events = toLibrary_.empty() ? 0u : uint32_t(EPOLLOUT);
    if (!libraryDone_ && toClient_.size() < kRelayBytes)
        events |= EPOLLIN;
    return events;
}

bool Relay::closing() const
{
    return phase_ == Phase::Closing || phase_ == Phase::Lingering;
}

void Relay::clientReady()
{
    if (client_ < 0)
        return;
    if (phase_ == Phase::Lingering) {
        char rest[4096];
        ssize_t n = 0;
        while (lingered_ < kLingerBytes && (n = recv(client_, rest, sizeof rest, MSG_DONTWAIT)) > 0)
            lingered_ += std::size_t(n);
        if (n == 0 || (n < 0 && !wouldBlock()) || lingered_ >= kLingerBytes)
            finish();
        return;
    }
    if (clientEvents() & EPOLLIN)
        readClient();
    writeClient();
    advance();
}

void Relay::libraryReady()
{
    writeLibrary();
    readLibrary();
    writeClient();
    advance();
}

void Relay::refuse()
{
    toClient_ += kRefusal;
    if (rules_.refusedLine)
        rules_.refusedLine();
    beginClosing();
    writeClient();
    advance();
}

void Relay::abort()
{
    if (client_ >= 0) {
        const linger drop{1, 0};
        setsockopt(client_, SOL_SOCKET, SO_LINGER, &drop, sizeof drop);
    }
    finish();
}

void Relay::expire(int64_t now)
{
    if (!closing() || now - closingSince_ < rules_.deadlineMs())
        return;
    if (phase_ == Phase::Closing)
        abort();
    else
        finish();
}

void Relay::readClient()
{
    char bytes[kRelayBytes];
    const std::size_t room = kRelayBytes - std::min(held_.size(), kRelayBytes);
    if (room == 0)
        return;
    const ssize_t n = recv(client_, bytes, room, MSG_DONTWAIT);
    if (n > 0)
        held_.append(bytes, std::size_t(n));
    else if (n == 0)
        clientDone_ = true;
    else if (n < 0 && !wouldBlock())
        abort();
}

void Relay::writeClient()
{
    while (client_ >= 0 && !toClient_.empty()) {
        const ssize_t n = send(client_, toClient_.data(), toClient_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (!wouldBlock())
                abort(); // the peer has gone: nothing is left to send to
            return;
        }
        toClient_.erase(0, std::size_t(n));
    }
}

void Relay::readLibrary()
{
    char bytes[kRelayBytes];
    while (library_ >= 0 && !libraryDone_ && toClient_.size() < kRelayBytes) {
        const std::size_t room = kRelayBytes - toClient_.size();
        const ssize_t n = recv(library_, bytes, room, MSG_DONTWAIT);
        if (n > 0) {
            toClient_.append(bytes, std::size_t(n));
            reply_.take(bytes, std::size_t(n));
            continue;
        }
        if (n == 0 || !wouldBlock())
            libraryDone_ = true; // closed, or failed: it serves nothing more
        return;
    }
}

void Relay::writeLibrary()
{
    while (library_ >= 0 && !libraryDone_ && !toLibrary_.empty()) {
        const ssize_t n = send(library_, toLibrary_.data(), toLibrary_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            // The library takes no more (it has refused the head): its
            // reply is still read, up to its close.
            if (!wouldBlock())
                toLibrary_.clear();
            return;
        }
        toLibrary_.erase(0, std::size_t(n));
    }
}

void Relay::advance()
{
    for (;;) {
        if (client_ < 0)
            return;
        if (libraryDone_ && !closing()) {
            beginClosing();
            continue;
        }
        switch (phase_) {
        case Phase::Line: {
            if (held_.empty() && clientDone_) {
                beginClosing();
                continue;
            }
            const LineStart line = judgeRequestStart(held_.data(), held_.size(), clientDone_);
            if (line == LineStart::Incomplete)
                return;
            if (line == LineStart::Malformed) {
                refuse();
                return;
            }
            // A reply to HEAD has no body, whatever its length says.
            const std::size_t method = held_.find_first_not_of("\r\n");
            headRequest_ = held_.compare(method, 5, "HEAD ") == 0;
            phase_ = Phase::Head;
            continue;
        }
        case Phase::Head:
            if (takeHead()) {
                phase_ = Phase::Served;
                reply_ = ReplyFrame(headRequest_);
                writeLibrary();
                continue;
            }
            writeLibrary();
            // A head its peer stops sending never ends: the library closes
            // the connection when it sees the end.
            if (clientDone_ && held_.empty() && library_ >= 0)
                shutdown(library_, SHUT_WR);
            return;
        case Phase::Served:
            // A reply that closes the connection is followed by the close.
            if (!reply_.ended() || reply_.closes())
                return;
            phase_ = Phase::Line;
            continue;
        case Phase::Closing:
            if (!toClient_.empty())
                return;
            shutdown(client_, SHUT_WR);
            phase_ = Phase::Lingering;
            return;
        case Phase::Lingering:
            return;
        }
    }
}

// Moves the current head's bytes from what is held to what the library
// takes, its lines ended as the library ends them (at an LF, a CR before
// it left out): true once its empty line has passed. Empty lines before
// the request line belong to no head's end.
bool Relay::takeHead()
{
    std::size_t at = 0;
    bool ended = false;
    while (at < held_.size() && !ended) {
        const char c = held_[at++];
        if (c == '\n') {
            if (lineBytes_)
                requestLine_ = true;
            else if (requestLine_)
                ended = true;
            lineBytes_ = false;
            pendingCr_ = false;
        } else {
            // A CR counts as a byte of the line unless an LF follows it.
            lineBytes_ = lineBytes_ || c != '\r' || pendingCr_;
            pendingCr_ = c == '\r';
        }
    }
    toLibrary_.append(held_, 0, at);
    held_.erase(0, at);
    if (ended)
        requestLine_ = false;
    return ended;
}

void Relay::beginClosing()
{
    phase_ = Phase::Closing;
    closingSince_ = rules_.now();
    held_.clear();
    toLibrary_.clear();
    closeLibrary();
}

void Relay::closeLibrary()
{
    if (library_ >= 0)
        close(library_);
    library_ = -1;
    libraryDone_ = true;
}

void Relay::finish()
{
    closeLibrary();
    if (client_ >= 0)
        close(client_);
    client_ = -1;
    toClient_.clear();
}

} // namespace ruz
