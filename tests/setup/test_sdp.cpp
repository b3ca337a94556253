// Session descriptions: the writer checked by a strict grammar checker and by
// ffprobe, the reader on published, crafted and bad descriptions.
#include "sdp.h"
#include "sdpcheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Exercises both ways between network flows and SDP text. The writer tests start from options(),
// change some fields and give sdp::write a callback such as flowOf, which supplies the flow for a
// kind and index; checkSdp, whole-line comparisons and ffprobe then judge the text. The reader
// tests run sdp::parse, which keeps values as text in sections, then in most cases sdp::apply,
// which turns the sections into key writes, refusals and receive box bits. The callback given to
// apply says whether a key is locked; one that returns false locks nothing.
sdp::WriterOptions options(bool send)
{
    sdp::WriterOptions o;
    o.sessionId = 1234567;
    o.originAddress = "192.168.10.5";
    o.send = send;
    o.formatKnown = sdp::signalFormatValues(0x1380B21D, &o.format); // 1080i 59.94
    o.audioFlows = 2;
    o.audioChannels = 4;
    o.packetMicros = 125;
    return o;
}

sdp::Flow flowOf(sdp::Kind kind, int n)
{
    switch (kind) {
    case sdp::Kind::Video: return {"239.10.0.1", "192.168.10.2", "20000"};
    case sdp::Kind::Audio: return {QString("239.10.1.%1").arg(n + 1), "192.168.10.2", QString::number(20010 + 2 * n)};
    // Anc leaves the switch and takes the return below, so the function has a value on its last
    // path too.
    case sdp::Kind::Anc: break;
    }
    return {"239.10.2.1", "192.168.10.2", "20030"};
}

// Drops the CR of each line so that tests can compare whole lines with contains() and count(). It
// accepts bare LF as well, so it can't show wrong line ends; BothDirectionsAreStrictlyValid counts
// those on the raw text.
QList<QByteArray> linesOf(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

} // namespace

TEST(SdpWriter, BothDirectionsAreStrictlyValid)
{
    // The four combinations of direction and element order must all pass the checker. The filter's
    // destination box follows the direction, so the filter is written in both its forms along the
    // way.
    for (const bool send : {false, true})
        for (const bool element : {false, true}) {
            sdp::WriterOptions o = options(send);
            o.elementOrder = element;
            o.sourceFilter = true;
            o.filterDestination = !send;
            QStringList log;
            const QByteArray text = sdp::write(o, flowOf, &log);
            EXPECT_EQ(checkSdp(text), QStringList()) << text.constData();
            EXPECT_TRUE(log.isEmpty());
            EXPECT_EQ(text.count("m="), 4); // video, two audio flows, anc
            // Equal counts mean that no LF stands without a CR before it.
            EXPECT_EQ(text.count("\n"), text.count("\r\n"));
        }
}

TEST(SdpWriter, FormatAudioAndClockLines)
{
    // The format is interlaced, so the frame rate is half the 59.94 field rate: 29.97 in
    // a=framerate, and the exact fraction 30000/1001 in the fmtp line.
    const QList<QByteArray> lines = linesOf(sdp::write(options(false), flowOf, nullptr));
    EXPECT_TRUE(lines.contains("o=- 1234567 0 IN IP4 192.168.10.5"));
    EXPECT_TRUE(lines.contains("c=IN IP4 239.10.0.1/64"));
    EXPECT_TRUE(lines.contains("a=framerate:29.97"));
    EXPECT_TRUE(lines.contains("a=fmtp:100 width=1920; height=1080; TP=2110TPNL; exactframerate=30000/1001; "
                               "PM=2110GPM; SSN=ST2110-20:2017; sampling=YCbCr-4:2:2; depth=10; colorimetry=BT709; "
                               "interlace;"));
    EXPECT_TRUE(lines.contains("a=rtpmap:96 L24/48000/4"));
    EXPECT_TRUE(lines.contains("a=ptime:0.125"));
    // Anc data also travels under m=video; the smpte291 map of its payload type is what sets it
    // apart from the picture.
    EXPECT_TRUE(lines.contains("m=video 20030 RTP/AVP 98"));
    EXPECT_TRUE(lines.contains("a=rtpmap:98 smpte291/90000"));
    // Four is one line per section: video, two audio flows and anc. The clock and direction lines
    // are thus repeated in each section, not given once for the session.
    EXPECT_EQ(lines.count("a=ts-refclk:ptp=IEEE1588-2008:traceable"), 4);
    EXPECT_EQ(lines.count("a=mediaclk:direct=0"), 4);
    EXPECT_EQ(lines.count("a=recvonly"), 4);

    sdp::WriterOptions o = options(true);
    o.packetMicros = 1000;
    // Overwrites the format values that options() filled in; formatKnown stays true from there.
    // The progressive format must end its fmtp line without "interlace;", which the whole-line
    // comparison below checks.
    sdp::signalFormatValues(0x2380B219, &o.format); // 1080p 25
    const QList<QByteArray> send = linesOf(sdp::write(o, flowOf, nullptr));
    EXPECT_TRUE(send.contains("a=ptime:1"));
    // The sent video uses payload type 101 where the received one uses 100, and the rtpmap and
    // fmtp lines must agree on it.
    EXPECT_TRUE(send.contains("a=rtpmap:101 raw/90000"));
    EXPECT_TRUE(send.contains("a=fmtp:101 width=1920; height=1080; TP=2110TPNL; exactframerate=25; PM=2110GPM; "
                              "SSN=ST2110-20:2017; sampling=YCbCr-4:2:2; depth=10; colorimetry=BT709;"));
    EXPECT_EQ(send.count("a=sendonly"), 4);
}

TEST(SdpWriter, ReferenceClockOfTheClockFields)
{
    // With an external clock, an identity needs eight octets and a domain from 0 to 127, and comes
    // out in upper case with dashes: domain 127 is kept, 128 and an empty one are not. With an
    // internal clock the six octets of a MAC are needed instead. Whatever doesn't fit, or has
    // useId off, falls back to "traceable", so a reference clock is always named.
    const struct {
        bool useId;
        const char *id;
        const char *domain;
        bool internal;
        const char *attribute;
    } cases[] = {
        {true, "ac:de:48:ff:fe:00:11:22", "0", false, "ptp=IEEE1588-2008:AC-DE-48-FF-FE-00-11-22:0"},
        {true, "AC-DE-48-FF-FE-00-11-22", "127", false, "ptp=IEEE1588-2008:AC-DE-48-FF-FE-00-11-22:127"},
        {true, "AC-DE-48-FF-FE-00-11-22", "128", false, "ptp=IEEE1588-2008:traceable"},
        {true, "AC-DE-48-FF-FE-00-11-22", "", false, "ptp=IEEE1588-2008:traceable"},
        {true, "ac:de:48:00:11:22", "0", false, "ptp=IEEE1588-2008:traceable"},   // a MAC is no identity
        {true, "ac:de:48:00:11:22", "0", true, "localmac=AC-DE-48-00-11-22"},
        {true, "ac-de-48-ff-fe-00-11-22", "0", true, "ptp=IEEE1588-2008:traceable"}, // an identity is no MAC
        {true, "grandmaster", "0", false, "ptp=IEEE1588-2008:traceable"},
        {true, "", "0", false, "ptp=IEEE1588-2008:traceable"},
        {false, "AC-DE-48-FF-FE-00-11-22", "0", false, "ptp=IEEE1588-2008:traceable"},
    };
    for (const auto &c : cases) {
        sdp::Clock clock;
        clock.useId = c.useId;
        clock.id = c.id;
        clock.domain = c.domain;
        clock.internal = c.internal;
        EXPECT_EQ(sdp::refClock(clock), c.attribute) << c.id << " " << c.domain;
        // refClock is tested alone above; here its attribute must also keep a complete description
        // valid.
        sdp::WriterOptions o = options(false);
        o.clock = clock;
        EXPECT_EQ(checkSdp(sdp::write(o, flowOf, nullptr)), QStringList()) << c.id;
    }
}

TEST(SdpWriter, FlowsThatCannotBeDescribedAreLeftOut)
{
    sdp::WriterOptions o = options(false);
    o.sourceFilter = true;
    // The return type is spelled out because a lambda can't deduce one from braced lists.
    auto broken = [](sdp::Kind kind, int n) -> sdp::Flow {
        if (kind == sdp::Kind::Video)
            return {"", "192.168.10.2", "20000"};           // no destination
        if (kind == sdp::Kind::Audio && n == 0)
            return {"239.10.1.1", "192.168.10.2", "0"};      // no port
        if (kind == sdp::Kind::Audio)
            return {"239.10.1.2", "not-an-address", "20012"}; // kept, without its filter
        return {"fe80::1", "192.168.10.2", "20030"};          // IPv6
    };
    QStringList log;
    const QByteArray text = sdp::write(o, broken, &log);
    EXPECT_EQ(checkSdp(text), QStringList()) << text.constData();
    // Only the second audio flow survives. An unusable source address costs a flow its filter,
    // whereas an unusable destination or port costs it the whole section.
    EXPECT_EQ(text.count("m="), 1);
    EXPECT_TRUE(text.contains("m=audio 20012 RTP/AVP 96"));
    EXPECT_FALSE(text.contains("source-filter"));
    // One log line for each problem: three flows left out and one filter left out.
    EXPECT_EQ(log.size(), 4);

    o.audioChannels = 0; // no channels: no audio section can be described
    EXPECT_EQ(sdp::write(o, flowOf, &log).count("m=audio"), 0);
    // An audio element without channels describes nothing: no file at all.
    o.video = o.anc = false;
    // The log has gathered lines from the two writes before; clearing it ties the message checked
    // next to this write.
    log.clear();
    EXPECT_TRUE(sdp::write(o, flowOf, &log).isEmpty());
    EXPECT_TRUE(log.contains("SDP: no flow to describe: nothing written")) << log.join('|').toStdString();

    // options() has already filled the format in, so it is reset along with the flag, and no rate
    // from the known format can reach the output.
    sdp::WriterOptions unknown = options(false);
    unknown.formatKnown = false;
    unknown.format = sdp::VideoFormat{};
    const QByteArray noFormat = sdp::write(unknown, flowOf, nullptr);
    EXPECT_FALSE(noFormat.contains("a=framerate"));
}

TEST(SdpWriter, SourceFilterNamesTheDestinationOnlyWhenItsBoxIsChecked)
{
    // With the box unchecked the destination in the filter becomes "*", which covers any
    // destination; the source address is named either way.
    sdp::WriterOptions o = options(true);
    o.sourceFilter = true;
    o.filterDestination = false;
    const QList<QByteArray> lines = linesOf(sdp::write(o, flowOf, nullptr));
    EXPECT_TRUE(lines.contains("a=source-filter: incl IN IP4 * 192.168.10.2"));
    o.filterDestination = true;
    EXPECT_TRUE(linesOf(sdp::write(o, flowOf, nullptr)).contains("a=source-filter: incl IN IP4 239.10.0.1 192.168.10.2"));
}

// The packet time is never 0 nor one that ST 2110-30 lacks: the default
// 1 ms stands in, and the log says so for a stored one it replaced.
TEST(SdpWriter, PacketTimeIsOneOfTheStandardsOrTheDefault)
{
    // Stored values are microseconds and the line is in milliseconds, so 125 gives 0.125 and 4000
    // gives 4. A near miss is not rounded: 999 is replaced by the default and logged. 0 takes the
    // same default without a log line.
    const struct {
        uint32_t stored;
        const char *line;
        bool logged;
    } cases[] = {{0, "a=ptime:1", false},        {125, "a=ptime:0.125", false}, {333, "a=ptime:0.333", false},
                 {4000, "a=ptime:4", false},     {4000000, "a=ptime:1", true},  {999, "a=ptime:1", true}};
    for (const auto &c : cases) {
        sdp::WriterOptions o = options(false);
        o.packetMicros = c.stored;
        QStringList log;
        const QByteArray text = sdp::write(o, flowOf, &log);
        EXPECT_EQ(checkSdp(text), QStringList()) << c.stored;
        EXPECT_TRUE(linesOf(text).contains(c.line)) << c.stored << text.constData();
        // Two lines for the two audio flows, while a replaced value is logged once per file and
        // not once per flow.
        EXPECT_EQ(text.count("a=ptime:"), 2) << c.stored;
        EXPECT_EQ(log.size(), c.logged ? 1 : 0) << c.stored;
    }
}

// ffprobe reads what we write: width, height, rate and field order of the
// video, L24 channels of each audio flow.
TEST(SdpWriter, FfprobeReadsTheWrittenFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        uint32_t format;
        const char *size;
        const char *rate;
        const char *fieldOrder;
    } formats[] = {{0x1380B21D, "1920x1080", "30000/1001", "tt"}, {0x2640F019, "3840x2160", "25", ""}};
    // Ports start at a place that depends on the process, which makes a clash with another run
    // less likely. Process id 1234 gives 24000 + 234 * 20 = 28680. Each written file then moves on
    // by 10.
    int base = 24000 + int(QCoreApplication::applicationPid() % 1000) * 20;
    for (const auto &f : formats)
        for (const bool send : {false, true}) {
            sdp::WriterOptions o = options(send);
            o.formatKnown = sdp::signalFormatValues(f.format, &o.format);
            o.audioChannels = 6;
            const int port = base;
            base += 10;
            auto local = [port](sdp::Kind kind, int n) -> sdp::Flow {
                // Video takes the first port, the audio flows +2 and +4, and anc +8. From 28680
                // that is 28680, 28682, 28684 and 28688, which keeps the odd port after each one
                // free for RTCP.
                const int offset = kind == sdp::Kind::Video ? 0 : kind == sdp::Kind::Audio ? 2 + 2 * n : 8;
                return {"127.0.0.1", "127.0.0.1", QString::number(port + offset)};
            };
            const QString path = dir.filePath(send ? "f.tx.sdp" : "f.rx.sdp");
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(sdp::write(o, local, nullptr));
            file.close();
            QProcess probe;
            // Nothing sends to these ports, so -nofind_stream_info keeps ffprobe from waiting for
            // packets, and what it prints comes from the description alone. The whitelist is
            // needed because an SDP file makes ffprobe open udp and rtp inputs from a local file.
            probe.start("ffprobe", {"-v", "error", "-protocol_whitelist", "file,udp,rtp", "-nofind_stream_info",
                                    "-show_entries", "stream=codec_type,width,height,avg_frame_rate,field_order,channels",
                                    "-of", "compact=p=0", path});
            ASSERT_TRUE(probe.waitForFinished(60000));
            const QString out = QString::fromUtf8(probe.readAllStandardOutput());
            const QStringList streams = out.split('\n', Qt::SkipEmptyParts);
            // The checks below index the streams in section order: video at 0, audio at 1 and 2,
            // anc last. A wrong count must therefore end the test here.
            ASSERT_EQ(streams.size(), 4) << out.toStdString() << probe.readAllStandardError().constData();
            const QStringList size = QString(f.size).split('x');
            EXPECT_TRUE(streams[0].contains("codec_type=video|width=" + size[0] + "|height=" + size[1]))
                << streams[0].toStdString();
            EXPECT_TRUE(streams[0].contains(QString("avg_frame_rate=") + f.rate)) << streams[0].toStdString();
            // The 2160-line row names no field order, so that check is left out for it.
            if (*f.fieldOrder) {
                EXPECT_TRUE(streams[0].contains(QString("field_order=") + f.fieldOrder)) << streams[0].toStdString();
            }
            for (int a = 1; a <= 2; ++a)
                EXPECT_TRUE(streams[a].contains("codec_type=audio") && streams[a].contains("channels=6"))
                    << streams[a].toStdString();
        }
}

TEST(SdpReader, SectionsOfAPublishedDescription)
{
    // An ST 2110 description with CRLF ends and session-level lines.
    const QByteArray text =
        "v=0\r\n"
        "o=- 123456 11 IN IP4 192.168.100.2\r\n"
        "s=Example of a SMPTE ST2110-20 signal\r\n"
        "i=this example is for 720p video at 59.94\r\n"
        "c=IN IP4 239.100.9.10/32\r\n"
        "t=0 0\r\n"
        "a=recvonly\r\n"
        "a=source-filter: incl IN IP4 239.100.9.10 192.168.100.2\r\n"
        "m=video 50000 RTP/AVP 112\r\n"
        "a=rtpmap:112 raw/90000\r\n"
        "a=fmtp:112 sampling=YCbCr-4:2:2; width=1280; height=720; exactframerate=60000/1001; depth=10; "
        "TCS=SDR; colorimetry=BT709; PM=2110GPM; SSN=ST2110-20:2017; TP=2110TPN;\r\n"
        "a=ts-refclk:ptp=IEEE1588-2008:39-A7-94-FF-FE-07-CB-D0:37\r\n"
        "a=mediaclk:direct=0\r\n"
        "m=audio 50020 RTP/AVP 97\r\n"
        "c=IN IP4 239.100.9.11/32\r\n"
        "a=rtpmap:97 L24/48000/2\r\n"
        "m=video 50040 RTP/AVP 100\r\n"
        "c=IN IP4 239.100.9.12/32\r\n"
        "a=rtpmap:100 smpte291/90000\r\n"
        "a=sendonly\r\n";
    const QList<sdp::Section> sections = sdp::parse(text);
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].kind, "video");
    EXPECT_EQ(sections[0].port, "50000");
    EXPECT_EQ(sections[0].destination, "239.100.9.10"); // from the session level
    EXPECT_EQ(sections[0].source, "192.168.100.2");
    EXPECT_EQ(sections[1].kind, "audio");
    // A section's own c= line wins over the session's, which serves only the first section here.
    EXPECT_EQ(sections[1].destination, "239.100.9.11");
    // The m= line says video, but the smpte291 map turns the kind into "data".
    EXPECT_EQ(sections[2].kind, "data");
    EXPECT_TRUE(sections[2].send);
    EXPECT_FALSE(sections[2].receive);

    // No key is locked here, so the writes show all that the sections give. The session's own
    // a=recvonly doesn't count as a direction for the sections: the transmit keys are written as
    // well.
    const sdp::Applied applied = sdp::apply(sections, [](const char *) { return false; });
    QStringList keys;
    for (const sdp::KeyWrite &w : applied.writes)
        keys << QString("%1=%2").arg(QString::fromLatin1(w.key), w.value);
    // Both directions for sections without a direction; anc only send.
    EXPECT_TRUE(keys.contains("ReceiveDestinationIp=239.100.9.10"));
    EXPECT_TRUE(keys.contains("TransmitIp=192.168.100.2"));
    EXPECT_TRUE(keys.contains("ReceiveAudDestinationPort0=50020"));
    EXPECT_TRUE(keys.contains("TransmitAncRemotePort=50040"));
    EXPECT_FALSE(keys.contains("ReceiveAncRemotePort=50040"));
    EXPECT_FALSE(keys.contains("ReceiveAncDestinationPort=50040"));
    // The three bits come from the video section, which supplies a destination, a port and a
    // source.
    EXPECT_EQ(applied.receiveBoxes, 0x8u | 0x4u | 0x2u);
}

TEST(SdpReader, RfcExamples)
{
    // RFC 4570's source-filter example (LF ends) and RFC 8331's anc example.
    const QByteArray rfc4570 =
        "v=0\n"
        "o=bob 280744730 28977631 IN IP4 host.example.com\n"
        "s=\n"
        "t=0 0\n"
        "m=video 51372 RTP/AVP 99\n"
        "a=rtpmap:99 h263-1998/90000\n"
        "c=IN IP4 224.2.1.2/127\n"
        "a=source-filter: incl IN IP4 224.2.1.2 192.0.2.10\n";
    // Bare LF ends must be read like CRLF, and the c= line is found although it follows an
    // attribute.
    const QList<sdp::Section> a = sdp::parse(rfc4570);
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].destination, "224.2.1.2");
    EXPECT_EQ(a[0].source, "192.0.2.10");
    // A section holds its port as text; parsePort makes the number.
    EXPECT_EQ(sdp::parsePort(a[0].port), 51372);

    const QByteArray rfc8331 =
        "v=0\r\n"
        "o=Al 123456 11 IN IP4 host.example.com\r\n"
        "s=Professional Networked Media Test\r\n"
        "i=A test of synchronized video and ANC data\r\n"
        "t=0 0\r\n"
        "m=video 50000 RTP/AVP 96 97\r\n"
        "c=IN IP4 233.252.0.1/255\r\n"
        "a=rtpmap:96 raw/90000\r\n"
        "a=fmtp:96 sampling=YCbCr-4:2:2; width=1280; height=720; depth=10\r\n"
        "a=rtpmap:97 smpte291/90000\r\n"
        "a=fmtp:97 DID_SDID={0x61,0x02};DID_SDID={0x41,0x05}\r\n"
        "a=mediaclk:direct=0\r\n"
        "a=ts-refclk:ptp=IEEE1588-2008:39-A7-94-FF-FE-07-CB-D0:37\r\n";
    const QList<sdp::Section> b = sdp::parse(rfc8331);
    // One m= line that lists two payload types remains one section.
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].kind, "data"); // the smpte291 map makes it anc
    EXPECT_EQ(b[0].destination, "233.252.0.1");
}

TEST(SdpReader, CraftedAndBadDescriptions)
{
    // parse keeps the port as it was written, even "70000" or "5000/2", and leaves judging it to
    // apply. An address is stored without its TTL and count, and stays empty when it is IPv6 or a
    // filter's "*". A line with a control character or of excessive length is dropped by itself:
    // the c= line is lost, but the section of the m= line before it stays.
    const struct {
        const char *name;
        QByteArray text;
        int sections;
        const char *port;
        const char *destination;
    } cases[] = {
        {"one-digit port", "m=video 5 RTP/AVP 96\nc=IN IP4 239.1.1.1\n", 1, "5", "239.1.1.1"},
        {"port count", "m=video 5000/2 RTP/AVP 96\n", 1, "5000/2", ""},
        {"port out of range", "m=audio 70000 RTP/AVP 96\n", 1, "70000", ""},
        {"IPv6 connection", "m=audio 5004 RTP/AVP 96\nc=IN IP6 ff15::1\n", 1, "5004", ""},
        {"TTL and count", "m=audio 5004 RTP/AVP 96\nc=IN IP4 239.1.1.1/64/3\n", 1, "5004", "239.1.1.1"},
        {"wildcard filter", "m=video 5000 RTP/AVP 96\na=source-filter: incl IN IP4 * 10.0.0.1\n", 1, "5000", ""},
        {"no port", "m=video\n", 1, "", ""},
        {"binary line", QByteArray("m=video 5000 RTP/AVP 96\nc=IN IP4 239.1.1.1\x01\n"), 1, "5000", ""},
        {"no media", "v=0\r\nc=IN IP4 239.1.1.1\r\n", 0, "", ""},
        {"empty", "", 0, "", ""},
        {"long line", "m=video 5000 RTP/AVP 96\nc=IN IP4 239.1.1.1" + QByteArray(5000, ' ') + "\n", 1, "5000", ""},
    };
    for (const auto &c : cases) {
        const QList<sdp::Section> s = sdp::parse(c.text);
        // Must stop the test on a wrong count, since s[0] is read below.
        ASSERT_EQ(s.size(), c.sections) << c.name;
        if (c.sections) {
            EXPECT_EQ(s[0].port, c.port) << c.name;
            EXPECT_EQ(s[0].destination, c.destination) << c.name;
        }
    }
    // Nothing stores a port outside 1-65535 or an address that is not IPv4.
    const sdp::Applied applied =
        sdp::apply(sdp::parse("m=audio 70000 RTP/AVP 96\nc=IN IP6 ff15::1\n"), [](const char *) { return false; });
    EXPECT_TRUE(applied.writes.isEmpty());
    // The port and the address are both unusable, yet the section is refused with a single line.
    EXPECT_EQ(applied.refused.size(), 1);
}

// An IPv6 description is refused whole, with a line that says why, never
// half applied (its port without its address); an IPv4 section beside it
// is taken.
TEST(SdpReader, IPv6SectionsAreRefusedWholeWithAMessage)
{
    // Two writes are the address and the port of one IPv4 section with one direction. An IPv6
    // address refuses a section whether it is its own, inherited from the session or found in the
    // filter alone. In the last row the section's own IPv4 address replaces the session's IPv6
    // one, so nothing is refused.
    const struct {
        const char *name;
        QByteArray text;
        int writes;
        int refused;
    } cases[] = {
        {"IPv6 session address", "v=0\nc=IN IP6 ff15::1\nm=video 5000 RTP/AVP 96\na=recvonly\n", 0, 1},
        {"IPv6 section address", "m=video 5000 RTP/AVP 96\nc=IN IP6 ff15::1\na=recvonly\n", 0, 1},
        {"IPv6 source filter",
         "m=video 5000 RTP/AVP 96\na=source-filter: incl IN IP6 ff15::1 fe80::2\na=recvonly\n", 0, 1},
        {"IPv6 beside IPv4",
         "m=video 5000 RTP/AVP 96\nc=IN IP6 ff15::1\na=recvonly\nm=audio 5004 RTP/AVP 96\nc=IN IP4 239.1.1.1\n"
         "a=recvonly\n",
         2, 1},
        {"session IPv6, section IPv4", "c=IN IP6 ff15::1\nm=video 5000 RTP/AVP 96\nc=IN IP4 239.1.1.2\na=recvonly\n",
         2, 0},
    };
    for (const auto &c : cases) {
        const sdp::Applied a = sdp::apply(sdp::parse(c.text), [](const char *) { return false; });
        EXPECT_EQ(a.writes.size(), c.writes) << c.name;
        EXPECT_EQ(a.refused.size(), c.refused) << c.name;
        if (c.refused) {
            EXPECT_TRUE(a.refused.value(0).contains("IPv6")) << c.name << a.refused.value(0).toStdString();
        }
    }
}

TEST(SdpReader, AudioFlowsCountAcrossDirectionsAndStopAtEight)
{
    QByteArray text;
    // Ten flows with alternating directions: even n is received, odd n is sent, on ports 5000 to
    // 5018.
    for (int n = 0; n < 10; ++n)
        text += QString("m=audio %1 RTP/AVP 96\nc=IN IP4 239.1.1.%2\na=%3\n")
                    .arg(5000 + n * 2)
                    .arg(n + 1)
                    .arg(n % 2 ? "sendonly" : "recvonly")
                    .toLatin1();
    const sdp::Applied applied = sdp::apply(sdp::parse(text), [](const char *) { return false; });
    QStringList keys;
    for (const sdp::KeyWrite &w : applied.writes)
        keys << QString::fromLatin1(w.key);
    EXPECT_TRUE(keys.contains("ReceiveAudDestinationIp0"));
    // The index counts audio sections of both directions together, so the first sent flow gets 1
    // and not 0. Numbering each direction for itself would end at 4.
    EXPECT_TRUE(keys.contains("TransmitAudDestinationIp1"));
    EXPECT_TRUE(keys.contains("TransmitAudRemotePort7"));
    // Flows 8 and 9 have no keys to go to and are left out. The eight others write an address and
    // a port each, hence the 16 below.
    EXPECT_EQ(keys.filter(QRegExp("[89]$")).size(), 0);
    EXPECT_EQ(applied.writes.size(), 8 * 2);
    EXPECT_EQ(applied.receiveBoxes, 0u); // boxes follow video values only
}

TEST(SdpReader, LocksKeepTheirKeysForEveryKind)
{
    const QByteArray text = "m=video 5000 RTP/AVP 96\nc=IN IP4 239.1.1.1\n"
                            "m=audio 5002 RTP/AVP 96\nc=IN IP4 239.1.1.2\n"
                            "m=video 5004 RTP/AVP 98\nc=IN IP4 239.1.1.3\na=rtpmap:98 smpte291/90000\n";
    // Locking the one base name must hold back the receive destination address of video, audio and
    // anc alike, though their keys differ.
    const sdp::Applied applied = sdp::apply(
        sdp::parse(text), [](const char *base) { return QByteArray(base) == "ReceiveDestinationIp"; });
    for (const sdp::KeyWrite &w : applied.writes)
        EXPECT_FALSE(w.key.startsWith("Receive") && w.key.contains("DestinationIp")) << w.key.constData();
    // Three sections without a direction write an address and a port for both directions, which
    // makes 12. The lock takes one address per kind, so 9 remain; the ports are still written.
    EXPECT_EQ(applied.writes.size(), 3 * 2 * 2 - 3);
}
