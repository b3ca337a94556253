// The front-panel line on a pseudo-terminal that stops reading: records
// the line cannot take are dropped, and once the panel reads again every
// row is sent anew.
#include <kvlcd.h>
#include <kvlcd_test.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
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

} // namespace

TEST(FPanelLine, StalledLineDropsRecordsAndRedrawsOnceDrained)
{
    int panel = -1, program = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&panel, &program, name, nullptr, nullptr), 0);
    ASSERT_EQ(fcntl(panel, F_SETFL, fcntl(panel, F_GETFL) | O_NONBLOCK), 0);
    ASSERT_GE(lcdOpenComString(name, 19200), 0);
    close(program);

    const std::string row(20, 'a');
    ASSERT_EQ(lcdSendText(0, 0, row.c_str(), 20), 0);
    const uint64_t dropped = lcdTestRecordsDropped();
    // A panel that never reads: the line fills and records are refused.
    int refused = 0;
    for (int led = 0; led < 20000 && refused < 3; ++led)
        refused += lcdSetLED(static_cast<uint32_t>(led % 4), 50, 50) != 0;
    EXPECT_EQ(refused, 3);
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
