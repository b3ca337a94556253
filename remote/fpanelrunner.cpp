#include "fpanelrunner.h"

#include "fpanelscreens.h"
#include "fpledmeter.h"
#include "fpmenuscope.h"

#include <kvlcd.h>
#include <timecode.h>

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <poll.h>

namespace {

constexpr int kRows = 4;
constexpr uint32_t kRowWidth = 20;
constexpr uint32_t kUnsent = 0xFFFFFFFFu;
// A pass starts at least this often; the panel's bytes start one at once.
constexpr int kPassMs = 50;
// A line that never stops sending cannot run passes closer than this.
constexpr int kMinPassMs = 10;
constexpr unsigned long kRetryMs = 1000;
constexpr unsigned long kRetrySliceMs = 20;
// A packet still incomplete after the pass's reads waits this long for its
// rest (at most kPartialWaits times) before it is carried to the next pass.
constexpr int kPartialWaitMs = 10;
constexpr int kPartialWaits = 2;
// A line that never stops sending cannot hold the pass longer than this.
constexpr int kMaxReads = 16;
constexpr uint32_t kReceiveBytes = 256;
constexpr uint32_t kDropFrameText = 0x32100 | 4;
constexpr int kTimecodeChars = 11;
constexpr int kTimecodeRow = 3;
constexpr int kLayoutWaitMs = 2000;
constexpr int kLayoutSliceMs = 10;

enum Key : uint8_t { Up = 0x01, Select = 0x02, Back = 0x04, Left = 0x08, Right = 0x10, Down = 0x20 };

} // namespace

FPanelRunner::FPanelRunner(FPanelHost &host, FPanelBoard board, const std::atomic<bool> &running)
    : m_host(host), m_board(std::move(board)), m_running(running)
{
    CFPMenuScope::clearLCD(m_image);
    std::fill(std::begin(dwLastLevel), std::end(dwLastLevel), kUnsent);
}

FPanelRunner::~FPanelRunner() = default;

KVHANDLE FPanelRunner::openPort(const FPanelPortConfig &config)
{
    return config.device.empty() ? lcdOpenCom(config.port, config.baudRate)
                                 : lcdOpenComString(config.device.c_str(), config.baudRate);
}

// Waits up to timeoutMs for the panel to send (or hang up); true when the
// line has something to report. The panel's serial handle is the port's
// descriptor.
bool FPanelRunner::waitReadable(KVHANDLE port, int timeoutMs)
{
    if (port < 0 || port > 0x7FFFFFFF || timeoutMs <= 0)
        return false;
    pollfd p{static_cast<int>(port), POLLIN, 0};
    const int ready = poll(&p, 1, timeoutMs);
    return ready > 0 || (ready < 0 && errno != EINTR);
}

// Sleeps one retry period in short slices; false once the run flag clears.
bool FPanelRunner::waitForRetry()
{
    for (unsigned long slept = 0; slept < kRetryMs; slept += kRetrySliceMs) {
        if (!m_running)
            return false;
        QThread::msleep(kRetrySliceMs);
    }
    return m_running;
}

uint32_t FPanelRunner::run(const FPanelPortConfig &config,
                           const std::function<void(KVHANDLE)> &onPort,
                           const std::function<void()> &onPowerUpDone)
{
    bool powerUpPending = config.setPowerUp != 0;
    bool reported = false;
    while (m_running) {
        const KVHANDLE port = openPort(config);
        if (port == KVOS_INVALID_HANDLE) {
            if (!reported) {
                if (config.device.empty())
                    ErrOut("Unable to open front panel port %d ", static_cast<int>(config.port));
                else
                    ErrOut("Unable to open front panel port <%s> ", config.device.c_str());
                reported = true;
            }
            if (!waitForRetry())
                break;
            continue;
        }
        reported = false;
        if (onPort)
            onPort(port);
        if (powerUpPending) {
            fpanelShowScreen(-static_cast<int>(config.setPowerUp));
            powerUpPending = false;
            if (onPowerUpDone)
                onPowerUpDone();
        }
        fpanelShowScreen(0);
        if (!m_menu)
            m_menu = std::make_unique<CFPMenuScope>(&m_host);
        waitForLayout();
        CFPMenuScope::clearLCD(m_image);
        std::fill(std::begin(dwLastLevel), std::end(dwLastLevel), kUnsent);

        // Keys are read on every pass, and bytes from the panel end the wait
        // between passes: a key shows within one pass, not one period.
        bool lineUp = true;
        QElapsedTimer passClock;
        while (m_running && lineUp) {
            passClock.start();
            lineUp = keyPass(port);
            if (!lineUp)
                break;
            drawPass();
            lcdThreadSetMeters();
            waitReadable(port, kPassMs - static_cast<int>(passClock.elapsed()));
            const int spent = static_cast<int>(passClock.elapsed());
            if (spent < kMinPassMs)
                QThread::msleep(static_cast<unsigned long>(kMinPassMs - spent));
        }
        if (!lineUp) {
            ErrOut("Front panel port lost, reopening ");
            lcdCloseCom();
            if (onPort)
                onPort(KVOS_INVALID_HANDLE);
            if (!waitForRetry())
                return 0;
            continue;
        }
        m_menu.reset();
        fpanelShowScreen(1);
        lcdCloseCom();
        if (onPort)
            onPort(KVOS_INVALID_HANDLE);
    }
    return 0;
}

// The main window answers the layout on its own thread, the first ask
// with nothing yet: the start screen stays until the answer is there (or
// for at most kLayoutWaitMs), so the main screen never shows a count of 0.
void FPanelRunner::waitForLayout()
{
    for (int waited = 0; m_running && m_host.layout().count == 0 && waited < kLayoutWaitMs;
         waited += kLayoutSliceMs)
        QThread::msleep(kLayoutSliceMs);
}

void FPanelRunner::drawPass()
{
    m_menu->drawMenu(m_image);
    if (m_menu->state() == CFPMenuScope::MainScreen && m_board.position) {
        char text[TC2_STRING_BUFFER_SIZE + 1] = {};
        tc2String(static_cast<uint32_t>(m_board.position()), kDropFrameText, text);
        char *row = m_image + kTimecodeRow * kRowWidth;
        std::memcpy(row, text, kTimecodeChars);
        std::memcpy(row + kTimecodeChars, " DF", 3);
    }
    for (int row = 0; row < kRows; ++row)
        lcdSendText(static_cast<uint32_t>(row), 0, m_image + row * kRowWidth, kRowWidth);
}

void FPanelRunner::dispatchKey(uint8_t key)
{
    switch (key) {
    case Up: m_menu->prevItem(); break;
    case Select: m_menu->clickItem(); break;
    case Back: m_menu->previousMenu(); break;
    case Left: m_menu->decrementItem(); break;
    case Right: m_menu->incrementItem(); break;
    case Down: m_menu->nextItem(); break;
    default: break; // not a single key bit
    }
}

bool FPanelRunner::keyPass(KVHANDLE port)
{
    lcdReadKeyPress(0);
    m_scanner.beginPass();
    bool lineUp = readKeys(port);
    for (int wait = 0; lineUp && m_scanner.hasPartial() && wait < kPartialWaits; ++wait)
        if (waitReadable(port, kPartialWaitMs))
            lineUp = readKeys(port);
    m_scanner.endPass([this](uint8_t key) { dispatchKey(key); });
    return lineUp;
}

// Reads and scans what waits on the line; false when the line is gone.
bool FPanelRunner::readKeys(KVHANDLE port)
{
    uint8_t buffer[kReceiveBytes];
    for (int read = 0; read < kMaxReads; ++read) {
        const int waiting = kvOSSerialGetStat(port, 1);
        if (waiting < 0)
            return false;
        if (waiting == 0)
            return true;
        uint32_t got = 0;
        const uint32_t want = std::min<uint32_t>(static_cast<uint32_t>(waiting), kReceiveBytes);
        if (!kvOSSerialRead(port, buffer, want, &got))
            return false;
        if (got == 0)
            return true;
        m_scanner.feed(buffer, got, [this](uint8_t key) { dispatchKey(key); });
    }
    return true;
}

void FPanelRunner::lcdThreadSetMeters()
{
    for (int led = 0; led < kLeds; ++led) {
        const uint32_t level = m_board.pairLevel ? m_board.pairLevel(led) : 0;
        const FPLedBand band = fpLedBand(level);
        if (band.band == dwLastLevel[led])
            continue;
        // A record the line refused is sent again on the next pass, as a
        // row is: the LED still shows the old band.
        if (lcdSetLED(static_cast<uint32_t>(led), band.first, band.second) == 0)
            dwLastLevel[led] = band.band;
    }
}
