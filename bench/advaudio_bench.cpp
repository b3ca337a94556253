// Reading and writing audio through the advanced-audio plug-in, the way
// the program does it: one video frame of samples (29.97 frames per second)
// per mfReadFrame / mfWriteFrameUnc, all channels at once.
//
//   advaudio_bench read FILE        reads every sample of FILE
//   advaudio_bench copy FILE OUT    reads FILE and writes OUT through the plug-in
//   advaudio_bench seek FILE        reads one frame of samples at 100 random
//                                   positions, as a player seeks
//
// Prints the seconds taken and the audio rate (megabytes of stored samples
// per second), or the median and largest time of a read at a position.
#include <welbor.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// At 48 kHz a frame of 29.97 per second lasts 1601.6 samples, so five frames add up to 8008. Entry
// 1 is the largest count and sizes the buffers.
constexpr uint32_t kFrameSamples[5] = {1601, 1602, 1601, 1602, 1602};

struct Audio {
    HMFFILE file = nullptr;
    uint32_t mask = 0;
    HKXAUDIO format{};
    HKXSYSTEM sys{};
};

// Succeeds only if both queries return 0 and the audio mask is not empty, so a file without audio
// channels is refused. The mask and format filled in here drive the later reads.
bool openForReading(const char *path, Audio &audio)
{
    audio.file = mfOpen(path, MF_ACCESS_READ, 1, nullptr, MF_OPEN_EXISTING, MF_ATTRIBUTE_NORMAL, 0);
    if (!audio.file)
        return false;
    HKXVIDEO video{};
    HKXINFO info{};
    uint32_t videoMask = 0, infoMask = 0;
    return mfChannels(audio.file, &videoMask, &audio.mask, &infoMask) == 0 &&
           mfGetFileInfo(audio.file, 0, &audio.sys, &video, &audio.format, &info) == 0 && audio.mask;
}

// The frame only points into the buffer, so the vector must outlive it and must not be resized
// while the frame is in use. The caller owns the returned frame. The fields are set after the
// memset, which would otherwise clear them.
DFRAME *newFrame(std::vector<uint8_t> &buffer)
{
    auto *frame = new DFRAME;
    std::memset(frame, 0, sizeof *frame);
    frame->size = DFRAME_BYTES;
    frame->buffer = buffer.data();
    frame->bufferSize = uint32_t(buffer.size());
    return frame;
}

// A null `out` means read only: the same loop runs without the write, so the two modes can be
// compared.
int run(const char *in, const char *out)
{
    Audio source;
    if (!openForReading(in, source)) {
        std::fprintf(stderr, "advaudio_bench: cannot open %s\n", in);
        return 1;
    }
    HMFFILE target = nullptr;
    if (out) {
        target = mfOpen(out, MF_ACCESS_WRITE, 0, nullptr, MF_CREATE_ALWAYS, MF_ATTRIBUTE_NORMAL, 0);
        // The target takes the channel mask, system record and audio format of the source, set
        // before the first write.
        if (!target || mfSetFileInfo(target, source.mask, &source.sys, nullptr, &source.format, nullptr) != 0) {
            std::fprintf(stderr, "advaudio_bench: cannot create %s\n", out);
            return 1;
        }
    }
    std::vector<uint8_t> buffer(size_t(kFrameSamples[1]) * source.format.blockAlign);
    std::unique_ptr<DFRAME> frame(newFrame(buffer));
    const auto begin = std::chrono::steady_clock::now();
    uint64_t samples = 0;
    for (uint32_t n = 0; samples < source.format.length; ++n) {
        const uint32_t count = kFrameSamples[n % 5];
        frame->frame = n;
        const uint32_t result = mfReadFrame(source.file, uint32_t(samples), count, source.mask, 0, frame.get(), nullptr);
        if (result != 0) {
            std::fprintf(stderr, "advaudio_bench: read failed at %llu: 0x%X\n", (unsigned long long)samples, result);
            return 1;
        }
        // The position advances by what the read delivered, not by what was asked, because the
        // last request can reach past the end of the audio.
        const uint32_t got = frame->dataSize / source.format.blockAlign;
        if (target) {
            // The same block carries the samples from the read to the write, so these two fields
            // are set again here and do not depend on what the read left in them.
            frame->frame = n;
            frame->framesLeft = 0;
            if (mfWriteFrameUnc(target, uint32_t(samples), got, source.mask, 0, frame.get(), nullptr, 0) != 0) {
                std::fprintf(stderr, "advaudio_bench: write failed at %llu\n", (unsigned long long)samples);
                return 1;
            }
        }
        samples += got;
    }
    // Both files are closed before the clock is read, so work done at closing counts in the time.
    mfClose(target);
    mfClose(source.file);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Counts the bytes of one sample of one channel: 48000 samples of 24-bit stereo make 0.288 MB.
    const uint32_t storedBytes = source.format.bitsPerSample == 24 ? 3 : source.format.bitsPerSample / 8;
    const double megabytes = double(samples) * source.format.channels * storedBytes / 1e6;
    std::printf("%s %llu samples x %u channels: %.3f s, %.0f MB/s\n", out ? "copy" : "read",
                (unsigned long long)samples, source.format.channels, seconds, megabytes / seconds);
    return 0;
}

int seek(const char *in)
{
    Audio source;
    // The length must exceed one read of 1602 samples, or the modulo below would divide by zero or
    // wrap around.
    if (!openForReading(in, source) || source.format.length <= kFrameSamples[1]) {
        std::fprintf(stderr, "advaudio_bench: cannot open %s\n", in);
        return 1;
    }
    std::vector<uint8_t> buffer(size_t(kFrameSamples[1]) * source.format.blockAlign);
    std::unique_ptr<DFRAME> frame(newFrame(buffer));
    // The fixed seed gives the same positions on each run over a file of the same length, so runs
    // can be compared.
    std::mt19937 random(1);
    std::vector<double> times;
    for (int i = 0; i < 100; ++i) {
        // The largest position is length - 1603, so a whole read always fits before the end.
        const uint32_t at = random() % (source.format.length - kFrameSamples[1]);
        const auto begin = std::chrono::steady_clock::now();
        const uint32_t result = mfReadFrame(source.file, at, kFrameSamples[1], source.mask, 0, frame.get(), nullptr);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        if (result != 0) {
            std::fprintf(stderr, "advaudio_bench: read failed at %u: 0x%X\n", at, result);
            return 1;
        }
    }
    mfClose(source.file);
    // After sorting, entry 50 of the 100 times is the median, the upper of the two middle values,
    // and the last is the largest.
    std::sort(times.begin(), times.end());
    std::printf("seek: %u samples at 100 random positions: median %.3f ms, largest %.3f ms\n", kFrameSamples[1],
                times[times.size() / 2], times.back());
    return 0;
}

} // namespace

// Each mode needs its exact argument count; anything else prints the usage and exits with 2, while
// a failed run exits with 1.
int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "read" && argc == 3)
        return run(argv[2], nullptr);
    if (mode == "copy" && argc == 4)
        return run(argv[2], argv[3]);
    if (mode == "seek" && argc == 3)
        return seek(argv[2]);
    std::fprintf(stderr, "usage: advaudio_bench read FILE | copy FILE OUT | seek FILE\n");
    return 2;
}
