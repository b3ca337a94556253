// The front-panel line on a pseudo-terminal that stops reading: records
// the line cannot take are dropped, and once the panel reads again every
// row and every LED is sent anew.
#include "fakepanelhost.h"
#include "fpanelrunner.h"

#include <kvlcd.h>
#include <kvlcd_test.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Reads the panel's end of the line until it has been quiet for a while
// (the pty hands bytes over in steps).
std::string drain(int fd)
{
    std::string got;
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 200) > 0) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

// What the panel's end of the line gets within ms milliseconds.
std::string readFor(int fd, int ms)
{
    std::string got;
    char buffer[4096];
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
        pollfd p{fd, POLLIN, 0};
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count());
        if (poll(&p, 1, std::max(left, 1)) <= 0)
            continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

// The program's end of a new pty pair opened as the panel's line; the
// panel's end, non-blocking, in *panel.
void openLine(int *panel)
{
    int program = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(panel, &program, name, nullptr, nullptr), 0);
    ASSERT_EQ(fcntl(*panel, F_SETFL, fcntl(*panel, F_GETFL) | O_NONBLOCK), 0);
    ASSERT_GE(lcdOpenComString(name, 19200), 0);
    close(program);
}

// Sends LED records into a line nobody reads until three are refused; the
// number refused.
int fillLine()
{
    int refused = 0;
    for (int led = 0; led < 20000 && refused < 3; ++led)
        refused += lcdSetLED(static_cast<uint32_t>(led % 4), 50, 50) != 0;
    return refused;
}

} // namespace

TEST(FPanelLine, StalledLineDropsRecordsAndRedrawsOnceDrained)
{
    int panel = -1;
    ASSERT_NO_FATAL_FAILURE(openLine(&panel));

    const std::string row(20, 'a');
    ASSERT_EQ(lcdSendText(0, 0, row.c_str(), 20), 0);
    const uint64_t dropped = lcdTestRecordsDropped();
    // A panel that never reads: the line fills and records are refused.
    EXPECT_EQ(fillLine(), 3);
    EXPECT_EQ(lcdTestRecordsDropped(), dropped + 3);

    // Reading again: the same row goes out again, the panel's copy being unknown.
    drain(panel);
    ASSERT_EQ(lcdSendText(0, 0, row.c_str(), 20), 0);
    const std::string line = drain(panel);
    EXPECT_EQ(line, "T0" + row + "\r\n");
    // Shown now: not sent again.
    ASSERT_EQ(lcdSendText(0, 0, row.c_str(), 20), 0);
    EXPECT_EQ(drain(panel), "");
    lcdCloseCom();
    close(panel);
}

TEST(FPanelLine, LedsRefusedByAStalledLineAreSentOnceItDrains)
{
    int panel = -1;
    ASSERT_NO_FATAL_FAILURE(openLine(&panel));

    FakePanelHost host;
    const std::atomic<bool> running{true};
    FPanelBoard board;
    board.pairLevel = [](int) { return 30000u; }; // the band lit at (0, 70)
    FPanelRunner runner(host, board, running);
    // The line fills: the meters' records are refused.
    ASSERT_EQ(fillLine(), 3);
    const uint64_t dropped = lcdTestRecordsDropped();
    runner.lcdThreadSetMeters();
    EXPECT_GT(lcdTestRecordsDropped(), dropped);

    // Drained: the LEDs the panel never got go out on the next pass, once.
    drain(panel);
    runner.lcdThreadSetMeters();
    EXPECT_EQ(drain(panel), "L0,0,70\r\nL1,0,70\r\nL2,0,70\r\nL3,0,70\r\n");
    runner.lcdThreadSetMeters();
    EXPECT_EQ(drain(panel), "");
    lcdCloseCom();
    close(panel);
}

namespace {

// A main window that answers the layout only from its third ask on, as the
// real one answers the first ask with nothing while it fetches the layout.
class LateLayoutHost : public FakePanelHost
{
public:
    FPanelLayout layout() override { return ++m_asks > 2 ? m_layout : FPanelLayout{}; }
    std::atomic<int> m_asks{0};
};

} // namespace

TEST(FPanelLine, TheFirstMainScreenShowsTheRealPanelCount)
{
    int panel = -1, program = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&panel, &program, name, nullptr, nullptr), 0);
    ASSERT_EQ(fcntl(panel, F_SETFL, fcntl(panel, F_GETFL) | O_NONBLOCK), 0);
    LateLayoutHost host;
    host.setLayout({1, 2, 3, 4});
    std::atomic<bool> running{true};
    FPanelRunner runner(host, FPanelBoard{}, running);
    FPanelPortConfig config;
    config.device = name;
    std::thread thread([&] { runner.run(config, nullptr, nullptr); });
    // Rows 0 as the panel gets them, until the main screen's first one.
    std::string line, mainRow;
    for (int i = 0; i < 100 && mainRow.empty(); ++i) {
        line += readFor(panel, 100); // the key requests never let the line fall quiet
        for (size_t at = line.find("T0"); at != std::string::npos && mainRow.empty();
             at = line.find("T0", at + 1))
            if (line.size() >= at + 22 && line.compare(at + 2, 4, "www.") != 0)
                mainRow = line.substr(at + 2, 20);
    }
    running = false;
    thread.join();
    lcdCloseCom();
    close(program);
    close(panel);
    ASSERT_EQ(mainRow.size(), 20u) << line;
    EXPECT_EQ(mainRow[18], '4') << mainRow;
}
