// meterdump: the real audio meter panel over a media file played by the
// simulated board, for comparisons with outside measurements.
//
//   meterdump [--channels 8|16] [--scale CODE] [--format N=NAME[:MODE]]...
//             [--seconds S] [--png OUT] FILE
//
// The board's input becomes "file:" + FILE with 2^channels - 1 audio
// channels; each --format is stored as "LoudnessMeterFormat"N and
// "LoudnessMeterMode"N (MODE momentary, short-term or integrated; default
// momentary); "audioScaleType" is set to CODE and applied as the main window
// applies it. The panel is built and shown offscreen, then polled every 50 ms
// of the board's clock for S seconds (default 3). Printed after the last
// poll: "ch N rms R peak P" per channel, "bar N OFFSET HEIGHT" per shown bar,
// "loudness M R" for the eight meters (hundredths below zero, -1 for no
// reading, "over" above 0 LUFS) and "max X avg Y" (over the meters that
// read; "--" where none has, "over" for an over, ">" before an Avg that
// holds an over, counted at 0 LUFS, the least it can be). Exit 0 on success, 1 when the file does not
// play or OUT cannot be written, 2 on a usage error. --png writes the panel
// as drawn after the last poll.

#include "audiometerctrl.h"
#include "boardgateway.h"
#include "meterctrl.h"
#include "settingsvmo.h"

#include <felmar.h>
#include <felmar_sim.h>
#include <mcblock.h>
#include <pontel_sim.h>
#include <zivereraz.h>

#include <QApplication>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kStartMs = 1000000;
constexpr uint32_t kPollMs = 50;
constexpr uint32_t kFileInputBoard = 4;
const char *const kMetersKey = "HKX\\Advanced\\AudioMeters";
const char *const kUsage =
    "usage: meterdump [--channels 8|16] [--scale CODE] [--format N=NAME[:MODE]]... [--seconds S] [--png OUT] FILE\n";

struct Format {
    int meter;
    std::string name;
    std::string mode;
};

struct Options {
    int channels = 8;
    int scale = 0;
    double seconds = 3.0;
    std::vector<Format> formats;
    std::string file;
    std::string png; // the panel as drawn after the last poll
};

bool parseInt(const char *text, long lo, long hi, long *out)
{
    char *end = nullptr;
    const long v = std::strtol(text, &end, 0);
    if (!*text || *end || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

bool parseFormat(const std::string &text, Format *f)
{
    const size_t eq = text.find('=');
    long meter = 0;
    if (eq == std::string::npos || !parseInt(text.substr(0, eq).c_str(), 1, 8, &meter))
        return false;
    f->meter = int(meter);
    const std::string rest = text.substr(eq + 1);
    const size_t colon = rest.find(':');
    f->name = rest.substr(0, colon);
    f->mode = colon == std::string::npos ? "momentary" : rest.substr(colon + 1);
    return !f->name.empty() && (f->mode == "momentary" || f->mode == "short-term" || f->mode == "integrated");
}

bool parse(int argc, char **argv, Options *o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        long v = 0;
        if (a == "--channels" && hasValue) {
            if (!parseInt(argv[++i], 8, 16, &v) || (v != 8 && v != 16))
                return false;
            o->channels = int(v);
        } else if (a == "--scale" && hasValue) {
            if (!parseInt(argv[++i], 0, 0x7FFFFFFF, &v))
                return false;
            o->scale = int(v);
        } else if (a == "--format" && hasValue) {
            Format f;
            if (!parseFormat(argv[++i], &f))
                return false;
            o->formats.push_back(f);
        } else if (a == "--seconds" && hasValue) {
            char *end = nullptr;
            o->seconds = std::strtod(argv[++i], &end);
            if (*end || !(o->seconds > 0 && o->seconds <= 3600))
                return false;
        } else if (a == "--png" && hasValue) {
            o->png = argv[++i];
        } else if (!a.empty() && a[0] != '-' && o->file.empty()) {
            o->file = a;
        } else {
            return false;
        }
    }
    return !o->file.empty();
}

void storeText(const std::string &name, const std::string &text)
{
    std::string copy = text;
    kvCFGValueString(KVCFG_SHARED, kMetersKey, name.c_str(), &copy[0], nullptr, KVCFG_WRITE);
}

// The scale set-up the main window sends when it applies a scale type.
void applyScale(QAudioMeterCtrl &panel, int scale)
{
    MEDIACMD cmd = mediaCmdSet(MCV_AUDIO_SCALE, 0, MCMD_MASK_VALUE);
    cmd.value2 = 3;
    cmd.extra2 = scale;
    if (meters::isKnownLoudnessScale(scale)) {
        cmd.validMask = MCMD_MASK_VALUES;
        cmd.value = 1;
        cmd.value3 = meters::isWideLoudness(scale) ? 1 : 0;
        panel.onLoudnessCfgAcpt();
    }
    SetMode(&cmd);
    panel.reposition();
}

bool openBoard(const Options &o)
{
    pontelSimSetTime(kStartMs);
    const std::string input = "file:" + o.file;
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>(input.c_str()), nullptr,
                     KVCFG_WRITE);
    for (const Format &f : o.formats) {
        storeText("LoudnessMeterFormat" + std::to_string(f.meter), f.name);
        storeText("LoudnessMeterMode" + std::to_string(f.meter), f.mode);
    }
    felmarSimReset();
    g_dwAudChan = (1u << o.channels) - 1;
    g_dChanInt = avOpen(1, g_dwAudChan, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
    if (!g_dChanInt)
        return false;
    felmarSimSettle();
    MEDIACMD board = mediaCmdGet(MCV_BOARD_SELECT, MCMD_MASK_VALUE);
    SetMode(&board);
    return uint32_t(board.value) == kFileInputBoard;
}

void print(const QAudioMeterCtrl &panel, int channels)
{
    for (int c = 0; c < channels; ++c) {
        const bool high = c % 2 != 0;
        std::printf("ch %d rms %ld peak %ld\n", c + 1, meters::halfOf(panel.rmsWord(c / 2), high),
                    meters::halfOf(panel.peakWord(c / 2), high));
    }
    for (int i = 0; i < channels; ++i) {
        const QMeterCtrl *bar = panel.bar(i);
        if (bar->isVisible())
            std::printf("bar %d %lld %d\n", i + 1, static_cast<long long>(bar->levelOffset()), bar->meterHeight());
    }
    for (int m = 0; m < meters::kLoudnessMeters; ++m) {
        const uint32_t r = panel.loudnessReading(m);
        if (r == meters::kLoudnessOver)
            std::printf("loudness %d over\n", m + 1);
        else
            std::printf("loudness %d %ld\n", m + 1, r == meters::kNoLoudness ? -1L : long(r));
    }
    std::printf("max %s avg %s\n", qPrintable(meters::loudnessFigureText(panel.getHighestLoudness(), 2)),
                qPrintable(meters::loudnessFigureText(panel.averageLoudness(), 2)));
}

class OwnerWindow : public QWidget
{
public:
    OwnerWindow() { resize(192, 486); }
};

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!openBoard(options)) {
        std::fprintf(stderr, "meterdump: cannot play %s\n", options.file.c_str());
        if (g_dChanInt)
            avClose(&g_dChanInt);
        return 1;
    }
    QSettingsVmo().setValue(QStringLiteral("Settings/audioScaleType"), options.scale);
    OwnerWindow owner;
    auto *panel = new QAudioMeterCtrl(&owner);
    panel->setGeometry(0, 0, 192, 486);
    panel->setAudioChannels(options.channels);
    owner.show();
    applyScale(*panel, options.scale);

    const auto polls = uint32_t(options.seconds * 1000 / kPollMs + 0.5);
    for (uint32_t i = 0; i < polls; ++i) {
        pontelSimAdvance(kPollMs);
        felmarSimSettle();
        panel->audioTimeoutEvent();
        QCoreApplication::processEvents();
    }
    print(*panel, options.channels);
    const bool saved = options.png.empty() || panel->grab().save(QString::fromStdString(options.png), "PNG");
    if (!saved)
        std::fprintf(stderr, "meterdump: cannot write %s\n", options.png.c_str());
    delete panel;
    avClose(&g_dChanInt);
    return saved ? 0 : 1;
}
