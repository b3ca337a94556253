// libFuzzer target: any bytes as a WebP clip, opened by the reader, every
// frame read as a still, and composed forward and backward when the clip is
// an animation that needs it.
#include "webpcompositor.h"
#include "webpreader.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Keep each run small: big canvases are legal, but the fuzzer's time is
// better spent on the parsing than on filling a gigabyte canvas.
constexpr uint64_t kMaxCanvasPixels = 1 << 20;
constexpr uint32_t kMaxStillBytes = 16 << 20;
constexpr uint32_t kMaxFrames = 48;

// The run's own folder (run_fuzz.sh gives each fuzzer one), and the same
// name every run so that no random name steers the coverage.
const std::string &clipPath()
{
    static const std::string path = [] {
        const char *folder = std::getenv("TMPDIR");
        return std::string(folder && *folder ? folder : ".") + "/fuzz_input.webp";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *file = std::fopen(clipPath().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    CWebPReader reader;
    if (reader.Open(clipPath().c_str()) != 0)
        return 0;
    const uint32_t frames = std::min(reader.frameCount(), kMaxFrames);
    if (reader.largestRecordBytes() <= kMaxStillBytes) {
        std::vector<uint8_t> still(reader.largestRecordBytes() + 64);
        for (uint32_t n = 0; n < frames; ++n) {
            uint32_t bytes = 0;
            reader.ReadStill(n, still.data(), uint32_t(still.size()), &bytes);
        }
    }
    const uint64_t pixels = uint64_t(reader.canvasWidth()) * reader.canvasHeight();
    if (!reader.needsCompose() || pixels > kMaxCanvasPixels || reader.largestRecordBytes() > kMaxStillBytes)
        return 0;
    CWebPCompositor compositor;
    if (compositor.Open(reader.canvasWidth(), reader.canvasHeight(), 0, reader.largestRecordBytes()) != 0)
        return 0;
    for (uint32_t n = 0; n < frames; ++n)
        compositor.Compose(reader, n);
    for (uint32_t n = frames; n-- > 0;)
        compositor.Compose(reader, n);
    return 0;
}
