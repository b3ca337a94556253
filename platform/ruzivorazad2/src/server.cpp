// The server over libmicrohttpd: one thread per connection serves the page
// folder, the previews and the command requests, after the access rules
// and the size bounds have passed. A refused peer is closed at accept, a
// connection reaches the library once its request line can be read (see
// listener.h), one address holds at most a few connections, and a request
// must arrive whole within a deadline, so no peer can take the server from
// the others.
#include "ruzivorazad2.h"
#include "testhooks.h"

#include "access.h"
#include "head.h"
#include "listener.h"
#include "preview.h"
#include "target.h"

#include <microhttpd.h>
#include <zedarezadu.h>
#include <zivereraz.h>
#include <zivereraz_logburst.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kDefaultPort = 1080;
// A request waiting for the GUI thread holds only its own connection's
// thread: a query that needs no GUI never waits behind it.
constexpr std::size_t kThreadStack = 1024 * 1024;
// A request line and headers must arrive whole within this; an idle
// keep-alive connection is closed after it too.
constexpr unsigned int kRequestSeconds = 10;
constexpr unsigned int kConnectionLimit = 512;
// One address cannot take the server from the others.
constexpr unsigned int kPerAddressLimit = 16;
// Nor can many addresses together: from this many connections on, each new
// one closes the oldest waiting connection of the address holding the
// most, so the pool keeps room for an address that holds few.
constexpr std::size_t kCrowdedConnections = kConnectionLimit - 64;
// Connections not yet handed to the library, waiting for their request
// line: an honest client sends it at once, so few wait at a time, and
// silent ones cannot hold descriptors beyond this.
constexpr std::size_t kPendingLimit = 64;
// A connection told to close counts until its thread has ended, which on a
// loaded machine comes well after the new ones that pushed it out: the
// library's own limit leaves room for them, or it would refuse the very
// connection the crowding made room for.
constexpr unsigned int kClosingRoom = 256;
// Each connection the library serves holds three descriptors: the peer's
// socket and both ends of its relay's pair. The usual soft limit (1024)
// would refuse connections well before the bounds above let an address
// that holds few in, so the start raises it toward this, within the hard
// limit (the program's own files have room beside the connections).
constexpr rlim_t kDescriptorsNeeded = (kConnectionLimit + kClosingRoom + kPendingLimit) * 3 + 1024;
// A target with more parameters than this is refused before the library
// parses them (each costs it room in the connection's memory).
constexpr std::size_t kMaxParameters = 256;
// Room for the request line, the headers and MHD's own bookkeeping: the
// library keeps a record of about 60 bytes per header beside the head's
// bytes, so a head within both bounds (ruz::kMaxHeaderBytes in at most
// ruz::kMaxHeaderLines headers) behind the longest target and its
// parameters fits. A request beyond it is answered by MHD itself (414 or
// 431).
constexpr std::size_t kConnectionMemory = 160 * 1024;
const char kNetServerKey[] = "HKX\\NetServer";
const char kWebServer[] = "WebServer";
// Sent by the page with every command: a page of another site cannot send
// it without a CORS preflight, which this server never grants.
const char kRemoteHeader[] = "X-Viremo-Remote";

// Set when hkxQuit begins: a streamed reply stops at its next piece.
std::atomic<bool> g_stopping{false};
// Each piece a streamed reply is asked for.
constexpr std::size_t kStreamPieceBytes = 64 * 1024;
// Streamed replies in flight at most: each holds a piece of the program's
// (about a MiB) and one of the library's while its reader takes it, so
// this bounds their memory whatever the readers do. One beyond it gets 503.
constexpr int kMaxStreams = 16;
std::atomic<int> g_streams{0};
// A reader must take this much of a streamed reply within kDrainSeconds,
// or its connection is closed: a reader that does not drain would hold
// its piece and one of the streams in flight for as long as it likes.
constexpr uint64_t kDrainWindowBytes = 1024 * 1024;
constexpr int64_t kDrainSeconds = 30;

std::atomic<HkxHttpCallback> g_httpCallback{nullptr};
std::atomic<HkxMediaCmdCallback> g_mediaCallback{nullptr};

// Settled by hkxInit on the GUI thread before hkxStart; read-only while
// the daemon runs.
struct Config {
    uint16_t port = kDefaultPort;
    std::vector<ruz::Network> allowed;
    std::string hostName;
    std::string pageFolder;
    // "RequireRemoteHeader": every changing command must carry kRemoteHeader.
    bool requireRemoteHeader = false;
};
Config g_config;

#ifdef VIREMO_TEST_CONTROLS
// A test's folder of pages in place of the one beside the library.
std::string g_testPageFolder;
#endif

std::mutex g_daemonLock;
struct MHD_Daemon *g_daemon = nullptr;
ruz::Listener g_listener;
std::atomic<int> g_boundPort{0};

struct RequestState {
    std::string raw;
    // Where the library's string of the target ends in the connection's
    // memory (at a NUL the client sent, if any, not at the blank after it).
    const char *rawEnd = nullptr;
    ruz::Target target; // routed once the request has arrived
    bool seen = false;     // the first call (headers only) has passed
    bool refused = false;  // answered at the first call
    bool head = false;     // HEAD: answered like GET, nothing run
    bool remoteHeader = false;
    bool tooManyParameters = false;
    bool streaming = false; // a streamed reply was queued
};

// The request deadline: each connection's time of waiting for a whole
// request, watched by one thread that shuts a late connection's socket (the
// connection's own thread then sees the end and closes it). A connection's
// watch is its socket context: the request path marks it without a shared
// lock. Watches are removed when the library reports the connection closed,
// before it closes the socket, so a shut socket is always the connection's
// own.
constexpr int64_t kNotWaiting = -1;
// How a streamed reply drains: the stream notes what its reader took, the
// watch of its connection looks at it. Shared by both, as the connection
// and the reply end in either order.
struct Drain {
    // Clock milliseconds since the reader began to take the current window
    // of kDrainWindowBytes; kNotWaiting once the reply has ended.
    std::atomic<int64_t> windowSince{kNotWaiting};
    std::atomic<uint64_t> windowBytes{0};
};
struct Watch {
    int fd = -1;
    uint64_t relay = 0; // the listener's relay of the connection
    std::string peer;   // the peer's address bytes
    // Clock milliseconds since the connection began to wait for a request,
    // kNotWaiting while one is served or once it has been shut.
    std::atomic<int64_t> waitingSince{kNotWaiting};
    // The streamed reply being sent, if any (under g_watchLock).
    std::shared_ptr<Drain> drain;
};
// A connection's wait for its request began at its accept, and its relay:
// kept by the socket the library takes until the library tells of the new
// connection, on the connection's own thread (under g_watchLock).
struct HandedOff {
    int64_t acceptedAt = kNotWaiting;
    uint64_t relay = 0;
};
std::map<int, HandedOff> g_handedOff;
std::mutex g_watchLock;
std::condition_variable g_watchWake;
std::vector<Watch *> g_watches;
bool g_watchStop = false;
std::thread g_watcher;

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

#ifdef VIREMO_TEST_CONTROLS
// A test's own deadline and clock, and the watcher's passes over the
// connections, so that a test on its own clock knows when a pass has seen
// the time it set.
std::atomic<int> g_requestDeadlineMs{int(kRequestSeconds * 1000)};
std::atomic<int64_t (*)()> g_clock{steadyMs};
std::atomic<uint64_t> g_watchPasses{0};

int requestDeadlineMs()
{
    return g_requestDeadlineMs.load();
}

int64_t clockNow()
{
    return g_clock.load()();
}

void watcherPassed()
{
    ++g_watchPasses;
}
#else
constexpr int requestDeadlineMs()
{
    return int(kRequestSeconds * 1000);
}

int64_t clockNow()
{
    return steadyMs();
}

void watcherPassed() {}
#endif

Watch *watchOf(struct MHD_Connection *connection)
{
    const union MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Watch *>(info->socket_context) : nullptr;
}

void setWaiting(struct MHD_Connection *connection, bool waiting)
{
    if (Watch *watch = watchOf(connection))
        watch->waitingSince = waiting ? clockNow() : kNotWaiting;
}

void watchConnections()
{
    pthread_setname_np(pthread_self(), "http-deadline");
    std::unique_lock<std::mutex> lock(g_watchLock);
    while (!g_watchStop) {
        const int64_t now = clockNow();
        const auto deadline = std::chrono::milliseconds(requestDeadlineMs());
        for (Watch *watch : g_watches) {
            int64_t since = watch->waitingSince.load();
            // Once: a request that arrives meanwhile keeps its connection.
            if (since != kNotWaiting && watch->fd >= 0 && now - since >= deadline.count() &&
                watch->waitingSince.compare_exchange_strong(since, kNotWaiting))
                shutdown(watch->fd, SHUT_RDWR);
            int64_t window = watch->drain ? watch->drain->windowSince.load() : kNotWaiting;
            if (window != kNotWaiting && watch->fd >= 0 && now - window >= kDrainSeconds * 1000 &&
                watch->drain->windowSince.compare_exchange_strong(window, kNotWaiting)) {
                ErrOut("%s: a streamed reply's reader took less than %llu KiB in %lld s: closed", kWebServer,
                       static_cast<unsigned long long>(kDrainWindowBytes / 1024),
                       static_cast<long long>(kDrainSeconds));
                // Nothing of the reply stays queued for a peer that does
                // not read it.
                g_listener.abort(watch->relay);
                shutdown(watch->fd, SHUT_RDWR);
            }
        }
        // The watcher is the server's timer: the refusals counted in an
        // interval that has ended are written also when nothing else is.
        ziv::LogBurst::flushAllDue();
        watcherPassed();
        g_watchWake.wait_for(lock, std::min(deadline / 4, std::chrono::milliseconds(250)) +
                                       std::chrono::milliseconds(1));
    }
}

// Called with g_watchLock held, when the pool is crowded: shuts the oldest
// connection waiting for a request of the address holding the most (it then
// ends on its own thread).
void closeOneOfTheCrowd()
{
    std::map<std::string, int> held;
    for (const Watch *watch : g_watches)
        ++held[watch->peer];
    const auto most = std::max_element(held.begin(), held.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
    if (most == held.end() || most->second < 2)
        return;
    Watch *oldest = nullptr;
    int64_t oldestSince = 0;
    for (Watch *watch : g_watches) {
        const int64_t since = watch->waitingSince.load();
        if (watch->peer == most->first && watch->fd >= 0 && since != kNotWaiting && (!oldest || since < oldestSince)) {
            oldest = watch;
            oldestSince = since;
        }
    }
    if (oldest && oldest->waitingSince.compare_exchange_strong(oldestSince, kNotWaiting))
        shutdown(oldest->fd, SHUT_RDWR);
}

void noteConnection(void *, struct MHD_Connection *connection, void **socketContext,
                    enum MHD_ConnectionNotificationCode code)
{
    std::lock_guard<std::mutex> lock(g_watchLock);
    Watch *watch = static_cast<Watch *>(*socketContext);
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
        const auto found = std::find(g_watches.begin(), g_watches.end(), watch);
        if (found != g_watches.end())
            g_watches.erase(found);
        delete watch;
        *socketContext = nullptr;
        return;
    }
    watch = new (std::nothrow) Watch;
    if (!watch)
        return;
    const union MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    watch->fd = info ? info->connect_fd : -1;
    const union MHD_ConnectionInfo *peer = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    watch->peer = ruz::peerKey(peer ? peer->client_addr : nullptr);
    const auto handed = g_handedOff.find(watch->fd);
    if (handed != g_handedOff.end()) {
        watch->relay = handed->second.relay;
        watch->waitingSince = handed->second.acceptedAt;
        g_handedOff.erase(handed);
    } else {
        watch->waitingSince = clockNow();
    }
    g_watches.push_back(watch);
    *socketContext = watch;
    if (g_watches.size() > kCrowdedConnections)
        closeOneOfTheCrowd();
}

std::string libraryFolder()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&hkxInit), &info) == 0 || !info.dli_fname)
        return {};
    char resolved[PATH_MAX];
    if (!realpath(info.dli_fname, resolved))
        return {};
    std::string path(resolved);
    return path.substr(0, path.rfind('/') + 1);
}

std::string readAllowFrom()
{
    char text[4096] = {};
    uint32_t size = sizeof text;
    if (kvCFGValueString(KVCFG_SHARED, kNetServerKey, "AllowFrom", text, &size, KVCFG_READ) != 0)
        return {};
    return text;
}

bool readRequireRemoteHeader()
{
    uint32_t on = 0;
    return kvCFGValueDword(KVCFG_SHARED, kNetServerKey, "RequireRemoteHeader", &on, KVCFG_READ) == 0 && on != 0;
}

uint16_t readPort()
{
    uint32_t port = kDefaultPort;
    if (kvCFGValueDword(KVCFG_SHARED, kNetServerKey, "Port", &port, KVCFG_READ) != 0 || port > 65535)
        port = kDefaultPort;
    return static_cast<uint16_t>(port);
}

void freeReply(void *reply)
{
    KVFree(reply);
}

MHD_Result queueResponse(struct MHD_Connection *connection, unsigned int status, struct MHD_Response *response,
                         const char *type)
{
    if (!response)
        return MHD_NO;
    if (type)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    const MHD_Result result = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return result;
}

MHD_Result queue(struct MHD_Connection *connection, unsigned int status, const void *data, std::size_t bytes,
                 const char *type)
{
    return queueResponse(connection, status,
                         MHD_create_response_from_buffer(bytes, const_cast<void *>(data), MHD_RESPMEM_MUST_COPY),
                         type);
}

// A reply without a body; closing drops what the client sends after the
// request's head.
MHD_Result queueStatus(struct MHD_Connection *connection, unsigned int status, bool closing = false)
{
    struct MHD_Response *response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    if (response && closing)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    return queueResponse(connection, status, response, nullptr);
}

// MHD answers a malformed Content-Length (a sign, 20 digits, text) itself,
// with a reply whose body holds a second header block. So a zero length is
// entered ahead of the client's headers as each request line arrives: MHD
// frames the request by the first Content-Length it finds, and the client's
// own values are judged here. A request that declares a body is refused
// and its connection closed, so a body is never read as the next request.
const char kLengthKey[] = "Content-Length";
const char kNoLength[] = "0";

MHD_Result collectHeader(void *context, enum MHD_ValueKind, const char *key, const char *value)
{
    if (key && value != kNoLength)
        static_cast<ruz::RequestHead *>(context)->headers.push_back({key, value});
    return MHD_YES;
}

// A command that changes something: every command but the queries.
bool changingCommand(const std::string &request)
{
    const std::size_t marker = request.find(ruz::kCommandMarker);
    if (marker == std::string::npos)
        return false;
    const std::size_t word = marker + std::strlen(ruz::kCommandMarker);
    return strncasecmp(request.c_str() + word, "get", 3) != 0;
}

MHD_Result servePage(struct MHD_Connection *connection, const std::string &page)
{
    const std::string path = ruz::resolvePage(g_config.pageFolder, page);
    const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            close(fd);
        return queueStatus(connection, MHD_HTTP_NOT_FOUND);
    }
    struct MHD_Response *response = MHD_create_response_from_fd(static_cast<uint64_t>(info.st_size), fd);
    if (!response) {
        close(fd);
        return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, ruz::contentType(page));
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "Content-Security-Policy",
                            "default-src 'self'; img-src 'self' blob:; frame-ancestors 'none'");
    const MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    return result;
}

// A reply with a preview that other requests share: the reply holds its own
// reference instead of a copy.
MHD_Result queuePreview(struct MHD_Connection *connection, std::shared_ptr<const std::string> jpeg)
{
    auto *held = new std::shared_ptr<const std::string>(std::move(jpeg));
    struct MHD_Response *response = MHD_create_response_from_buffer_with_free_callback_cls(
        (*held)->size(), const_cast<char *>((*held)->data()),
        [](void *reference) { delete static_cast<std::shared_ptr<const std::string> *>(reference); }, held);
    if (!response)
        delete held;
    return queueResponse(connection, MHD_HTTP_OK, response, "image/jpeg");
}

MHD_Result servePreview(struct MHD_Connection *connection, int panel, bool head)
{
    if (head) // fetching takes the next screenshot: HEAD runs nothing
        return queue(connection, MHD_HTTP_OK, nullptr, 0, "image/jpeg");
    static ruz::PreviewCache previews;
    ruz::PreviewCache::Preview preview = previews.fetch(g_mediaCallback.load(), panel, clockNow());
    switch (preview.result) {
    case ruz::PreviewResult::Picture:
        return queuePreview(connection, std::move(preview.jpeg));
    case ruz::PreviewResult::NoPicture:
        return queueStatus(connection, MHD_HTTP_NO_CONTENT);
    case ruz::PreviewResult::Failed:
        break;
    }
    return queueStatus(connection, MHD_HTTP_SERVICE_UNAVAILABLE);
}

// A streamed reply in flight: the program's stream and how its reader
// drains it.
struct Streamed {
    HkxReplyStream *stream;
    std::shared_ptr<Drain> drain;
};

ssize_t readStream(void *context, uint64_t, char *buffer, std::size_t room)
{
    Streamed &streamed = *static_cast<Streamed *>(context);
    if (g_stopping)
        return MHD_CONTENT_READER_END_WITH_ERROR;
    // Asked for more: the reader has taken what was made before.
    Drain &drain = *streamed.drain;
    if (drain.windowBytes >= kDrainWindowBytes) {
        drain.windowBytes = 0;
        drain.windowSince = clockNow();
    }
    const long n = streamed.stream->read(streamed.stream->context, buffer, room);
    if (n == 0)
        return MHD_CONTENT_READER_END_OF_STREAM;
    if (n < 0 || std::size_t(n) > room)
        return MHD_CONTENT_READER_END_WITH_ERROR;
    drain.windowBytes += uint64_t(n);
    return ssize_t(n);
}

void releaseProgramStream(HkxReplyStream *stream)
{
    stream->release(stream->context);
    KVFree(stream);
}

void releaseStream(void *context)
{
    Streamed *streamed = static_cast<Streamed *>(context);
    streamed->drain->windowSince = kNotWaiting;
    releaseProgramStream(streamed->stream);
    delete streamed;
    --g_streams;
}

// A streamed reply: written out as the program makes it, never held whole,
// and only while its reader drains it. streaming is set once it is queued.
MHD_Result queueStream(struct MHD_Connection *connection, HkxReplyStream *stream, bool &streaming)
{
    if (g_streams.fetch_add(1) >= kMaxStreams) {
        --g_streams;
        releaseProgramStream(stream);
        static ziv::LogBurst refusals(clockNow);
        refusals.log("streams", std::string(kWebServer) + ": " + std::to_string(kMaxStreams) +
                                    " streamed replies in flight already: 503");
        return queueStatus(connection, MHD_HTTP_SERVICE_UNAVAILABLE);
    }
    auto *streamed = new (std::nothrow) Streamed{stream, std::make_shared<Drain>()};
    if (!streamed) {
        --g_streams;
        releaseProgramStream(stream);
        return MHD_NO;
    }
    streamed->drain->windowSince = clockNow();
    struct MHD_Response *response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kStreamPieceBytes,
                                                                      readStream, streamed, releaseStream);
    if (!response) {
        releaseStream(streamed);
        return MHD_NO;
    }
    const union MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    if (Watch *watch = info ? static_cast<Watch *>(info->socket_context) : nullptr) {
        std::lock_guard<std::mutex> lock(g_watchLock);
        watch->drain = streamed->drain;
    }
    streaming = true;
    return queueResponse(connection, MHD_HTTP_OK, response, "application/json");
}

MHD_Result serveCommand(struct MHD_Connection *connection, std::string &request, RequestState &state)
{
    if (g_config.requireRemoteHeader && !state.remoteHeader && changingCommand(request))
        return queueStatus(connection, MHD_HTTP_FORBIDDEN);
    if (state.head) { // answered like GET, without running the command
        if (request.find(ruz::kCommandMarker) == std::string::npos)
            return queueStatus(connection, MHD_HTTP_NOT_FOUND);
        return queue(connection, MHD_HTTP_OK, nullptr, 0, "application/json");
    }
    const HkxHttpCallback callback = g_httpCallback.load();
    if (!callback)
        return queueStatus(connection, MHD_HTTP_SERVICE_UNAVAILABLE);
    char *reply = nullptr;
    const unsigned int length = callback(&request[0], reply);
    if (length == HKX_HTTP_STREAM && reply)
        return queueStream(connection, reinterpret_cast<HkxReplyStream *>(reply), state.streaming);
    if (length == HKX_HTTP_NO_COMMAND || length == HKX_HTTP_BUSY || !reply) {
        if (reply)
            KVFree(reply);
        return queueStatus(connection,
                           length == HKX_HTTP_NO_COMMAND ? MHD_HTTP_NOT_FOUND : MHD_HTTP_SERVICE_UNAVAILABLE);
    }
    // The reply is handed over as it is: a large one is never copied.
    const std::size_t bytes = strnlen(reply, length);
    return queueResponse(connection, MHD_HTTP_OK,
                         MHD_create_response_from_buffer_with_free_callback(bytes, reply, freeReply),
                         "application/json");
}

MHD_Result route(struct MHD_Connection *connection, RequestState &state);

// The head as the library read it into the connection's memory, judged.
ruz::HeadBounds judgeConnectionHead(struct MHD_Connection *connection, const char *method, const char *version,
                                    const RequestState &state)
{
    ruz::RequestHead raw;
    raw.begin = method;
    const union MHD_ConnectionInfo *size = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    raw.bytes = size ? size->header_size : 0;
    raw.targetEnd = state.rawEnd;
    raw.version = version;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, collectHeader, &raw);
    return ruz::judgeHead(raw);
}

// One Host, well formed, its blanks around it left out; HTTP/1.1 requires
// it (RFC 9112 3.2). An absolute-form target names the host itself: raw
// keeps its path on, and the Host (when sent) must name the same. host is
// the one judged by the access rules, empty when none was named.
bool judgeHost(struct MHD_Connection *connection, const char *version, const ruz::HeadBounds &head, std::string &raw,
               std::string &host)
{
    const char *sent = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
    host = ruz::fieldValue(sent);
    if (head.hosts > 1 || (sent && !ruz::wellFormedHost(host.c_str())) ||
        (!sent && std::strcmp(version, MHD_HTTP_VERSION_1_1) == 0))
        return false;
    std::string authority;
    if (!ruz::splitAbsoluteForm(raw, authority))
        return true;
    if (!ruz::wellFormedHost(authority.c_str()) || (sent && strcasecmp(authority.c_str(), host.c_str()) != 0))
        return false;
    host = authority;
    return true;
}

// The target in the form the request line must have once an absolute
// form has given its path (judgeHost): a path that decodes, or "*" of an
// OPTIONS (refused as a method then). Any other (another scheme's
// absolute form, a bare word) is a malformed request line.
bool wellFormedTarget(const char *method, const std::string &raw)
{
    if (raw == "*")
        return std::strcmp(method, MHD_HTTP_METHOD_OPTIONS) == 0;
    return ruz::routeTarget(raw).route != ruz::Route::Refused;
}

// Once a burst, from the library's threads and the listener's.
void logMalformedHead()
{
    static ziv::LogBurst refusals(clockNow);
    refusals.log("head", std::string(kWebServer) + ": a request head that is malformed or could be read otherwise: 400");
}

MHD_Result answer(void *, struct MHD_Connection *connection, const char *, const char *method,
                  const char *version, const char *, std::size_t *uploadSize, void **context)
{
    RequestState *state = static_cast<RequestState *>(*context);
    if (!state)
        return MHD_NO;
    if (state->seen) {
        if (state->refused || *uploadSize > 0) {
            // A body arrived although the request was refused: drop it.
            *uploadSize = 0;
            return MHD_YES;
        }
        // The request is complete: a reply queued now keeps the connection.
        return route(connection, *state);
    }
    state->seen = true;
    state->refused = true;
    setWaiting(connection, false); // the request has arrived whole

    const ruz::HeadBounds head = judgeConnectionHead(connection, method, version, *state);
    const bool closing = head.declaresBody() || *uploadSize > 0;
    const union MHD_ConnectionInfo *peer = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!peer || !ruz::peerAllowed(g_config.allowed, peer->client_addr))
        return queueStatus(connection, MHD_HTTP_FORBIDDEN, closing);
    if (state->raw.size() > ruz::kMaxTargetBytes || state->tooManyParameters)
        return queueStatus(connection, MHD_HTTP_URI_TOO_LONG, closing);
    std::string host;
    if (head.malformed || ruz::targetHasControl(state->raw.data(), state->raw.size()) || head.doubledAccess ||
        !judgeHost(connection, version, head, state->raw, host) || !wellFormedTarget(method, state->raw)) {
        logMalformedHead();
        return queueStatus(connection, MHD_HTTP_BAD_REQUEST, true);
    }
    if (head.bytes > ruz::kMaxHeaderBytes || head.headers > ruz::kMaxHeaderLines)
        return queueStatus(connection, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, closing);
    if (closing)
        return queueStatus(connection, MHD_HTTP_CONTENT_TOO_LARGE, true);
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0)
        return queueStatus(connection, MHD_HTTP_METHOD_NOT_ALLOWED, false);

    ruz::RequestHeaders headers;
    headers.host = host.empty() ? nullptr : host.c_str();
    headers.origin = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Origin");
    headers.fetchSite = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Sec-Fetch-Site");
    // A page's own links may come from anywhere; what it runs may not.
    state->target = ruz::routeTarget(state->raw);
    if (state->target.route != ruz::Route::Page)
        headers.referer = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Referer");
    if (!ruz::requestAllowed(headers, g_config.hostName))
        return queueStatus(connection, MHD_HTTP_FORBIDDEN);
    state->head = std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
    state->remoteHeader = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, kRemoteHeader) != nullptr;
    // A reply queued while the request is still being read would close the
    // connection: the allowed request is answered at the next call.
    state->refused = false;
    return MHD_YES;
}

MHD_Result route(struct MHD_Connection *connection, RequestState &state)
{
    ruz::Target &target = state.target;
    switch (target.route) {
    case ruz::Route::Page:
        return servePage(connection, target.page);
    case ruz::Route::Preview:
        return servePreview(connection, target.panel, state.head);
    case ruz::Route::Command:
        return serveCommand(connection, target.request, state);
    case ruz::Route::Refused:
        break;
    }
    return queueStatus(connection, MHD_HTTP_BAD_REQUEST);
}

// Called with the raw request target before MHD parses it: the callbacks
// get the target decoded exactly once, not MHD's own decoding.
void *keepTarget(void *, const char *uri, struct MHD_Connection *connection)
{
    // Ahead of the client's own headers (see kNoLength).
    MHD_set_connection_value(connection, MHD_HEADER_KIND, kLengthKey, kNoLength);
    RequestState *state = new (std::nothrow) RequestState;
    if (state && uri) {
        state->raw.assign(uri, strnlen(uri, ruz::kMaxTargetBytes + 1));
        state->rawEnd = uri + std::strlen(uri);
        // The library parses every parameter into the connection's memory
        // next (from behind the '?'); a target with very many would fill it
        // and leave the request unanswered. Emptying the parameters keeps
        // the room for the refusal (the raw target is kept above).
        const std::size_t parameters = std::count(state->raw.begin(), state->raw.end(), '&');
        char *query = const_cast<char *>(std::strchr(uri, '?'));
        if (query && (parameters > kMaxParameters || state->raw.size() > ruz::kMaxTargetBytes)) {
            state->tooManyParameters = true;
            query[1] = '\0';
        }
    }
    return state;
}

void dropState(void *, struct MHD_Connection *connection, void **context, enum MHD_RequestTerminationCode code)
{
    const RequestState *state = static_cast<RequestState *>(*context);
    Watch *watch = watchOf(connection);
    // The library's own time-out closes a reader that takes nothing at all,
    // and nothing of its reply stays queued for it.
    if (state && state->streaming && code == MHD_REQUEST_TERMINATED_TIMEOUT_REACHED) {
        ErrOut("%s: a streamed reply's reader took nothing in %u s: closed", kWebServer, kRequestSeconds);
        if (watch)
            g_listener.abort(watch->relay);
    }
    delete state;
    *context = nullptr;
    setWaiting(connection, true); // for the next request on the connection
}

// MHD's own decoding of the path stays off: the raw target is routed.
std::size_t keepEscapes(void *, struct MHD_Connection *, char *text)
{
    return std::strlen(text);
}

// The connections the library holds of a peer, those told to close among
// them until their threads have ended, as the library counts them.
std::size_t served(const std::string &peer)
{
    std::lock_guard<std::mutex> lock(g_watchLock);
    return std::size_t(
        std::count_if(g_watches.begin(), g_watches.end(), [&](const Watch *watch) { return watch->peer == peer; }));
}

// A connection the library serves, through its relay. The library applies
// its connection limits and closes the socket when it cannot take it.
void handOff(int fd, const sockaddr *peer, socklen_t size, int64_t acceptedAt, uint64_t relay)
{
    {
        std::lock_guard<std::mutex> lock(g_watchLock);
        g_handedOff[fd] = HandedOff{acceptedAt, relay};
    }
    if (MHD_add_connection(g_daemon, fd, peer, size) != MHD_YES) {
        std::lock_guard<std::mutex> lock(g_watchLock);
        g_handedOff.erase(fd);
    }
}

ruz::PendingRules pendingRules()
{
    ruz::PendingRules rules;
    rules.allowed = g_config.allowed;
    rules.perAddress = kPerAddressLimit;
    rules.total = kPendingLimit;
    rules.served = served;
    rules.now = clockNow;
    rules.deadlineMs = requestDeadlineMs;
    rules.handOff = handOff;
    rules.refusedLine = logMalformedHead;
    return rules;
}

// The daemon takes its connections from the listener only.
struct MHD_Daemon *startDaemon()
{
    const unsigned int flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL |
                               MHD_USE_NO_LISTEN_SOCKET | MHD_USE_ITC;
    return MHD_start_daemon(flags, 0, nullptr, nullptr, answer, nullptr,
                            MHD_OPTION_THREAD_STACK_SIZE, kThreadStack,
                            MHD_OPTION_CONNECTION_TIMEOUT, kRequestSeconds,
                            MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit + kClosingRoom,
                            MHD_OPTION_PER_IP_CONNECTION_LIMIT, kPerAddressLimit,
                            MHD_OPTION_NOTIFY_CONNECTION, noteConnection, nullptr,
                            MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
                            MHD_OPTION_URI_LOG_CALLBACK, keepTarget, nullptr,
                            MHD_OPTION_NOTIFY_COMPLETED, dropState, nullptr,
                            MHD_OPTION_UNESCAPE_CALLBACK, keepEscapes, nullptr,
                            MHD_OPTION_END);
}

// The head check reads where the library keeps the head's strings, which
// another version of the library may lay out otherwise: at start it is
// run on a head known to be good and one known to be bad, through the
// library itself on a connection of its own.
const char kGoodProbe[] = "GET /probe HTTP/1.1\r\nHost: localhost\r\nX-A: a \t b\r\nX-B:\r\n\r\n";
// A NUL cuts the value short and hides a header behind it.
const char kBadProbe[] = "GET /probe HTTP/1.1\r\nHost: localhost\r\nX-A: a\0Content-Length: 5\r\n\r\n";
#ifdef VIREMO_TEST_CONTROLS
// A test's own probes, standing for a library that reads heads otherwise.
std::string g_goodProbe(kGoodProbe, sizeof kGoodProbe - 1);
std::string g_badProbe(kBadProbe, sizeof kBadProbe - 1);
#else
const std::string g_goodProbe(kGoodProbe, sizeof kGoodProbe - 1);
const std::string g_badProbe(kBadProbe, sizeof kBadProbe - 1);
#endif

MHD_Result answerProbe(void *, struct MHD_Connection *connection, const char *, const char *method,
                       const char *version, const char *, std::size_t *, void **context)
{
    RequestState *state = static_cast<RequestState *>(*context);
    if (!state)
        return MHD_NO;
    if (!state->seen) {
        state->seen = true;
        state->refused = judgeConnectionHead(connection, method, version, *state).malformed;
        return MHD_YES;
    }
    return queueStatus(connection, state->refused ? MHD_HTTP_BAD_REQUEST : MHD_HTTP_NO_CONTENT, true);
}

// The status the probe daemon answers to head, sent over one end of a
// socket pair whose other end the daemon takes as a connection; 0 when
// none came. No port is opened: the check never touches a network.
int probeStatus(struct MHD_Daemon *probe, const std::string &head)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return 0;
    // The library logs and limits by the peer's address; the pair has none.
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The library closes its end also when it fails.
    if (MHD_add_connection(probe, ends[1], reinterpret_cast<sockaddr *>(&peer), sizeof peer) != MHD_YES) {
        close(ends[0]);
        return 0;
    }
    const int s = ends[0];
    const timeval wait{5, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    int status = 0;
    char reply[64] = {};
    if (send(s, head.data(), head.size(), MSG_NOSIGNAL) == ssize_t(head.size()) &&
        recv(s, reply, sizeof reply - 1, MSG_WAITALL) >= 12 && std::strncmp(reply, "HTTP/1.", 7) == 0)
        status = std::atoi(reply + 9);
    close(s);
    return status;
}

// Whether the head check judges the good head good and the bad one bad
// with the library loaded; logs why not.
bool headCheckHolds()
{
    struct MHD_Daemon *probe =
        MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_USE_NO_LISTEN_SOCKET | MHD_USE_ITC, 0,
                         nullptr, nullptr, answerProbe, nullptr,
                         MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
                         MHD_OPTION_URI_LOG_CALLBACK, keepTarget, nullptr,
                         MHD_OPTION_NOTIFY_COMPLETED, dropState, nullptr,
                         MHD_OPTION_UNESCAPE_CALLBACK, keepEscapes, nullptr,
                         MHD_OPTION_END);
    const int good = probe ? probeStatus(probe, g_goodProbe) : 0;
    const int bad = probe ? probeStatus(probe, g_badProbe) : 0;
    if (probe)
        MHD_stop_daemon(probe);
    if (good == MHD_HTTP_NO_CONTENT && bad == MHD_HTTP_BAD_REQUEST)
        return true;
    ErrOut("%s: the request-head check does not hold with this libmicrohttpd (%s): the remote is off", kWebServer,
           !probe                        ? "no daemon for the check"
           : good != MHD_HTTP_NO_CONTENT ? "a good head is refused"
                                         : "a bad head passes");
    return false;
}

void makeRoomForConnections()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kDescriptorsNeeded)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? kDescriptorsNeeded : std::min(limit.rlim_max, kDescriptorsNeeded);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < kDescriptorsNeeded)
        ErrOut("%s: room for %llu open files, not %llu: fewer connections are served at once", kWebServer,
               static_cast<unsigned long long>(limit.rlim_cur), static_cast<unsigned long long>(kDescriptorsNeeded));
}

} // namespace

extern "C" {

RUZIVORAZAD2_API int hkxInit(void)
{
    std::lock_guard<std::mutex> lock(g_daemonLock);
    if (g_daemon)
        return 0;
    Config config;
    config.port = readPort();
    config.requireRemoteHeader = readRequireRemoteHeader();
    const std::string allowFrom = readAllowFrom();
    std::string bad;
    config.allowed = ruz::parseAllowList(allowFrom, &bad);
    if (!bad.empty())
        ErrOut("%s: AllowFrom entries not understood: %s", kWebServer, bad.c_str());
    if (config.allowed.empty())
        config.allowed = ruz::ownAddresses();
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) == 0)
        config.hostName = name;
    const std::string folder = libraryFolder();
    if (!folder.empty())
        config.pageFolder = folder + "www";
#ifdef VIREMO_TEST_CONTROLS
    if (!g_testPageFolder.empty())
        config.pageFolder = g_testPageFolder;
#endif
    g_config = config;
    return 0;
}

RUZIVORAZAD2_API int hkxStart(void)
{
    std::lock_guard<std::mutex> lock(g_daemonLock);
    if (g_daemon)
        return 0;
    if (!headCheckHolds())
        return HKX_START_HEAD_CHECK;
    makeRoomForConnections();
    int why = g_listener.open(g_config.port);
    if (!why) {
        g_daemon = startDaemon();
        why = g_daemon ? g_listener.start(pendingRules()) : 0;
    }
    if (!g_daemon || why) {
        if (g_daemon)
            MHD_stop_daemon(g_daemon);
        g_daemon = nullptr;
        g_listener.stop();
        ErrOut("%s: cannot listen on port %u: %s", kWebServer, g_config.port,
               why ? std::strerror(why) : "the daemon did not start");
        return why == EADDRINUSE ? HKX_START_PORT_IN_USE : HKX_START_NO_LISTEN;
    }
    {
        std::lock_guard<std::mutex> watchLock(g_watchLock);
        g_watchStop = false;
    }
    g_watcher = std::thread(watchConnections);
    g_boundPort = g_listener.port();
    ErrOut("%s: listening on port %d", kWebServer, g_boundPort.load());
    return 0;
}

RUZIVORAZAD2_API int hkxQuit(void)
{
    std::lock_guard<std::mutex> lock(g_daemonLock);
    g_stopping = true;
    g_listener.stop(); // no connection reaches the daemon from here on
    if (g_daemon)
        MHD_stop_daemon(g_daemon); // joins every request thread
    g_stopping = false;
    g_daemon = nullptr;
    if (g_watcher.joinable()) {
        {
            std::lock_guard<std::mutex> watchLock(g_watchLock);
            g_watchStop = true;
            g_watchWake.notify_all();
        }
        g_watcher.join();
    }
    g_boundPort = 0;
    ziv::LogBurst::flushAllNow();
    g_httpCallback = nullptr;
    g_mediaCallback = nullptr;
    return 0;
}

RUZIVORAZAD2_API int hkxOpen(void)
{
    return -1;
}

RUZIVORAZAD2_API int hkxConfigure(void)
{
    return -1;
}

RUZIVORAZAD2_API int hkxCmd(void)
{
    return -1;
}

RUZIVORAZAD2_API int hkxClose(void)
{
    return -1;
}

RUZIVORAZAD2_API int hkxHttpdCallback(HkxHttpCallback callback)
{
    g_httpCallback = callback;
    return 0;
}

RUZIVORAZAD2_API int httpdSetMediaCmd(unsigned int, HkxMediaCmdCallback callback)
{
    g_mediaCallback = callback;
    return 0;
}

} // extern "C"

#ifdef VIREMO_TEST_CONTROLS
int ruzhooks::boundPort()
{
    return g_boundPort.load();
}

void ruzhooks::setClock(int64_t (*nowMs)())
{
    g_clock = nowMs ? nowMs : steadyMs;
}

uint64_t ruzhooks::watchPasses()
{
    return g_watchPasses.load();
}

void ruzhooks::setRequestDeadlineMs(int milliseconds)
{
    g_requestDeadlineMs = milliseconds > 0 ? milliseconds : int(kRequestSeconds * 1000);
}

void ruzhooks::setHeadProbes(const char *good, const char *bad)
{
    std::lock_guard<std::mutex> lock(g_daemonLock);
    g_goodProbe = good ? good : std::string(kGoodProbe, sizeof kGoodProbe - 1);
    g_badProbe = bad ? bad : std::string(kBadProbe, sizeof kBadProbe - 1);
}

void ruzhooks::setPageFolder(const char *folder)
{
    std::lock_guard<std::mutex> lock(g_daemonLock);
    g_testPageFolder = folder ? folder : "";
}
#endif
