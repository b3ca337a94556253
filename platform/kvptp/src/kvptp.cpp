// The PTP client over a simulated grandmaster. The grandmaster's time is the
// utility library's PTP clock (the board simulator's hardware PTP time), so
// the client and the board agree; a test fixes it through that library.
#include <kvptp.h>
#include <kvptp_sim.h>

#include <zivereraz.h>

#include <arpa/inet.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace {

const char *const kDefaultIdentity = "00-1B-21-FF-FE-00-00-01";

// One running client: what it was told to follow. Whether it is locked is not stored but worked
// out at each query.
struct Client {
    std::string interfaceAddress;
    int domain = 0;
    std::string target;
};

// The whole simulation in one object: the grandmaster's properties, the test counters and the
// running clients.
struct Grandmaster {
    std::string identity = kDefaultIdentity;
    int domain = 0;
    int64_t offset = 0;
    bool statusForced = false;
    int forcedStatus = 0;
    int started = 0;
    int ended = 0;
    // A copy, not a pointer, so it stays readable after the client has ended.
    Client last;
    // Owns the clients and doubles as the list of valid handles.
    std::set<Client *> clients;
};

// Guards all of g_gm, including the Client objects. lookup and locked expect the caller to hold it
// already.
std::mutex g_mutex;
Grandmaster g_gm;

// Compares the handle as a bare pointer and dereferences nothing, so null or an unknown handle
// yields null.
Client *lookup(KVPTPHANDLE handle)
{
    auto *c = static_cast<Client *>(handle);
    return g_gm.clients.count(c) ? c : nullptr;
}

int putText(char *text, const std::string &value)
{
    if (!text)
        return -1;
    // Cuts the text to 63 characters plus the terminator, so the caller's buffer must hold
    // KVPTP_TEXT_BYTES.
    std::snprintf(text, KVPTP_TEXT_BYTES, "%s", value.c_str());
    return 0;
}

// Hex digits of an identity or MAC address, upper case, separators dropped.
std::string digitsOf(const std::string &text)
{
    std::string out;
    for (const char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            out += char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A MAC-48 names the grandmaster whose EUI-64 identity it expands to.
bool targetMatches(const std::string &target, const std::string &identity)
{
    // Comparing digits alone makes separators and case irrelevant. Target "00:1b:21:00:00:01"
    // becomes 001B21000001, expands to 001B21FFFE000001 and so matches the default identity.
    const std::string t = digitsOf(target);
    const std::string id = digitsOf(identity);
    // A text without a single hex digit also counts as no target and matches any grandmaster.
    if (t.empty())
        return true;
    if (t.size() == 12)
        return id == t.substr(0, 6) + "FFFE" + t.substr(6);
    return t == id;
}

bool locked(const Client &c)
{
    return c.domain == g_gm.domain && targetMatches(c.target, g_gm.identity);
}

} // namespace

extern "C" {

// The new client has domain 0 and no target, so it is locked at once when the grandmaster is in
// domain 0.
KVPTP_API KVPTPHANDLE kvPTPStart(const char *interfaceAddress)
{
    in_addr address{};
    if (!interfaceAddress || inet_pton(AF_INET, interfaceAddress, &address) != 1)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto *c = new Client;
    c->interfaceAddress = interfaceAddress;
    g_gm.clients.insert(c);
    ++g_gm.started;
    g_gm.last = *c;
    return c;
}

// An unknown handle is ignored and not counted, which keeps the end count equal to the clients
// really removed.
KVPTP_API void kvPTPEnd(KVPTPHANDLE handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Client *c = lookup(handle);
    if (!c)
        return;
    g_gm.clients.erase(c);
    ++g_gm.ended;
    delete c;
}

KVPTP_API int kvPTPSetTargetDomain(KVPTPHANDLE handle, int domain)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Client *c = lookup(handle);
    if (!c || domain < 0 || domain > 127)
        return -1;
    c->domain = domain;
    g_gm.last.domain = domain;
    return 0;
}

KVPTP_API int kvPTPSetTargetMacAddress(KVPTPHANDLE handle, const char *address)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Client *c = lookup(handle);
    if (!c || !address)
        return -1;
    // Reads at most 63 bytes, so a longer text is cut and the stored target always fits a text
    // buffer.
    c->target.assign(address, strnlen(address, KVPTP_TEXT_BYTES - 1));
    g_gm.last.target = c->target;
    return 0;
}

// The order matters: an unknown handle answers restart even while a status is forced, and a forced
// status overrides the real match.
KVPTP_API int kvPTPGetStatus(KVPTPHANDLE handle, int)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const Client *c = lookup(handle);
    if (!c)
        return KVPTP_STATUS_RESTART;
    if (g_gm.statusForced)
        return g_gm.forcedStatus;
    return locked(*c) ? KVPTP_STATUS_LOCKED : KVPTP_STATUS_LISTENING;
}

// Reports the domain the client was set to, locked or not. The comma expression empties the text
// before answering -1.
KVPTP_API int kvPTPGetDomain(KVPTPHANDLE handle, char *text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const Client *c = lookup(handle);
    return c ? putText(text, std::to_string(c->domain)) : (putText(text, ""), -1);
}

KVPTP_API int kvPTPGetVersion(KVPTPHANDLE handle, char *text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const Client *c = lookup(handle);
    // Without a lock there is no grandmaster to describe, so the text is emptied and the call
    // fails.
    if (!c || !locked(*c))
        return putText(text, ""), -1;
    return putText(text, "PTPv2");
}

KVPTP_API int kvPTPGetSourcePortID(KVPTPHANDLE handle, char *text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const Client *c = lookup(handle);
    if (!c || !locked(*c))
        return putText(text, ""), -1;
    return putText(text, g_gm.identity + ":1");
}

KVPTP_API int kvPTPGetIPAddress(KVPTPHANDLE handle, char *text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const Client *c = lookup(handle);
    return c ? putText(text, c->interfaceAddress) : (putText(text, ""), -1);
}

KVPTP_API int kvPTPGetGrandmasterID(KVPTPHANDLE handle, char *text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const Client *c = lookup(handle);
    if (!c || !locked(*c))
        return putText(text, ""), -1;
    return putText(text, g_gm.identity);
}

// Needs a running client but no lock: the clock plus the simulated offset is returned in either
// case.
KVPTP_API int kvPTPGetTime_Nano(KVPTPHANDLE handle, uint64_t *seconds, uint32_t *nanoseconds)
{
    if (!seconds || !nanoseconds)
        return -1;
    // The offset is copied out so that the mutex is free again before the clock is read.
    int64_t offset = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!lookup(handle))
            return -1;
        offset = g_gm.offset;
    }
    // Signed, because a negative offset may exceed the clock; the result is then held at 0. A
    // clock of 1500000000 with offset -700000000 gives 0 s and 800000000 ns.
    const int64_t now = int64_t(kvOSGetTimePTPNano()) + offset;
    const uint64_t clamped = now < 0 ? 0 : uint64_t(now);
    *seconds = clamped / 1000000000u;
    *nanoseconds = uint32_t(clamped % 1000000000u);
    return 0;
}

// Writes to offset only when the client is locked; otherwise the caller's value stays.
KVPTP_API int kvPTPGetOffset_Nano(KVPTPHANDLE handle, int64_t *offset)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const Client *c = lookup(handle);
    if (!c || !offset || !locked(*c))
        return -1;
    *offset = g_gm.offset;
    return 0;
}

KVPTP_API void kvptpSimReset(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The set holds plain pointers, so the clients are deleted before the assignment drops them.
    // Handles from before the reset are invalid afterwards.
    for (Client *c : g_gm.clients)
        delete c;
    g_gm = Grandmaster{};
}

// Running clients see the change at their next query. A null identity becomes empty, and then only
// clients without a target can lock.
KVPTP_API void kvptpSimSetGrandmaster(const char *identity, int domain)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_gm.identity = identity ? identity : "";
    g_gm.domain = domain;
}

KVPTP_API void kvptpSimSetOffset(int64_t offsetNano)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_gm.offset = offsetNano;
}

// The status is stored even when enabled is 0, but has no effect then.
KVPTP_API void kvptpSimForceStatus(int enabled, int status)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_gm.statusForced = enabled != 0;
    g_gm.forcedStatus = status;
}

KVPTP_API int kvptpSimStartCount(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_gm.started;
}

KVPTP_API int kvptpSimEndCount(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_gm.ended;
}

KVPTP_API int kvptpSimRunning(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return int(g_gm.clients.size());
}

// Any of the three outputs may be null and is then skipped.
KVPTP_API void kvptpSimLastTarget(char *interfaceAddress, int *domain, char *address)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    putText(interfaceAddress, g_gm.last.interfaceAddress);
    if (domain)
        *domain = g_gm.last.domain;
    putText(address, g_gm.last.target);
}

} // extern "C"
