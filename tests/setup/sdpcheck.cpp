/*
 * Checks an SDP text and returns its faults as readable messages; an empty list means that no
 * check failed. checkSdp walks the lines once, testing shape, order and values, and gathers each
 * m= section into a Media. After the walk checkMedia judges each section as a whole, because a
 * missing attribute shows only once the section is complete. Faults are collected rather than
 * ending the check, so one run can report several.
 */
#include "sdpcheck.h"

#include <QRegularExpression>

namespace {

// The anchors make the pattern cover the whole line. They bind only to the outer ends, so a
// pattern with alternatives has to keep them in parentheses. Latin-1 turns each byte into one
// character, so bytes beyond ASCII stay visible to the pattern.
bool matches(const char *pattern, const QByteArray &line)
{
    return QRegularExpression(QString("^") + pattern + "$").match(QString::fromLatin1(line)).hasMatch();
}

// Each octet is 0 to 255 without leading zeros: 7 passes, 07 and 256 do not.
const char *const kIPv4 = "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])(\\.(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])){3}";

// One m= section. Only lines after its m= fill it, so a session-level c= or a= does not count for
// it.
struct Media {
    QByteArray kind;
    QByteArray format;
    QList<QByteArray> attributes;
    bool connection = false;
};

void checkMedia(const Media &m, int index, QStringList *faults)
{
    auto fault = [&](const QString &text) { faults->append(QString("media %1: %2").arg(index).arg(text)); };
    // Gives the first attribute with the prefix, or an empty array, which then fails the
    // comparisons below just as a malformed one does.
    auto attribute = [&](const QByteArray &prefix) {
        for (const QByteArray &a : m.attributes)
            if (a.startsWith(prefix))
                return a;
        return QByteArray();
    };
    if (!m.connection)
        fault("no c= line");
    // The space after the format keeps payload type 9 from matching an rtpmap for 96. Without an
    // rtpmap the encoding is reported as unknown too.
    const QByteArray rtpmap = attribute("rtpmap:" + m.format + ' ');
    if (rtpmap.isEmpty())
        fault("no rtpmap for its format");
    // A PTP clock is either "traceable" or eight upper-case hex octets with a domain of 0 to 127;
    // a local MAC has six octets.
    if (!matches("ts-refclk:(ptp=IEEE1588-2008:(traceable|([0-9A-F]{2}-){7}[0-9A-F]{2}:([0-9]|[1-9][0-9]|1[01][0-9]|12[0-7]))|localmac=([0-9A-F]{2}-){5}[0-9A-F]{2})",
                 attribute("ts-refclk:")))
        fault("no valid ts-refclk");
    if (attribute("mediaclk:") != "mediaclk:direct=0")
        fault("no mediaclk:direct=0");
    int directions = 0;
    // Each comparison adds 0 or 1, so both a missing and a doubled direction miss the total of 1.
    for (const QByteArray &a : m.attributes)
        directions += a == "recvonly" || a == "sendonly" || a == "sendrecv" || a == "inactive";
    if (directions != 1)
        fault("not exactly one direction attribute");
    if (rtpmap.contains(" raw/90000")) {
        const QByteArray fmtp = attribute("fmtp:" + m.format + ' ');
        // Each parameter may stand anywhere in the fmtp but must end in a semicolon, the last one
        // included; the leading space or semicolon keeps a name from matching inside a longer one.
        for (const char *p : {"width=[0-9]+", "height=[0-9]+", "exactframerate=[0-9]+(/1001)?", "sampling=YCbCr-4:2:2",
                              "depth=10", "colorimetry=BT709", "PM=2110(GPM|BPM)", "SSN=ST2110-20:2017",
                              "TP=2110TP(N|NL|W)"})
            if (!QRegularExpression(QString("[ ;]") + p + ";").match(QString::fromLatin1(fmtp)).hasMatch())
                fault(QString("fmtp lacks %1").arg(p));
        if (m.kind != "video")
            fault("raw video outside m=video");
    } else if (rtpmap.contains(" L24/48000/")) {
        // The alternatives cover 1 to 64 channels: 1-9, 10-59 and 60-64.
        if (!matches("rtpmap:[0-9]+ L24/48000/([1-9]|[1-5][0-9]|6[0-4])", rtpmap))
            fault("bad L24 channel count");
        if (!matches("ptime:[0-9]+(\\.[0-9]+)?", attribute("ptime:")))
            fault("no ptime in ms");
        if (m.kind != "audio")
            fault("L24 outside m=audio");
    } else if (rtpmap.contains(" smpte291/90000")) {
        if (m.kind != "video")
            fault("smpte291 outside m=video");
    } else {
        fault("unknown encoding");
    }
}

} // namespace

QStringList checkSdp(const QByteArray &text)
{
    QStringList faults;
    if (!text.endsWith("\r\n"))
        faults << "does not end in CRLF";
    // A text ending in a line feed splits into one extra empty piece, dropped here. Each line
    // still carries its carriage return, which the loop checks and chops.
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Session lines in order: v o s i u e p c b t r z a.
    const QByteArray sessionOrder = "vosiuepcbtrza";
    const QByteArray mediaOrder = "micbka";
    // Furthest position reached in the order strings. Equal positions pass, so a type may repeat;
    // an out-of-order line leaves the position as it was. After t= (9), a c= (7) is a fault, and a
    // following a= (12) is still in order.
    int sessionAt = 0;
    int mediaAt = 0;
    bool inMedia = false;
    bool sawT = false;
    QList<Media> media;
    for (int n = 0; n < lines.size(); ++n) {
        QByteArray line = lines.at(n);
        if (!line.endsWith('\r')) {
            faults << QString("line %1 does not end in CRLF").arg(n + 1);
        } else {
            line.chop(1);
        }
        // A malformed line is skipped from here on, since the code below relies on a type letter
        // and "=" being present.
        if (!matches("[a-z]=[\\x20-\\x7e]*", line)) {
            faults << QString("line %1 malformed: %2").arg(n + 1).arg(QString::fromLatin1(line));
            continue;
        }
        const char type = line.at(0);
        const QByteArray value = line.mid(2);
        if (type == 'm') {
            if (!sawT)
                faults << "m= before t=";
            inMedia = true;
            mediaAt = 0;
            if (!matches("(video|audio|data|text|application) ([1-9][0-9]{0,4})(/[0-9]+)? RTP/AVP ([0-9]+)", value))
                faults << QString("bad m= line: %1").arg(QString::fromLatin1(value));
            Media m;
            m.kind = value.split(' ').value(0);
            m.format = value.split(' ').value(3);
            // The pattern above lets five digits through, so 70000 is caught only here. A port
            // count such as "5004/2" is cut off before the conversion.
            const int port = value.split(' ').value(1).split('/').value(0).toInt();
            if (port < 1 || port > 65535)
                faults << "m= port out of range";
            media.append(m);
            continue;
        }
        if (!inMedia) {
            const int at = sessionOrder.indexOf(type);
            if (at < 0 || at < sessionAt)
                faults << QString("session line %1 (%2=) out of order").arg(n + 1).arg(type);
            else
                sessionAt = at;
            if (n == 0 && line != "v=0")
                faults << "first line is not v=0";
            if (type == 'o' && !matches(QString("- [0-9]+ [0-9]+ IN IP4 %1").arg(kIPv4).toLatin1().constData(), value))
                faults << QString("bad o= line: %1").arg(QString::fromLatin1(value));
            if (type == 's' && value.isEmpty())
                faults << "empty s= line";
            if (type == 't') {
                sawT = true;
                if (!matches("[0-9]+ [0-9]+", value))
                    faults << "bad t= line";
            }
            continue;
        }
        const int at = mediaOrder.indexOf(type);
        if (at < 0 || at < mediaAt)
            faults << QString("media line %1 (%2=) out of order").arg(n + 1).arg(type);
        else
            mediaAt = at;
        if (type == 'c') {
            const QString address = QString::fromLatin1(value.mid(7)).split('/').first();
            // A first octet of 224 to 239 marks multicast. Such an address needs a "/TTL" suffix
            // and a unicast one must have none, so the two conditions have to agree.
            const bool multicast = address.section('.', 0, 0).toInt() >= 224 && address.section('.', 0, 0).toInt() <= 239;
            if (!matches(QString("IN IP4 %1(/[0-9]{1,3})?").arg(kIPv4).toLatin1().constData(), value))
                faults << QString("bad c= line: %1").arg(QString::fromLatin1(value));
            else if (multicast != value.contains('/'))
                faults << QString("c= TTL only and always for multicast: %1").arg(QString::fromLatin1(value));
            media.last().connection = true;
        }
        if (type == 'a') {
            // The destination may be "*" or an address; the source after it has to be an address.
            // Both places are filled by the one argument.
            if (value.startsWith("source-filter:") &&
                !matches(QString("source-filter: incl IN IP4 (\\*|%1) %1").arg(kIPv4).toLatin1().constData(), value))
                faults << QString("bad source filter: %1").arg(QString::fromLatin1(value));
            if (value.startsWith("framerate:") && !matches("framerate:[0-9]+(\\.[0-9]+)?", value))
                faults << "a=framerate is not decimal";
            media.last().attributes.append(value);
        }
    }
    for (int i = 0; i < media.size(); ++i)
        checkMedia(media.at(i), i, &faults);
    return faults;
}
