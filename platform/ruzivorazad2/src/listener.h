#pragma once

// The server's listening socket, the connections whose request line has
// not been judged yet, and the relays of those the library serves. The
// HTTP library closes a connection whose first line holds no blank (a line
// separated by tabs, a bare word) without a reply, before any of the
// server's callbacks runs; so each connection waits here until its first
// bytes show a method and a blank, and only then is handed to the library,
// through a relay (see relay.h) that judges every later request line the
// same way. One with a malformed line gets 400 from a relay too, and is
// closed. A refused peer is closed at accept, before a byte is read.

#include "access.h"
#include "relayloop.h"

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ruz {

struct PendingRules {
    std::vector<Network> allowed;
    // Connections of one address, waiting here or served (see served): one
    // beyond is closed at accept. Connections waiting here in all: one
    // beyond closes the oldest waiting one of the address holding the most.
    std::size_t perAddress = 0;
    std::size_t total = 0;
    // How many connections the library holds of a peer (ruz::peerKey).
    std::function<std::size_t(const std::string &peer)> served;
    // The clock (milliseconds) and the time a request line may take.
    int64_t (*now)() = nullptr;
    int (*deadlineMs)() = nullptr;
    // Takes over a connection the library serves: its side of the relay's
    // socket pair, the peer's address, the clock's time of its accept, and
    // the relay (for abort).
    std::function<void(int fd, const sockaddr *peer, socklen_t size, int64_t acceptedAt, uint64_t relay)> handOff;
    // Told of each connection refused for a malformed request line.
    std::function<void()> refusedLine;
};

class Listener
{
public:
    Listener() = default;
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;
    ~Listener();

    // Listens on port (0: any free one), for IPv6 and IPv4 together where
    // the system has IPv6, else for IPv4: 0, or why not (an errno).
    int open(uint16_t port);
    // The port listened on; 0 when closed.
    uint16_t port() const;
    // Accepts and judges connections on a thread of its own.
    int start(PendingRules rules);
    // Joins the thread and closes the waiting connections, the relays and
    // the socket.
    void stop();
    // From any thread: the relay's peer is closed with a reset, dropping
    // what is still queued for it.
    void abort(uint64_t relay);

private:
    // The loop of a relay.
    RelayLoop &loopOf(uint64_t relay);
    void run();
    void acceptAll();
    void judge(int fd, bool peerDone);
    void expire();
    void closeOneOfTheCrowd();
    void resumeAccepting();
    // Removes fd from the waiting ones (the socket stays open).
    Accepted take(int fd);
    void drop(int fd);

    PendingRules rules_;
    int listen_ = -1;
    int poll_ = -1;
    int wake_ = -1;
    bool acceptPaused_ = false;
    int64_t pausedAt_ = 0;
    std::map<int, Accepted> pending_;
    std::map<std::string, std::size_t> perAddress_;
    // The relays of the connections the library serves, spread over a few
    // loops by their number.
    std::vector<std::unique_ptr<RelayLoop>> loops_;
    uint64_t nextRelay_ = 1;
    std::thread thread_;
};

} // namespace ruz
