/*
 * Runs many relays on one thread around an epoll set. Other threads do not touch a relay: take and
 * abort queue a mail under lock_ and wake the thread through an eventfd, and takeMail acts on the
 * mails in order. Socket events reach their relay through relayOf_, and after each step on a relay
 * sync matches the poll, relayOf_ and the closing_ count to its new state. relays_ and relayOf_
 * belong to the loop thread and have no lock; stop clears them only after the join.
 */
#include "relayloop.h"

#include "listener.h"

#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ruz {

int waitOnPoll(int poll, epoll_event *events, int deadlineMs)
{
    // A deadline of 400 ms waits at most 101 ms, one of 5000 ms at most 251. The added 1 keeps a
    // deadline under 4 ms from turning the wait into a busy loop.
    return epoll_wait(poll, events, kPollEvents, std::min(deadlineMs / 4, 250) + 1);
}

RelayLoop::~RelayLoop()
{
    stop();
}

int RelayLoop::start()
{
    poll_ = epoll_create1(EPOLL_CLOEXEC);
    {
        std::lock_guard<std::mutex> lock(lock_);
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        stopping_ = false;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake_;
    if (poll_ < 0 || wake_ < 0 || epoll_ctl(poll_, EPOLL_CTL_ADD, wake_, &event) != 0) {
        // Kept before stop, whose own calls may change errno.
        const int why = errno;
        stop();
        return why;
    }
    thread_ = std::thread(&RelayLoop::run, this);
    return 0;
}

// Also cleans up after a failed start, and may run twice: without a thread there is nothing to
// join, and descriptors already at -1 are passed over.
void RelayLoop::stop()
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        stopping_ = true;
        const uint64_t one = 1;
        while (wake_ >= 0 && write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
    if (thread_.joinable())
        thread_.join();
    relays_.clear();
    relayOf_.clear();
    std::lock_guard<std::mutex> lock(lock_);
    // Connections handed over but never taken: closed unanswered.
    for (const Mail &mail : mail_)
        if (mail.kind == Mail::Take)
            close(mail.fd);
    mail_.clear();
    closing_.clear();
    // Set to -1 under lock_, so a later post sees it and closes its connection instead of writing
    // to a closed descriptor.
    for (int *fd : {&wake_, &poll_}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

// The loop owns fd from here on, even when it is stopping: post then closes it.
void RelayLoop::take(int fd, const Accepted &accepted, bool served, uint64_t id)
{
    Mail mail;
    mail.kind = Mail::Take;
    mail.id = id;
    mail.fd = fd;
    mail.accepted = accepted;
    mail.served = served;
    post(std::move(mail));
}

void RelayLoop::abort(uint64_t id)
{
    Mail mail;
    mail.kind = Mail::Abort;
    mail.id = id;
    post(std::move(mail));
}

std::size_t RelayLoop::closing(const std::string &peer) const
{
    std::lock_guard<std::mutex> lock(lock_);
    const auto found = closing_.find(peer);
    return found == closing_.end() ? 0 : found->second;
}

void RelayLoop::post(Mail mail)
{
    // The lock spans the write too, so stop cannot close wake_ between the check and the wake.
    std::lock_guard<std::mutex> lock(lock_);
    if (wake_ < 0 || stopping_) {
        if (mail.kind == Mail::Take)
            close(mail.fd);
        return;
    }
    mail_.push_back(std::move(mail));
    const uint64_t one = 1;
    while (write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void RelayLoop::run()
{
    pthread_setname_np(pthread_self(), "http-relay");
    epoll_event events[kPollEvents];
    for (;;) {
        // A failed or timed-out wait gives n below 1: no event is handled, but expire still runs.
        const int n = waitOnPoll(poll_, events, rules_.deadlineMs());
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd != wake_) {
                ready(fd);
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(lock_);
                if (stopping_)
                    return;
            }
            takeMail();
        }
        expire();
    }
}

void RelayLoop::takeMail()
{
    // The counter is reset before the mail is swapped out. The other way round, a mail posted in
    // between would lose its wake and lie there until the next one.
    uint64_t count = 0;
    while (read(wake_, &count, sizeof count) < 0 && errno == EINTR) {
    }
    std::vector<Mail> mail;
    {
        std::lock_guard<std::mutex> lock(lock_);
        mail.swap(mail_);
    }
    for (const Mail &m : mail) {
        if (m.kind == Mail::Take) {
            open(m);
            continue;
        }
        // A relay may have ended before the abort for it is read; there is nothing left to close
        // then.
        const auto found = relays_.find(m.id);
        if (found == relays_.end())
            continue;
        found->second.relay->abort();
        sync(m.id);
    }
}

// The relay reads the line again from the socket: the listener only peeked
// at it.
void RelayLoop::open(const Mail &mail)
{
    // A refused connection keeps both ends at -1: its relay has no library side and only sends the
    // 400.
    int ends[2] = {-1, -1};
    if (mail.served && socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        close(mail.fd);
        return;
    }
    Relayed &relayed = relays_[mail.id];
    relayed.relay = std::make_unique<Relay>(mail.fd, ends[0], rules_);
    relayed.peer = mail.accepted.peer;
    // Made before the library takes its side, so that an abort the server
    // asks for finds the relay.
    if (mail.served)
        rules_.handOff(ends[1], reinterpret_cast<const sockaddr *>(&mail.accepted.address), mail.accepted.size,
                       mail.accepted.since, mail.id);
    else
        relayed.relay->refuse();
    sync(mail.id);
}

void RelayLoop::ready(int fd)
{
    // One batch can hold events for both sockets of a relay. If the first ends it, sync has
    // already removed the second from relayOf_.
    const auto found = relayOf_.find(fd);
    if (found == relayOf_.end())
        return;
    const uint64_t id = found->second;
    Relay &relay = *relays_.at(id).relay;
    if (fd == relay.client())
        relay.clientReady();
    else if (fd == relay.library())
        relay.libraryReady();
    sync(id);
}

void RelayLoop::expire()
{
    const int64_t now = rules_.now();
    for (auto at = relays_.begin(); at != relays_.end();) {
        // Stepped on before sync, which may erase this entry and with it the iterator to it.
        const uint64_t id = (at++)->first;
        Relay &relay = *relays_.at(id).relay;
        if (relay.closing()) {
            relay.expire(now);
            sync(id);
        }
    }
}

// The relay id must still be in relays_. References to it are dead after this call if the relay
// was over.
void RelayLoop::sync(uint64_t id)
{
    const auto found = relays_.find(id);
    Relayed &relayed = found->second;
    const Relay &relay = *relayed.relay;
    // A socket waited for nothing leaves the poll, which would otherwise
    // report its hang-up over and over.
    const auto keep = [&](int &held, uint32_t &heldEvents, int fd, uint32_t events) {
        if (held >= 0 && held != fd) { // closed by the relay: the poll forgot it
            relayOf_.erase(held);
            held = -1;
        }
        if (fd < 0)
            return;
        epoll_event event{};
        event.events = events;
        event.data.fd = fd;
        // A client waited for with EPOLLIN is removed when its head has been handed on and nothing
        // is to be written, and added again with EPOLLOUT if reply bytes are left over.
        if (held < 0 && events) {
            if (epoll_ctl(poll_, EPOLL_CTL_ADD, fd, &event) == 0) {
                held = fd;
                heldEvents = events;
                relayOf_[fd] = id;
            }
        } else if (held >= 0 && !events) {
            epoll_ctl(poll_, EPOLL_CTL_DEL, fd, nullptr);
            relayOf_.erase(fd);
            held = -1;
        } else if (held >= 0 && events != heldEvents) {
            epoll_ctl(poll_, EPOLL_CTL_MOD, fd, &event);
            heldEvents = events;
        }
    };
    keep(relayed.client, relayed.clientEvents, relay.client(), relay.clientEvents());
    keep(relayed.library, relayed.libraryEvents, relay.library(), relay.libraryEvents());
    // A relay that is over no longer counts, even if its phase is still a closing one; this takes
    // back its count before it is erased below.
    const bool closing = relay.closing() && !relay.over();
    if (closing != relayed.closing) {
        std::lock_guard<std::mutex> lock(lock_);
        if (closing)
            ++closing_[relayed.peer];
        else if (--closing_[relayed.peer] == 0)
            closing_.erase(relayed.peer);
        relayed.closing = closing;
    }
    if (relay.over())
        relays_.erase(found);
}

} // namespace ruz
