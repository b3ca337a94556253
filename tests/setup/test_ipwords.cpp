// Flow words, clock texts, event names and the source helpers.
#include "qtprint.h"
#include "ipclocktext.h"
#include "ipflow.h"
#include "multiinput.h"
#include "netsource.h"
#include "sdp.h"

#include <gtest/gtest.h>

#include <cstring>

// Checks the small conversion and decision helpers behind IP flows, clocks and network sources
// against literal expected values, so a change in a packed word, slot number, event name or limit
// shows up here. Larger input sets sit in tables or lists that a loop feeds to the helper, and
// single calls cover the rest. The tests share no fixture or state, so they can run in any order.
// Rejected input matters as much as good input: it must come back as zero, -1, an empty text or a
// fallback.
TEST(IpFlowWords, PackedChannelWordAndItsAnswer)
{
    // The low half holds the channels per flow and the high half the total: 4 * 2 = 8 gives 0x0008
    // above 0x0004.
    EXPECT_EQ(ipflow::packChannels(4, 2), 0x00080004u);
    EXPECT_EQ(ipflow::packChannels(8, 4), 0x00200008u);
    const struct {
        int32_t index;
        uint32_t mask;
        bool taken;
        // Unpacking divides the total by the low half, so 0x00100004 gives 16 / 4 = 4 flows. A
        // remainder is dropped: 0x00100006 gives 16 / 6 = 2.
        uint32_t perFlow, flows;
    } cases[] = {
        {0x00100004, 0x20, true, 4, 4},
        {0x00100004, 0x00, false, 0, 0},  // index not answered
        {0x00000004, 0x20, false, 0, 0},  // zero high half
        {0x00100000, 0x20, false, 0, 0},  // zero low half
        {0x00100006, 0x12571 | 0x20, true, 6, 2},
    };
    for (const auto &c : cases) {
        // Cleared for each row, so a rejected word must leave both outputs at zero.
        uint32_t perFlow = 0, flows = 0;
        EXPECT_EQ(ipflow::unpackChannels(c.index, c.mask, &perFlow, &flows), c.taken) << std::hex << c.index;
        EXPECT_EQ(perFlow, c.perFlow);
        EXPECT_EQ(flows, c.flows);
    }
}

TEST(IpFlowWords, AddressesStayWithinTheText)
{
    char text[4112];
    ipflow::packAddresses(text, sizeof text, {"239.1.1.1", "10.0.0.2", "192.168.1.5"});
    // The literals are split after each \0 because a digit right behind it would join the octal
    // escape. The texts take 10 + 9 + 12 = 31 bytes; byte 32 is the literal's own terminator, so a
    // further zero must follow the last address.
    EXPECT_EQ(std::memcmp(text, "239.1.1.1\0" "10.0.0.2\0" "192.168.1.5\0", 32), 0);
    const ipflow::FlowAddresses back = ipflow::unpackAddresses(text, sizeof text);
    EXPECT_EQ(back.destination, "239.1.1.1");
    EXPECT_EQ(back.source, "10.0.0.2");
    EXPECT_EQ(back.interface, "192.168.1.5");

    // A small text: what does not fit is left empty, never cut.
    char small[16];
    // The destination takes 10 of the 16 bytes with its zero. The 6 left hold neither the source
    // (9) nor the interface (8).
    ipflow::packAddresses(small, sizeof small, {"239.1.1.1", "10.0.0.2", "1.2.3.4"});
    const ipflow::FlowAddresses cut = ipflow::unpackAddresses(small, sizeof small);
    EXPECT_EQ(cut.destination, "239.1.1.1");
    EXPECT_EQ(cut.source, "");
    EXPECT_EQ(cut.interface, "");

    // An answer without terminating zeros reads nothing past the block.
    char unterminated[8];
    std::memset(unterminated, 'A', sizeof unterminated);
    const ipflow::FlowAddresses none = ipflow::unpackAddresses(unterminated, sizeof unterminated);
    EXPECT_TRUE(none.destination.isEmpty());
}

TEST(IpFlowWords, FlowSlots)
{
    EXPECT_EQ(ipflow::flowSlot(0x1000, 0), 0);
    // Type 0x2000 adds its index to slot 1, so 7 reaches slot 8. Index 8 would run into slot 9,
    // which belongs to 0x4000, and is refused with -1 below.
    EXPECT_EQ(ipflow::flowSlot(0x2000, 7), 8);
    EXPECT_EQ(ipflow::flowSlot(0x4000, 0), 9);
    EXPECT_EQ(ipflow::flowSlot(0x10000, 3), 10);
    EXPECT_EQ(ipflow::flowSlot(0x20000, 0), 11);
    EXPECT_EQ(ipflow::flowSlot(0x40000, 0), 19);
    EXPECT_EQ(ipflow::flowSlot(0x2000, 8), -1);
    EXPECT_EQ(ipflow::flowSlot(0x2000, -1), -1);
    EXPECT_EQ(ipflow::flowSlot(0x8000, 0), -1);
}

TEST(IpClockTexts, GroupedDigits)
{
    // A three-digit group must not put a comma behind the sign, as -999 shows. INT64_MIN has no
    // positive counterpart in int64_t, so simply negating the value would overflow.
    const struct {
        int64_t value;
        const char *text;
    } cases[] = {{0, "0"},           {999, "999"},         {1000, "1,000"},         {-1000, "-1,000"},
                 {-999, "-999"},     {1234567, "1,234,567"}, {-1234567, "-1,234,567"}, {100000, "100,000"},
                 {INT64_MIN, "-9,223,372,036,854,775,808"}};
    for (const auto &c : cases)
        EXPECT_EQ(ipclock::groupedDigits(c.value).toStdString(), c.text);
}

TEST(IpClockTexts, PtpRestartDecision)
{
    const ipclock::PtpTarget t{"10.0.0.1", 0, "00-11-22-33-44-55"};
    ipclock::PtpTarget otherId = t;
    otherId.clockId = "00-11-22-33-44-56";
    ipclock::PtpTarget otherDomain = t;
    otherDomain.domain = 1;
    ipclock::PtpTarget otherInterface = t;
    otherInterface.interface = "0.0.0.0";
    // A false first argument or a negative second one forces a restart even when both targets are
    // equal.
    EXPECT_TRUE(ipclock::ptpNeedsRestart(false, 0, t, t));
    EXPECT_TRUE(ipclock::ptpNeedsRestart(true, -100, t, t));
    EXPECT_FALSE(ipclock::ptpNeedsRestart(true, 0, t, t));
    EXPECT_FALSE(ipclock::ptpNeedsRestart(true, 1, t, t));
    // With the other arguments in order, a difference in one field of the target is enough.
    EXPECT_TRUE(ipclock::ptpNeedsRestart(true, 0, t, otherId));
    EXPECT_TRUE(ipclock::ptpNeedsRestart(true, 0, t, otherDomain));
    EXPECT_TRUE(ipclock::ptpNeedsRestart(true, 0, t, otherInterface));
}

TEST(IpClockTexts, NotificationEventNames)
{
    EXPECT_EQ(ipclock::nmosEventName(0, true), "KorvaneNMOSConfigChange_0_tx_{8ba14a78-0bb2-b00b-5f55-bfe29a74a8d8}");
    EXPECT_EQ(ipclock::nmosEventName(7, false), "KorvaneNMOSConfigChange_7_rx_{8ba14a78-0bb2-b00b-5f55-bfe29a74a8d8}");
}

TEST(NetworkSources, PreselectByType)
{
    for (int type : {16, 32, 64, 128, 256, 1024, 2048, 4096, 8192})
        EXPECT_EQ(sourcePreselectFor(type), SourcePreselect::CurrentSource) << type;
    for (int type : {0, 1, 2, 4, 8, 512, 0x4000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000, 0x100000, 0x200000,
                     0x400000})
        EXPECT_EQ(sourcePreselectFor(type), SourcePreselect::FirstEntry) << type;
    // Types match as whole values, not bit by bit: 17 is 16 | 1, and both appear above, yet it
    // gives None.
    for (int type : {3, -1, 17, 0x800000})
        EXPECT_EQ(sourcePreselectFor(type), SourcePreselect::None) << type;
}

TEST(NetworkSources, RecentListKeepsTheNewestFirst)
{
    QStringList recent;
    // Fills the list exactly to its limit of 25, so the next new address must push out cam0.
    for (int i = 0; i < 25; ++i)
        recent = pushRecentSource(recent, QString("rtsp://cam%1").arg(i));
    EXPECT_EQ(recent.size(), 25);
    EXPECT_EQ(recent.first(), "rtsp://cam24");
    recent = pushRecentSource(recent, "rtsp://cam25"); // 26th distinct: the oldest goes
    EXPECT_EQ(recent.size(), 25);
    EXPECT_EQ(recent.first(), "rtsp://cam25");
    EXPECT_FALSE(recent.contains("rtsp://cam0"));
    recent = pushRecentSource(recent, "rtsp://cam10"); // moved, not duplicated
    EXPECT_EQ(recent.size(), 25);
    EXPECT_EQ(recent.first(), "rtsp://cam10");
    EXPECT_EQ(recent.count("rtsp://cam10"), 1);
}

TEST(NetworkSources, BackEndOfAnAddress)
{
    EXPECT_EQ(backEndForSource("ndi://Cam 1"), "NDI In");
    EXPECT_EQ(backEndForSource("mtx://studio/flow"), "Matrox Origin Fabric");
    EXPECT_NE(backEndForSource("NDI://Cam 1"), "NDI In"); // the prefixes compare case-sensitively
    EXPECT_EQ(backEndForSource("rtsp://10.0.0.5/stream"), "Network Video Streams");
    EXPECT_EQ(backEndForSource("just words"), "");
    for (int type : {1, 2, 4, 0x4000})
        EXPECT_TRUE(isIpBoardType(type));
    // 3 combines the accepted types 1 and 2 but is not itself a board type.
    for (int type : {0, -1, 3, 8, 16})
        EXPECT_FALSE(isIpBoardType(type));
}

TEST(NetworkSources, LocalAddressSkipsOnlyTheLoopback)
{
    EXPECT_TRUE(isLocalAddress(QHostAddress("127.0.0.1")));
    EXPECT_FALSE(isLocalAddress(QHostAddress("127.0.0.2")));
    EXPECT_FALSE(isLocalAddress(QHostAddress("::1")));
    EXPECT_EQ(localAddress(QStringList{"127.0.0.1", "fe80::1", "192.168.5.7", "10.0.0.1"}).toString(), "192.168.5.7");
    // With no other candidate, even in an empty list, the result falls back to the loopback
    // address.
    EXPECT_EQ(localAddress(QStringList{"127.0.0.1"}).toString(), "127.0.0.1");
    EXPECT_EQ(localAddress(QStringList{}).toString(), "127.0.0.1");
}

TEST(SdpWords, Ports)
{
    // Zero doubles as the answer for unusable text, so "0" and "50x" look the same to the caller.
    // A slash suffix is dropped, so "5000/2" gives 5000, while other trailing characters reject
    // the whole text.
    const struct {
        const char *text;
        int port;
    } cases[] = {{"5000", 5000}, {"5", 5},     {"65535", 65535}, {"65536", 0}, {"0", 0},
                 {"5000/2", 5000}, {"", 0},    {"-5", 0},        {"50x", 0},   {"123456", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(sdp::parsePort(c.text), c.port) << c.text;
}
