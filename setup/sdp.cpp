/*
 * Converts between ST 2110 flow settings and session description text, in both directions. For
 * writing, write() fetches each flow through a callback and has a SectionWriter check it and
 * append its media section; a flow that fails the check adds nothing. Reading takes two steps:
 * parse() turns text into sections, then apply() turns sections into a list of key writes, asking
 * a callback which keys are locked. Nothing is stored here: the caller carries out the writes. The
 * address and port checks serve both directions.
 */
#include "sdp.h"

#include "ipflow.h"

#include <arpa/inet.h>

namespace sdp {

namespace {

// Longest line parse() reads, measured after the line break and a trailing CR are removed; a line
// of exactly 4095 bytes is still read.
constexpr int kLineBytes = 4095;
const char *const kCrLf = "\r\n";

// The rate is kept as a fraction so that 30000/1001 can be written exactly and not as a rounded
// 29.97. Interlaced rows count frames, not fields.
struct FormatRow {
    uint32_t code;
    const char *width;
    const char *height;
    int rateNumerator;
    int rateDenominator;
    bool interlaced;
};

// The low byte of a code is the frame rate rounded down: 0x2380B23B ends in 0x3B, 59, for
// 60000/1001. The bytes above it tell size and scan apart, so 0x1380B21D and 0x2380B21D differ
// only in being interlaced or not.
const FormatRow kFormats[] = {
    {0x1380B21D, "1920", "1080", 30000, 1001, true}, {0x1380B219, "1920", "1080", 25, 1, true},
    {0x2380B23C, "1920", "1080", 60, 1, false},      {0x2380B23B, "1920", "1080", 60000, 1001, false},
    {0x2380B232, "1920", "1080", 50, 1, false},      {0x2380B21E, "1920", "1080", 30, 1, false},
    {0x2380B21D, "1920", "1080", 30000, 1001, false}, {0x2380B219, "1920", "1080", 25, 1, false},
    {0x2380B218, "1920", "1080", 24, 1, false},      {0x2380B217, "1920", "1080", 24000, 1001, false},
    {0x2640F017, "3840", "2160", 24000, 1001, false}, {0x2640F018, "3840", "2160", 24, 1, false},
    {0x2640F019, "3840", "2160", 25, 1, false},      {0x2640F01D, "3840", "2160", 30000, 1001, false},
    {0x2640F01E, "3840", "2160", 30, 1, false},      {0x2640F032, "3840", "2160", 50, 1, false},
    {0x2640F03B, "3840", "2160", 60000, 1001, false}, {0x2640F03C, "3840", "2160", 60, 1, false},
    {0x26410017, "4096", "2160", 24000, 1001, false}, {0x26410018, "4096", "2160", 24, 1, false},
    {0x26410019, "4096", "2160", 25, 1, false},      {0x2641001D, "4096", "2160", 30000, 1001, false},
    {0x2641001E, "4096", "2160", 30, 1, false},      {0x26410030, "4096", "2160", 48, 1, false},
    {0x26410032, "4096", "2160", 50, 1, false},      {0x2641003B, "4096", "2160", 60000, 1001, false},
    {0x2641003C, "4096", "2160", 60, 1, false},
};

// A decimal with at most `places` places and no trailing zeros ("29.97",
// "25", "0.125").
QString decimalText(double value, int places)
{
    // places must be at least 1: without a decimal point to stop at, the loop would strip the zero
    // of "60" itself.
    QString text = QString::number(value, 'f', places);
    while (text.endsWith('0'))
        text.chop(1);
    // 60 with two places goes "60.00", "60.", "60"; the point can only be last once all the
    // decimals were zeros.
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

// Payload types of the sections: receive, send.
int payloadType(Kind kind, bool send)
{
    // Receive numbers are even and send numbers odd, so no two combinations of kind and direction
    // share a payload type.
    switch (kind) {
    case Kind::Video: return send ? 101 : 100;
    case Kind::Audio: return send ? 97 : 96;
    case Kind::Anc: break;
    }
    return send ? 99 : 98;
}

// Used for log texts only; the m= line takes its media name from open(), where ancillary data is
// announced as video.
const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Video: return "video";
    case Kind::Audio: return "audio";
    case Kind::Anc: break;
    }
    return "anc";
}

// Hex digits of an identity without its separators, upper case; empty when
// anything but hex digits and separators is in it.
QByteArray hexDigits(const QString &id)
{
    // The caller judges the result by its length, so the empty result for a bad character fails
    // the same test as an ID that is too short.
    QByteArray digits;
    for (const QChar c : id) {
        if (c == ':' || c == '-' || c == '.')
            continue;
        if (!c.isDigit() && !(c.toLower() >= 'a' && c.toLower() <= 'f'))
            return {};
        digits += c.toUpper().toLatin1();
    }
    return digits;
}

QByteArray hyphenated(const QByteArray &digits)
{
    // Puts a hyphen before each pair but the first: "001122" becomes "00-11-22".
    QByteArray out;
    for (int i = 0; i < digits.size(); i += 2) {
        if (i)
            out += '-';
        out += digits.mid(i, 2);
    }
    return out;
}

// Appends one media section at a time to the caller's buffer. The order is open(), then one of
// video(), audio() or anc(), then close(); after open() returned false the other calls must be
// skipped, or their attributes would land in the section before. Options and buffer are held by
// reference and must outlive the writer.
class SectionWriter {
public:
    SectionWriter(const WriterOptions &o, QByteArray &out) : m_o(o), m_out(out) {}

    void line(const QByteArray &text) { m_out += text + kCrLf; }

    // The m= and c= lines and the source filter; false when the flow cannot
    // be described (it is then left out).
    bool open(Kind kind, int flow, const Flow &f, QStringList *log)
    {
        // Both checks come before the first line(), so a flow that is refused leaves no partial
        // section in the buffer.
        const QByteArray destination = f.destination.toLatin1();
        const int port = parsePort(f.port.toLatin1());
        if (!isIPv4(destination) || port == 0) {
            if (log)
                log->append(QString("SDP: %1 flow %2 left out: destination \"%3\" port \"%4\"")
                                .arg(kindName(kind)).arg(flow).arg(f.destination, f.port));
            return false;
        }
        // Ancillary data travels under m=video; only the smpte291 rtpmap from anc() marks it, and
        // parse() looks for that to tell it from real video.
        const char *media = kind == Kind::Audio ? "audio" : "video";
        const int pt = payloadType(kind, m_o.send);
        line(QByteArray("m=") + media + ' ' + QByteArray::number(port) + " RTP/AVP " + QByteArray::number(pt));
        // The "/64" is the time to live, which SDP asks of IPv4 multicast addresses; a unicast
        // address goes without it.
        line("c=IN IP4 " + destination + (isMulticastIPv4(destination) ? "/64" : ""));
        // A bad source costs only the filter line and a log entry; the section itself is still
        // written. "*" makes the filter hold for any destination.
        if (m_o.sourceFilter) {
            const QByteArray source = f.source.toLatin1();
            if (isIPv4(source))
                line("a=source-filter: incl IN IP4 " + (m_o.filterDestination ? destination : "*") + ' ' + source);
            else if (log)
                log->append(QString("SDP: %1 flow %2 without source filter: source \"%3\"")
                                .arg(kindName(kind)).arg(flow).arg(f.source));
        }
        return true;
    }

    // The clock lines are repeated in each section, not given once for the session, so every flow
    // carries its own reference.
    void close()
    {
        line("a=ts-refclk:" + refClock(m_o.clock));
        line("a=mediaclk:direct=0");
        line(m_o.send ? "a=sendonly" : "a=recvonly");
    }

    // Writes the same attributes in one of three orders, picked by elementOrder and the direction.
    void video()
    {
        const QByteArray pt = QByteArray::number(payloadType(Kind::Video, m_o.send));
        const VideoFormat &f = m_o.format;
        const QByteArray rtpmap = "a=rtpmap:" + pt + " raw/90000";
        QByteArray fmtp = "a=fmtp:" + pt + " width=" + f.width.toLatin1() + "; height=" + f.height.toLatin1() +
                          "; TP=2110TPNL; exactframerate=" + f.exactRate.toLatin1() +
                          "; PM=2110GPM; SSN=ST2110-20:2017; sampling=YCbCr-4:2:2; depth=10; colorimetry=BT709;";
        // The text so far ends in a semicolon, so the flag can follow directly; progressive
        // formats simply lack it.
        if (f.interlaced)
            fmtp += " interlace;";
        const QByteArray framerate = "a=framerate:" + f.decimalRate.toLatin1();
        // An unknown format drops only the framerate line. The fmtp line is written regardless,
        // from whatever strings the format holds.
        const bool withRate = m_o.formatKnown;
        // Plain order is rtpmap, framerate for receive only, fmtp. Element order is rtpmap, fmtp
        // for receive, but framerate, fmtp, rtpmap for send.
        if (!m_o.elementOrder) {
            line(rtpmap);
            if (!m_o.send && withRate)
                line(framerate);
            line(fmtp);
        } else if (!m_o.send) {
            line(rtpmap);
            line(fmtp);
        } else {
            if (withRate)
                line(framerate);
            line(fmtp);
            line(rtpmap);
        }
    }

    // ptime is in milliseconds: 125 us gives "0.125" and 1000 us gives "1".
    void audio()
    {
        const QByteArray pt = QByteArray::number(payloadType(Kind::Audio, m_o.send));
        line("a=rtpmap:" + pt + " L24/48000/" + QByteArray::number(m_o.audioChannels));
        line("a=ptime:" + decimalText(packetMicros() / 1000.0, 3).toLatin1());
    }

    // The stored packet time when ST 2110-30 has it, else the default.
    uint32_t packetMicros() const
    {
        for (const uint32_t micros : kPacketTimes)
            if (m_o.packetMicros == micros)
                return micros;
        return kDefaultPacketMicros;
    }

    void anc()
    {
        line("a=rtpmap:" + QByteArray::number(payloadType(Kind::Anc, m_o.send)) + " smpte291/90000");
    }

private:
    const WriterOptions &m_o;
    QByteArray &m_out;
};

// Splits at every single space, so two spaces in a row yield an empty token and shift the later
// ones. The list has at least one element, which parse() relies on when it takes the last.
QList<QByteArray> tokens(const QByteArray &line)
{
    return line.split(' ');
}

// A missing token reads as empty, which the address and port checks reject, so short lines need no
// length test.
QByteArray token(const QList<QByteArray> &t, int i)
{
    return i < t.size() ? t.at(i) : QByteArray();
}

bool hasControlBytes(const QByteArray &line)
{
    for (const char c : line) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // pass for control bytes.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7F)
            return true;
    }
    return false;
}

} // namespace

bool signalFormatValues(uint32_t code, VideoFormat *format)
{
    for (const FormatRow &row : kFormats) {
        if (row.code != code)
            continue;
        format->width = row.width;
        format->height = row.height;
        format->exactRate = row.rateDenominator == 1
                                ? QString::number(row.rateNumerator)
                                : QString("%1/%2").arg(row.rateNumerator).arg(row.rateDenominator);
        // 24000/1001 becomes "23.98" here, while exactRate keeps the fraction.
        format->decimalRate = decimalText(double(row.rateNumerator) / row.rateDenominator, 2);
        format->interlaced = row.interlaced;
        return true;
    }
    return false;
}

// Any field that does not fit falls back to the traceable form, so the result is always a usable
// attribute value.
QByteArray refClock(const Clock &clock)
{
    const QByteArray traceable = "ptp=IEEE1588-2008:traceable";
    if (!clock.useId || clock.id.trimmed().isEmpty())
        return traceable;
    const QByteArray digits = hexDigits(clock.id.trimmed());
    // An internal clock needs the 12 digits of a MAC address, and the domain is ignored.
    if (clock.internal)
        return digits.size() == 12 ? "localmac=" + hyphenated(digits) : traceable;
    bool ok = false;
    // An external clock needs 16 digits and a domain of 0 to 127; an empty domain fails the
    // conversion. "0011223344556677" with "5" ends in "00-11-22-33-44-55-66-77:5".
    const int domain = clock.domain.trimmed().toInt(&ok);
    if (digits.size() != 16 || !ok || domain < 0 || domain > 127)
        return traceable;
    return "ptp=IEEE1588-2008:" + hyphenated(digits) + ':' + QByteArray::number(domain);
}

QByteArray write(const WriterOptions &o, const std::function<Flow(Kind, int)> &flowOf, QStringList *log)
{
    // The session lines go in before it is known whether any flow qualifies; with no section at
    // the end the buffer is dropped and an empty result returned.
    QByteArray out;
    SectionWriter w(o, out);
    // The o= line needs an address, so loopback stands in when the origin is no IPv4 address.
    const QByteArray origin = o.originAddress.toLatin1();
    w.line("v=0");
    w.line("o=- " + QByteArray::number(qulonglong(o.sessionId)) + " 0 IN IP4 " +
           (isIPv4(origin) ? origin : QByteArray("127.0.0.1")));
    w.line("s=Korvane IP Config");
    w.line("t=0 0");
    int sections = 0;
    if (o.video && w.open(Kind::Video, 0, flowOf(Kind::Video, 0), log)) {
        w.video();
        w.close();
        ++sections;
    }
    if (o.audio && o.audioChannels <= 0 && log)
        log->append("SDP: audio flows left out: no audio channels per flow");
    bool packetTimeNoted = false;
    // A flow left out does not end the loop, and the later ones keep their own index when they are
    // fetched.
    for (int n = 0; o.audio && o.audioChannels > 0 && n < o.audioFlows && n < ipflow::kAudioFlows; ++n) {
        if (!w.open(Kind::Audio, n, flowOf(Kind::Audio, n), log))
            continue;
        w.audio();
        w.close();
        ++sections;
        // Noted once per description, as the packet time is common to all audio flows. A value of
        // 0 takes the default without a note.
        if (!packetTimeNoted && log && o.packetMicros != 0 && w.packetMicros() != o.packetMicros)
            log->append(QString("SDP: audio packet time %1 us is not one of ST 2110-30; written as %2 us")
                            .arg(o.packetMicros).arg(w.packetMicros()));
        packetTimeNoted = true;
    }
    if (o.anc && w.open(Kind::Anc, 0, flowOf(Kind::Anc, 0), log)) {
        w.anc();
        w.close();
        ++sections;
    }
    if (sections == 0) {
        if (log)
            log->append("SDP: no flow to describe: nothing written");
        return {};
    }
    return out;
}

bool isIPv4(const QByteArray &text)
{
    in_addr address{};
    return !text.isEmpty() && inet_pton(AF_INET, text.constData(), &address) == 1;
}

bool isMulticastIPv4(const QByteArray &text)
{
    in_addr address{};
    if (text.isEmpty() || inet_pton(AF_INET, text.constData(), &address) != 1)
        return false;
    // In host order the first octet is on top; multicast is 224 to 239, 0xE0 to 0xEF, so the top
    // four bits are 0xE.
    const uint32_t host = ntohl(address.s_addr);
    return (host >> 28) == 0xE;
}

int parsePort(const QByteArray &text)
{
    const QByteArray number = text.split('/').first();
    // Five digits at most keep toInt() from overflowing, and the digit check shuts out signs and
    // spaces. "5004/2" gives 5004, "70000" gives 0.
    if (number.isEmpty() || number.size() > 5)
        return 0;
    for (const char c : number)
        if (c < '0' || c > '9')
            return 0;
    const int port = number.toInt();
    return port >= 1 && port <= 65535 ? port : 0;
}

QList<Section> parse(const QByteArray &text)
{
    QList<Section> sections;
    Section session; // lines before the first m= line: defaults of every section
    // Points at the session until the first m= line and at the newest section after it, so the c=
    // and a= cases serve both.
    Section *current = &session;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > kLineBytes || line.isEmpty() || hasControlBytes(line))
            continue;
        const QList<QByteArray> t = tokens(line);
        switch (line.at(0)) {
        case 'm': {
            Section next;
            next.kind = token(t, 0).mid(2);
            next.port = token(t, 1);
            // A section starts with the session's address, source and refusal; its own lines may
            // then replace them.
            next.destination = session.destination;
            next.source = session.source;
            next.refused = session.refused;
            // An absent port is no reason for refusal, but one that is present and malformed is.
            // An inherited reason is kept, and the quoted text is cut at 32 characters.
            if (!next.port.isEmpty() && parsePort(next.port) == 0 && next.refused.isEmpty())
                next.refused = QString("port \"%1\" is not 1-65535").arg(QString::fromLatin1(next.port.left(32)));
            sections.append(next);
            // Must be taken anew after each append, since growing the list may move its elements.
            current = &sections.last();
            break;
        }
        case 'c': {
            const QByteArray address = t.last().split('/').first();
            if (isIPv4(address)) {
                current->destination = address;
                // Only the reason inherited from the session is cleared; a differing one, such as
                // the section's own bad port, stays.
                if (current != &session && current->refused == session.refused)
                    current->refused.clear(); // its own IPv4 address replaces the session's
            } else if (token(t, 1) == "IP6" || address.contains(':'))
                current->refused = "IPv6 addresses are not supported";
            break;
        }
        case 'a': {
            const QByteArray attribute = token(t, 0).mid(2);
            if (attribute.startsWith("source-filter:")) {
                // "a=source-filter: incl ..." or "a=source-filter:incl ..."
                const int at = attribute == "source-filter:" ? 4 : 3;
                // With the space the tokens are the attribute, incl, IN, IP4, destination, source,
                // so the destination is number 4; without it everything moves down by one. A "*"
                // is no address and leaves the destination as it was.
                if (isIPv4(token(t, at)))
                    current->destination = token(t, at);
                if (isIPv4(token(t, at + 1)))
                    current->source = token(t, at + 1);
                if (token(t, at - 1) == "IP6")
                    current->refused = "IPv6 addresses are not supported";
            } else if (attribute == "recvonly") {
                current->receive = true;
            } else if (attribute == "sendonly") {
                current->send = true;
            } else if (attribute == "sendrecv") {
                current->receive = current->send = true;
            } else if (attribute.contains("rtpmap")) {
                // Ancillary sections arrive as m=video; without this change of kind apply() would
                // write them over the video keys.
                for (const QByteArray &part : t)
                    if (part.contains("smpte291"))
                        current->kind = "data";
            }
            break;
        }
        default:
            break;
        }
    }
    return sections;
}

// Only collects the writes. Sections are taken in order, so a later one for the same flow adds its
// writes after the earlier ones.
Applied apply(const QList<Section> &sections, const std::function<bool(const char *)> &locked)
{
    // The keys of one setting in one direction. lockBase is the video key, and its lock covers
    // audio and ancillary data too.
    struct Row {
        bool send;
        const char *lockBase;
        const char *video;
        const char *audio;
        const char *anc;
        uint32_t box;
    };
    // In all three tables row 0 is receive and row 1 is send, as the loop over d indexes them.
    static const Row kDestination[] = {
        {false, "ReceiveDestinationIp", "ReceiveDestinationIp", "ReceiveAudDestinationIp", "ReceiveAncDestinationIp",
         ipflow::kUseDestinationAddress},
        {true, "TransmitDestinationIp", "TransmitDestinationIp", "TransmitAudDestinationIp", "TransmitAncDestinationIp",
         ipflow::kUseDestinationAddress}};
    static const Row kSource[] = {
        {false, "ReceiveSourceIp", "ReceiveSourceIp", "ReceiveAudSourceIp", "ReceiveAncSourceIp", ipflow::kUseSourceAddress},
        {true, "TransmitIp", "TransmitIp", "TransmitAudIp", "TransmitAncIp", ipflow::kUseSourceAddress}};
    static const Row kPort[] = {
        {false, "ReceiveDestinationPort", "ReceiveDestinationPort", "ReceiveAudDestinationPort",
         "ReceiveAncDestinationPort", ipflow::kUseDestinationPort},
        {true, "TransmitRemotePort", "TransmitRemotePort", "TransmitAudRemotePort", "TransmitAncRemotePort",
         ipflow::kUseDestinationPort}};

    Applied applied;
    int audioCounter = 0;
    for (const Section &s : sections) {
        enum { Video, Audio, Anc, None } kind = None;
        int flow = 0;
        if (s.kind == "video" || s.kind == "all")
            kind = Video;
        else if (s.kind == "audio") {
            kind = Audio;
            // Counted before the refusal test, so a refused audio section still uses up its number
            // and the next ones keep their flow.
            flow = audioCounter++;
            if (flow >= ipflow::kAudioFlows)
                kind = None;
        } else if (s.kind == "text" || s.kind == "data")
            kind = Anc;
        if (kind == None)
            continue;
        if (!s.refused.isEmpty()) {
            // Half a flow is no flow: a section is taken whole or not at all.
            applied.refused.append(QString("SDP: %1 section not applied: %2")
                                       .arg(QString::fromLatin1(s.kind.left(32)), s.refused));
            continue;
        }
        // A section with no direction attribute is applied to receive and send alike.
        const bool both = !s.receive && !s.send;
        const int port = parsePort(s.port);
        for (int d = 0; d < 2; ++d) {
            const bool send = d == 1;
            if (!both && !(send ? s.send : s.receive))
                continue;
            // An empty value writes nothing, so whatever the section leaves open keeps its present
            // setting.
            auto store = [&](const Row &row, const QString &value, bool text) {
                if (value.isEmpty() || locked(row.lockBase))
                    return;
                // Audio keys carry the flow number: flow 2 of the receive destination is
                // "ReceiveAudDestinationIp2".
                QByteArray key = kind == Video ? row.video : kind == Anc ? row.anc : row.audio;
                if (kind == Audio)
                    key += QByteArray::number(flow);
                applied.writes.append({key, value, text});
                // The use flags are gathered from video alone, and only for values really written,
                // so a locked or missing one does not check its box.
                if (kind == Video)
                    (send ? applied.sendBoxes : applied.receiveBoxes) |= row.box;
            };
            store(kDestination[d], QString::fromLatin1(s.destination), true);
            store(kSource[d], QString::fromLatin1(s.source), true);
            store(kPort[d], port ? QString::number(port) : QString(), false);
        }
    }
    return applied;
}

} // namespace sdp
