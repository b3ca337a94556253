// A checking HTTP client for the remote's benchmark: threads on keep-alive
// connections send commands, each setting carrying a number unique to the
// request that its reply must echo, and count errors, lost and crossed
// replies; 503 (the GUI thread did not take the command within its bound)
// is counted apart. The setting commands' latencies are kept apart too.
// Modes: "mixed" (status reads, settings answered without the GUI, and
// one in 50 a setting the GUI runs), "setting" (only settings the GUI runs) and "probe" (one
// GUI-thread read at a time: its latency is how long the GUI's event loop
// leaves a queued command waiting, the bound under any setting figure).
// usage: http_check PORT REQUESTS THREADS [mixed|setting|probe]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Totals {
    std::atomic<long> ok{0}, busy{0}, errors{0}, lost{0}, crossed{0};
};

enum class Mode { Mixed, Setting, Probe };

struct Request {
    std::string target;
    std::string expected; // empty: a status read, its reply carries a value
    bool gui = false;     // waits for the GUI thread
};

Request makeRequest(Mode mode, long i)
{
    const long unique = i + 1000;
    // Mixed: one request in kGuiShare waits for the GUI thread (its paint,
    // not the remote, sets that pace); the others are status reads and
    // settings answered without it.
    constexpr long kGuiShare = 50;
    const int kind = mode == Mode::Mixed ? (i % kGuiShare == 0 ? 1 : int(i % 2) * 2) : 1;
    if (mode == Mode::Probe)
        return {"/korvanecmd?getsetting=&x=0&y=0&key=brightness", "", true};
    if (kind == 0)
        return {"/korvanecmd?getscopenumber", "", false};
    // A setting the GUI runs (the sync position, 0 to 999, so the value
    // differs from its neighbours'), or an unknown key refused without the GUI.
    if (kind == 1)
        return {"/korvanecmd?setsetting=&x=0&y=0&key=syncposx&value=" + std::to_string(unique % 1000),
                "{ \"response\": " + std::to_string(unique % 1000) + " }", true};
    return {"/korvanecmd?setsetting=&x=0&y=0&key=unknownkey&value=" + std::to_string(unique),
            "{ \"response\": -1, \"error\": \"unknown key\" }", false};
}

int connectTo(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    const int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A reply that never comes counts as lost instead of stopping the run.
    const timeval wait{10, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return s;
}

// One response: status and body; false when the connection broke.
bool readResponse(int s, std::string &buffer, int &status, std::string &body)
{
    for (;;) {
        const std::size_t end = buffer.find("\r\n\r\n");
        if (end != std::string::npos) {
            status = std::atoi(buffer.c_str() + 9);
            std::size_t length = 0;
            const std::size_t at = buffer.find("Content-Length: ");
            if (at != std::string::npos && at < end)
                length = std::strtoul(buffer.c_str() + at + 16, nullptr, 10);
            if (buffer.size() >= end + 4 + length) {
                body = buffer.substr(end + 4, length);
                buffer.erase(0, end + 4 + length);
                return true;
            }
        }
        char chunk[4096];
        const ssize_t got = recv(s, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        buffer.append(chunk, std::size_t(got));
    }
}

} // namespace

int main(int argc, char **argv)
{
    const std::string modeName = argc == 5 ? argv[4] : "mixed";
    const Mode mode = modeName == "setting" ? Mode::Setting : modeName == "probe" ? Mode::Probe : Mode::Mixed;
    if ((argc != 4 && argc != 5) || (modeName != "mixed" && mode == Mode::Mixed)) {
        std::fprintf(stderr, "usage: http_check PORT REQUESTS THREADS [mixed|setting|probe]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const long requests = std::atol(argv[2]);
    const int threads = mode == Mode::Probe ? 1 : std::atoi(argv[3]);
    Totals totals;
    std::vector<std::vector<double>> settingMs(static_cast<std::size_t>(threads));
    std::atomic<long> next{0};
    const auto start = Clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            int s = connectTo(port);
            std::string buffer;
            for (long i = next++; i < requests; i = next++) {
                if (s < 0) {
                    ++totals.lost;
                    s = connectTo(port);
                    continue;
                }
                const Request r = makeRequest(mode, i);
                const std::string request = "GET " + r.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
                const auto sent = Clock::now();
                if (send(s, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
                    ++totals.lost;
                    close(s);
                    s = -1;
                    buffer.clear();
                    continue;
                }
                int status = 0;
                std::string body;
                if (!readResponse(s, buffer, status, body)) {
                    ++totals.lost;
                    close(s);
                    s = -1;
                    buffer.clear();
                    continue;
                }
                if (r.gui)
                    settingMs[std::size_t(t)].push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                if (status == 503)
                    ++totals.busy;
                else if (status != 200)
                    ++totals.errors;
                else if (r.expected.empty() ? body.find("\"value\": ") == std::string::npos : body != r.expected)
                    ++totals.crossed;
                else
                    ++totals.ok;
            }
            if (s >= 0)
                close(s);
        });
    for (std::thread &w : workers)
        w.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto &v : settingMs)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    auto pct = [&](double p) { return all.empty() ? 0.0 : all[std::min(all.size() - 1, std::size_t(p * all.size()))]; };
    std::printf("%s requests: %ld in %.1f s (%.0f/s), %d threads\n", modeName.c_str(), requests, seconds,
                requests / seconds, threads);
    std::printf("ok %ld, 503 (GUI busy beyond its bound) %ld, errors %ld, lost %ld, crossed %ld\n", totals.ok.load(),
                totals.busy.load(), totals.errors.load(), totals.lost.load(), totals.crossed.load());
    if (mode == Mode::Probe)
        std::printf("GUI event-loop wait of a lone command: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", pct(0.50),
                    pct(0.99), all.empty() ? 0.0 : all.back());
    else
        std::printf("setting commands (GUI thread): p50 %.2f ms, p99 %.2f ms, max %.2f ms (target p99 <= 50 ms)\n",
                    pct(0.50), pct(0.99), all.empty() ? 0.0 : all.back());
    return totals.errors + totals.lost + totals.crossed == 0 ? 0 : 1;
}
