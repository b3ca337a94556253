/*
 * Measures a source's audio on a BoardAudio and prints the readings as one JSON line per 100 ms.
 * runAudioDump picks a generator loop for the test signals or a decoding loop for a file. Both
 * push interleaved blocks into a Dump, which cuts them at the step boundaries, so block sizes
 * never affect where lines fall. The Dump's frame count is the only clock: it sets the printed
 * time, the moment of printing and the end of the run.
 */
#include "audiodump.h"

#include "audiofile.h"
#include "boardaudio.h"
#include "levels.h"
#include "meterconfig.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using namespace felmar::audio;

namespace {

// 4800 frames at 48 kHz; a line is due at each multiple of it.
constexpr size_t kStepFrames = kSampleRate / 10;
constexpr double kToneSeconds = 10.0;
const char *const kTestSignals[] = {"bars75", "bars100", "ramp", "moving"};

bool isTestSignal(const std::string &source)
{
    for (const char *name : kTestSignals)
        if (source == name)
            return true;
    return false;
}

// Feeds the board and prints the readings at every 100 ms of media time.
class Dump {
public:
    // With none of the low three bits set, the lines carry no scale fields.
    Dump(FILE *out, uint64_t limit, uint32_t meterFlags)
        : m_out(out), m_limit(limit), m_scaled((meterFlags & 7) != 0), m_scale(meterScaleOf(meterFlags & 7))
    {
        m_board.configure(storedMeterSetups());
    }

    // Both feeding loops end on this; feed() ignores samples once it is true.
    bool full() const { return m_frames >= m_limit; }

    // Measures up to the limit; what lies beyond it is dropped.
    void feed(const int32_t *samples, size_t frames, unsigned channels)
    {
        while (frames && !full()) {
            // Stops each push at the next step boundary so that readings are taken exactly there.
            // With 4000 frames counted and 2000 arriving, 800 go in, the line is printed, and the
            // other 1200 start the next step.
            const size_t toStep = kStepFrames - size_t(m_frames % kStepFrames);
            const size_t n = size_t(std::min<uint64_t>({frames, toStep, m_limit - m_frames}));
            m_board.push(samples, n, channels);
            m_frames += n;
            samples += n * channels;
            frames -= n;
            // A last step cut short by the limit is measured but gets no line: 0.25 s is 12000
            // frames and prints only t 0.1 and 0.2.
            if (m_frames % kStepFrames == 0)
                print();
        }
    }

private:
    void print()
    {
        const Readings r = m_board.readings();
        // The division is a whole one because print() runs only on a boundary: 9600 frames give 2
        // steps and 0.2.
        std::fprintf(m_out, "{\"t\":%.1f", double(m_frames / kStepFrames) / 10.0);
        printArray("rms", r.rms, kMaxChannels);
        printArray("peak", r.peak, kMaxChannels);
        printArray("loudness", r.loudness, kLoudnessMeters);
        printFigures();
        if (m_scaled) {
            std::fprintf(m_out, ",\"scale\":\"%s\"", meterScaleName(m_scale));
            printLevels("rms_db", r.rms);
            printLevels("peak_db", r.peak);
        }
        std::fputs("}\n", m_out);
    }

    // Widening to long lets one format serve each integer type passed in.
    template <typename T>
    void printArray(const char *name, const T *values, unsigned count)
    {
        std::fprintf(m_out, ",\"%s\":[", name);
        for (unsigned i = 0; i < count; ++i)
            std::fprintf(m_out, "%s%ld", i ? "," : "", long(values[i]));
        std::fputc(']', m_out);
    }

    // Each meter's loudness as measured (LUFS: also above 0, which the
    // reading words only mark as an over), range (LU) and true peak (dBTP),
    // null where there is none (silence reads
    // minus infinity).
    void printFigures()
    {
        const LoudnessPanel p = m_board.figures();
        const char *names[] = {"momentary", "short_term", "integrated", "range", "true_peak"};
        // Paired with the names by index, so both lists must keep the same order.
        double LoudnessFigures::*const fields[] = {&LoudnessFigures::momentary, &LoudnessFigures::shortTerm,
                                                   &LoudnessFigures::integrated, &LoudnessFigures::range,
                                                   &LoudnessFigures::truePeak};
        for (size_t k = 0; k < std::size(names); ++k) {
            std::fprintf(m_out, ",\"%s\":[", names[k]);
            for (unsigned m = 0; m < kLoudnessMeters; ++m) {
                const double v = p.meters[m].*fields[k];
                // JSON has no literal for infinity or NaN.
                if (!std::isfinite(v))
                    std::fprintf(m_out, "%snull", m ? "," : "");
                else
                    std::fprintf(m_out, "%s%.2f", m ? "," : "", v);
            }
            std::fputc(']', m_out);
        }
    }

    void printLevels(const char *name, const uint16_t *words)
    {
        std::fprintf(m_out, ",\"%s\":[", name);
        for (unsigned i = 0; i < kMaxChannels; ++i)
            std::fprintf(m_out, "%s%.1f", i ? "," : "", meterUnits(m_scale, readingDbfs(words[i])));
        std::fputc(']', m_out);
    }

    FILE *m_out;
    uint64_t m_limit;
    bool m_scaled;
    MeterScaleKind m_scale;
    // Frames pushed so far, counted once for all channels together.
    uint64_t m_frames = 0;
    BoardAudio m_board;
};

uint64_t framesOf(double seconds)
{
    // Rounds to nearest, so a product a hair under a whole number does not lose a frame.
    return uint64_t(std::llround(seconds * kSampleRate));
}

int dumpTone(double seconds, FILE *out, uint32_t meterFlags)
{
    Dump dump(out, framesOf(seconds > 0 ? seconds : kToneSeconds), meterFlags);
    std::vector<int32_t> block(kStepFrames * kMaxChannels);
    // Whole steps are generated even when the limit falls inside one; feed() drops the excess. The
    // start position moves on with each block, so the tone is asked for as one continuous run.
    for (uint64_t start = 0; !dump.full(); start += kStepFrames) {
        testTone(block.data(), kStepFrames, kMaxChannels, start);
        dump.feed(block.data(), kStepFrames, kMaxChannels);
    }
    return 0;
}

int dumpFile(const std::string &path, double seconds, FILE *out, uint32_t meterFlags)
{
    AudioFile file;
    if (!file.open(path)) {
        std::fprintf(stderr, "scopedump: %s\n", file.error().c_str());
        return 1;
    }
    // Without a time the limit is out of reach and the file's end stops the loop. A file shorter
    // than the time asked for just ends the dump early, still with 0.
    Dump dump(out, seconds > 0 ? framesOf(seconds) : UINT64_MAX, meterFlags);
    std::vector<int32_t> block;
    while (!dump.full() && file.read(block))
        dump.feed(block.data(), block.size() / file.channels(), file.channels());
    return 0;
}

} // namespace

int runAudioDump(const char *source, double seconds, FILE *out, uint32_t meterFlags)
{
    const std::string s = source ? source : "bars75";
    // Signal names are matched before paths, so a file called ramp has to be given as "file:ramp".
    if (isTestSignal(s))
        return dumpTone(seconds, out, meterFlags);
    // rfind from position 0 is a prefix test: "file:a.wav" gives "a.wav", while a bare "file:"
    // leaves an empty path and is refused below.
    const std::string path = s.rfind("file:", 0) == 0 ? s.substr(5) : s;
    if (path.empty()) {
        std::fprintf(stderr, "scopedump: no file named in \"%s\"\n", s.c_str());
        return 1;
    }
    return dumpFile(path, seconds, out, meterFlags);
}
