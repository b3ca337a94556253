/*
 * Opens a listening socket and runs one thread that accepts connections, keeps them until their
 * first bytes can be judged, and passes them to relay loops. The calls go open, then start, then
 * stop; abort needs the loops that start creates. A connection enters through acceptAll, waits in
 * pending_ and is counted in perAddress_, and leaves either through judge to a relay or through
 * drop, which closes it. Those two maps have no lock: the thread alone uses them, and stop touches
 * them only after joining it.
 */
#include "listener.h"

#include "head.h"

#include <netinet/in.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace ruz {

namespace {

// Accept failing for want of descriptors or memory would report the same
// waiting peer again at once: the socket rests this long.
constexpr int64_t kAcceptPauseMs = 100;
// Relay loops at most: a loop moves the bytes of many connections, and the
// library's threads serve them beside it.
constexpr unsigned kMostLoops = 4;

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A listening socket of family on port, addresses reused as the library
// did; -1 with why set when there is none.
int listenOn(int family, uint16_t port, int &why)
{
    const int s = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) {
        why = errno;
        return -1;
    }
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage address{};
    socklen_t size = 0;
    if (family == AF_INET6) {
        const int off = 0; // IPv4 peers too, as IPv4-mapped addresses
        setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        auto *v6 = reinterpret_cast<sockaddr_in6 *>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = in6addr_any;
        v6->sin6_port = htons(port);
        size = sizeof *v6;
    } else {
        auto *v4 = reinterpret_cast<sockaddr_in *>(&address);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(INADDR_ANY);
        v4->sin_port = htons(port);
        size = sizeof *v4;
    }
    // The errno is saved before close, which may overwrite it.
    if (bind(s, reinterpret_cast<sockaddr *>(&address), size) != 0 || listen(s, SOMAXCONN) != 0) {
        why = errno;
        close(s);
        return -1;
    }
    return s;
}

} // namespace

Listener::~Listener()
{
    stop();
}

// Any IPv6 failure leads to the IPv4 attempt, so an error returned here is that of the IPv4
// attempt.
int Listener::open(uint16_t port)
{
    int why = 0;
    listen_ = listenOn(AF_INET6, port, why);
    if (listen_ < 0)
        listen_ = listenOn(AF_INET, port, why);
    return listen_ < 0 ? why : 0;
}

// Asks the kernel rather than remembering open's argument, so a port chosen for 0 is reported as
// the real one.
uint16_t Listener::port() const
{
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (listen_ < 0 || getsockname(listen_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return 0;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(&address)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in *>(&address)->sin_port);
}

// Needs an open socket: with listen_ at -1, epoll_ctl fails and its errno is returned. Any failure
// runs stop, which closes the listening socket too, so open must come before another start.
int Listener::start(PendingRules rules)
{
    rules_ = std::move(rules);
    poll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    bool added = poll_ >= 0 && wake_ >= 0;
    for (const int fd : {listen_, wake_}) {
        event.data.fd = fd;
        added = added && epoll_ctl(poll_, EPOLL_CTL_ADD, fd, &event) == 0;
    }
    int why = added ? 0 : errno;
    // Made once: the library's threads may tell of a relay while the
    // server stops.
    if (loops_.empty())
        for (unsigned i = 0; i < std::clamp(std::thread::hardware_concurrency() / 2, 1u, kMostLoops); ++i)
            loops_.push_back(std::make_unique<RelayLoop>(rules_));
    // After the first failure no further loop is started, and that first errno is kept.
    for (const auto &loop : loops_)
        why = why ? why : loop->start();
    if (why) {
        stop();
        return why;
    }
    thread_ = std::thread(&Listener::run, this);
    return 0;
}

// May run repeatedly, or after a failed start: descriptors become -1 and an ended thread is not
// joinable. It must not be called on the listener's own thread, which would then join itself.
void Listener::stop()
{
    if (thread_.joinable()) {
        const uint64_t one = 1;
        while (write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    // Only now, with the thread joined, can nobody else be changing pending_.
    for (const auto &waiting : pending_)
        close(waiting.first);
    pending_.clear();
    perAddress_.clear();
    for (const auto &loop : loops_)
        loop->stop();
    for (int *fd : {&wake_, &poll_, &listen_}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    acceptPaused_ = false;
}

// loops_ is filled once and never resized, so a relay's number names the same loop for good and no
// lookup table is needed. With 3 loops, relay 7 belongs to loop 1.
RelayLoop &Listener::loopOf(uint64_t relay)
{
    return *loops_[relay % loops_.size()];
}

void Listener::abort(uint64_t relay)
{
    loopOf(relay).abort(relay);
}

void Listener::run()
{
    pthread_setname_np(pthread_self(), "http-accept");
    epoll_event events[kPollEvents];
    for (;;) {
        const int n = waitOnPoll(poll_, events, rules_.deadlineMs());
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            // The eventfd is left unread and the rest of the batch unhandled, as stop closes
            // whatever still waits.
            if (fd == wake_)
                return;
            if (fd == listen_)
                acceptAll();
            else if (pending_.count(fd))
                judge(fd, events[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR));
        }
        expire();
        if (acceptPaused_ && steadyMs() - pausedAt_ >= kAcceptPauseMs)
            resumeAccepting();
    }
}

void Listener::acceptAll()
{
    // A bounded number each pass: the waiting ones are judged in between.
    for (int i = 0; i < kPollEvents; ++i) {
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        const int fd = accept4(listen_, reinterpret_cast<sockaddr *>(&address), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // An empty event mask keeps the socket registered but stops its queued peers from
                // waking the poll; resumeAccepting sets EPOLLIN again.
                epoll_event none{};
                none.data.fd = listen_;
                epoll_ctl(poll_, EPOLL_CTL_MOD, listen_, &none);
                acceptPaused_ = true;
                pausedAt_ = steadyMs();
            }
            return;
        }
        const sockaddr *peer = reinterpret_cast<const sockaddr *>(&address);
        const std::string key = peerKey(peer);
        const auto waiting = perAddress_.find(key);
        std::size_t held = waiting == perAddress_.end() ? 0 : waiting->second;
        // A relay that is closing holds the peer's socket, no longer served.
        for (const auto &loop : loops_)
            held += loop->closing(key);
        // The newcomer is not in held yet, hence >=: with a limit of 8, an address with 3 waiting,
        // 1 closing and 4 served is refused its ninth.
        if (!peerAllowed(rules_.allowed, peer) || held + rules_.served(key) >= rules_.perAddress) {
            close(fd);
            continue;
        }
        // Edge-triggered: an incomplete line is looked at again when more
        // of it has come, not at every pass.
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        event.data.fd = fd;
        // Registered before room is made, so a failure here costs no waiting connection its place.
        // Bytes that arrived before this call are still reported, despite the edge trigger.
        if (epoll_ctl(poll_, EPOLL_CTL_ADD, fd, &event) != 0) {
            close(fd);
            continue;
        }
        // Room is made before the insertion, so the newcomer cannot be the one closed.
        if (pending_.size() >= rules_.total)
            closeOneOfTheCrowd();
        ++perAddress_[key];
        pending_[fd] = Accepted{key, address, size, rules_.now()};
    }
}

// If the call fails, acceptPaused_ stays true and run tries again on its next pass.
void Listener::resumeAccepting()
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = listen_;
    acceptPaused_ = epoll_ctl(poll_, EPOLL_CTL_MOD, listen_, &event) != 0;
}

void Listener::judge(int fd, bool peerDone)
{
    char bytes[kLineWindow];
    // Peeking leaves the bytes in the socket, so the relay can still read the request from its
    // first byte.
    const ssize_t n = recv(fd, bytes, sizeof bytes, MSG_PEEK);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    // Zero means the peer closed without sending anything, so there is no line to answer. "GET"
    // followed by a close gives 3 bytes with peerDone set, and goes to a relay as malformed.
    if (n <= 0) {
        drop(fd);
        return;
    }
    const LineStart line = judgeRequestStart(bytes, std::size_t(n), peerDone);
    if (line == LineStart::Incomplete)
        return;
    // The socket stays open in the relay, so closing it will not unregister it here; without this,
    // its later events would still wake this thread.
    epoll_ctl(poll_, EPOLL_CTL_DEL, fd, nullptr);
    const uint64_t relay = nextRelay_++;
    loopOf(relay).take(fd, take(fd), line == LineStart::Served, relay);
}

void Listener::expire()
{
    const int64_t now = rules_.now();
    const int64_t deadline = rules_.deadlineMs();
    for (auto at = pending_.begin(); at != pending_.end();) {
        // The iterator moves on before drop, which erases the entry it pointed to.
        const auto waiting = at++;
        if (now - waiting->second.since >= deadline)
            drop(waiting->first);
    }
}

// If one address has 5 waiting and another 2, the first loses its oldest, even when the second has
// one that waited longer.
void Listener::closeOneOfTheCrowd()
{
    const auto most = std::max_element(perAddress_.begin(), perAddress_.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
    if (most == perAddress_.end())
        return;
    auto oldest = pending_.end();
    for (auto at = pending_.begin(); at != pending_.end(); ++at)
        if (at->second.peer == most->first && (oldest == pending_.end() || at->second.since < oldest->second.since))
            oldest = at;
    if (oldest != pending_.end())
        drop(oldest->first);
}

// fd must be in pending_, as the lookup is not checked. The entry is copied out before it is
// erased.
Accepted Listener::take(int fd)
{
    const auto found = pending_.find(fd);
    Accepted waiting = found->second;
    pending_.erase(found);
    // An address is removed at zero, so perAddress_ holds only those with a connection waiting and
    // does not grow with every peer seen.
    const auto held = perAddress_.find(waiting.peer);
    if (held != perAddress_.end() && --held->second == 0)
        perAddress_.erase(held);
    return waiting;
}

// The entry goes before the close, since the system may give the number to a new connection once
// it is free.
void Listener::drop(int fd)
{
    take(fd);
    close(fd);
}

} // namespace ruz
