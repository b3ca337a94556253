// Composing a WebP animation: our compositor against the WebP library's
// animation decoder on the same file.
//
//   webp_compose ours FILE      compose every frame forward (timed outside)
//   webp_compose libwebp FILE   the library's decoder over every frame
//   webp_compose seek FILE      a backward seek to 100 frames past a key
//                               frame, against decoding those frames once
//
// bench/webp_compose.sh makes the clip and runs these under farm-bench.
#include "webpcompositor.h"
#include "webpreader.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Frames between the key frame and the seek target; both ends count, so a seek covers 101 frames.
constexpr uint32_t kSeekRun = 100;
// Odd, so the median is a measured run: of 7 sorted values, the one at index 3.
constexpr int kRepeats = 7;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's list in run order. The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A file that cannot be opened yields an empty vector, not an error.
std::vector<uint8_t> readFile(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Opened {
    CWebPReader reader;
    CWebPCompositor compositor;
    bool open(const char *path)
    {
        // The order matters: the compositor is sized from what the reader learns of the file, and
        // && skips it when the reader fails.
        return reader.Open(path) == 0 &&
               compositor.Open(reader.canvasWidth(), reader.canvasHeight(), 0,
                               reader.largestRecordBytes()) == 0;
    }
};

int composeOurs(const char *path)
{
    Opened clip;
    if (!clip.open(path))
        return 1;
    // Ascending order, stopping at the first frame that fails.
    for (uint32_t n = 0; n < clip.reader.frameCount(); ++n)
        if (clip.compositor.Compose(clip.reader, n) != 0)
            return 1;
    return 0;
}

// Frame times of the library's decoder, one per frame (seconds).
bool decodeWithLibrary(const std::vector<uint8_t> &bytes, std::vector<double> *frameSeconds)
{
    // Only points at the caller's bytes, which must stay alive until the decoder is deleted.
    WebPData data = {bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    // Fills in the defaults, so it has to come before the two settings below or it would overwrite
    // them.
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    WebPAnimDecoder *decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder)
        return false;
    bool ok = true;
    while (ok && WebPAnimDecoderHasMoreFrames(decoder)) {
        // The decoder owns this canvas; it is not freed here.
        uint8_t *canvas = nullptr;
        int timestamp = 0;
        const auto start = Clock::now();
        ok = WebPAnimDecoderGetNext(decoder, &canvas, &timestamp);
        if (frameSeconds)
            frameSeconds->push_back(secondsSince(start));
    }
    WebPAnimDecoderDelete(decoder);
    return ok;
}

int composeLibrary(const char *path)
{
    return decodeWithLibrary(readFile(path), nullptr) ? 0 : 1;
}

// Times three ways to get through the frames from key to target, kRepeats runs each, and compares
// the medians.
int seek(const char *path)
{
    Opened clip;
    if (!clip.open(path))
        return 1;
    const uint32_t count = clip.reader.frameCount();
    // The last key frame that has 100 non-key frames after it.
    uint32_t key = count;
    // The bound keeps the target inside the clip: with 250 frames the last k tried is 149, whose
    // target is 249. A later match replaces an earlier one, and key stays at count when none is
    // found.
    for (uint32_t k = 0; k + kSeekRun < count; ++k)
        if (clip.reader.Frame(k)->keyFrame && clip.reader.FindSyncPoint(k + kSeekRun) == k)
            key = k;
    if (key == count) {
        std::fprintf(stderr, "no key frame with %u non-key frames after it\n", kSeekRun);
        return 1;
    }
    const uint32_t target = key + kSeekRun;

    std::vector<double> seeks;
    for (int i = 0; i < kRepeats; ++i) {
        // Moves to the clip's last frame before the clock starts, so each run sets out from the
        // same place and this step is not counted.
        clip.compositor.Compose(clip.reader, count - 1);
        const auto start = Clock::now();
        if (clip.compositor.Compose(clip.reader, target) != 0)
            return 1;
        seeks.push_back(secondsSince(start));
    }

    // Decoding the frames key .. target once each, as standalone stills.
    std::vector<std::vector<uint8_t>> stills;
    std::vector<uint8_t> buffer(clip.reader.largestRecordBytes() + 64);
    for (uint32_t n = key; n <= target; ++n) {
        // Starts at zero, so a read that sets no size gives an empty still, which the decode loop
        // below rejects.
        uint32_t bytes = 0;
        clip.reader.ReadStill(n, buffer.data(), uint32_t(buffer.size()), &bytes);
        stills.emplace_back(buffer.begin(), buffer.begin() + bytes);
    }
    // Canvas-sized, so one buffer serves every frame; size_t keeps the product from wrapping at 32
    // bits.
    std::vector<uint8_t> pixels(size_t(clip.reader.canvasWidth()) * clip.reader.canvasHeight() * 4);
    std::vector<double> decodes;
    for (int i = 0; i < kRepeats; ++i) {
        const auto start = Clock::now();
        // Inclusive, to match the stills: stills[0] is the key frame and stills[100] the target.
        for (uint32_t n = 0; n <= kSeekRun; ++n) {
            const WEBPFRAME *frame = clip.reader.Frame(key + n);
            if (!WebPDecodeBGRAInto(stills[n].data(), stills[n].size(), pixels.data(), pixels.size(),
                                    int(frame->width * 4)))
                return 1;
        }
        decodes.push_back(secondsSince(start));
    }

    // The library's animation decoder's own time for the same frames.
    std::vector<double> libraryRun;
    std::vector<double> librarySpans;
    const std::vector<uint8_t> bytes = readFile(path);
    for (int i = 0; i < kRepeats; ++i) {
        // decodeWithLibrary appends, so without this the sum below would read the first run's
        // times again.
        libraryRun.clear();
        if (!decodeWithLibrary(bytes, &libraryRun))
            return 1;
        double span = 0;
        // The library decodes the whole clip from frame 0, but only the times of key to target are
        // added up.
        for (uint32_t n = key; n <= target; ++n)
            span += libraryRun[n];
        librarySpans.push_back(span);
    }

    const double ours = median(seeks), decode = median(decodes), library = median(librarySpans);
    std::printf("clip %ux%u, %u frames; backward seek from frame %u to %u (key frame %u)\n",
                clip.reader.canvasWidth(), clip.reader.canvasHeight(), count, count - 1, target, key);
    // In the ratios below, above 1 means the seek is slower: 300 ms against 200 ms prints 1.500.
    std::printf("seek (replay of %u frames):                 %8.2f ms\n", kSeekRun + 1, ours * 1e3);
    std::printf("decoding those frames once as stills:       %8.2f ms  (seek/decode %.3f)\n",
                decode * 1e3, ours / decode);
    std::printf("library animation decoder on those frames:  %8.2f ms  (seek/library %.3f)\n",
                library * 1e3, ours / library);
    return 0;
}

} // namespace

// Exit status: 0 when the mode ran through, 1 when it failed, 2 for a wrong argument count or an
// unknown mode.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ours|libwebp|seek FILE\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "ours")
        return composeOurs(argv[2]);
    if (mode == "libwebp")
        return composeLibrary(argv[2]);
    if (mode == "seek")
        return seek(argv[2]);
    return 2;
}
