// Threads with Windows-style handles, exit codes and priorities, and
// recursive critical sections.
//
// Each started thread has a record shared by the handle table and the
// thread itself, so the exit code outlives whichever goes first. The
// priority is only recorded: normal users cannot raise scheduling priority.
#include "export.h"
#include "internal.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr int kLowestPriority = -15;
constexpr int kHighestPriority = 15;
constexpr std::size_t kSystemNameBytes = 16; // the kernel keeps 15 bytes and the zero

// Owned jointly by the table entry, the thread's own t_self and any caller holding a result of
// find(). It is freed when the last of them lets go.
struct ThreadRecord {
    KVHANDLE handle = KVOS_INVALID_HANDLE;
    pthread_t thread{};
    KVOS_THREAD_START start = nullptr;
    void *argument = nullptr;
    std::string name;
    // True from construction, before the thread has run at all, so a query right after the start
    // reports the thread as still active.
    std::atomic<bool> running{true};
    std::atomic<uint32_t> exitCode{KVOS_STILL_ACTIVE};
    std::atomic<int> priority{0};
};
using RecordPtr = std::shared_ptr<ThreadRecord>;

// The mutex guards both the map and nextHandle. Handles count up from 1 and are not given out
// again after a close, so a closed handle is not found rather than naming a newer thread.
struct ThreadTable {
    std::mutex mutex;
    std::unordered_map<KVHANDLE, RecordPtr> records;
    KVHANDLE nextHandle = 1;
};

ThreadTable &table()
{
    static ThreadTable threads;
    return threads;
}

// Empty on threads the library did not start. It keeps the record alive for the thread's whole
// run, even after its handle has been closed.
thread_local RecordPtr t_self;
thread_local int t_foreignPriority = 0; // threads the library did not start

// Returns a shared copy, so the record stays valid after the lock is released even if
// kvOSCloseThread erases the entry meanwhile.
RecordPtr find(KVHANDLE handle)
{
    ThreadTable &threads = table();
    std::lock_guard<std::mutex> lock(threads.mutex);
    const auto found = threads.records.find(handle);
    return found == threads.records.end() ? nullptr : found->second;
}

// Marks the record finished however the thread leaves: by returning, or
// unwound by a cancellation from kvOSTerminateThread.
struct FinishGuard {
    ThreadRecord &record;
    ~FinishGuard() { record.running = false; }
};

void *trampoline(void *raw)
{
    // The argument is a heap-allocated shared pointer, because pthread_create passes only a raw
    // pointer. Its ownership moves here: the record is copied into t_self, then the carrier is
    // freed.
    t_self = *static_cast<RecordPtr *>(raw);
    delete static_cast<RecordPtr *>(raw);
    ThreadRecord &record = *t_self;
    char systemName[kSystemNameBytes] = {};
    // The last byte stays zero, so a longer name is cut to 15 bytes. Uncut, pthread_setname_np
    // would refuse it and set no name.
    std::strncpy(systemName, record.name.c_str(), sizeof systemName - 1);
    pthread_setname_np(pthread_self(), systemName);
    FinishGuard guard{record};
    const uint32_t code = record.start(record.argument);
    // Stored before the guard's destructor clears running, so whoever sees running as false also
    // reads the final code.
    record.exitCode = code;
    return nullptr;
}

} // namespace

ZIV_EXPORT KVHANDLE kvOSCreateThread(void *, uint32_t stackSize, KVOS_THREAD_START start,
                                     void *argument, uint32_t, uint32_t *threadId, const char *name)
{
    if (!start)
        return KVOS_INVALID_HANDLE;
    auto record = std::make_shared<ThreadRecord>();
    record->start = start;
    record->argument = argument;
    record->name = name ? name : "";

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Zero keeps the system's default stack size. Smaller requests are raised to
    // PTHREAD_STACK_MIN, since pthread_attr_setstacksize rejects anything below it.
    if (stackSize)
        pthread_attr_setstacksize(&attributes, std::max<std::size_t>(stackSize, PTHREAD_STACK_MIN));

    ThreadTable &threads = table();
    // Held across pthread_create and the insertion, so no other call can find the record before
    // its pthread_t has been filled in.
    std::lock_guard<std::mutex> lock(threads.mutex);
    record->handle = threads.nextHandle++;
    auto *forThread = new RecordPtr(record);
    const int failed = pthread_create(&record->thread, &attributes, trampoline, forThread);
    pthread_attr_destroy(&attributes);
    if (failed) {
        // The trampoline never ran, so the carrier is still owned here. The handle number taken
        // above is simply skipped.
        delete forThread;
        ziv::logf("Cannot start thread %s: %s", record->name.c_str(), std::strerror(failed));
        return KVOS_INVALID_HANDLE;
    }
    threads.records.emplace(record->handle, record);
    if (threadId)
        *threadId = static_cast<uint32_t>(record->handle);
    return record->handle;
}

// Returns 0 for an unknown or closed handle and for a null exitCode. The stored code counts only
// once running is false; until then the answer is KVOS_STILL_ACTIVE, even after a termination
// request.
ZIV_EXPORT int kvOSGetExitCodeThread(KVHANDLE thread, uint32_t *exitCode, const char *)
{
    const RecordPtr record = find(thread);
    if (!record || !exitCode)
        return 0;
    *exitCode = record->running ? KVOS_STILL_ACTIVE : record->exitCode.load();
    return 1;
}

// Only asks the thread to stop: it keeps running until it acts on the cancellation. The code
// stored here is the one reported afterwards, unless start returns first and stores its own. A
// thread that has already finished keeps its code, and the call still returns 1.
ZIV_EXPORT int kvOSTerminateThread(KVHANDLE thread, uint32_t exitCode, const char *name)
{
    ThreadTable &threads = table();
    std::lock_guard<std::mutex> lock(threads.mutex);
    const auto found = threads.records.find(thread);
    if (found == threads.records.end())
        return 0;
    ThreadRecord &record = *found->second;
    if (record.running) {
        ziv::logf("Terminating thread %s", name ? name : record.name.c_str());
        record.exitCode = exitCode;
        // While the record is in the table the thread is neither joined nor
        // detached, so its id stays valid even if it has just ended.
        pthread_cancel(record.thread);
    }
    return 1;
}

// Gives up the handle without stopping the thread. The entry is erased under the lock, so just one
// caller gets to join or detach; a second close returns 0. The lock is released before the join so
// that a wait there does not hold up other thread calls.
ZIV_EXPORT int kvOSCloseThread(KVHANDLE thread, const char *)
{
    RecordPtr record;
    {
        ThreadTable &threads = table();
        std::lock_guard<std::mutex> lock(threads.mutex);
        const auto found = threads.records.find(thread);
        if (found == threads.records.end())
            return 0;
        record = found->second;
        threads.records.erase(found);
    }
    // A running thread is detached so that its resources are reclaimed when it ends. With running
    // false only the last steps of its exit can remain, so the join is short.
    if (record->running)
        pthread_detach(record->thread);
    else
        pthread_join(record->thread, nullptr);
    return 1;
}

ZIV_EXPORT KVHANDLE kvOSGetCurrentThread(void)
{
    // Threads the library did not start get the KVOS_CURRENT_THREAD marker, which the priority
    // calls accept but find() has no entry for.
    return t_self ? t_self->handle : KVOS_CURRENT_THREAD;
}

ZIV_EXPORT int kvOSGetThreadPriority(KVHANDLE thread)
{
    // Goes through t_self rather than the table, so a thread can still read its own priority after
    // its handle was closed.
    if (thread == KVOS_CURRENT_THREAD)
        return t_self ? t_self->priority.load() : t_foreignPriority;
    const RecordPtr record = find(thread);
    return record ? record->priority.load() : 0;
}

ZIV_EXPORT int kvOSSetThreadPriority(KVHANDLE thread, int priority)
{
    // Values outside -15 to 15 are refused, not clamped: 16 returns 0 and leaves the recorded
    // priority as it was.
    if (priority < kLowestPriority || priority > kHighestPriority)
        return 0;
    if (thread == KVOS_CURRENT_THREAD && !t_self) {
        t_foreignPriority = priority;
        return 1;
    }
    const RecordPtr record = thread == KVOS_CURRENT_THREAD ? t_self : find(thread);
    if (!record)
        return 0;
    record->priority = priority;
    return 1;
}

ZIV_EXPORT uint32_t kvOSGetCurrentProcessId(void)
{
    return static_cast<uint32_t>(getpid());
}

// Must run before the section is first entered. The recursive type lets the owning thread enter
// again without blocking itself, and it must then leave as many times as it entered.
ZIV_EXPORT void kvOSInitializeCriticalSection(KVOS_CRITICAL_SECTION *section)
{
    if (!section)
        return;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

ZIV_EXPORT void kvOSEnterCriticalSection(KVOS_CRITICAL_SECTION *section)
{
    if (section)
        pthread_mutex_lock(&section->mutex);
}

ZIV_EXPORT void kvOSLeaveCriticalSection(KVOS_CRITICAL_SECTION *section)
{
    if (section)
        pthread_mutex_unlock(&section->mutex);
}

// The section must not be held by any thread here: destroying a locked mutex is undefined. It has
// to be initialized again before further use.
ZIV_EXPORT void kvOSDeleteCriticalSection(KVOS_CRITICAL_SECTION *section)
{
    if (section)
        pthread_mutex_destroy(&section->mutex);
}
