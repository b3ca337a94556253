/*
 * Carries out the commands of a media file tool: listing plug-ins, printing a file's format as
 * JSON, extracting audio or frames, hashing frames and copying a file into another type. The
 * commands that take a media file open it through MediaFile and pass it to describe(), which
 * either fills the MediaInfo or supplies the message for fail(). From there the masks and lengths
 * in that MediaInfo decide what is read, one frame or one block of samples at a time. Extracted
 * audio passes through appendS32() and keepChannels() before it is written, while conversion hands
 * the buffers on unchanged. Results go to standard output, failures to standard error, and the
 * commands return 0 or 1.
 */
#include "commands.h"

#include "mediafile.h"
#include "unreadable.h"

#include <grisk.h>
#include <zedarezadu.h>

extern "C" {
#include <libavutil/md5.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// The channel argument of the video reads and writes below; audio calls pass a channel mask in the
// same place.
constexpr uint32_t kVideoChannel = 1;
// The step of both audio loops, so an audio buffer holds one block and not the whole track.
constexpr uint32_t kAudioChunkSamples = 4800;
constexpr uint32_t kWebPFourcc = 0x77656270; // compression of WebP stills
// Time-code text "HH:MM:SS:FF" (';' before the frames of drop-frame rates).
constexpr uint32_t kTimecodeText = 0x30100;
constexpr uint32_t kTimecodeColonFrames = 0x80000;
// Selects the part of MediaInfo::timecodeType that is carried over into the text type; the
// remaining bits are dropped.
constexpr uint32_t kTimecodeRate = 0xFF;
constexpr uint32_t kDropFrameRate = 0x4;
constexpr int kMd5Bytes = 16;
// A read past the end of audio whose length was an estimate (compressed).
constexpr uint32_t kEndOfFile = 0xE802400D;

// The format must hold exactly one %s, which receives `what`, and any literal percent sign in it
// must be doubled. The result is always 1, so a command can end with "return fail(...)".
int fail(const char *format, const std::string &what)
{
    std::fprintf(stderr, "mfdump: ");
    std::fprintf(stderr, format, what.c_str());
    std::fprintf(stderr, "\n");
    return 1;
}

// Puts a backslash before quotes and backslashes and drops control characters. The cast matters
// where char is signed: bytes from 0x80 up, as in UTF-8 names, would otherwise compare as negative
// and be dropped too.
std::string jsonText(const char *text)
{
    std::string out;
    for (const char *p = text; *p; ++p) {
        if (*p == '"' || *p == '\\')
            out += '\\';
        if (static_cast<unsigned char>(*p) >= 32)
            out += *p;
    }
    return out;
}

// Bytes per stored audio sample: the block align split over the channels,
// else the bit depth rounded up.
uint32_t audioSampleBytes(const HKXAUDIO &audio)
{
    // A block align of 6 over 2 channels gives 3 bytes. The channel count is tested first because
    // it is the divisor, and a zero block align falls through to the bit depth.
    if (audio.channels && audio.blockAlign % audio.channels == 0 && audio.blockAlign)
        return audio.blockAlign / audio.channels;
    // 20 bits give (20 + 7) / 8 = 3 bytes; a depth of 0 gives 0, which dumpAudio() refuses.
    return (audio.bitsPerSample + 7u) / 8u;
}

// Stored little-endian samples of Bytes bytes to 32-bit left-aligned ones,
// written from out on.
template <uint32_t Bytes>
void widenS32(const uint8_t *in, size_t samples, uint32_t flip, uint8_t *out)
{
    for (size_t i = 0; i < samples; ++i, in += Bytes, out += 4) {
        uint32_t v = 0;
        // Shifts the stored bytes to the top of the word. With two bytes the shifts are 16 and 24,
        // so 34 12 becomes 0x12340000.
        for (uint32_t b = 0; b < Bytes; ++b)
            v |= uint32_t(in[b]) << (8 * (4 - Bytes + b));
        // Flipping the top bit turns offset binary into signed: the 8-bit midpoint 0x80 is
        // 0x80000000 here and becomes 0. A flip of 0 changes nothing.
        v ^= flip;
        // Written byte by byte, so the output is little-endian whatever the byte order of the
        // machine.
        out[0] = uint8_t(v);
        out[1] = uint8_t(v >> 8);
        out[2] = uint8_t(v >> 16);
        out[3] = uint8_t(v >> 24);
    }
}

// Stored little-endian samples to signed 32-bit left-aligned. 8-bit PCM
// is stored unsigned (offset binary) by the wave format the audio record
// follows; its offset is removed here, the one place samples become signed.
void appendS32(const std::vector<uint8_t> &data, uint32_t sampleBytes, bool offsetBinary,
               std::vector<uint8_t> &out)
{
    const uint32_t flip = offsetBinary ? 0x80000000u : 0;
    // sampleBytes must not be 0. Bytes left over after the last whole sample are ignored.
    const size_t samples = data.size() / sampleBytes;
    const size_t at = out.size();
    out.resize(at + samples * 4);
    // Taken only after the resize, which may move the buffer.
    uint8_t *to = out.data() + at;
    switch (sampleBytes) {
    case 1: widenS32<1>(data.data(), samples, flip, to); break;
    case 2: widenS32<2>(data.data(), samples, flip, to); break;
    case 3: widenS32<3>(data.data(), samples, flip, to); break;
    // Reached with 4 bytes, as dumpAudio() lets no larger size through.
    default: widenS32<4>(data.data(), samples, flip, to); break;
    }
}

// The channels of `wanted` (a mask over `all`, the channels the frames hold)
// out of whole frames of 32-bit samples.
void keepChannels(std::vector<uint8_t> &samples, uint32_t all, uint32_t wanted)
{
    const uint32_t channels = uint32_t(__builtin_popcount(all));
    if (wanted == all || channels == 0)
        return;
    // Positions inside a frame, which differ from channel numbers when `all` has gaps: with all =
    // 0x33 and wanted = 0x30, channels 4 and 5 sit in slots 2 and 3.
    std::vector<uint32_t> slots;
    uint32_t slot = 0;
    for (uint32_t c = 0; c < 32; ++c) {
        if (!(all & (1u << c)))
            continue;
        if (wanted & (1u << c))
            slots.push_back(slot);
        // Counts each channel present in the frames, wanted or not, since each takes up a slot.
        ++slot;
    }
    const size_t frameBytes = size_t(channels) * 4;
    size_t kept = 0;
    // Compacts in place. The slots ascend and are no more than a frame holds, so the write
    // position never gets ahead of the sample being read. An incomplete frame at the end is
    // dropped.
    for (size_t at = 0; at + frameBytes <= samples.size(); at += frameBytes)
        for (uint32_t s : slots) {
            std::memmove(samples.data() + kept, samples.data() + at + size_t(s) * 4, 4);
            kept += 4;
        }
    samples.resize(kept);
}

// A mask the plug-ins read as it stands: the whole audio, or one pair.
bool readsAsAsked(uint32_t mask, uint32_t all)
{
    if (mask == all)
        return true;
    // Pairs start at even channels: 0x3, 0xC and 0x30 match, but 0x6 straddles two pairs and does
    // not. Both channels of the pair must also exist in the file.
    for (uint32_t pair = 0; pair < 16; ++pair)
        if (mask == 3u << (2 * pair) && (all & mask) == mask)
            return true;
    return false;
}

bool writeFile(const std::string &path, const uint8_t *data, size_t bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(bytes));
    return file.good();
}

// A 32-bit BGRA picture as a BMP; a negative height means rows top to bottom.
bool writeBmp(const std::string &path, const std::vector<uint8_t> &pixels, int32_t width,
              int32_t height)
{
    // Widened before the negation because the lowest 32-bit height has no positive 32-bit
    // counterpart.
    const uint32_t rows = height < 0 ? uint32_t(-int64_t(height)) : uint32_t(height);
    const uint64_t bytes = uint64_t(width) * rows * 4;
    // A buffer shorter than width * rows * 4 is refused, since the write below would run past its
    // end. Rows need no padding: at 4 bytes a pixel they already meet the 4-byte alignment of a
    // BMP.
    if (width <= 0 || bytes == 0 || bytes > pixels.size())
        return false;
    uint8_t header[54] = {'B', 'M'};
    auto put32 = [&](size_t at, uint32_t v) {
        for (int b = 0; b < 4; ++b)
            header[at + b] = static_cast<uint8_t>(v >> (8 * b));
    };
    // File size, headers included: 1920 x 1080 gives 8294400 + 54 = 8294454.
    put32(2, static_cast<uint32_t>(54 + bytes));
    // The pixels start right after the 14-byte file header and the 40-byte info header.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    // Stored with its sign, which is how a BMP reader learns the row order; the pixel rows are not
    // rearranged.
    put32(22, static_cast<uint32_t>(height));
    header[26] = 1;
    header[28] = 32;
    put32(34, static_cast<uint32_t>(bytes));
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(header), sizeof header);
    file.write(reinterpret_cast<const char *>(pixels.data()), static_cast<std::streamsize>(bytes));
    return file.good();
}

// The first frame's time code as text, "" when the file has no video or the
// frame does not read.
std::string firstTimecode(const MediaFile &file, const MediaInfo &info)
{
    std::vector<uint8_t> data;
    ReadResult read;
    // The tests run left to right, so nothing is read from a file without video or with no frames.
    if (!info.videoMask || info.video.length == 0
        || file.read(0, 1, kVideoChannel, MF_KIND_VIDEO, data, &read) != 0)
        return "";
    const uint32_t rate = info.timecodeType & kTimecodeRate;
    uint32_t type = kTimecodeText | rate;
    // Without the drop-frame bit the frames are set off by a colon like the other fields.
    if (!(rate & kDropFrameRate))
        type |= kTimecodeColonFrames;
    char text[TC2_STRING_BUFFER_SIZE] = {};
    tc2String(read.timeCode, type, text);
    return text;
}

std::string md5Text(const std::vector<uint8_t> &data)
{
    uint8_t digest[kMd5Bytes];
    av_md5_sum(digest, data.data(), data.size());
    char text[2 * kMd5Bytes + 1];
    // Each call writes two digits and a terminator that the next call overwrites; the last
    // terminator takes the 33rd byte of the buffer.
    for (int i = 0; i < kMd5Bytes; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

} // namespace

// Asks for records by rising index until the enumeration returns non-zero. The comma goes before
// each entry but the first, so the array stays valid JSON, also when it is empty.
int listPlugins()
{
    MFFORMATINFO record;
    char plugin[MF_MAX_PATH];
    std::printf("[");
    for (uint32_t i = 0; mfEnumFileTypes(i, &record, plugin, sizeof plugin) == 0; ++i)
        std::printf("%s\n  {\"plugin\": \"%s\", \"fileType\": %u, \"filter\": \"%s\", "
                    "\"shortName\": \"%s\", \"typeFlags\": %u, \"typeFlags2\": %u}",
                    i ? "," : "", jsonText(plugin).c_str(), record.fileType,
                    jsonText(record.filter).c_str(), jsonText(record.shortName).c_str(),
                    record.typeFlags, record.typeFlags2);
    std::printf("\n]\n");
    return 0;
}

// Why a file opened for reading cannot be described (a format for fail()),
// or nullptr when info holds its format.
const char *describe(const MediaFile &file, MediaInfo &info)
{
    // Keeps a composed message alive after the return. The pointer handed out is good only until a
    // later call replaces the text, so it has to be used at once.
    static std::string refusal;
    if (!file.isOpen()) {
        struct stat st {};
        if (::stat(file.path().c_str(), &st) != 0)
            return errno == ENOENT ? "cannot open %s: no such file" : "cannot open %s: it cannot be read";
        // Not read further: a FIFO would block the reads below. The
        // library's log line names what it is.
        if (S_ISDIR(st.st_mode))
            return "cannot open %s: it is a folder";
        // Has to stay ahead of the companion, header and format checks below.
        if (!S_ISREG(st.st_mode))
            return "cannot open %s: it is not a regular file";
        // A sound file beside a video file of its name is that file's sound:
        // its reader takes it with the video, no plug-in on its own.
        std::vector<char> video(4096);
        // A match that is the file itself does not count as a companion, so the checks below still
        // get their turn.
        if (FindAudioForVideo(file.path().c_str(), nullptr, video.data(), uint32_t(video.size())) != FAV_NONE &&
            file.path() != video.data()) {
            std::string name(video.data());
            // "50%.mov" becomes "50%%.mov", which fail() prints as one percent sign. Advancing by
            // 2 steps over both; a smaller step would find the same sign again without end.
            for (size_t at = 0; (at = name.find('%', at)) != std::string::npos; at += 2)
                name.insert(at, 1, '%'); // the name goes into a format
            refusal = "cannot open %s on its own: it is the companion audio of " + name + ", read with that file";
            return refusal.c_str();
        }
        const std::string fault = waveHeaderFault(file.path());
        if (!fault.empty()) {
            refusal = "cannot open %s: " + fault;
            return refusal.c_str();
        }
        const std::string found = unreadableFormat(file.path());
        if (found.empty())
            return "cannot open %s: no plug-in takes it";
        refusal = "cannot open %s: no plug-in takes it (it holds " + found + ", which none reads)";
        return refusal.c_str();
    }
    // An open file can still fail here, so info may be used only after a nullptr result.
    if (!file.info(info))
        return "cannot read the format of %s";
    return nullptr;
}

// Besides the format it reads the first frame for its time code; if that read fails, the field is
// left empty and the command still succeeds.
int printInfo(const std::string &path)
{
    MediaFile file(path, false);
    MediaInfo info;
    if (const char *problem = describe(file, info))
        return fail(problem, path);
    const HKXVIDEO &v = info.video;
    const HKXAUDIO &a = info.audio;
    std::printf("{\n  \"file\": \"%s\",\n  \"fileType\": %u,\n  \"videoMask\": %u,\n"
                "  \"audioMask\": %u,\n  \"infoMask\": %u,\n",
                jsonText(path.c_str()).c_str(), info.sys.fileType, info.videoMask,
                info.audioMask, info.infoMask);
    std::printf("  \"video\": {\"width\": %d, \"height\": %d, \"bitCount\": %u, "
                "\"compression\": \"%s\", \"rate\": %u, \"scale\": %u, \"frames\": %u, "
                "\"bufferSize\": %u, \"timecode\": \"%s\", \"timecodeType\": %u},\n",
                v.width, v.height, v.bitCount, fourccText(v.compression).c_str(), v.rate,
                v.scale, v.length, v.bufferSize, firstTimecode(file, info).c_str(),
                info.timecodeType);
    std::printf("  \"audio\": {\"formatTag\": %u, \"channels\": %u, \"sampleRate\": %u, "
                "\"bitsPerSample\": %u, \"blockAlign\": %u, \"compression\": \"%s\", "
                "\"samples\": %u}\n}\n",
                a.formatTag, a.channels, a.samplesPerSec, a.bitsPerSample, a.blockAlign,
                fourccText(a.compression).c_str(), a.length);
    return 0;
}

// Writes headerless signed 32-bit little-endian samples, interleaved by channel in ascending
// order. A range mask of 0 stands for all channels and a count of 0 for everything from the start
// position on.
int dumpAudio(const std::string &path, const std::string &out, const AudioRange &range)
{
    MediaFile file(path, false);
    MediaInfo info;
    if (const char *problem = describe(file, info))
        return fail(problem, path);
    if (!info.audioMask || !info.audio.channels)
        return fail("%s has no audio", path);
    const uint32_t sampleBytes = audioSampleBytes(info.audio);
    if (sampleBytes == 0 || sampleBytes > 4)
        return fail("%s: audio samples of an unsupported size", path);
    const uint32_t mask = range.mask ? range.mask : info.audioMask;
    // One channel outside the file's mask refuses the whole request, before the output file is
    // created or truncated.
    if (mask & ~info.audioMask) {
        const std::string problem = "%s has no such channels (its audio mask is " +
                                    std::to_string(info.audioMask) + ")";
        return fail(problem.c_str(), path);
    }
    // A mask the plug-in cannot read as it stands is cut out of the whole audio.
    const uint32_t readMask = readsAsAsked(mask, info.audioMask) ? mask : info.audioMask;
    // A pair read delivers 24-bit samples widened to 32 bits.
    const uint32_t readBytes = readMask != info.audioMask && sampleBytes == 3 ? 4 : sampleBytes;
    const bool offsetBinary = info.audio.bitsPerSample == 8 && sampleBytes == 1;
    std::FILE *target = std::fopen(out.c_str(), "wb");
    if (!target)
        return fail("cannot write %s", out);
    const uint64_t length = info.audio.length;
    // Computed in 64 bits so that start + count cannot wrap, then capped at the file's length. A
    // start at or past the end leaves the loop unentered and the output empty.
    const uint64_t end = range.count ? std::min<uint64_t>(length, uint64_t(range.start) + range.count) : length;
    std::vector<uint8_t> chunk;
    std::vector<uint8_t> pcm;
    bool written = true;
    // Start 1000 and count 10000 end at 11000, read as 4800, 4800 and 400 samples.
    for (uint64_t at = range.start; at < end && written; at += kAudioChunkSamples) {
        const uint32_t count = uint32_t(std::min<uint64_t>(kAudioChunkSamples, end - at));
        const uint32_t result = file.read(uint32_t(at), count, readMask, MF_KIND_AUDIO, chunk);
        if (result == kEndOfFile)
            break; // a length that was an estimate (compressed audio)
        if (result != 0) {
            std::fclose(target);
            return fail("audio read failed in %s", path);
        }
        if (chunk.empty())
            break;
        pcm.clear();
        // Widening comes first because keepChannels() counts in 4-byte samples. With 8 channels
        // and mask 0x6, the whole audio is read and each 32-byte frame shrinks to 8 bytes; a pair
        // that was read by itself passes through unchanged.
        appendS32(chunk, readBytes, offsetBinary, pcm);
        keepChannels(pcm, readMask, mask);
        written = std::fwrite(pcm.data(), 1, pcm.size(), target) == pcm.size();
    }
    // fclose() is called first so that the file is closed even after a short write, and its result
    // counts because buffered data may fail only then.
    if (std::fclose(target) != 0 || !written)
        return fail("cannot write %s", out);
    std::printf("channels %u rate %u\n", info.audio.channels, info.audio.samplesPerSec);
    return 0;
}

// Writes at most maxFrames frames into the folder, numbered from 0. Uncompressed frames become BMP
// pictures; other data is stored just as it was read.
int dumpVideo(const std::string &path, const std::string &folder, uint32_t maxFrames)
{
    MediaFile file(path, false);
    MediaInfo info;
    if (const char *problem = describe(file, info))
        return fail(problem, path);
    if (!info.videoMask)
        return fail("%s has no video", path);
    const uint32_t frames = std::min(info.video.length, maxFrames);
    const uint32_t compression = info.video.compression;
    std::vector<uint8_t> data;
    for (uint32_t f = 0; f < frames; ++f) {
        if (file.read(f, 1, kVideoChannel, MF_KIND_VIDEO, data) != 0)
            return fail("video read failed in %s", path);
        char name[64];
        const char *ext = compression == 0 ? "bmp" : compression == kWebPFourcc ? "webp" : "bin";
        std::snprintf(name, sizeof name, "/frame%05u.%s", f, ext);
        const bool written = compression == 0
                                 ? writeBmp(folder + name, data, info.video.width, info.video.height)
                                 : writeFile(folder + name, data.data(), data.size());
        if (!written)
            return fail("cannot write %s", folder + name);
    }
    std::printf("frames %u\n", frames);
    return 0;
}

// Prints frame number, byte count and MD5 of the data as read, so two files can be compared frame
// by frame. A failed read ends the list, with the earlier lines already printed.
int listFrames(const std::string &path)
{
    MediaFile file(path, false);
    MediaInfo info;
    if (const char *problem = describe(file, info))
        return fail(problem, path);
    if (!info.videoMask)
        return fail("%s has no video", path);
    std::vector<uint8_t> data;
    for (uint32_t f = 0; f < info.video.length; ++f) {
        if (file.read(f, 1, kVideoChannel, MF_KIND_VIDEO, data) != 0)
            return fail("video read failed in %s", path);
        std::printf("%u %zu %s\n", f, data.size(), md5Text(data).c_str());
    }
    return 0;
}

// Copies all video first and then all audio, handing each buffer on as it was read. The source's
// MediaInfo serves as the target's format and must be accepted before the first write.
int convertFile(const std::string &in, const std::string &out, uint32_t fileType)
{
    MediaFile source(in, false);
    MediaInfo info;
    if (const char *problem = describe(source, info))
        return fail(problem, in);
    MediaFile target(out, true, fileType);
    if (!target.isOpen())
        return fail("cannot create %s: no plug-in writes it (see the log for the reason)", out);
    if (target.setFormat(info) != 0)
        return fail("%s refuses the format of the source", out);
    std::vector<uint8_t> data;
    // The mask is part of the loop condition, so a source without video goes straight on to the
    // audio.
    for (uint32_t f = 0; info.videoMask && f < info.video.length; ++f) {
        if (source.read(f, 1, kVideoChannel, MF_KIND_VIDEO, data) != 0)
            return fail("video read failed in %s", in);
        if (target.write(f, 1, kVideoChannel, MF_KIND_VIDEO, data) != 0)
            return fail("video write failed in %s", out);
    }
    for (uint32_t at = 0; info.audioMask && at < info.audio.length; at += kAudioChunkSamples) {
        // The loop condition keeps `at` below the length, so the subtraction cannot wrap; the last
        // block is simply shorter.
        const uint32_t count = std::min(kAudioChunkSamples, info.audio.length - at);
        const uint32_t result = source.read(at, count, info.audioMask, MF_KIND_AUDIO, data);
        if (result == kEndOfFile)
            break; // a length that was an estimate (compressed audio)
        if (result != 0)
            return fail("audio read failed in %s", in);
        if (target.write(at, count, info.audioMask, MF_KIND_AUDIO, data) != 0)
            return fail("audio write failed in %s", out);
    }
    return 0;
}
