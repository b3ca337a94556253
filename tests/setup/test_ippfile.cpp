// The IP settings file: written from the store, read back into it.
#include "qtprint.h"
#include "ipkeys.h"
#include "ippfile.h"

#include <zivereraz.h>
#include <zivereraz_test.h>

#include <QList>

#include <gtest/gtest.h>

namespace {

// Checks the text form of the channels' IP settings against the key store, in both directions:
// ipkeys puts values in, ippfile::write() turns the store into section text, ippfile::read() turns
// text back into keys, and the tests compare lines or keys. The store outlives a test, so the
// fixture resets it before and after, and a round trip resets it once more between writing and
// reading. Channel numbers given to ipkeys count from 0, whatever the section names say.
class IppFile : public testing::Test {
protected:
    void SetUp() override { zivTestReset(); }
    void TearDown() override { zivTestReset(); }

    static void fillChannel(int c)
    {
        const QString n = QString::number(c);
        // The third argument picks the kind of value: true stores text, false a number.
        ipkeys::setCfgValue("ClockGrandMaster", "AC-DE-48-FF-FE-00-11-2" + n, true, c);
        ipkeys::setCfgValue("ReceiveAudChannels", "4", false, c);
        ipkeys::setCfgValue("ReceiveAudTotalChannels", "32", false, c);
        ipkeys::setCfgValue("TransmitIp", "192.168.1." + n, true, c);
        ipkeys::setCfgValue("TransmitRemotePort", "5000", false, c);
        ipkeys::setCfgValue("VideoType", "1", false, c);
        for (int f = 0; f < 8; ++f) {
            ipkeys::setCfgValue(ipkeys::flowKey("TransmitAudIp", f), QString("10.0.%1.%2").arg(c).arg(f), true, c);
            ipkeys::setCfgValue(ipkeys::flowKey("ReceiveAudDestinationPort", f), QString::number(6000 + f), false, c);
        }
        ipkeys::setCfgValue("ReceiveAncFlags", "31", false, c);
    }
};

} // namespace

TEST_F(IppFile, LayoutOfOneSection)
{
    // One channel with two flows from an empty store, so numbers come out as 0 and texts as
    // nothing after the equals sign.
    const QByteArray text = ippfile::write(1, 2);
    const QList<QByteArray> lines = text.split('\n');
    EXPECT_EQ(lines[0], "[KorvaneIpConfig]");
    EXPECT_EQ(lines[1], ";Network Config file");
    EXPECT_EQ(lines[2], "Name=Tandrel");
    EXPECT_EQ(lines[3], "Version=1.0");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "[channel0]");
    EXPECT_EQ(lines[6], "nmosoverride=0");
    EXPECT_TRUE(text.endsWith("ReceiveAncFlags=0\n\n"));
    // 42 value lines and five per flow and direction.
    int values = 0;
    for (const QByteArray &l : lines)
        values += l.contains('=') && !l.startsWith("Name=") && !l.startsWith("Version=");
    // Two flows in two directions with five keys each add 20 to the 42, so 62 lines.
    EXPECT_EQ(values, 42 + 5 * 2 * 2);
    EXPECT_TRUE(lines.contains("TransmitAudIp1="));
    EXPECT_TRUE(lines.contains("ReceiveAudFlags1=0"));
    EXPECT_FALSE(lines.contains("TransmitAudIp2="));
}

TEST_F(IppFile, WrittenReadAndWrittenAgainIsIdentical)
{
    for (const int flows : {1, 8}) {
        zivTestReset();
        for (int c = 0; c < 2; ++c)
            fillChannel(c);
        ipkeys::setStoreDword("HKX\\Advanced\\AvHAL", "nmosoverride", 1);
        const QByteArray first = ippfile::write(2, flows);
        // The store is emptied so that the second text can hold just what the reader put back.
        zivTestReset();
        // The header line is checked apart; read() gets the text that follows it.
        ASSERT_TRUE(ippfile::isHeader(first.left(first.indexOf('\n'))));
        EXPECT_EQ(ippfile::read(first.mid(first.indexOf('\n') + 1)), ippfile::ReadEnd::Complete);
        // The reader skips the interface lines, which the writer fills from
        // the store; both are empty here as in the first store.
        EXPECT_EQ(ippfile::write(2, flows), first) << flows;
    }
}

TEST_F(IppFile, ReaderRules)
{
    const QByteArray text = "Name=ignored before a section\n"
                            "[channel2]\r\n"
                            "videotype=1\n"
                            "VideoType =7\n"
                            "TransmitAudIp=239.1.1.1\n"
                            "TransmitAudIp5=239.1.1.5\n"
                            "TransmitAudIpZ=239.1.1.9\n"
                            "ClockDomain=3=4\n"
                            "ReceiveInterface=10.9.9.9\n"
                            ";TransmitIp=1.1.1.1\n"
                            "TransmitRemotePort=abc\n"
                            "nmosoverride=1\n"
                            "[CHANNEL3]\n"
                            "ClockType=65536\n"
                            "[channel12]\n"
                            "ClockSettings=9\n";
    EXPECT_EQ(ippfile::read(text), ippfile::ReadEnd::SectionBelow); // [channel12] counts as 1
    // Key names match in any case, but "VideoType =7" with its blank is another name and does not
    // replace the 1.
    EXPECT_EQ(ipkeys::cfgValue("VideoType", false, 0), "1");
    // An audio key without a flow number means flow 0.
    EXPECT_EQ(ipkeys::cfgValue("TransmitAudIp0", true, 0), "239.1.1.1");
    EXPECT_EQ(ipkeys::cfgValue("TransmitAudIp5", true, 0), "239.1.1.5");
    // The value ends at the second equals sign.
    EXPECT_EQ(ipkeys::cfgValue("ClockDomain", false, 0), "3");
    EXPECT_EQ(ipkeys::cfgValue("ReceiveInterface", true, 0), "");
    EXPECT_EQ(ipkeys::cfgValue("TransmitIp", true, 0), "");
    EXPECT_EQ(ipkeys::cfgValue("TransmitRemotePort", false, 0), "0");
    EXPECT_EQ(ipkeys::cfgValue("ClockType", false, 1), "65536");
    EXPECT_EQ(ipkeys::cfgValue("ClockSettings", false, 0), "0");
    // The switch stands inside a channel section but goes to the shared AvHAL key.
    EXPECT_EQ(ipkeys::storeDword("HKX\\Advanced\\AvHAL", "nmosoverride", 0), 1u);
    // The line ending in Z must not land on a flow, so the flows the text does not name are
    // checked to be empty.
    for (int f = 1; f < 8; ++f) {
        if (f == 5)
            continue;
        EXPECT_EQ(ipkeys::cfgValue(ipkeys::flowKey("TransmitAudIp", f), true, 0), "") << f;
    }
    EXPECT_FALSE(ippfile::isHeader(";Network Config file"));
    EXPECT_TRUE(ippfile::isHeader("[korvaneipconfig] trailing"));
}

TEST_F(IppFile, NumbersKeepTheirLow32Bits)
{
    const struct {
        const char *text;
        // 4294967297 is 2^32 + 1 and keeps 1, while -5 becomes 0 instead of wrapping to
        // 4294967291.
        const char *stored;
    } cases[] = {{"4294967297", "1"}, {"-5", "0"}, {"letters", "0"}, {" 42 ", "42"}, {"4294967295", "4294967295"}};
    for (const auto &c : cases) {
        ipkeys::setCfgValue("ReceiveSourcePort", c.text, false, 12);
        EXPECT_EQ(ipkeys::cfgValue("ReceiveSourcePort", false, 12), c.stored) << c.text;
    }
    EXPECT_EQ(ipkeys::channelIpKeyName(12), "HKX\\Internal12\\IpConfig");
    uint32_t raw = 0;
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, "HKX\\Internal12\\IpConfig", "ReceiveSourcePort", &raw, KVCFG_READ), 0);
}

// A number beyond its key's range is refused with a line, never stored
// wrapped (99999999999 once became 1215752191).
TEST_F(IppFile, NumbersOutOfRangeAreRefusedWithALine)
{
    // Ports end at 65535 and the other numbers at 4294967295, so both limits are tried at the last
    // good value and beyond it. A leading blank is accepted.
    const QByteArray text = "[channel0]\n"
                            "TransmitRemotePort=99999999999\n"
                            "ReceiveDestinationPort=70000\n"
                            "TransmitAudRemotePort3=65535\n"
                            "ClockDomain=4294967296\n"
                            "ClockType=-1\n"
                            "ReceiveSourcePort= 5004\n"
                            "ClockSettings=4294967295\n";
    QStringList refused;
    // A refused line does not stop the reader: the lines after it are still stored and the end is
    // Complete.
    EXPECT_EQ(ippfile::read(text, &refused), ippfile::ReadEnd::Complete);
    const struct {
        const char *key;
        const char *value;
    } stored[] = {{"TransmitRemotePort", "0"},    {"ReceiveDestinationPort", "0"}, {"TransmitAudRemotePort3", "65535"},
                  {"ClockDomain", "0"},           {"ClockType", "0"},              {"ReceiveSourcePort", "5004"},
                  {"ClockSettings", "4294967295"}};
    for (const auto &s : stored)
        EXPECT_EQ(ipkeys::cfgValue(s.key, false, 0), s.value) << s.key;
    ASSERT_EQ(refused.size(), 4) << refused.join('\n').toStdString();
    EXPECT_TRUE(refused[0].contains("TransmitRemotePort=99999999999")) << refused[0].toStdString();
    EXPECT_TRUE(refused[1].contains("65535")) << refused[1].toStdString();
}
