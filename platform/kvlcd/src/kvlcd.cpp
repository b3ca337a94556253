// The front-panel line: one raw serial port per process, the records of
// kvlcd.h, and the copy of the shown rows that keeps unchanged rows off the
// line.
#include "kvlcd.h"
#include "testhooks.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#define KVLCD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kRows = 4;
constexpr int kColumns = 20;
constexpr int kLeds = 4;
constexpr uint32_t kMaxLevel = 100;
// A panel that stops reading must not hold the caller: a record that
// cannot be written within this time is dropped, and while the line stays
// stalled the next records are dropped without waiting, so that a pass of
// nine records (and with it the panel thread's end) stays short.
constexpr int kWriteWaitMs = 100;

struct Speed {
    uint32_t baud;
    speed_t code;
};
constexpr Speed kSpeeds[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},
                             {9600, B9600},     {19200, B19200},   {38400, B38400},
                             {57600, B57600},   {115200, B115200}, {230400, B230400}};

struct Port {
    int fd = -1;
    // What the panel shows; an unknown row holds an impossible value.
    std::string rows[kRows];
    // The last record was dropped because the line did not take it.
    bool stalled = false;
};

std::mutex g_lock;
Port g_port;

void forgetRows()
{
    for (std::string &row : g_port.rows)
        row.clear();
}

bool speedCode(uint32_t baud, speed_t &code)
{
    for (const Speed &s : kSpeeds)
        if (s.baud == baud) {
            code = s.code;
            return true;
        }
    return false;
}

// Writes the whole record or nothing more once the line stalls or fails.
int writeRecord(const std::string &record)
{
    if (g_port.fd < 0)
        return -1;
    size_t done = 0;
    while (done < record.size()) {
        const ssize_t n = write(g_port.fd, record.data() + done, record.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            kvlcdhooks::bytesWritten(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        pollfd p{g_port.fd, POLLOUT, 0};
        const int waitMs = g_port.stalled ? 0 : kWriteWaitMs;
        if (n < 0 && errno == EAGAIN && poll(&p, 1, waitMs) > 0 && (p.revents & POLLOUT))
            continue;
        g_port.stalled = true;
        kvlcdhooks::recordDropped();
        // A partial record leaves the panel's copy unknown.
        forgetRows();
        return -1;
    }
    g_port.stalled = false;
    return 0;
}

intptr_t openDevice(const char *device, uint32_t baud)
{
    speed_t code;
    if (!device || !*device || !speedCode(baud, code))
        return -1;
    const int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios tio{};
    if (!isatty(fd) || tcgetattr(fd, &tio) != 0) {
        close(fd);
        return -1;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSTOPB | CRTSCTS);
    cfsetispeed(&tio, code);
    cfsetospeed(&tio, code);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        close(fd);
        return -1;
    }
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_port.fd >= 0)
        close(g_port.fd);
    g_port.fd = fd;
    g_port.stalled = false;
    forgetRows();
    return fd;
}

char printable(char c)
{
    return c >= 0x20 && c < 0x7F ? c : '?';
}

} // namespace

KVLCD_EXPORT intptr_t lcdOpenCom(uint32_t port, uint32_t baudRate)
{
    if (port == 0 || port > 256)
        return -1;
    char device[32];
    std::snprintf(device, sizeof device, "/dev/ttyS%u", port - 1);
    return openDevice(device, baudRate);
}

KVLCD_EXPORT intptr_t lcdOpenComString(const char *device, uint32_t baudRate)
{
    return openDevice(device, baudRate);
}

KVLCD_EXPORT int lcdClear(void)
{
    std::lock_guard<std::mutex> lock(g_lock);
    const int result = writeRecord("C\r\n");
    if (result == 0)
        for (std::string &row : g_port.rows)
            row.assign(kColumns, ' ');
    return result;
}

KVLCD_EXPORT int lcdSendText(uint32_t row, uint32_t column, const char *text, uint32_t length)
{
    if (row >= kRows || column >= kColumns || (!text && length))
        return -1;
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_port.fd < 0)
        return -1;
    std::string shown = g_port.rows[row].size() == kColumns ? g_port.rows[row]
                                                             : std::string(kColumns, ' ');
    for (uint32_t i = 0; i < length && column + i < kColumns; ++i)
        shown[column + i] = printable(text[i]);
    if (shown == g_port.rows[row])
        return 0;
    const int result = writeRecord("T" + std::to_string(row) + shown + "\r\n");
    if (result == 0)
        g_port.rows[row] = shown;
    return result;
}

KVLCD_EXPORT int lcdSetLED(uint32_t led, uint32_t first, uint32_t second)
{
    if (led >= kLeds)
        return -1;
    first = first > kMaxLevel ? kMaxLevel : first;
    second = second > kMaxLevel ? kMaxLevel : second;
    std::lock_guard<std::mutex> lock(g_lock);
    return writeRecord("L" + std::to_string(led) + "," + std::to_string(first) + "," +
                       std::to_string(second) + "\r\n");
}

KVLCD_EXPORT int lcdStoreAsBoot(void)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return writeRecord("B\r\n");
}

KVLCD_EXPORT int lcdReadKeyPress(uint32_t)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return writeRecord("K\r\n");
}

KVLCD_EXPORT int lcdCloseCom(void)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_port.fd < 0)
        return -1;
    close(g_port.fd);
    g_port.fd = -1;
    forgetRows();
    return 0;
}
