#pragma once

// Session descriptions of the ST 2110 flows of an I/O channel: the writer of
// the receive and send files and the reader that turns a description into
// configuration keys.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace sdp {

// Width, height and rates of a video signal-format code.
struct VideoFormat {
    QString width;
    QString height;
    QString exactRate;   // frames per second, whole or a fraction ("30000/1001")
    QString decimalRate; // the same as a decimal ("29.97")
    bool interlaced = false;
};

// False (format untouched) for a code outside the table of the format list.
bool signalFormatValues(uint32_t code, VideoFormat *format);

enum class Kind { Video, Audio, Anc };

// One flow of the written direction, as the store holds it.
struct Flow {
    QString destination;
    QString source;
    QString port;
};

struct Clock {
    bool useId = false;    // "Clock Mac Address / ID" checked
    QString id;            // the clock ID field
    QString domain;        // the domain field
    bool internal = true;  // "Internal" is the clock source
};

struct WriterOptions {
    uint64_t sessionId = 0;
    QString originAddress;   // the send interface
    bool send = false;       // the direction written
    bool elementOrder = false; // the element writer's line order
    bool video = true;
    bool audio = true;
    bool anc = true;
    VideoFormat format;
    bool formatKnown = false;
    int audioFlows = 1;
    int audioChannels = 2;   // channels per audio flow
    uint32_t packetMicros = 1000;
    bool sourceFilter = false;      // the direction's "Source Address" box
    bool filterDestination = false; // the direction's "Destination Address" box
    Clock clock;
};

// The description of one direction; every line ends in CRLF. A flow whose
// destination is no IPv4 address or whose port is not 1-65535 is left out,
// and a line saying so is appended to log. A description without any flow
// is no description: the result is then empty (and log says why). The
// audio packet time is one of ST 2110-30's (kPacketTimes); any other,
// 0 included, is written as the default kDefaultPacketMicros.
QByteArray write(const WriterOptions &options, const std::function<Flow(Kind, int)> &flowOf,
                 QStringList *log);

constexpr uint32_t kDefaultPacketMicros = 1000;
constexpr uint32_t kPacketTimes[] = {125, 250, 333, 1000, 4000};
// The reference clock attribute of the clock fields: the grandmaster with
// its domain when the ID has the shape the source needs, else traceable.
QByteArray refClock(const Clock &clock);

// One media section as read.
struct Section {
    QByteArray kind = "all";
    QByteArray port;
    QByteArray destination;
    QByteArray source;
    bool receive = false;
    bool send = false;
    // What the section names that cannot be taken (an IPv6 address, a port
    // out of range); the section is then not applied.
    QString refused;
};

// Reads a description held in memory: lines end in LF or CRLF; lines longer
// than 4095 bytes or holding control bytes are skipped.
QList<Section> parse(const QByteArray &text);

struct KeyWrite {
    QByteArray key;
    QString value;
    bool text = false;
};

struct Applied {
    QList<KeyWrite> writes;
    uint32_t receiveBoxes = 0; // use flags of the receive boxes to check
    uint32_t sendBoxes = 0;
    // One line per section refused, for the user.
    QStringList refused;
};

// The key writes of the sections, skipping what `locked` (given a lock base
// key) reports as locked; audio flows beyond 7 are dropped.
Applied apply(const QList<Section> &sections, const std::function<bool(const char *)> &locked);

bool isIPv4(const QByteArray &text);
bool isMulticastIPv4(const QByteArray &text);
// A port of 1 to 65535, taken before a "/count"; 0 for anything else.
int parsePort(const QByteArray &text);

} // namespace sdp
