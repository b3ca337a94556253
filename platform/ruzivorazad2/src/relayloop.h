#pragma once

// The relays (see relay.h) of a share of the served connections, on a
// thread of their own: the listener hands each judged connection to one of
// a few loops, so that the bytes of many connections pass on several cores.

#include "relay.h"

#include <sys/epoll.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ruz {

struct PendingRules;

// The events a poll is waited for at a time.
constexpr int kPollEvents = 64;
// Waits on the epoll set poll for at most kPollEvents events, woken often
// enough to see a deadline of deadlineMs pass on any clock.
int waitOnPoll(int poll, epoll_event *events, int deadlineMs);

// A connection as accepted: its peer, and the clock's time of its accept.
struct Accepted {
    std::string peer; // ruz::peerKey
    sockaddr_storage address{};
    socklen_t size = 0;
    int64_t since = 0;
};

class RelayLoop
{
public:
    explicit RelayLoop(const PendingRules &rules) : rules_(rules) {}
    RelayLoop(const RelayLoop &) = delete;
    RelayLoop &operator=(const RelayLoop &) = delete;
    ~RelayLoop();

    // 0, or why the thread could not start (an errno).
    int start();
    // Joins the thread and closes every relay.
    void stop();
    // From any thread: a connection whose request line start has been
    // judged, served (handed to the library through relay id) or refused
    // with 400.
    void take(int fd, const Accepted &accepted, bool served, uint64_t id);
    // From any thread: relay id's peer is closed with a reset, dropping
    // what is still queued for it.
    void abort(uint64_t id);
    // From any thread: the relays of peer that are closing (holding its
    // socket, no longer served).
    std::size_t closing(const std::string &peer) const;

private:
    struct Mail {
        enum Kind { Take, Abort } kind = Take;
        uint64_t id = 0;
        int fd = -1;
        Accepted accepted;
        bool served = false;
    };
    struct Relayed {
        std::unique_ptr<Relay> relay;
        std::string peer;
        bool closing = false; // counted in closing_
        // The sockets as the poll holds them (-1: not held), with what each
        // is waited for.
        int client = -1;
        int library = -1;
        uint32_t clientEvents = 0;
        uint32_t libraryEvents = 0;
    };
    void post(Mail mail);
    void run();
    void takeMail();
    void open(const Mail &mail);
    void ready(int fd);
    void expire();
    // Brings the poll in line with what the relay waits for, or forgets it
    // once it is over.
    void sync(uint64_t id);

    const PendingRules &rules_;
    int poll_ = -1;
    std::map<uint64_t, Relayed> relays_;
    std::map<int, uint64_t> relayOf_; // either socket of a relay
    mutable std::mutex lock_;
    // Under lock_: what other threads tell the loop, the descriptor that
    // wakes it, whether it is to stop, and the closing relays per peer.
    std::vector<Mail> mail_;
    int wake_ = -1;
    bool stopping_ = false;
    std::map<std::string, std::size_t> closing_;
    std::thread thread_;
};

} // namespace ruz
