// AAC decoding through KV_Audio_Decode, as the plug-ins read a sidecar or
// raw AAC file: ADTS frames cut from the file, decoded into the sample
// buffer and pulled out as 16-bit stereo.
//
//   audio_decode_bench [--decode-only] [FILE]
//
// FILE (default: a file in the temporary folder) is made first when it does
// not exist: ten minutes of stereo tones encoded by the ffmpeg program. The
// program then times the ffmpeg program decoding the same file to 16-bit
// PCM (ffmpeg -i FILE -f s16le -y /dev/null) and prints the ratio. With
// --decode-only it only decodes, for timing the whole process beside the
// ffmpeg command. It links libavcodec, as the media-file library does in a
// real process, for the wrapper to find.
#include "kv_audio_encode.h"
#include "kv_audio_headers.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr uint32_t kRate = 48000;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kFrameBytes = kChannels * 2;
constexpr const char *kMakeFile =
    "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi "
    "-i 'aevalsrc=0.3*sin(2*PI*440*t)+0.1*sin(2*PI*5000*t)|0.3*sin(2*PI*660*t)+0.1*sin(2*PI*7000*t):s=48000:d=600' "
    "-c:a aac -b:a 192k '%s'";
constexpr const char *kFfmpegDecode = "ffmpeg -nostdin -hide_banner -loglevel error -i '%s' -f s16le -y /dev/null";

// Runs a command made from a format and the file; false when it failed.
bool run(const char *format, const std::string &path)
{
    std::vector<char> command(strlen(format) + path.size());
    snprintf(command.data(), command.size(), format, path.c_str());
    return system(command.data()) == 0;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

HKXAUDIO stereoAac()
{
    HKXAUDIO record;
    memset(&record, 0, sizeof record);
    record.channels = kChannels;
    record.samplesPerSec = kRate;
    record.blockAlign = kFrameBytes;
    record.bitsPerSample = 16;
    record.compression = kvFourccAac;
    return record;
}

} // namespace

int main(int argc, char **argv)
{
    const bool decodeOnly = argc > 1 && strcmp(argv[1], "--decode-only") == 0;
    const int fileArg = decodeOnly ? 2 : 1;
    if (argc > fileArg + 1) {
        fprintf(stderr, "usage: %s [--decode-only] [FILE.aac]\n", argv[0]);
        return 2;
    }
    const char *tmp = getenv("TMPDIR");
    const std::string path = argc == fileArg + 1 ? argv[fileArg] : std::string(tmp ? tmp : "/tmp") + "/viremo-aac-600s.aac";
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && !run(kMakeFile, path)) {
        fprintf(stderr, "cannot make %s\n", path.c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    HKXAUDIO record = stereoAac();
    KV_Audio_Decode decoder;
    if (decoder.Init(&record) != 0 || !decoder.haveCodec()) {
        fprintf(stderr, "no AAC decoder\n");
        return 1;
    }
    std::vector<uint8_t> pcm(1 << 20);
    uint64_t frames = 0, samples = 0, failures = 0, checksum = 0;
    uint32_t position = 0;
    for (size_t offset = 0; offset < bytes.size();) {
        const uint32_t length = kvaudio::adtsFrameLength(bytes.data() + offset, uint32_t(bytes.size() - offset));
        if (length < kvaudio::kAdtsHeaderBytes || length > bytes.size() - offset) {
            ++offset; // not a frame start: look further
            continue;
        }
        uint32_t produced = 0;
        if (decoder.DecodeFrameAudioBuffered(bytes.data() + offset, length, &produced, 0, 0, 1024, false) < 0)
            ++failures;
        uint32_t got = 0;
        decoder.PullAudio(position, uint32_t(pcm.size() / kFrameBytes), pcm.data(), got);
        position += got / kFrameBytes;
        samples += got / kFrameBytes;
        checksum += pcm[got / 2];
        offset += length;
        ++frames;
    }
    const double elapsed = secondsSince(start);
    const auto ffmpegStart = std::chrono::steady_clock::now();
    const bool ffmpegRan = !decodeOnly && run(kFfmpegDecode, path);
    const double ffmpegElapsed = secondsSince(ffmpegStart);
    printf("libavcodec %u.%u.%u\n", AV_VERSION_MAJOR(avcodec_version()), AV_VERSION_MINOR(avcodec_version()),
           AV_VERSION_MICRO(avcodec_version()));
    printf("%llu ADTS frames, %llu samples (%.1f s of audio), %llu failed, checksum %llu\n",
           (unsigned long long)frames, (unsigned long long)samples, double(samples) / kRate,
           (unsigned long long)failures, (unsigned long long)checksum);
    printf("KV_Audio_Decode: %.3f s, %.0f x real time\n", elapsed, double(samples) / kRate / elapsed);
    if (ffmpegRan)
        printf("ffmpeg -i FILE -f s16le -y /dev/null: %.3f s (whole process); ratio %.2f\n", ffmpegElapsed,
               elapsed / ffmpegElapsed);
    return failures ? 1 : 0;
}
