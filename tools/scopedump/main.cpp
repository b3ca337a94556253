// scopedump: what the simulated board shows of a source.
//   scopedump [--source S] [--type T] [--flags F] [--pair N] [--frames N] [--size WxH] --png OUT [--json OUT]
//             [--structure OUT] [--region L,R,T,B] [--zoom Z] [--ip] [--monitor MODE [--param NAME=VALUE]...]
//   scopedump [--source S] --grab OUT.jpg|OUT.v210 [--quality Q]
//   scopedump [--source S] --line-data ROW
//   scopedump [--source S] --audio [--seconds S] [--flags F]
// S: bars75, bars100, ramp, moving, avsync:<ms>[,...] or a media-file path;
// F in hex (0x...) or decimal. --pair: the monitored audio pair (channels 2N
// and 2N+1; a pair the input does not carry shows silence). --frames: input
// frames to let pass before the image (default 1; audio scopes 4, the A/V
// sync display 150). --audio with an audio-meter scale in F (1 dBFS, 2 SMPTE
// dBVU, 4 EBU dBVU) also prints the levels in that scale. --region: the
// active picture region the scopes look at, in frame pixels (right and
// bottom one past), as the program's area selection sets it on the board.
// --zoom: the scope as a panel zoomed that much (0.5 to 10) without pan
// shows it. --ip: the board as an IP video board receiving the source as a
// video flow, an audio and an ANC flow (for the IP and stream pages).
#include "audiodump.h"
#include "board.h"
#include "compose.h"
#include "monitoropts.h"
#include "engine/structures.h"

#include <drawflags.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <string>

namespace {

struct Options {
    std::string source = "bars75";
    int32_t type = DT_PICTURE_VIEW;
    uint32_t flags = 0;
    int width = 640, height = 360;
    std::string png, json, grab, structure;
    int quality = 90;
    int lineRow = -1;
    bool audio = false;
    double seconds = 0;
    MonitorOptions monitor;
    bool pairSet = false;
    int32_t pair = 0;
    int frames = 0; // 0: the type's default
    bool regionSet = false;
    int32_t region[4] = {}; // left, right, top, bottom
    bool ip = false;
    double zoom = 1;
};

int usage()
{
    std::fprintf(stderr, "usage: scopedump [--source S] [--type T] [--flags F] [--size WxH] --png OUT [--json OUT]\n"
                         "         [--monitor MODE [--param NAME=VALUE]...]\n"
                         "       scopedump [--source S] --grab OUT.jpg|OUT.v210 [--quality Q]\n"
                         "       scopedump [--source S] --line-data ROW\n"
                         "       scopedump [--source S] --audio [--seconds S] [--flags F]\n"
                         "       (images also take --pair N, --frames N, --region L,R,T,B, --zoom Z and --ip)\n");
    return 2;
}

bool number(const char *text, long long *out)
{
    char *end = nullptr;
    *out = std::strtoll(text, &end, 0);
    return end && *end == '\0' && end != text;
}

// L,R,T,B: a region of at least one pixel inside a frame of at most
// kMaxSide pixels a side.
bool regionOf(const char *text, int32_t out[4])
{
    constexpr long long kMaxSide = 8192;
    long long v[4];
    const char *at = text;
    for (int i = 0; i < 4; ++i) {
        char *end = nullptr;
        v[i] = std::strtoll(at, &end, 10);
        if (end == at || *end != (i < 3 ? ',' : '\0') || v[i] < 0 || v[i] > kMaxSide)
            return false;
        at = end + 1;
    }
    if (v[0] >= v[1] || v[2] >= v[3])
        return false;
    for (int i = 0; i < 4; ++i)
        out[i] = int32_t(v[i]);
    return true;
}

bool parse(int argc, char **argv, Options *o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--ip") {
            o->ip = true;
            continue;
        }
        if (a == "--audio") {
            o->audio = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char *v = argv[++i];
        long long n = 0;
        std::string error;
        const int monitor = takeMonitorOption(a, v, &o->monitor, &error);
        if (monitor < 0) {
            std::fprintf(stderr, "scopedump: %s\n", error.c_str());
            return false;
        }
        if (monitor > 0)
            continue;
        if (a == "--source") {
            o->source = v;
        } else if (a == "--type" && number(v, &n)) {
            o->type = int32_t(n);
        } else if (a == "--flags" && number(v, &n)) {
            o->flags = uint32_t(n);
        } else if (a == "--pair" && number(v, &n) && n >= INT32_MIN && n <= INT32_MAX) {
            o->pair = int32_t(n);
            o->pairSet = true;
        } else if (a == "--frames" && number(v, &n) && n >= 1 && n <= 100000) {
            o->frames = int(n);
        } else if (a == "--size") {
            if (std::sscanf(v, "%dx%d", &o->width, &o->height) != 2 || o->width < 16 || o->height < 16 ||
                o->width > 8192 || o->height > 8192)
                return false;
        } else if (a == "--region") {
            if (!regionOf(v, o->region)) {
                std::fprintf(stderr, "scopedump: --region takes LEFT,RIGHT,TOP,BOTTOM with left < right and "
                                     "top < bottom, 0 to 8192\n");
                return false;
            }
            o->regionSet = true;
        } else if (a == "--zoom") {
            // The panel's own zoom limits.
            char *end = nullptr;
            o->zoom = std::strtod(v, &end);
            if (!end || end == v || *end != '\0' || !(o->zoom >= 0.5 && o->zoom <= 10)) {
                std::fprintf(stderr, "scopedump: --zoom takes a number from 0.5 to 10\n");
                return false;
            }
        } else if (a == "--png") {
            o->png = v;
        } else if (a == "--json") {
            o->json = v;
        } else if (a == "--structure") {
            o->structure = v;
        } else if (a == "--grab") {
            o->grab = v;
        } else if (a == "--quality" && number(v, &n) && n >= 1 && n <= 100) {
            o->quality = int(n);
        } else if (a == "--line-data" && number(v, &n) && n >= 0) {
            o->lineRow = int(n);
        } else if (a == "--seconds") {
            char *end = nullptr;
            o->seconds = std::strtod(v, &end);
            if (!end || *end != '\0' || !(o->seconds >= 0 && o->seconds <= 86400))
                return false;
        } else {
            return false;
        }
    }
    return o->audio || !o->png.empty() || !o->grab.empty() || o->lineRow >= 0;
}

QJsonArray boxOf(const int box[4])
{
    return QJsonArray{box[0], box[1], box[2], box[3]};
}

QJsonArray labelsOf(const std::vector<felmar::StructureLabel> &labels)
{
    QJsonArray out;
    for (const auto &l : labels)
        out.append(QJsonObject{{"label", QString::fromStdString(l.text)}, {"text", QString::fromStdString(l.text)},
                               {"box", boxOf(l.box)}});
    return out;
}

bool writeText(const std::string &path, const QByteArray &text)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, size_t(text.size()), f) == size_t(text.size());
    return std::fclose(f) == 0 && ok;
}

int dumpScope(Board &board, const Options &o)
{
    int32_t answered = 0;
    std::vector<uint8_t> structure;
    std::vector<PanelPlane> planes;
    if (o.pairSet && !board.monitorPair(o.pair)) {
        std::fprintf(stderr, "scopedump: the board refused pair %d\n", o.pair);
        return 1;
    }
    // Audio scopes look at the last 2048 samples; the A/V sync display needs
    // a flash and its sound (the first comes after a second).
    const bool audioScope = o.type == DT_AUDIO_SPECTRUM || o.type == DT_AUDIO_VECTOR || o.type == DT_AUDIO_PHASE ||
                            o.type == DT_AUDIO_HISTOGRAM || o.type == DT_AUDIO_WAVE || o.type == DT_AUDIO_SCOPE_2;
    const int frames = o.frames ? o.frames : o.type == DT_AV_SYNC ? 150 : audioScope ? 4 : 1;
    if (!board.scope(o.type, o.flags, o.width, o.height, &answered, &structure, &planes, frames)) {
        std::fprintf(stderr, "scopedump: no image for draw type %d\n", o.type);
        return 1;
    }
    const QImage image = composePanel(o.type, o.flags, o.width, o.height, structure, planes, o.zoom);
    if (!image.save(QString::fromStdString(o.png), "PNG")) {
        std::fprintf(stderr, "scopedump: cannot write %s\n", o.png.c_str());
        return 1;
    }
    if (!o.structure.empty()) {
        // The board's graticule structure as it answered it, for panelshot.
        FILE *f = std::fopen(o.structure.c_str(), "wb");
        const bool ok = f && std::fwrite(structure.data(), 1, structure.size(), f) == structure.size();
        if (!f || std::fclose(f) != 0 || !ok) {
            std::fprintf(stderr, "scopedump: cannot write %s\n", o.structure.c_str());
            return 1;
        }
    }
    if (o.json.empty())
        return 0;
    QJsonObject root{{"type", answered},
                     {"picture", QJsonObject{{"width", planes.front().info.answerWidth},
                                             {"height", planes.front().info.answerHeight}}}};
    const felmar::DecodedStructure d =
        felmar::decodeStructure(answered, o.flags, structure.data(), structure.size());
    if (d.hasCircle) {
        root["circle"] = QJsonObject{{"x", d.circle[0]}, {"y", d.circle[1]}, {"r", d.circle[2]}};
        root["targets100"] = labelsOf(d.targets100);
        root["targets75"] = labelsOf(d.targets75);
    } else {
        root["labels"] = labelsOf(d.labels);
    }
    if (!writeText(o.json, QJsonDocument(root).toJson())) {
        std::fprintf(stderr, "scopedump: cannot write %s\n", o.json.c_str());
        return 1;
    }
    return 0;
}

int dumpLine(Board &board, int row)
{
    int32_t format = 0;
    int perPixel = 0;
    std::vector<uint16_t> samples;
    if (!board.lineData(row, &format, &perPixel, &samples)) {
        std::fprintf(stderr, "scopedump: no line data for row %d\n", row);
        return 1;
    }
    QJsonArray list;
    for (uint16_t s : samples)
        list.append(int(s));
    const QJsonObject root{{"format", format}, {"samples_per_pixel", perPixel}, {"samples", list}};
    std::fputs(QJsonDocument(root).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!parse(argc, argv, &o))
        return usage();
    if (o.audio)
        return runAudioDump(o.source.c_str(), o.seconds, stdout, o.flags);
    Board board;
    std::string error;
    if (!board.open(o.source, &error)) {
        std::fprintf(stderr, "scopedump: %s\n", error.c_str());
        return 1;
    }
    if (!o.grab.empty()) {
        if (!board.grab(o.grab, o.quality)) {
            std::fprintf(stderr, "scopedump: cannot write %s\n", o.grab.c_str());
            return 1;
        }
        return 0;
    }
    if (o.lineRow >= 0)
        return dumpLine(board, o.lineRow);
    if (!sendMonitor(board, o.monitor))
        return 1;
    if (o.ip && !board.receiveIp()) {
        std::fprintf(stderr, "scopedump: the board refused the IP flows\n");
        return 1;
    }
    if (o.regionSet && !board.activeRegion(o.region[0], o.region[1], o.region[2], o.region[3])) {
        std::fprintf(stderr, "scopedump: the board refused the region\n");
        return 1;
    }
    return dumpScope(board, o);
}
