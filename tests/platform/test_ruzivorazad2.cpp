#include "access.h"
#include "head.h"
#include "preview.h"
#include "replyframe.h"
#include "ruzivorazad2.h"
#include "ruzivorazad2_test.h"
#include "target.h"
#include "testfiles.h"

#include <zedarezadu.h>
#include <zivereraz.h>
#include <zivereraz_test.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <cerrno>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "takenport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(ServerTarget, DecodesOnce)
{
    const std::pair<const char *, const char *> cases[] = {
        {"a%20b", "a b"}, {"%252e", "%2e"}, {"%2E%2e", ".."}, {"%zz%4", "%zz%4"}, {"100%", "100%"}, {"%41%42", "AB"},
    };
    for (const auto &c : cases) {
        std::string out;
        ASSERT_TRUE(ruz::percentDecodeOnce(c.first, out)) << c.first;
        EXPECT_EQ(out, c.second) << c.first;
    }
    std::string out;
    EXPECT_FALSE(ruz::percentDecodeOnce("a%00b", out));
}

TEST(ServerTarget, RoutesPagesPreviewsAndCommands)
{
    struct Case {
        const char *raw;
        ruz::Route route;
        const char *detail; // page, panel or request
    };
    const Case cases[] = {
        {"/", ruz::Route::Page, "index.html"},
        {"/remote.js", ruz::Route::Page, "remote.js"},
        {"/%72emote.js", ruz::Route::Page, "remote.js"},
        {"/preview?panel=3", ruz::Route::Preview, "3"},
        {"/preview?x=1&panel=6", ruz::Route::Preview, "6"},
        {"/preview?panel=7", ruz::Route::Preview, "0"},
        {"/preview", ruz::Route::Preview, "0"},
        {"/korvanecmd?setscope=&key=vector%20x", ruz::Route::Command, "/korvanecmd?setscope=&key=vector x"},
        {"/../etc/passwd", ruz::Route::Command, "/../etc/passwd"},
        {"/%2e%2e/etc/passwd", ruz::Route::Command, "/../etc/passwd"},
        {"/..%2fetc", ruz::Route::Command, "/../etc"},
        {"//etc/passwd", ruz::Route::Command, "//etc/passwd"},
        {"/a/./b", ruz::Route::Command, "/a/./b"},
        {"/index.html?x", ruz::Route::Page, "index.html"},
        {"/?v=2", ruz::Route::Page, "index.html"},
        {"/index.html?korvanecmd?getscopenumber", ruz::Route::Command, "/index.html?korvanecmd?getscopenumber"},
        {"/a%00b", ruz::Route::Refused, ""},
        {"index.html", ruz::Route::Refused, ""},
        {"", ruz::Route::Refused, ""},
    };
    for (const Case &c : cases) {
        const ruz::Target target = ruz::routeTarget(c.raw);
        EXPECT_EQ(int(target.route), int(c.route)) << c.raw;
        const std::string detail = c.route == ruz::Route::Page      ? target.page
                                   : c.route == ruz::Route::Preview ? std::to_string(target.panel)
                                   : c.route == ruz::Route::Command ? target.request
                                                                    : std::string();
        EXPECT_EQ(detail, c.detail) << c.raw;
    }
    EXPECT_EQ(int(ruz::routeTarget("/" + std::string(ruz::kMaxTargetBytes, 'a')).route), int(ruz::Route::Refused));
}

TEST(ServerAccess, PeersInTheAllowList)
{
    std::string bad;
    const auto list = ruz::parseAllowList(" 10.1.0.0/16, ::1 ,fe80::/10, 300.1.1.1, 1.2.3.4/40, 192.168.1.7", &bad);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(bad, "300.1.1.1,1.2.3.4/40");
    auto v4 = [](const char *text) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, text, &a.sin_addr);
        return a;
    };
    auto v6 = [](const char *text) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        inet_pton(AF_INET6, text, &a.sin6_addr);
        return a;
    };
    const std::pair<sockaddr_in, bool> peers4[] = {
        {v4("10.1.200.3"), true}, {v4("10.2.0.1"), false}, {v4("192.168.1.7"), true}, {v4("192.168.1.8"), false}};
    for (const auto &p : peers4)
        EXPECT_EQ(ruz::peerAllowed(list, reinterpret_cast<const sockaddr *>(&p.first)), p.second);
    const std::pair<sockaddr_in6, bool> peers6[] = {
        {v6("::1"), true}, {v6("fe80::1234"), true}, {v6("2001:db8::1"), false}, {v6("::ffff:10.1.9.9"), true},
        {v6("::ffff:127.0.0.1"), false}};
    for (const auto &p : peers6)
        EXPECT_EQ(ruz::peerAllowed(list, reinterpret_cast<const sockaddr *>(&p.first)), p.second);

    const auto own = ruz::ownAddresses();
    const sockaddr_in loop = v4("127.0.0.1");
    EXPECT_TRUE(ruz::peerAllowed(own, reinterpret_cast<const sockaddr *>(&loop)));
}

TEST(ServerAccess, HostValuesAreWellFormed)
{
    const std::pair<const char *, bool> cases[] = {
        {"127.0.0.1", true},     {"127.0.0.1:1080", true}, {"[::1]", true},       {"[::1]:1080", true},
        {"scopehost", true},     {"scope-host.lan:80", true}, {"[::1]evil", false}, {"[::1]:", false},
        {"[evil]", false},       {"[::1", false},          {"", false},           {"a:b:c", false},
        {"a:", false},           {"a:123456", false},      {"a:65536", false},    {"a b", false},
        {"a@b", false},          {"a/b", false},           {":80", false},        {"a:+80", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ruz::wellFormedHost(c.first), c.second) << c.first;
}

TEST(ServerAccess, RequestsFromOtherSitesAreRefused)
{
    struct Case {
        const char *host, *origin, *site;
        bool allowed;
    };
    const Case cases[] = {
        {"127.0.0.1:1080", nullptr, nullptr, true},
        {"localhost:1080", nullptr, nullptr, true},
        {"LOCALHOST", nullptr, nullptr, true},
        {"[::1]:1080", nullptr, nullptr, true},
        {"scopehost:1080", nullptr, nullptr, true},
        {"10.0.0.5", nullptr, nullptr, true},
        {nullptr, nullptr, nullptr, true},
        {"evil.example", nullptr, nullptr, false},
        {"localhost.evil.example:1080", nullptr, nullptr, false},
        {"", nullptr, nullptr, false},
        {"localhost:1080", "http://localhost:1080", "same-origin", true},
        {"localhost:1080", "http://localhost:1080/", nullptr, true},
        {"localhost:1080", "http://evil.example", nullptr, false},
        {"localhost:1080", "http://localhost:1081", nullptr, false},
        {"localhost:1080", "null", nullptr, false},
        {"localhost:1080", nullptr, "cross-site", false},
        {"localhost:1080", nullptr, "same-site", false},
        {"localhost:1080", nullptr, "none", true},
        {nullptr, "http://localhost:1080", nullptr, false},
    };
    for (const Case &c : cases) {
        ruz::RequestHeaders headers;
        headers.host = c.host;
        headers.origin = c.origin;
        headers.fetchSite = c.site;
        EXPECT_EQ(ruz::requestAllowed(headers, "scopehost"), c.allowed)
            << (c.host ? c.host : "-") << " " << (c.origin ? c.origin : "-") << " " << (c.site ? c.site : "-");
    }
}

// A connection's first bytes: a method and a blank go to the library, which
// reads the rest; anything else after the method (or no method) is
// malformed; a method not yet ended waits.
// Where a reply ends decides where the next request of its connection is
// judged: its head, then a body of its length, chunked, or none (HEAD,
// 204, 304), an interim 100 before the final reply; one without a length
// ends only at the close. Read whole and a byte at a time, with the next
// reply's bytes behind it.
TEST(ServerReplyFrame, AReplyEndsWhereItsFramingSays)
{
    const struct {
        const char *name;
        std::string reply;
        bool headRequest;
        bool ends;
        bool closes;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, true, false},
        {"empty", "HTTP/1.1 200 OK\r\ncontent-length: 0\r\n\r\n", false, true, false},
        {"close", "HTTP/1.1 400 Bad Request\r\nConnection: keep-alive, Close\r\nContent-Length: 0\r\n\r\n", false,
         true, true},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\nA\r\n0123456789\r\n0\r\n\r\n",
         false, true, false},
        {"trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX-T: 1\r\n\r\n", false, true, false},
        {"head", "HTTP/1.1 200 OK\r\nContent-Length: 27\r\n\r\n", true, true, false},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, true, false},
        {"interim", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false, true, false},
        {"until close", "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\nbody", false, false, true},
        {"bad chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, false, false},
    };
    const std::string next = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx";
    for (const auto &c : cases) {
        const std::string bytes = c.reply + next;
        ruz::ReplyFrame whole(c.headRequest);
        const std::size_t taken = whole.take(bytes.data(), bytes.size());
        EXPECT_EQ(whole.ended(), c.ends) << c.name;
        EXPECT_EQ(taken, c.ends ? c.reply.size() : bytes.size()) << c.name;
        EXPECT_EQ(whole.closes(), c.closes) << c.name;
        ruz::ReplyFrame pieces(c.headRequest);
        std::size_t at = 0;
        while (at < bytes.size() && !pieces.ended())
            at += pieces.take(bytes.data() + at, 1);
        EXPECT_EQ(at, taken) << c.name;
    }
}

TEST(ServerHead, TheRequestLineStartIsJudgedFirst)
{
    using L = ruz::LineStart;
    const std::pair<std::string, L> cases[] = {
        {"GET / HTTP/1.1\r\n", L::Served},
        {"GET ", L::Served},
        {"get /", L::Served},
        {"M-SEARCH * HTTP/1.1", L::Served},
        {"\r\n\nGET / HTTP/1.1", L::Served},
        {"", L::Incomplete},
        {"GE", L::Incomplete},
        {"\r\n", L::Incomplete},
        {"\r", L::Incomplete},
        {"GET\t/ HTTP/1.1", L::Malformed},
        {"GARBAGE\r\n\r\n", L::Malformed},
        {"GARBAGE\n", L::Malformed},
        {" GET / HTTP/1.1", L::Malformed},
        {"\tGET / HTTP/1.1", L::Malformed},
        {"\rGET / HTTP/1.1", L::Malformed},
        {std::string("GE\0T / HTTP/1.1", 15), L::Malformed},
        {"G(T / HTTP/1.1", L::Malformed},
        {"GET\x80 /", L::Malformed},
    };
    for (const auto &c : cases)
        EXPECT_EQ(int(ruz::judgeLineStart(c.first.data(), c.first.size())), int(c.second)) << c.first;
}

namespace {

// A board side for the preview protocol: the picture may grow between the
// size-only request and the full one.
struct FakeSlots {
    std::string picture;
    std::string grownPicture; // taken after the first size-only request
    int sizeOnlyCalls = 0;
    int fullCalls = 0;
};
FakeSlots g_slots;

unsigned int fakeMediaCmd(void *, MEDIACMD *cmd)
{
    if (cmd->validMask & 0x40000) {
        cmd->extra1 = int32_t(g_slots.picture.size());
        cmd->validMask |= MCMD_VALID_EXTRA1 | MCMD_VALID_VALUE | MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3;
        if (++g_slots.sizeOnlyCalls == 1 && !g_slots.grownPicture.empty())
            g_slots.picture = g_slots.grownPicture;
        return 0;
    }
    ++g_slots.fullCalls;
    if (g_slots.picture.empty()) {
        cmd->size = 85;
        return 0;
    }
    if (cmd->size < 76 + g_slots.picture.size()) {
        cmd->size = 76;
        return 0;
    }
    std::memcpy(cmd->text, g_slots.picture.data(), g_slots.picture.size());
    cmd->size = uint32_t(76 + g_slots.picture.size());
    cmd->validMask |= MCMD_VALID_EXTRA1 | MCMD_VALID_VALUE | MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3 | MCMD_VALID_TEXT;
    return 0;
}

} // namespace

// A size-only block reaches the program's GUI thread: it is sent only when
// the picture's size is not known or a full block did not hold it.
TEST(ServerPreview, FetchesWithABlockLargeEnough)
{
    struct Case {
        std::string picture, grown;
        std::size_t expected;
        ruz::PreviewResult result;
        std::string bytes;
        int sizeOnlyCalls, fullCalls;
    };
    const std::string big(10000, 'j');
    const std::string huge(200000, 'h');
    const Case cases[] = {
        {"", "", 0, ruz::PreviewResult::NoPicture, "", 1, 1},
        {"", "", 100, ruz::PreviewResult::NoPicture, "", 0, 1},
        {"jpeg", "", 0, ruz::PreviewResult::Picture, "jpeg", 1, 1},
        {"small", big, 0, ruz::PreviewResult::Picture, big, 2, 2},
        // The last picture's size known: one full block with room to spare.
        {big, "", big.size(), ruz::PreviewResult::Picture, big, 0, 1},
        {big + big, "", big.size(), ruz::PreviewResult::Picture, big + big, 0, 1},
        // Far larger than the last one: its size asked, then fetched.
        {huge, "", big.size(), ruz::PreviewResult::Picture, huge, 1, 2},
    };
    for (const Case &c : cases) {
        g_slots = {c.picture, c.grown, 0, 0};
        std::string jpeg;
        EXPECT_EQ(int(ruz::fetchPreview(fakeMediaCmd, 2, c.expected, jpeg)), int(c.result)) << c.picture.size();
        EXPECT_EQ(jpeg, c.bytes);
        EXPECT_EQ(g_slots.sizeOnlyCalls, c.sizeOnlyCalls) << c.picture.size() << " " << c.expected;
        EXPECT_EQ(g_slots.fullCalls, c.fullCalls) << c.picture.size() << " " << c.expected;
    }
    std::string jpeg;
    EXPECT_EQ(int(ruz::fetchPreview(nullptr, 0, 0, jpeg)), int(ruz::PreviewResult::Failed));
}

// However many clients ask, a panel's picture is fetched at most once an
// interval; the requests in between share it, each panel on its own.
TEST(ServerPreview, ClientsShareOnePictureAnInterval)
{
    g_slots = {"first", "", 0, 0};
    ruz::PreviewCache cache;
    const int64_t start = 5000;
    const auto fetch = [&](int panel, int64_t now) {
        const ruz::PreviewCache::Preview preview = cache.fetch(fakeMediaCmd, panel, now);
        EXPECT_EQ(int(preview.result), int(ruz::PreviewResult::Picture));
        return preview.jpeg ? *preview.jpeg : std::string("(none)");
    };
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(fetch(2, start + i * 10), "first");
    EXPECT_EQ(g_slots.fullCalls, 1);
    g_slots.picture = "second";
    const int64_t next = start + ruz::PreviewCache::kPreviewIntervalMs;
    EXPECT_EQ(fetch(2, next - 1), "first");
    EXPECT_EQ(fetch(2, next), "second");
    EXPECT_EQ(g_slots.fullCalls, 2);
    // The refill knew the picture's size: no size-only block beside the first.
    EXPECT_EQ(g_slots.sizeOnlyCalls, 1);
    // Another panel, and the whole view for anything out of range.
    fetch(3, next);
    fetch(99, next);
    fetch(0, next);
    EXPECT_EQ(g_slots.fullCalls, 4);
    // A failed fetch is tried again by the next request.
    EXPECT_EQ(int(cache.fetch(nullptr, 4, next).result), int(ruz::PreviewResult::Failed));
    EXPECT_EQ(fetch(4, next), "second");
}

namespace {

// Whether `seen` comes true within `ceiling` (a bound against a hang only:
// the wait ends as soon as it does).
bool waitFor(const std::function<bool()> &seen, std::chrono::seconds ceiling = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + ceiling;
    while (!seen()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::atomic<int> g_commands{0};
std::atomic<int> g_waiting{0};
std::atomic<bool> g_release{false};

// Streamed replies of "stream=N": N bytes of a counting pattern, read in
// the library's pieces.
struct CountingStream {
    long size;
    long sent = 0;
};
std::atomic<int> g_streamsRead{0};     // streams that have sent a piece
std::atomic<int> g_streamsReleased{0};

long readCounting(void *context, char *buffer, size_t room)
{
    CountingStream *stream = static_cast<CountingStream *>(context);
    if (stream->sent == 0)
        ++g_streamsRead;
    const long n = std::min(long(room), stream->size - stream->sent);
    for (long i = 0; i < n; ++i)
        buffer[i] = char('a' + (stream->sent + i) % 26);
    stream->sent += n;
    return n;
}

void releaseCounting(void *context)
{
    delete static_cast<CountingStream *>(context);
    ++g_streamsReleased;
}

unsigned int echoCommand(char *request, char *&reply)
{
    ++g_commands;
    if (!std::strstr(request, "korvanecmd?"))
        return HKX_HTTP_NO_COMMAND;
    if (const char *size = std::strstr(request, "stream=")) {
        auto *stream = static_cast<HkxReplyStream *>(KVAlloc(sizeof(HkxReplyStream)));
        stream->context = new CountingStream{std::atol(size + 7)};
        stream->read = readCounting;
        stream->release = releaseCounting;
        reply = reinterpret_cast<char *>(stream);
        return HKX_HTTP_STREAM;
    }
    if (std::strstr(request, "busy"))
        return HKX_HTTP_BUSY;
    if (std::strstr(request, "slow")) { // a command waiting for the GUI thread until released
        ++g_waiting;
        waitFor([] { return g_release.load(); }, std::chrono::seconds(10));
    }
    const std::string text = std::string("{\"request\":\"") + request + "\"}";
    reply = static_cast<char *>(KVAlloc(text.size() + 1));
    std::memcpy(reply, text.data(), text.size());
    return unsigned(text.size());
}

class Server : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = tempPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(base + "/www");
        std::ofstream(base + "/www/index.html") << "<html>page</html>";
        std::ofstream(base + "/secret.txt") << "secret";
        fs::create_symlink(base + "/secret.txt", base + "/www/link.html");
        hkxTestSetPageFolder((base + "/www").c_str());
        start("");
    }
    void TearDown() override
    {
        hkxQuit();
        hkxTestSetPageFolder(nullptr);
        hkxTestSetRequestDeadlineMs(0);
        hkxTestSetClock(nullptr);
        for (int s : sockets)
            close(s);
    }
    // A connection from source (an address of 127.0.0.0/8), with text sent.
    int connectFrom(const char *source, const std::string &text = {})
    {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, source, &a.sin_addr);
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        a.sin_port = htons(uint16_t(hkxTestBoundPort()));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        EXPECT_EQ(connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        if (!text.empty()) {
            EXPECT_EQ(write(s, text.data(), text.size()), ssize_t(text.size()));
        }
        sockets.push_back(s);
        return s;
    }
    // Adds what the server sends within a short while to got: false once it
    // has closed.
    static bool readMore(int s, std::string &got)
    {
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            return true;
        char buffer[4096];
        const ssize_t n = read(s, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, std::size_t(n));
        return n > 0;
    }
    // What the server sends until it closes, or "open" after waitMs.
    static std::string readUntilClosed(int s, int waitMs)
    {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (std::chrono::steady_clock::now() < end)
            if (!readMore(s, got))
                return got.empty() ? "closed" : got;
        return "open";
    }
    // Whether the server ends the connection with a reset (dropping what it
    // still had queued) rather than after sending all of it: reads until the
    // end, within a ceiling against a hang.
    static bool endsWithReset(int s)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{s, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            char buffer[65536];
            const ssize_t n = read(s, buffer, sizeof buffer);
            if (n < 0)
                return errno == ECONNRESET;
            if (n == 0)
                return false;
        }
        return false;
    }
    std::vector<int> sockets;
    void start(const char *allowFrom)
    {
        uint32_t port = 0;
        kvCFGValueDword(KVCFG_SHARED, "HKX\\NetServer", "Port", &port, 1);
        kvCFGValueString(KVCFG_SHARED, "HKX\\NetServer", "AllowFrom", const_cast<char *>(allowFrom), nullptr, 1);
        ASSERT_EQ(hkxInit(), 0);
        hkxHttpdCallback(echoCommand);
        httpdSetMediaCmd(0, fakeMediaCmd);
        ASSERT_EQ(hkxStart(), 0);
        ASSERT_GT(hkxTestBoundPort(), 0);
        url = "http://127.0.0.1:" + std::to_string(hkxTestBoundPort());
    }
    // "code type" of a curl request, the body into body.
    std::string curl(const std::string &arguments, std::string *body = nullptr)
    {
        const std::string out = base + "/body";
        std::string status;
        runCommand("curl -s -m 10 -o '" + out + "' -w '%{http_code} %{content_type}' " + arguments, &status);
        if (body) {
            const auto bytes = readFileBytes(out);
            body->assign(bytes.begin(), bytes.end());
        }
        return status;
    }
    std::string base;
    std::string url;
};

} // namespace

TEST_F(Server, ServesThePageCommandsAndPreviews)
{
    std::string body;
    EXPECT_EQ(curl("'" + url + "/'", &body), "200 text/html; charset=utf-8");
    EXPECT_EQ(body, "<html>page</html>");
    EXPECT_EQ(curl("'" + url + "/korvanecmd?setscope=&key=a%20b%252e'", &body), "200 application/json");
    EXPECT_EQ(body, "{\"request\":\"/korvanecmd?setscope=&key=a b%2e\"}");
    EXPECT_EQ(curl("'" + url + "/korvanecmd?busy'"), "503 ");
    EXPECT_EQ(curl("'" + url + "/nothing'"), "404 ");

    g_slots = {"JPEGDATA", "", 0, 0};
    std::string headers;
    runCommand("curl -s -m 10 -D - -o /dev/null '" + url + "/preview?panel=2'", &headers);
    EXPECT_NE(headers.find("200"), std::string::npos);
    EXPECT_NE(headers.find("Cache-Control: no-store"), std::string::npos);
    EXPECT_EQ(curl("'" + url + "/preview?panel=2'", &body), "200 image/jpeg");
    EXPECT_EQ(body, "JPEGDATA");
    g_slots = {"", "", 0, 0};
    EXPECT_EQ(curl("'" + url + "/preview'"), "204 ");
}

TEST_F(Server, TraversalNeverLeavesThePageFolder)
{
    const char *targets[] = {"/../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt", "/%2E%2E%2Fsecret.txt",
                             "//secret.txt",    "/link.html",         "/www/../secret.txt", "/./index.html",
                             "/%252e%252e/secret.txt"};
    for (const char *target : targets) {
        std::string body;
        const std::string status = curl("--path-as-is '" + url + target + "'", &body);
        EXPECT_EQ(status.substr(0, 3), "404") << target;
        EXPECT_EQ(body.find("secret"), std::string::npos) << target;
    }
}

TEST_F(Server, OversizedRequestsAreRefused)
{
    EXPECT_EQ(curl("'" + url + "/korvanecmd?" + std::string(9000, 'a') + "'").substr(0, 3), "414");
    std::string big;
    for (int i = 0; i < 20; ++i)
        big += " -H 'X-Pad" + std::to_string(i) + ": " + std::string(1000, 'p') + "'";
    const std::string headers = curl(big + " '" + url + "/'").substr(0, 3);
    EXPECT_TRUE(headers == "431" || headers == "413") << headers;
    EXPECT_EQ(curl("--data-binary 'body' '" + url + "/korvanecmd?getscopenumber'").substr(0, 3), "413");
    EXPECT_EQ(curl("-X PUT '" + url + "/'").substr(0, 3), "405");
}

TEST_F(Server, OtherSitesAndPeersGetForbidden)
{
    const std::string port = std::to_string(hkxTestBoundPort());
    EXPECT_EQ(curl("-H 'Host: evil.example' '" + url + "/'").substr(0, 3), "403");
    EXPECT_EQ(curl("-H 'Origin: http://evil.example' '" + url + "/korvanecmd?x'").substr(0, 3), "403");
    EXPECT_EQ(curl("-H 'Sec-Fetch-Site: cross-site' '" + url + "/korvanecmd?x'").substr(0, 3), "403");
    EXPECT_EQ(curl("-H 'Origin: http://127.0.0.1:" + port + "' '" + url + "/korvanecmd?x'").substr(0, 3), "200");
    EXPECT_EQ(curl("'http://localhost:" + port + "/'").substr(0, 3), "200");

    hkxQuit();
    start("10.77.0.0/16");
    EXPECT_EQ(curl("'" + url + "/'").substr(0, 3), "000"); // closed at accept
    hkxQuit();
    start("127.0.0.1, ::1");
    EXPECT_EQ(curl("'" + url + "/'").substr(0, 3), "200");
}

TEST_F(Server, SlowClientsDoNotStarveOthers)
{
    // Connections that send half a request and stay open, from peers that
    // are refused and from others that are allowed.
    hkxQuit();
    start("127.0.0.1, 127.0.0.3");
    const std::string half = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 0; i < 32; ++i) {
        connectFrom("127.0.0.2", half);
        connectFrom("127.0.0.3", half);
        connectFrom("127.0.0.4", half);
    }
    EXPECT_EQ(curl("-m 3 '" + url + "/'").substr(0, 3), "200");
}

TEST_F(Server, RefusedPeersAreClosedAtAcceptAndOnePeerHoldsAFewConnections)
{
    hkxQuit();
    start("127.0.0.1, 127.0.0.3");
    // Not in the allow list: closed before a byte is read, nothing answered.
    EXPECT_EQ(readUntilClosed(connectFrom("127.0.0.2"), 2000), "closed");
    // An allowed peer holding its share of connections with half requests:
    // the ones beyond it are closed at once, other peers are served.
    const std::string half = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    std::vector<int> held;
    for (int i = 0; i < 24; ++i)
        held.push_back(connectFrom("127.0.0.3", half));
    int closed = 0;
    for (int s : held)
        closed += readUntilClosed(s, 100) == "closed";
    EXPECT_EQ(closed, 24 - 16);
    EXPECT_EQ(curl("-m 3 '" + url + "/'").substr(0, 3), "200");
}

TEST_F(Server, ARequestMustArriveWholeWithinTheDeadline)
{
    hkxTestSetRequestDeadlineMs(400);
    // One header line every 100 ms: each byte used to restart the timeout.
    const int s = connectFrom("127.0.0.1", "GET / HTTP/1.1\r\n");
    const auto begin = std::chrono::steady_clock::now();
    std::string state = "open";
    for (int i = 0; i < 30 && state == "open"; ++i) {
        const std::string line = "X-Slow" + std::to_string(i) + ": 1\r\n";
        if (write(s, line.data(), line.size()) < 0)
            break;
        state = readUntilClosed(s, 100);
    }
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_NE(state, "open");
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    // A whole request sent at once still passes.
    EXPECT_EQ(curl("-m 3 '" + url + "/'").substr(0, 3), "200");
}

TEST_F(Server, VeryManyParametersAreRefusedAtOnce)
{
    // Very many parameters: refused at once (they used to leave the request
    // unanswered until the idle timeout).
    std::string many;
    for (int i = 0; i < 1000; ++i)
        many += "&a";
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(curl("-m 5 '" + url + "/korvanecmd?getscopenumber" + many + "'").substr(0, 3), "414");
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
}

TEST_F(Server, HeadRunsNothingAndPagesTakeAQuery)
{
    g_slots = {"JPEGDATA", "", 0, 0}; // the fetches of the tests before do not count
    const int before = g_commands;
    std::string headers;
    runCommand("curl -s -m 10 -I '" + url + "/korvanecmd?setscopenumber=&key=1'", &headers);
    EXPECT_EQ(headers.rfind("HTTP/1.1 200", 0), 0u) << headers;
    EXPECT_NE(headers.find("application/json"), std::string::npos);
    runCommand("curl -s -m 10 -o /dev/null -I '" + url + "/preview?panel=1'", &headers);
    EXPECT_EQ(g_commands, before);
    EXPECT_EQ(g_slots.fullCalls, 0);

    std::string body;
    EXPECT_EQ(curl("'" + url + "/index.html?v=2'", &body).substr(0, 3), "200");
    EXPECT_EQ(body, "<html>page</html>");
    EXPECT_EQ(curl("'" + url + "/?v=2'").substr(0, 3), "200");
    EXPECT_EQ(curl("'" + url + "/missing.html?v=2'").substr(0, 3), "404");
    EXPECT_EQ(g_commands, before); // a page with a query is no command
}

TEST_F(Server, CommandsFromOtherSitesPagesAreRefused)
{
    const std::string port = std::to_string(hkxTestBoundPort());
    const struct {
        std::string referer;
        std::string target;
        const char *status;
    } cases[] = {
        {"http://evil.example/attack.html", "/korvanecmd?setscopenumber=&key=4", "403"},
        {"http://evil.example/", "/preview?panel=1", "403"},
        {"http://127.0.0.1:" + port + "/", "/korvanecmd?setscopenumber=&key=4", "200"},
        {"http://127.0.0.1:" + port, "/korvanecmd?getscopenumber", "200"},
        {"http://127.0.0.1:1/", "/korvanecmd?getscopenumber", "403"},
        // A link from anywhere may open the page itself.
        {"http://evil.example/", "/", "200"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(curl("-H 'Referer: " + c.referer + "' '" + url + c.target + "'").substr(0, 3), c.status)
            << c.referer << " " << c.target;
}

TEST_F(Server, RequireRemoteHeaderGuardsEveryChangingCommand)
{
    EXPECT_EQ(curl("'" + url + "/korvanecmd?setscopenumber=&key=4'").substr(0, 3), "200"); // off by default
    uint32_t on = 1;
    kvCFGValueDword(KVCFG_SHARED, "HKX\\NetServer", "RequireRemoteHeader", &on, 1);
    hkxQuit();
    start("");
    on = 0;
    kvCFGValueDword(KVCFG_SHARED, "HKX\\NetServer", "RequireRemoteHeader", &on, 1);
    const struct {
        const char *header;
        const char *target;
        const char *status;
    } cases[] = {
        {"", "/korvanecmd?setscopenumber=&key=4", "403"},
        {"", "/korvanecmd?SetScope=&x=0&y=0&key=vector", "403"},
        {"", "/korvanecmd?remoteinput&KeyDown=48,0,1", "403"},
        {"", "/korvanecmd?getscopenumber", "200"},
        {"", "/", "200"},
        {"-H 'X-Viremo-Remote: 1' ", "/korvanecmd?setscopenumber=&key=4", "200"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(curl(std::string(c.header) + "'" + url + c.target + "'").substr(0, 3), c.status)
            << c.header << c.target;
}

TEST_F(Server, AQueryNeverWaitsBehindCommandsThatWaitForTheGui)
{
    // More waiting commands than a pool has threads, each on a connection of
    // its own from another address; they wait until the query has answered.
    g_release = false;
    g_waiting = 0;
    std::vector<std::thread> waiting;
    for (int i = 0; i < 24; ++i)
        waiting.emplace_back([this, i] {
            runCommand("curl -s -m 20 -o /dev/null --interface 127.0.0." + std::to_string(10 + i) + " '" + url +
                       "/korvanecmd?slow'");
        });
    waitFor([] { return g_waiting >= 24; });
    EXPECT_EQ(g_waiting, 24);
    std::string body;
    EXPECT_EQ(curl("-m 5 '" + url + "/korvanecmd?getscopenumber'", &body).substr(0, 3), "200");
    EXPECT_EQ(g_release, false); // answered while all of them still waited
    g_release = true;
    for (std::thread &t : waiting)
        t.join();
}

namespace {

// Python's own HTTP parser reads every reply the server sends for the raw
// bytes of each further argument, each on a connection of its own: a line
// "status connection-header body-bytes" for each reply (with "+head" when a
// body holds a header block), then "closed", or "open" when the server keeps
// the connection.
const char kReplyReader[] = R"(
import http.client, socket, sys
for request in sys.argv[2:]:
    sock = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
    sock.sendall(request.encode().decode("unicode_escape").encode("latin-1"))
    sock.settimeout(1.0)
    source = sock.makefile("rb")
    class Stream:  # one reader for every reply, which no reply closes
        def makefile(self, *args, **kwargs):
            return self
        def __getattr__(self, name):
            return getattr(source, name)
        def close(self):
            pass
    try:
        while True:
            reply = http.client.HTTPResponse(Stream())
            reply.begin()
            body = reply.read()
            print(reply.status, reply.getheader("Connection", "-"), len(body), "+head" if b"HTTP/1." in body else "")
            if reply.will_close:
                break
        print("closed" if source.read() == b"" else "more")
    except socket.timeout:
        print("open")
    except http.client.RemoteDisconnected:
        print("closed")
    sock.close()
)";

// Raw requests, each on a connection of its own: the replies Python's
// parser reads for each, and how many reached the command callback.
struct RawCase {
    std::string request;
    std::string replies;
    int commands;
};

void expectReplies(const std::string &base, const std::vector<RawCase> &cases)
{
    const std::string script = base + "/replies.py";
    std::ofstream(script) << kReplyReader;
    std::string requests, expected;
    int commands = 0;
    for (const RawCase &c : cases) {
        requests += " '" + c.request + "'";
        expected += c.replies;
        commands += c.commands;
    }
    const int before = g_commands;
    std::string replies;
    runCommand("python3 '" + script + "' " + std::to_string(hkxTestBoundPort()) + requests, &replies);
    EXPECT_EQ(replies, expected);
    EXPECT_EQ(g_commands - before, commands);
}

} // namespace

TEST_F(Server, MalformedContentLengthGetsOneWellFormedRefusal)
{
    const std::string get = "GET /korvanecmd?x HTTP/1.1\\r\\nHost: 127.0.0.1\\r\\n";
    const std::string ok = "200 - 27 \n"; // {"request":"/korvanecmd?x"}
    expectReplies(base, {
        {get + "Content-Length: -1\\r\\n\\r\\n", "400 close 0 \nclosed\n", 0},
        {get + "Content-Length: 99999999999999999999\\r\\n\\r\\n", "400 close 0 \nclosed\n", 0},
        {get + "Content-Length: 12ab\\r\\n\\r\\n", "400 close 0 \nclosed\n", 0},
        {get + "Content-Length: 0\\r\\nContent-Length: 5\\r\\n\\r\\nhello", "400 close 0 \nclosed\n", 0},
        // A body is refused, and never read as the next request.
        {get + "Content-Length: 30\\r\\n\\r\\nGET /korvanecmd?y HTTP/1.1\\r\\n\\r\\n", "413 close 0 \nclosed\n", 0},
        // Nor when its length or encoding is spelled loosely: a blank
        // before the colon, a folded line.
        {get + "Content-Length : 30\\r\\n\\r\\nGET /korvanecmd?y HTTP/1.1\\r\\n\\r\\n", "400 close 0 \nclosed\n", 0},
        {get + "Content-Length\\t: 30\\r\\n\\r\\nGET /korvanecmd?y HTTP/1.1\\r\\n\\r\\n", "400 close 0 \nclosed\n", 0},
        {get + "Transfer-Encoding :chunked\\r\\n\\r\\n0\\r\\n\\r\\n", "400 close 0 \nclosed\n", 0},
        {get + "X-Pad: 1\\r\\n Transfer-Encoding: chunked\\r\\n\\r\\n1e\\r\\nGET /korvanecmd?y HTTP/1.1\\r\\n\\r\\n\\r\\n0\\r\\n\\r\\n",
         "400 close 0 \nclosed\n", 0},
        {get + "Transfer-Encoding:\\r\\n chunked\\r\\n\\r\\n1e\\r\\nGET /korvanecmd?y HTTP/1.1\\r\\n\\r\\n\\r\\n0\\r\\n\\r\\n",
         "400 close 0 \nclosed\n", 0},
        {get + "Content-Length:\\r\\n\\t30\\r\\n\\r\\nGET /korvanecmd?y HTTP/1.1\\r\\n\\r\\n", "400 close 0 \nclosed\n", 0},
        // A fold inside any header, the harmless ones too (the library
        // would serve it under a name glued from both lines).
        {get + "X-Pad: 1\\r\\n folded\\r\\n\\r\\n", "400 close 0 \nclosed\n", 0},
        {get + "X-Pad: 1\\r\\n\\t-Extra: 2\\r\\nX-More: 3\\r\\n\\r\\n", "400 close 0 \nclosed\n", 0},
        {get + "X-Pad:\\r\\n \\r\\n\\r\\n", "400 close 0 \nclosed\n", 0},
        // Behind a good request on the same connection.
        {get + "\\r\\n" + get + "Content-Length: -1\\r\\n\\r\\n", ok + "400 close 0 \nclosed\n", 1},
        // Well-formed lengths of no body keep the connection.
        {get + "Content-Length:  0 \\r\\n\\r\\n" + get + "Content-Length: 0\\r\\nContent-Length: 0\\r\\n\\r\\n",
         ok + ok + "open\n", 2},
        // Blanks and tabs after a colon, an empty value: one line each.
        {get + "X-A:\\t \\t1 2\\r\\nX-B:\\r\\nX-C:x\\r\\n\\r\\n", ok + "open\n", 1},
    });
    // curl sees one status line and one header block.
    std::string reply;
    runCommand("curl -s -i -m 5 -H 'Content-Length: -1' '" + url + "/korvanecmd?x'", &reply);
    EXPECT_EQ(reply.rfind("HTTP/1.1 400", 0), 0u) << reply;
    EXPECT_EQ(reply.find("HTTP/", 1), std::string::npos) << reply;
}

// What the library would read past or cut short: a bare CR, a NUL or
// another control byte anywhere in the head, and a Host that is malformed,
// doubled or (in HTTP/1.1) missing. Each gets 400 and a close, and nothing
// of it runs.
TEST_F(Server, HiddenOrStrayBytesInTheHeadGetARefusal)
{
    const std::string host = "Host: 127.0.0.1\\r\\n";
    const std::string line = "GET /korvanecmd?x HTTP/1.1\\r\\n";
    const std::string refused = "400 close 0 \nclosed\n";
    const std::string ok = "200 - 27 \n"; // {"request":"/korvanecmd?x"}
    const std::string second = "GET /korvanecmd?setscopenumber=&key=2 HTTP/1.1\\r\\n" + host + "\\r\\n";
    expectReplies(base, {
        // A bare CR inside a value would hide the header behind it here,
        // while a peer in front may take it for a line end (and the second
        // request for a body).
        {line + host + "X-A: a\\rContent-Length: 72\\r\\n\\r\\n" + second, refused, 0},
        {line + host + "X-A: a\\r\\r\\n\\r\\n", refused, 0},
        {line + host + "X-\\rA: a\\r\\n\\r\\n", refused, 0},
        {line + "Host: 127.0.0.1\\r\\r\\n\\r\\n", refused, 0},
        // A NUL cuts a value or the target short; what follows it would
        // be read by nobody here.
        {line + host + "X-A: a\\x00Content-Length: 72\\r\\n\\r\\n" + second, refused, 0},
        {line + "X-A: a\\x00zz\\r\\n" + host + "\\r\\n", refused, 0},
        {"GET /korvanecmd?key=vector\\x00XYZ HTTP/1.1\\r\\n" + host + "\\r\\n", refused, 0},
        {"GET /korvanecmd?setscopenumber=&key=4\\x00abc HTTP/1.1\\r\\n" + host + "\\r\\n", refused, 0},
        // Other control bytes in the target or a value.
        {"GET /korvanecmd?x\\ry HTTP/1.1\\r\\n" + host + "\\r\\n", refused, 0},
        {"GET /korvanecmd?x\\x01y HTTP/1.1\\r\\n" + host + "\\r\\n", refused, 0},
        {"GET /korvanecmd?x\\ty HTTP/1.1\\r\\n" + host + "\\r\\n", refused, 0},
        {line + host + "X-A: a\\x7fb\\r\\n\\r\\n", refused, 0},
        // The Host: malformed, doubled, or missing from an HTTP/1.1 request.
        {line + "Host: [::1]evil\\r\\n\\r\\n", refused, 0},
        {line + "Host: 127.0.0.1:80x\\r\\n\\r\\n", refused, 0},
        {line + "Host: 127.0.0.1\\r\\nHost: 127.0.0.1\\r\\n\\r\\n", refused, 0},
        {line + "\\r\\n", refused, 0},
        // Behind a good request on the same connection: its head ends where
        // the library ends it, and the next is judged as a whole.
        {line + host + "\\r\\n" + line + host + "X-A: a\\r\\r\\n\\r\\n" + second, ok + refused, 1},
        {line + host + "\\r\\n" + line + host + "X-A: a\\rContent-Length: 72\\r\\n\\r\\n" + second, ok + refused, 1},
        // What stays served: HTTP/1.0 without a Host, bracketed and named
        // hosts with ports, tabs and obs-text in a value, LF line ends.
        {"GET /korvanecmd?x HTTP/1.0\\r\\n\\r\\n", "200 close 27 \nclosed\n", 1},
        {line + "Host: [::1]:1080\\r\\nX-A: a\\tb \\xe9\\r\\n\\r\\n", ok + "open\n", 1},
        {"GET /korvanecmd?x HTTP/1.1\\nHost: localhost:1080\\nX-A: a \\n\\n", ok + "open\n", 1},
    });
}

// The access headers count once each: a second copy would be judged by
// nobody here while a browser or a proxy may act on it. The Host and the
// target take the forms the standard asks a server to accept.
TEST_F(Server, AccessHeadersAndTheHostAreReadAsTheStandardWrites)
{
    const std::string port = std::to_string(hkxTestBoundPort());
    const std::string own = "http://127.0.0.1:" + port;
    const std::string host = "Host: 127.0.0.1:" + port + "\\r\\n";
    const std::string line = "GET /korvanecmd?x HTTP/1.1\\r\\n";
    const std::string refused = "400 close 0 \nclosed\n";
    const std::string ok = "200 - 27 \nopen\n"; // {"request":"/korvanecmd?x"}
    expectReplies(base, {
        {line + host + "Origin: " + own + "\\r\\nOrigin: http://evil.example\\r\\n\\r\\n", refused, 0},
        {line + host + "Origin: " + own + "\\r\\norigin: " + own + "\\r\\n\\r\\n", refused, 0},
        {line + host + "Referer: " + own + "/\\r\\nReferer: http://evil.example/\\r\\n\\r\\n", refused, 0},
        {line + host + "Sec-Fetch-Site: same-origin\\r\\nSec-Fetch-Site: cross-site\\r\\n\\r\\n", refused, 0},
        {line + host + "Origin: " + own + "\\r\\nReferer: " + own + "/\\r\\nSec-Fetch-Site: same-origin\\r\\n\\r\\n",
         ok, 1},
        // Optional white space around the Host is no part of it.
        {line + "Host: 127.0.0.1 \\r\\n\\r\\n", ok, 1},
        {line + "Host: 127.0.0.1\\t\\r\\n\\r\\n", ok, 1},
        {line + "Host: 127.0.0.1 x\\r\\n\\r\\n", refused, 0},
        // An absolute-form target: its path is routed, its authority is the
        // Host's (and judged as a Host).
        {"GET http://127.0.0.1:" + port + "/korvanecmd?x HTTP/1.1\\r\\n" + host + "\\r\\n", ok, 1},
        {"GET HTTP://127.0.0.1:" + port + "/korvanecmd?x HTTP/1.1\\r\\n" + host + "\\r\\n", ok, 1},
        {"GET http://127.0.0.1/korvanecmd?x HTTP/1.1\\r\\nHost: 127.0.0.1\\r\\n\\r\\n", ok, 1},
        {"GET http://evil.example/korvanecmd?x HTTP/1.1\\r\\n" + host + "\\r\\n", refused, 0},
        {"GET http://127.0.0.1:1/korvanecmd?x HTTP/1.1\\r\\n" + host + "\\r\\n", refused, 0},
        {"GET http://[::1]evil/korvanecmd?x HTTP/1.1\\r\\nHost: [::1]evil\\r\\n\\r\\n", refused, 0},
        {"GET http://127.0.0.1:" + port + "/korvanecmd?x HTTP/1.0\\r\\n\\r\\n", "200 close 27 \nclosed\n", 1},
        {"GET http://evil.example/korvanecmd?x HTTP/1.0\\r\\n\\r\\n", "403 close 0 \nclosed\n", 0},
    });
}

// A request line whose target is neither a path nor this server's own
// absolute form, or whose separators are no blanks, is malformed: 400 and
// the connection closed, like every other malformed head.
TEST_F(Server, MalformedRequestLinesGetARefusalAndAClose)
{
    const std::string host = "Host: 127.0.0.1\\r\\n\\r\\n";
    const std::string refused = "400 close 0 \nclosed\n";
    const std::string good = "GET /korvanecmd?x HTTP/1.1\\r\\n" + host;
    const std::string ok = "200 - 27 \n"; // {"request":"/korvanecmd?x"}
    expectReplies(base, {
        {"GET ftp://127.0.0.1/korvanecmd?x HTTP/1.1\\r\\n" + host, refused, 0},
        {"GET korvanecmd?x HTTP/1.1\\r\\n" + host, refused, 0},
        {"GET /x%00y HTTP/1.1\\r\\n" + host, refused, 0},
        {"GET * HTTP/1.1\\r\\n" + host, refused, 0},
        // The library refuses a tab before the version itself, with a page.
        {"GET /korvanecmd?x\\tHTTP/1.1\\r\\n" + host, "400 close 117 \nclosed\n", 0},
        // An OPTIONS of the whole server is well formed: a method this
        // server does not take.
        {"OPTIONS * HTTP/1.1\\r\\n" + host, "405 close 0 \nclosed\n", 0},
        // Separators that are no blanks, or none at all: the library
        // finds no request line and used to close without a reply.
        {"GET\\t/korvanecmd?getscopenumber\\tHTTP/1.1\\r\\n" + host, refused, 0},
        {"GARBAGE\\r\\n\\r\\n", refused, 0},
        {"GET\\t/korvanecmd?x HTTP/1.1\\r\\n" + host, refused, 0},
        // An empty line before the request line is passed over.
        {"\\r\\nGET /korvanecmd?x HTTP/1.1\\r\\n" + host, "200 - 27 \nopen\n", 1},
        // The same for every later request of a kept-alive connection,
        // behind the replies before it: the library would read those lines
        // itself and close without a reply.
        {good + "GET\\t/korvanecmd?x\\tHTTP/1.1\\r\\n" + host, ok + refused, 1},
        {good + good + "GARBAGE\\r\\n\\r\\n" + good, ok + ok + refused, 2},
        {good + "\\r\\n\\r\\nGET\\t/korvanecmd?x HTTP/1.1\\r\\n" + host, ok + refused, 1},
        {good + "\\r\\nGET /korvanecmd?x HTTP/1.1\\r\\n" + host, ok + ok + "open\n", 2},
        {"GET /korvanecmd?x HTTP/1.1\\nHost: 127.0.0.1\\n\\nGET\\t/ HTTP/1.1\\n\\n", ok + refused, 1},
        {"GET /korvanecmd?x HTTP/1.0\\r\\nConnection: keep-alive\\r\\n\\r\\nGET\\t/ HTTP/1.0\\r\\n\\r\\n",
         "200 Keep-Alive 27 \n" + refused, 1},
        {good + std::string(2000, 'A'), ok + refused, 1},
    });
}

// A later request of a kept-alive connection is judged however its bytes
// arrive: one at a time after the reply before it, the line start of a
// malformed one, or of a good one, cut anywhere.
TEST_F(Server, ALaterRequestLineIsJudgedHoweverItArrives)
{
    const std::string good = "GET /korvanecmd?x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // The reply's status and its whole text, read up to the end of its body.
    const auto reply = [](int s) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            const std::size_t head = got.find("\r\n\r\n");
            if (head != std::string::npos) {
                const std::size_t length = got.find("Content-Length: ");
                const std::size_t body = length == std::string::npos ? 0 : std::stoul(got.substr(length + 16));
                if (got.size() >= head + 4 + body)
                    return got;
            }
            if (!readMore(s, got))
                break;
        }
        return got;
    };
    const auto byteByByte = [](int s, const std::string &text) {
        for (const char c : text)
            ASSERT_EQ(send(s, &c, 1, MSG_NOSIGNAL), 1);
    };
    const struct {
        std::string later;
        const char *status;
        bool stays;
    } cases[] = {
        {"GET\t/korvanecmd?x\tHTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 400", false},
        {"\r\nGARBAGE\r\n\r\n", "HTTP/1.1 400", false},
        {std::string(2000, 'G'), "HTTP/1.1 400", false},
        {"\r\n" + good, "HTTP/1.1 200", true},
    };
    for (const auto &c : cases) {
        const int s = connectFrom("127.0.0.1", good);
        EXPECT_EQ(reply(s).substr(0, 12), "HTTP/1.1 200") << c.later;
        byteByByte(s, c.later);
        const std::string second = reply(s);
        EXPECT_EQ(second.substr(0, 12), c.status) << c.later;
        if (c.stays) {
            byteByByte(s, good);
            EXPECT_EQ(reply(s).substr(0, 12), "HTTP/1.1 200") << c.later;
        } else {
            EXPECT_NE(second.find("Connection: close"), std::string::npos) << second;
            EXPECT_EQ(readUntilClosed(s, 30000), "closed") << c.later;
        }
    }
}

// A served connection holds three descriptors (its socket and its relay's
// pair): a start under the usual soft limit of 1024 raises it, within the
// hard limit, so the pool's bounds and not the descriptors decide who gets
// in.
TEST_F(Server, TheStartMakesRoomForTheConnectionsDescriptors)
{
    hkxQuit();
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 4096)
        GTEST_SKIP() << "a hard limit of " << limit.rlim_max << " open files";
    // In a child: the limit is the whole process's.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit usual = limit;
        usual.rlim_cur = 1024;
        if (setrlimit(RLIMIT_NOFILE, &usual) != 0 || hkxInit() != 0 || hkxStart() != 0)
            _exit(2);
        rlimit now{};
        _exit(getrlimit(RLIMIT_NOFILE, &now) == 0 && now.rlim_cur >= 3000 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The header count has a bound of its own beside the bytes: 1,000 small
// headers (about 10 KB) are served, one more gets 431.
TEST_F(Server, HeadersUpToTheirCountAreServed)
{
    const auto head = [](int count, const std::string &target) {
        std::string text = "GET " + target + " HTTP/1.1\\r\\nHost: 127.0.0.1\\r\\n";
        for (int i = 1; i < count; ++i)
            text += "X-" + std::to_string(i) + ": v\\r\\n";
        return text + "\\r\\n";
    };
    // Behind the longest target of the most parameters too.
    std::string longest = "/korvanecmd?x";
    for (int i = 0; i < 255; ++i)
        longest += "&p=" + std::string(27, 'a');
    ASSERT_LE(longest.size(), 8192u);
    const std::string echoed = "200 - " + std::to_string(longest.size() + 14) + " \nopen\n";
    expectReplies(base, {
        {head(1000, "/korvanecmd?x"), "200 - 27 \nopen\n", 1},
        {head(1000, longest), echoed, 1},
        {head(1001, "/korvanecmd?x"), "431 close 0 \nclosed\n", 0},
    });
}

TEST_F(Server, ManyAddressesTogetherCannotFillThePool)
{
    // Each address's share of slow-header connections, from 41 addresses:
    // more than the pool holds.
    const std::string half = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int address = 0; address < 41; ++address)
        for (int i = 0; i < 16; ++i)
            connectFrom(("127.0.1." + std::to_string(10 + address)).c_str(), half);
    // An address that holds few connections always gets in.
    int served = 0;
    // The first may wait while the server works through the connections
    // above on a loaded machine: the bound only catches a hang.
    for (int i = 0; i < 60; ++i)
        served += curl("-m 60 --interface 127.0.2.1 '" + url + "/'").substr(0, 3) == "200";
    EXPECT_EQ(served, 60);
}

TEST_F(Server, StreamedRepliesArriveWholeAndStopAtTheQuit)
{
    g_streamsReleased = 0;
    std::string body;
    EXPECT_EQ(curl("'" + url + "/korvanecmd?stream=1000000'", &body), "200 application/json");
    ASSERT_EQ(body.size(), 1000000u);
    EXPECT_EQ(body.substr(0, 3), "abc");
    EXPECT_EQ(body[999999], char('a' + 999999 % 26));
    EXPECT_EQ(curl("'" + url + "/korvanecmd?stream=0'", &body), "200 application/json");
    EXPECT_EQ(body, "");
    // The server releases a stream once it has sent the whole reply, which
    // on a loaded machine may be after curl has it all.
    waitFor([] { return g_streamsReleased >= 2; });
    ASSERT_EQ(g_streamsReleased, 2);

    // Slow readers of large replies do not hold up the quit: each stream
    // stops and is released.
    g_streamsRead = 0;
    g_streamsReleased = 0;
    std::vector<std::thread> readers;
    for (int i = 0; i < 16; ++i)
        readers.emplace_back([this] {
            runCommand("curl -s -m 120 -o /dev/null --limit-rate 100k '" + url + "/korvanecmd?stream=100000000'");
        });
    waitFor([] { return g_streamsRead >= 16; });
    ASSERT_EQ(g_streamsRead, 16);
    const auto begin = std::chrono::steady_clock::now();
    hkxQuit();
    // (The readers would take many minutes for their replies.)
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
    EXPECT_EQ(g_streamsReleased, 16);
    for (std::thread &t : readers)
        t.join();
}

namespace {

std::atomic<int64_t> g_nowMs{0};
int64_t fakeNow()
{
    return g_nowMs;
}

std::string logText()
{
    char path[4096] = {};
    if (zivTestLogPath(path, sizeof path) != 0)
        return {};
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

// Streamed replies in flight are bounded: one beyond the bound gets 503
// with its log line. A reader that stops taking its reply is closed once
// the drain bound has passed on the server's clock, and its stream is
// released (so are the memory and the place it held).
TEST_F(Server, StreamsInFlightAreBoundedAndReadersThatStopAreClosed)
{
    g_nowMs = 1000000;
    hkxTestSetClock(fakeNow);
    g_streamsRead = 0;
    g_streamsReleased = 0;
    constexpr int kBound = 16;
    std::vector<int> readers;
    for (int i = 0; i < kBound; ++i)
        readers.push_back(connectFrom(("127.0.3." + std::to_string(i + 1)).c_str(),
                                      "GET /korvanecmd?stream=100000000 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    waitFor([] { return g_streamsRead >= kBound; });
    ASSERT_EQ(g_streamsRead, kBound);
    const std::size_t logged = logText().size();
    // Logged once a burst: the second refusal at once is counted only.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(curl("'" + url + "/korvanecmd?stream=10'").substr(0, 3), "503");
    const std::string refusal = "16 streamed replies in flight already: 503";
    const std::size_t first = logText().find(refusal, logged);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(logText().find(refusal, first + 1), std::string::npos);
    EXPECT_EQ(g_streamsRead, kBound);
    EXPECT_EQ(g_streamsReleased, 2); // the refused ones'
    // A reader that has taken nothing since the start is closed from the
    // bound on, not before: a whole pass of the watcher at the bound's last
    // moment closes nothing (its log line comes before it closes), the
    // first at the bound closes every one.
    const int64_t start = g_nowMs;
    const auto passOnTheClockAt = [&](int64_t ms) {
        const uint64_t before = hkxTestWatchPasses();
        g_nowMs = start + ms;
        return waitFor([before] { return hkxTestWatchPasses() >= before + 2; });
    };
    EXPECT_EQ(logText().find(refusal + " (", logged), std::string::npos) << "counted before the interval ended";
    ASSERT_TRUE(passOnTheClockAt(29999)) << "the watcher made no pass";
    EXPECT_EQ(logText().find("took less than", logged), std::string::npos) << "closed before the bound";
    EXPECT_EQ(g_streamsReleased, 2);
    // The interval has ended: the watcher writes the count, nothing else
    // being logged.
    EXPECT_NE(logText().find(refusal + " (1 in the last 30 s)", logged), std::string::npos);
    EXPECT_EQ(curl("'" + url + "/korvanecmd?stream=10'").substr(0, 3), "503");
    ASSERT_TRUE(passOnTheClockAt(30000)) << "the watcher made no pass";
    waitFor([] { return g_streamsReleased >= kBound + 3; });
    EXPECT_EQ(g_streamsReleased, kBound + 3);
    // Nothing of their replies stays queued for them.
    for (int reader : readers)
        EXPECT_TRUE(endsWithReset(reader));
    std::string body;
    EXPECT_EQ(curl("'" + url + "/korvanecmd?stream=10'", &body).substr(0, 3), "200");
    EXPECT_EQ(body, "abcdefghij");
}

// Clients asking for previews as fast as they can reach the view once an
// interval on the server's clock.
TEST_F(Server, PreviewClientsShareOnePictureAnInterval)
{
    g_nowMs = 2000000;
    hkxTestSetClock(fakeNow);
    g_slots = {"JPEGDATA", "", 0, 0};
    std::string body;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(curl("'" + url + "/preview?panel=5'", &body), "200 image/jpeg");
        EXPECT_EQ(body, "JPEGDATA");
    }
    EXPECT_EQ(g_slots.fullCalls, 1);
    g_nowMs += ruz::PreviewCache::kPreviewIntervalMs;
    EXPECT_EQ(curl("'" + url + "/preview?panel=5'", &body), "200 image/jpeg");
    EXPECT_EQ(g_slots.fullCalls, 2);
}

// A reader that takes nothing at all meets the library's own time-out
// first: its close is logged too, and nothing of its reply stays queued.
TEST_F(Server, AReaderThatTakesNothingIsClosedLoggedAndDropped)
{
    g_streamsReleased = 0;
    const std::size_t logged = logText().size();
    const int reader = connectFrom("127.0.3.1");
    const int small = 4096;
    setsockopt(reader, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const std::string request = "GET /korvanecmd?stream=100000000 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(write(reader, request.data(), request.size()), ssize_t(request.size()));
    const std::string line = "a streamed reply's reader took nothing in 10 s: closed";
    EXPECT_TRUE(waitFor([&] { return logText().find(line, logged) != std::string::npos; }));
    EXPECT_TRUE(waitFor([] { return g_streamsReleased >= 1; }));
    EXPECT_TRUE(endsWithReset(reader));
}

// Connections that have sent no request line wait apart from the library,
// within bounds: one address holds 16 of them (those beyond are closed at
// accept), all addresses together 64 (each one beyond closes a waiting one
// of the address holding the most), and the request deadline closes the
// rest on the server's clock. An allowed client is served all the while.
TEST_F(Server, SilentConnectionsAreBoundedAndClosedAtTheDeadline)
{
    g_nowMs = 1000000;
    hkxTestSetClock(fakeNow);
    const auto closed = [](const std::vector<int> &connections) {
        int count = 0;
        for (int s : connections) {
            char byte;
            const ssize_t n = recv(s, &byte, 1, MSG_DONTWAIT);
            count += n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        }
        return count;
    };
    std::vector<int> crowd, beyond, single;
    for (int i = 0; i < 16; ++i)
        crowd.push_back(connectFrom("127.0.6.1"));
    for (int i = 0; i < 8; ++i)
        beyond.push_back(connectFrom("127.0.6.1"));
    EXPECT_TRUE(waitFor([&] { return closed(beyond) == 8; }));
    // Accepted before those, so judged already: they wait.
    EXPECT_EQ(closed(crowd), 0);

    // 16 + 48 wait: the bound in all. One more closes one of the crowd.
    for (int i = 0; i < 48; ++i)
        single.push_back(connectFrom(("127.0.7." + std::to_string(i + 1)).c_str()));
    single.push_back(connectFrom("127.0.8.1"));
    EXPECT_TRUE(waitFor([&] { return closed(crowd) == 1; }));
    EXPECT_EQ(closed(single), 0);
    // A client is served, having closed another of the crowd to get in.
    EXPECT_EQ(curl("--interface 127.0.8.2 '" + url + "/'").substr(0, 3), "200");
    EXPECT_TRUE(waitFor([&] { return closed(crowd) == 2; }));
    EXPECT_EQ(closed(single), 0);

    // The deadline on the server's clock: every waiting one is closed.
    g_nowMs += 10000;
    EXPECT_TRUE(waitFor([&] { return closed(crowd) + closed(single) == 16 + 49; }));
    EXPECT_EQ(curl("'" + url + "/'").substr(0, 3), "200");
    // The quit closes those still waiting.
    const std::vector<int> last{connectFrom("127.0.6.1")};
    hkxQuit();
    EXPECT_TRUE(waitFor([&] { return closed(last) == 1; }));
}

// A port another program listens on: the start fails, telling that apart
// from the other failures, and the log says why.
TEST_F(Server, APortInUseIsToldApart)
{
    hkxQuit();
    const TakenPort taken;
    ASSERT_NE(taken.port, 0u);
    uint32_t port = taken.port;
    kvCFGValueDword(KVCFG_SHARED, "HKX\\NetServer", "Port", &port, 1);
    const std::size_t logged = logText().size();
    ASSERT_EQ(hkxInit(), 0);
    EXPECT_EQ(hkxStart(), HKX_START_PORT_IN_USE);
    EXPECT_EQ(hkxTestBoundPort(), 0);
    EXPECT_NE(logText().find("cannot listen on port " + std::to_string(port) + ": Address already in use", logged),
              std::string::npos);
}

// The head check relies on where the library keeps the head's strings: at
// start it is run through the library on a good head and a bad one, and
// the remote stays off, saying why, when either is judged wrongly. A
// refused head is logged once a burst.
TEST_F(Server, TheHeadCheckIsProvedAtStartAndRefusalsAreLogged)
{
    const std::size_t logged = logText().size();
    const std::string good = "GET /probe HTTP/1.1\r\nHost: localhost\r\n\r\n";
    const std::string bareCr = "GET /probe HTTP/1.1\r\nHost: localhost\r\nX-A: a\rb\r\n\r\n";
    const struct {
        const char *good, *bad, *why;
    } cases[] = {
        {bareCr.c_str(), nullptr, "a good head is refused"},
        {nullptr, good.c_str(), "a bad head passes"},
    };
    for (const auto &c : cases) {
        hkxQuit();
        hkxTestSetHeadProbes(c.good, c.bad);
        ASSERT_EQ(hkxInit(), 0);
        EXPECT_EQ(hkxStart(), HKX_START_HEAD_CHECK) << c.why;
        EXPECT_EQ(hkxTestBoundPort(), 0) << c.why;
        EXPECT_NE(logText().find(std::string("the request-head check does not hold with this libmicrohttpd (") +
                                     c.why + "): the remote is off",
                                 logged),
                  std::string::npos)
            << c.why;
    }
    hkxTestSetHeadProbes(nullptr, nullptr);
    hkxQuit();
    start("");
    const std::string refusal = "a request head that is malformed or could be read otherwise: 400";
    EXPECT_EQ(logText().find(refusal, logged), std::string::npos);
    expectReplies(base, {
        {"GET /korvanecmd?x HTTP/1.1\\r\\nHost: 127.0.0.1\\r\\nX-A: a\\rb\\r\\n\\r\\n", "400 close 0 \nclosed\n", 0},
        {"GET /korvanecmd?x HTTP/1.1\\r\\nHost: 127.0.0.1\\r\\nHost: 127.0.0.1\\r\\n\\r\\n", "400 close 0 \nclosed\n", 0},
    });
    const std::size_t first = logText().find(refusal, logged);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(logText().find(refusal, first + 1), std::string::npos);
}
