/*
 * Turns the channels' IP keys into a line-based text and applies such a text back to the store.
 * Writing walks fixed tables for each channel and fetches each value through ipkeys::cfgValue.
 * Reading goes line by line, tracks the current section and hands each name and value to
 * applyValue, which looks the name up in kReadKeys. The two sides use separate tables, so a key
 * that is to survive a round trip needs an entry in both. Values are applied as they are met, so
 * undoing a partial read takes a snapshot made before it.
 */
#include "ippfile.h"

#include "ipkeys.h"

#include <QList>
#include <zivereraz.h>

#include <cstring>

namespace ippfile {

namespace {

constexpr int kLineBytes = 4095;
const char *const kOverridePathRead = "HKX\\Advanced\\AvHAL";
const char *const kOverridePathWrite = "HKX\\Advanced\\AvHal";

// Decides how a value is stored and whether it is range-checked: only Number goes through
// numberInRange.
enum class Kind { Text, Number };

// A key that exists once per audio flow; flowKey appends the number, so flow 2 of TransmitAudIp is
// "TransmitAudIp2".
struct Family {
    const char *name;
    Kind kind;
};

const Family kSendFlow[] = {{"TransmitAudIp", Kind::Text},
                            {"TransmitAudDestinationIp", Kind::Text},
                            {"TransmitAudSourcePort", Kind::Number},
                            {"TransmitAudRemotePort", Kind::Number},
                            {"TransmitAudFlags", Kind::Number}};
const Family kReceiveFlow[] = {{"ReceiveAudSourceIp", Kind::Text},
                               {"ReceiveAudDestinationIp", Kind::Text},
                               {"ReceiveAudSourcePort", Kind::Number},
                               {"ReceiveAudDestinationPort", Kind::Number},
                               {"ReceiveAudFlags", Kind::Number}};

// One value line of a section: its name, the key it is read from, its type.
struct Line {
    const char *name;
    // Differs from name for the audio interface lines, which carry the value of TransmitInterface
    // or ReceiveInterface.
    const char *from;
    Kind kind;
};

const Line kHead[] = {
    {"ClockGrandMaster", "ClockGrandMaster", Kind::Text},
    {"SfpTopIPAddress", "SfpTopIPAddress", Kind::Text},
    {"SfpBottomIPAddress", "SfpBottomIPAddress", Kind::Text},
    {"SfpSubnetMask", "SfpSubnetMask", Kind::Text},
    {"SfpGateway", "SfpGateway", Kind::Text},
    {"ReceiveAudChannels", "ReceiveAudChannels", Kind::Number},
    {"ReceiveAudTotalChannels", "ReceiveAudTotalChannels", Kind::Number},
    {"TransmitAudChannels", "TransmitAudChannels", Kind::Number},
    {"TransmitAudTotalChannels", "TransmitAudTotalChannels", Kind::Number},
    {"TransmitIp", "TransmitIp", Kind::Text},
    {"TransmitDestinationIp", "TransmitDestinationIp", Kind::Text},
    {"TransmitSourcePort", "TransmitSourcePort", Kind::Number},
    {"TransmitRemotePort", "TransmitRemotePort", Kind::Number},
    {"TransmitInterface", "TransmitInterface", Kind::Text},
    {"TransmitFlags", "TransmitFlags", Kind::Number},
};
// Runs past the send side into the clock keys and ReceiveSourceIp to ReceiveFlags, because the
// receive audio flows are written straight after this table.
const Line kSendTail[] = {
    {"TransmitAudInterface", "TransmitInterface", Kind::Text},
    {"TransmitAudPacketLength", "TransmitAudPacketLength", Kind::Number},
    {"TransmitAncIp", "TransmitAncIp", Kind::Text},
    {"TransmitAncDestinationIp", "TransmitAncDestinationIp", Kind::Text},
    {"TransmitAncSourcePort", "TransmitAncSourcePort", Kind::Number},
    {"TransmitAncRemotePort", "TransmitAncRemotePort", Kind::Number},
    {"TransmitAncInterface", "TransmitAncInterface", Kind::Text},
    {"TransmitAncFlags", "TransmitAncFlags", Kind::Number},
    {"VideoType", "VideoType", Kind::Number},
    {"ClockType", "ClockType", Kind::Number},
    {"ClockSettings", "ClockSettings", Kind::Number},
    {"ClockDomain", "ClockDomain", Kind::Number},
    {"ReceiveSourceIp", "ReceiveSourceIp", Kind::Text},
    {"ReceiveDestinationIp", "ReceiveDestinationIp", Kind::Text},
    {"ReceiveSourcePort", "ReceiveSourcePort", Kind::Number},
    {"ReceiveDestinationPort", "ReceiveDestinationPort", Kind::Number},
    {"ReceiveInterface", "ReceiveInterface", Kind::Text},
    {"ReceiveFlags", "ReceiveFlags", Kind::Number},
};
const Line kReceiveTail[] = {
    {"ReceiveAudInterface", "ReceiveInterface", Kind::Text},
    {"ReceiveAudPacketLength", "ReceiveAudPacketLength", Kind::Number},
    {"ReceiveAncSourceIp", "ReceiveAncSourceIp", Kind::Text},
    {"ReceiveAncDestinationIp", "ReceiveAncDestinationIp", Kind::Text},
    {"ReceiveAncSourcePort", "ReceiveAncSourcePort", Kind::Number},
    {"ReceiveAncDestinationPort", "ReceiveAncDestinationPort", Kind::Number},
    {"ReceiveAncInterface", "ReceiveAncInterface", Kind::Text},
    {"ReceiveAncFlags", "ReceiveAncFlags", Kind::Number},
};

// The names the reader takes, in the order it matches them.
struct ReadKey {
    // Compared without regard to case, but the store gets this spelling, whatever the file used.
    const char *name;
    Kind kind;
    // True when the name stands for one key per audio flow and is matched by containment instead
    // of equality.
    bool family;
};

// The interface lines that write puts out have no entry here, so reading leaves the stored
// interface names as they are; the J2K names are taken although write has no lines for them. No
// family name is part of another entry's name, so containment picks one entry at most; new names
// have to keep to that.
const ReadKey kReadKeys[] = {
    {"ClockGrandMaster", Kind::Text, false}, {"SfpTopIPAddress", Kind::Text, false},
    {"SfpBottomIPAddress", Kind::Text, false}, {"SfpSubnetMask", Kind::Text, false},
    {"SfpGateway", Kind::Text, false}, {"TransmitIp", Kind::Text, false},
    {"TransmitDestinationIp", Kind::Text, false}, {"TransmitSourcePort", Kind::Number, false},
    {"TransmitRemotePort", Kind::Number, false}, {"TransmitFlags", Kind::Number, false},
    {"TransmitAudIp", Kind::Text, true}, {"TransmitAudDestinationIp", Kind::Text, true},
    {"TransmitAudSourcePort", Kind::Number, true}, {"TransmitAudRemotePort", Kind::Number, true},
    {"TransmitAudFlags", Kind::Number, true}, {"TransmitAudPacketLength", Kind::Number, false},
    {"TransmitAudChannels", Kind::Number, false}, {"TransmitAudTotalChannels", Kind::Number, false},
    {"TransmitAncIp", Kind::Text, false}, {"TransmitAncDestinationIp", Kind::Text, false},
    {"TransmitAncSourcePort", Kind::Number, false}, {"TransmitAncRemotePort", Kind::Number, false},
    {"TransmitAncFlags", Kind::Number, false}, {"VideoType", Kind::Number, false},
    {"ClockType", Kind::Number, false}, {"ClockSettings", Kind::Number, false},
    {"ClockDomain", Kind::Number, false}, {"J2KTransmitUllMode", Kind::Number, false},
    {"J2KTransmitBitDepth", Kind::Number, false}, {"J2KTransmitChromaSubSample", Kind::Number, false},
    {"J2KTransmitDataRate", Kind::Number, false}, {"J2KTransmitStreamType", Kind::Number, false},
    {"J2KTransmitPmtPid", Kind::Number, false}, {"J2KTransmitVideoPid", Kind::Number, false},
    {"J2KTransmitPcrPid", Kind::Number, false}, {"J2KTransmitAudioPid", Kind::Number, false},
    {"J2KReceiveSelectMode", Kind::Number, false}, {"J2kReceiveProgramNumber", Kind::Number, false},
    {"J2kReceiveProgramPid", Kind::Number, false}, {"J2kReceiveAudioNumber", Kind::Number, false},
    {"ReceiveSourceIp", Kind::Text, false}, {"ReceiveDestinationIp", Kind::Text, false},
    {"ReceiveSourcePort", Kind::Number, false}, {"ReceiveDestinationPort", Kind::Number, false},
    {"ReceiveFlags", Kind::Number, false}, {"ReceiveAudSourceIp", Kind::Text, true},
    {"ReceiveAudDestinationIp", Kind::Text, true}, {"ReceiveAudSourcePort", Kind::Number, true},
    {"ReceiveAudDestinationPort", Kind::Number, true}, {"ReceiveAudFlags", Kind::Number, true},
    {"ReceiveAudPacketLength", Kind::Number, false}, {"ReceiveAudChannels", Kind::Number, false},
    {"ReceiveAudTotalChannels", Kind::Number, false}, {"ReceiveAncSourceIp", Kind::Text, false},
    {"ReceiveAncDestinationIp", Kind::Text, false}, {"ReceiveAncSourcePort", Kind::Number, false},
    {"ReceiveAncDestinationPort", Kind::Number, false}, {"ReceiveAncFlags", Kind::Number, false},
};

void appendLine(QByteArray &out, const QByteArray &name, const char *from, Kind kind, int channel)
{
    // A missing key still gives a line: "name=" for a text, "name=0" for a number.
    out += name + '=' + ipkeys::cfgValue(from, kind == Kind::Text, channel).toUtf8() + '\n';
}

template <size_t N>
void appendLines(QByteArray &out, const Line (&lines)[N], int channel)
{
    for (const Line &line : lines)
        appendLine(out, line.name, line.from, line.kind, channel);
}

template <size_t N>
void appendFlows(QByteArray &out, const Family (&families)[N], int flows, int channel)
{
    for (int f = 0; f < flows; ++f)
        for (const Family &family : families) {
            // Flow 0's lines come first, then flow 1's: two flows of kSendFlow give ten lines. key
            // serves both as the line's name and as the key read.
            const QByteArray key = ipkeys::flowKey(family.name, f);
            appendLine(out, key, key.constData(), family.kind, channel);
        }
}

bool containsNoCase(const QByteArray &haystack, const char *needle)
{
    return haystack.toLower().contains(QByteArray(needle).toLower());
}

// The flow number a family line names: 0 for the bare family name, else its
// last character as a flow digit; -1 when that is no flow number.
int flowOfName(const QByteArray &name, const char *family)
{
    if (name.compare(family, Qt::CaseInsensitive) == 0)
        return 0;
    const char last = name.isEmpty() ? '\0' : name.back();
    // "ReceiveAudFlags3" gives 3; "ReceiveAudFlags9" gives -1, and applyValue then drops the line.
    return last >= '0' && last <= '7' ? last - '0' : -1;
}

// A number within its key's range, or a line for the user and false.
bool numberInRange(const QByteArray &name, const QString &text, QStringList *refused)
{
    uint32_t number = 0;
    // name is the table's spelling, as maxOfKey needs: for "TransmitSourcePort", 65535 passes and
    // 65536 is refused.
    if (ipkeys::parseBounded(text, ipkeys::maxOfKey(name.constData()), &number))
        return true;
    const QString line = QString("IP settings: %1=%2 refused: not a number of 0 to %3")
                             .arg(QString::fromUtf8(name.left(64)), text.left(64))
                             .arg(ipkeys::maxOfKey(name.constData()));
    // The line goes in as an argument, so a percent sign in the file's value is not taken as a
    // format.
    ErrOut("%s\n", line.toUtf8().constData());
    if (refused)
        refused->append(line);
    return false;
}

void applyValue(const QByteArray &name, const QByteArray &value, int channel, QStringList *refused)
{
    // This name belongs to no single channel: each section sets the same store value, so the last
    // one read stays, and a text that is no number sets 0.
    if (name.compare("nmosoverride", Qt::CaseInsensitive) == 0) {
        ipkeys::setStoreDword(kOverridePathWrite, "nmosoverride", uint32_t(value.trimmed().toInt()));
        return;
    }
    const QString text = QString::fromUtf8(value);
    for (const ReadKey &key : kReadKeys) {
        if (!key.family) {
            if (name.compare(key.name, Qt::CaseInsensitive) != 0)
                continue;
            // A refused number is not written, so the key keeps the value it had.
            if (key.kind == Kind::Text || numberInRange(key.name, text, refused))
                ipkeys::setCfgValue(key.name, text, key.kind == Kind::Text, channel);
            return;
        }
        if (!containsNoCase(name, key.name))
            continue;
        const int flow = flowOfName(name, key.name);
        if (flow >= 0 && (key.kind == Kind::Text || numberInRange(key.name, text, refused)))
            ipkeys::setCfgValue(ipkeys::flowKey(key.name, flow).constData(), text,
                                key.kind == Kind::Text, channel);
        return;
    }
}

} // namespace

QByteArray write(int channels, int audioFlows)
{
    QByteArray out;
    out += QByteArray(kHeader) + "\n;Network Config file\nName=Tandrel\nVersion=1.0\n\n";
    // Read once for the whole file and repeated in each section.
    const uint32_t nmosOverride = ipkeys::storeDword(kOverridePathRead, "nmosoverride", 0);
    for (int c = 0; c < channels; ++c) {
        out += "[channel" + QByteArray::number(c) + "]\n";
        out += "nmosoverride=" + QByteArray::number(nmosOverride) + '\n';
        appendLines(out, kHead, c);
        appendFlows(out, kSendFlow, audioFlows, c);
        appendLines(out, kSendTail, c);
        appendFlows(out, kReceiveFlow, audioFlows, c);
        appendLines(out, kReceiveTail, c);
        out += '\n';
    }
    return out;
}

bool isHeader(const QByteArray &line)
{
    const int n = int(std::strlen(kHeader));
    // Only the beginning is compared, so a closing "\r" or further text does not matter.
    return line.size() >= n && line.left(n).compare(kHeader, Qt::CaseInsensitive) == 0;
}

ReadEnd read(const QByteArray &afterHeader, QStringList *refused)
{
    // The first section's number stands for channel 0, so a file that starts at [channel2] puts
    // that section into channel 0 and [channel3] into channel 1. -1 means no section yet.
    int first = -1;
    int current = -1;
    for (QByteArray line : afterHeader.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > kLineBytes || line.isEmpty() || line.startsWith(';') || line.startsWith('\0'))
            continue;
        const QList<QByteArray> parts = line.split('=');
        // A line without "=" can only be a section head; any other is passed over.
        if (parts.size() == 1) {
            if (!containsNoCase(line, "[channel"))
                continue;
            // "[channel" takes positions 0 to 7, so the digit stands at 8. One digit is read; a
            // head without one counts as number 0.
            constexpr int kDigitAt = 8;
            const char c = line.size() > kDigitAt ? line.at(kDigitAt) : '\0';
            const int number = c >= '0' && c <= '9' ? c - '0' : 0;
            if (first < 0)
                first = number;
            // After [channel2], a [channel1] would give 1 - 2 = -1, which is no channel. Reading
            // stops, and the values applied up to then stay in the store.
            if (number < first)
                return ReadEnd::SectionBelow;
            current = number;
            continue;
        }
        // Values ahead of the first section belong to no channel.
        if (current < 0)
            continue;
        // parts.at(1) exists because a line with a single part has been dealt with above.
        applyValue(parts.at(0), parts.at(1), current - first, refused);
    }
    return ReadEnd::Complete;
}

} // namespace ippfile
