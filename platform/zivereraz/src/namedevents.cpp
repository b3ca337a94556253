// Named system-wide events over POSIX named semaphores. Opening never
// creates; the creating side (a test, or the party that waits) is in the
// test-control header.
#include "export.h"
#include "internal.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <semaphore.h>
#include <unordered_map>

namespace {

// Maps numeric handles to POSIX semaphores, so that processes using the same event name reach the
// same semaphore. Opening or creating turns the name into a system name and stores the semaphore
// in a locked table, where setting, waiting and closing look it up by handle. The semaphore's
// count is the event's state: setting raises it from zero, and a successful wait takes it down
// again.
constexpr std::size_t kMaxNameBytes = 200;
constexpr const char *kNamePrefix = "/kvos-event-";

struct EventTable {
    std::mutex mutex;
    std::unordered_map<KVHANDLE, sem_t *> events;
    // Rises with each stored event, so a closed handle's number is not reused.
    KVHANDLE nextHandle = 1;
};

EventTable &table()
{
    static EventTable events;
    return events;
}

// The semaphore's name: one leading '/', no other '/'.
std::string systemName(const char *name)
{
    if (!name || !*name)
        return {};
    std::string result = kNamePrefix;
    // "a/b" becomes "/kvos-event-a_b", so the names "a/b" and "a_b" mean the same event.
    for (const char *c = name; *c; ++c)
        result += *c == '/' ? '_' : *c;
    // The limit includes the 12-byte prefix, leaving 188 bytes for the caller's name; a longer one
    // is refused, not cut.
    return result.size() <= kMaxNameBytes ? result : std::string();
}

KVHANDLE remember(sem_t *event)
{
    if (event == SEM_FAILED)
        return KVOS_INVALID_HANDLE;
    EventTable &events = table();
    std::lock_guard<std::mutex> lock(events.mutex);
    const KVHANDLE handle = events.nextHandle++;
    events.events.emplace(handle, event);
    return handle;
}

// The lock is released on return, so the handle must not be closed while the semaphore is still in
// use.
sem_t *lookUp(KVHANDLE handle)
{
    EventTable &events = table();
    std::lock_guard<std::mutex> lock(events.mutex);
    const auto found = events.events.find(handle);
    return found == events.events.end() ? nullptr : found->second;
}

} // namespace

ZIV_EXPORT KVHANDLE kvOSOpenEvent(uint32_t, int, const char *name)
{
    const std::string semaphore = systemName(name);
    // Without O_CREAT, sem_open fails for a name that does not exist, and remember turns that into
    // an invalid handle.
    return semaphore.empty() ? KVOS_INVALID_HANDLE : remember(sem_open(semaphore.c_str(), 0));
}

ZIV_EXPORT int kvOSSetEvent(KVHANDLE event)
{
    sem_t *semaphore = lookUp(event);
    if (!semaphore)
        return 0;
    // An event is set or not: signalling a set event leaves it set once.
    int value = 0;
    if (sem_getvalue(semaphore, &value) == 0 && value > 0)
        return 1;
    return sem_post(semaphore) == 0;
}

ZIV_EXPORT int kvOSCloseEvent(KVHANDLE event)
{
    sem_t *semaphore = nullptr;
    {
        EventTable &events = table();
        std::lock_guard<std::mutex> lock(events.mutex);
        const auto found = events.events.find(event);
        if (found == events.events.end())
            return 0;
        semaphore = found->second;
        // Erased before the semaphore is closed, so a second close of the same handle finds
        // nothing and returns 0.
        events.events.erase(found);
    }
    return sem_close(semaphore) == 0;
}

#ifdef VIREMO_TEST_CONTROLS
KVHANDLE ziv::createEvent(const char *name)
{
    const std::string semaphore = systemName(name);
    // An event that already exists is opened with its current state; the initial count of 0
    // applies to a new one.
    return semaphore.empty() ? KVOS_INVALID_HANDLE
                             : remember(sem_open(semaphore.c_str(), O_CREAT, 0600, 0));
}

int ziv::waitEvent(KVHANDLE event, uint32_t timeoutMs)
{
    sem_t *semaphore = lookUp(event);
    if (!semaphore)
        return -1;
    timespec deadline{};
    // sem_timedwait takes an absolute time on this clock, not a duration.
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    // Nanoseconds must stay below one second. For 1500 ms starting at .7 s, the sum is 1 s and
    // 1200000000 ns, carried to 2 s and 200000000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (sem_timedwait(semaphore, &deadline) != 0) {
        // A signal restarts the wait against the same deadline, so interruptions do not lengthen
        // it. Other errors, the timeout among them, return 0.
        if (errno != EINTR)
            return 0;
    }
    return 1;
}

void ziv::destroyEvent(KVHANDLE event, const char *name)
{
    kvOSCloseEvent(event);
    const std::string semaphore = systemName(name);
    // Removes the name even if the handle was unknown; processes that still have the semaphore
    // open can go on using it.
    if (!semaphore.empty())
        sem_unlink(semaphore.c_str());
}
#endif
