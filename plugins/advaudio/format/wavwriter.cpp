/*
 * Lays the header chunks one after another into a zeroed 64 KiB block through a ByteWriter, then
 * trims the block to the data offset. putFmt and putBext append at the writer's position, so the
 * order of calls is the order in the file. The RIFF size is patched in last, because it depends on
 * where the samples start. The speed table serves both the bext description line and the time
 * reference, which bextTimeReference works out.
 */
#include "wavwriter.h"

#include "byteio.h"
#include "timecode.h"

#include <cstdio>
#include <cstring>

namespace advaudio {

namespace {

constexpr uint16_t kExtensionSize = 22;
constexpr uint32_t kCsetSize = 8;
constexpr uint32_t kFactSize = 4;
constexpr uint64_t kFourGiB = 0x100000000ull;
constexpr uint32_t kMaxHeaderBytes = 64 * 1024;
// 3600 s and 60 s at 48000 samples each.
constexpr uint32_t kSamplesPerHour = 172800000;
constexpr uint32_t kSamplesPerMinute = 2880000;

const char kJunkSignature[] = "Korvane Technologies Ltd."; // 25 characters and a NUL
const char kFixedNote[] = "sNOTE=Korvane Technologies Ltd. Viremo broadcast scopes and media tools\r\n";

struct Speed
{
    uint32_t type;
    const char *line;
    double samplesPerFrame;
};
// samplesPerFrame is the 48 kHz length of one timecode frame. Types 16 and 32 carry the same speed
// text as 8 and 4 but half the samples, so their frame numbers run twice as fast.
constexpr Speed kSpeeds[] = {
    {132, "sSPEED=023.976-ND\r\n", 2001.9999999999998},
    {255, "sSPEED=023.976-ND\r\n", 2001.9999999999998},
    {128, "sSPEED=023.976-ND\r\n", 2000},
    {1, "sSPEED=024.000-ND\r\n", 2000},
    {8, "sSPEED=025.000-ND\r\n", 1920},
    {16, "sSPEED=025.000-ND\r\n", 960},
    {2, "sSPEED=029.970-ND\r\n", 1601.6000000000001},
    {4, "sSPEED=029.970-DF\r\n", 1601.6000000000001},
    {32, "sSPEED=029.970-DF\r\n", 800.8000000000001},
    {64, "sSPEED=029.970-ND\r\n", 800},
};

// Compares the low byte only, so flag bits above it do not matter. Null means an unlisted type:
// the description then gets no speed line and the time reference no part second.
const Speed *findSpeed(uint32_t type)
{
    for (const Speed &s : kSpeeds)
        if (s.type == (type & 0xFF))
            return &s;
    return nullptr;
}

bool set(const char *text) { return text && *text; }

// A zero-initialised tm has tm_year 0 and so fails here, which is how an origin time left unset
// comes to be replaced by the current one.
bool implausible(const std::tm &t)
{
    return t.tm_sec > 60 || t.tm_min > 60 || t.tm_hour > 24 || t.tm_mon > 11 || t.tm_year <= 0 ||
           t.tm_year + 1900 > 10800;
}

// size may be at most 64, the size of the local field. Unused bytes are written as zeros, and a
// null or empty text gives way to fallback.
void putFixedText(ByteWriter &w, const char *text, size_t size, const char *fallback)
{
    char field[64] = {};
    std::strncpy(field, set(text) ? text : fallback, size); // no NUL when it fills the field
    w.bytes(field, size);
}

void putBext(ByteWriter &w, const BextSource &b)
{
    std::tm when = b.originTime;
    if (implausible(when)) {
        const std::time_t now = std::time(nullptr);
        localtime_r(&now, &when);
    }

    // Filled from the front, and AdvAudioAppend drops what no longer fits, so the user bits and
    // speed come first and long texts cost the later lines.
    char description[kBextDescriptionSize] = {};
    uint64_t timeReference = 0;
    if (b.hasStartTimecode) {
        std::snprintf(description, sizeof description, "sUBITS=%08X\r\n", b.userBits);
        if (const Speed *s = findSpeed(b.timecodeType))
            AdvAudioAppend(description, s->line);
        timeReference = bextTimeReference(b.startTimecode, b.timecodeType);
    } else {
        // Without a start timecode the time of day stands in: 10:30:00 gives 10 * 172800000 + 30 *
        // 2880000 = 1814400000 samples.
        timeReference = uint64_t(when.tm_hour) * kSamplesPerHour + uint64_t(when.tm_min) * kSamplesPerMinute +
                        uint64_t(when.tm_sec) * kBextSamplesPerSecond;
    }
    const struct
    {
        const char *key;
        const char *text;
    } lines[] = {{"sPROJECT=", b.project}, {"sSCENE=", b.scene}, {"sTAPE=", b.tape},
                 {"sTAKE=", b.take},       {"sSHOT=", b.shot}};
    bool anyText = false;
    for (const auto &line : lines) {
        if (!set(line.text))
            continue;
        anyText = true;
        AdvAudioAppend(description, line.key);
        AdvAudioAppend(description, line.text);
        AdvAudioAppend(description, "\r\n");
    }
    if (set(b.description)) {
        AdvAudioAppend(description, "sNOTE=");
        AdvAudioAppend(description, b.description);
        AdvAudioAppend(description, "\r\n");
    } else if (!anyText) {
        // Used only when the description and all five texts above are null or empty.
        AdvAudioAppend(description, kFixedNote);
    }

    char date[16] = {};
    char time[16] = {};
    std::strftime(date, sizeof date, "%Y:%m:%d", &when);
    std::strftime(time, sizeof time, "%H:%M:%S", &when);

    w.tag("bext");
    w.le32(kBextBodySize);
    // Taken before zeros() moves the writer on, and used only once ok() shows that the whole body
    // fitted.
    uint8_t *body = w.current();
    w.zeros(kBextBodySize);
    if (!w.ok())
        return;
    std::memcpy(body, description, kBextDescriptionSize);
    // The order fixes the offsets: 256 + 32 + 32 + 10 + 8 puts the time reference at 338 and the
    // version at 346, where the reader looks for them. Date and time go in without a NUL.
    ByteWriter fields(body + kBextDescriptionSize, kBextBodySize - kBextDescriptionSize);
    putFixedText(fields, b.originator, kBextOriginatorSize, "Originator");
    putFixedText(fields, b.originatorReference, kBextOriginatorReferenceSize, "OriginatorReference");
    fields.bytes(date, 10);
    fields.bytes(time, 8);
    fields.le64(timeReference);
    fields.le16(0); // version
}

void putFmt(ByteWriter &w, const WavFormat &f)
{
    const bool extensible = f.channels > 2;
    const uint16_t blockAlign = uint16_t(f.channels * f.containerBytes());
    w.tag("fmt ");
    w.le32(extensible ? kExtensibleFmtSize : kPcmFmtSize);
    w.le16(extensible ? kWaveFormatExtensible : kWaveFormatPcm);
    w.le16(f.channels);
    w.le32(f.sampleRate);
    w.le32(f.sampleRate * blockAlign);
    w.le16(blockAlign);
    w.le16(f.bitsPerSample);
    if (!extensible)
        return;
    // Counts the bytes that follow it: 2 for valid bits, 4 for the mask and 16 for the GUID.
    w.le16(kExtensionSize);
    w.le16(f.validBits ? f.validBits : f.bitsPerSample);
    // With no mask given, one low bit is set per channel, so 6 channels give 0x3F. A shift by 32
    // would be undefined, hence the separate case.
    w.le32(f.channelMask ? f.channelMask : (f.channels >= 32 ? 0xFFFFFFFFu : (1u << f.channels) - 1));
    w.bytes(kSubFormatGuid, sizeof kSubFormatGuid); // PCM
}

} // namespace

void AdvAudioAppend(char *field, const char *source)
{
    const void *end = std::memchr(field, 0, kBextDescriptionSize);
    if (!end) {
        field[kBextDescriptionSize - 1] = 0;
        return;
    }
    size_t length = size_t(static_cast<const char *>(end) - field);
    // Stops at length 255, leaving the last byte for the NUL. A null source leaves the text as it
    // was.
    while (source && *source && length < kBextDescriptionSize - 1)
        field[length++] = *source++;
    field[length] = 0;
}

// At type 8, 01:00:10:05 gives 172800000 + 480000 + 5 * 1920 = 173289600. The frame part is cut to
// a whole sample, which the reader's rounding allows for.
uint64_t bextTimeReference(uint32_t startTimecode, uint32_t timecodeType)
{
    uint8_t parts[TC2_STRING_BUFFER_SIZE] = {}; // hours, minutes, seconds, frames
    tc2String(startTimecode, (timecodeType & 0xFF) | 0x400, parts);
    const Speed *s = findSpeed(timecodeType);
    const double frames = s ? parts[3] * s->samplesPerFrame : 0.0;
    return uint64_t(parts[0]) * kSamplesPerHour + uint64_t(parts[1]) * kSamplesPerMinute +
           uint64_t(parts[2]) * kBextSamplesPerSecond + uint64_t(frames);
}

Status buildWavHeader(const WavWriteParams &p, std::vector<uint8_t> &block, uint64_t &dataOffset)
{
    // Sizes outside 512 to 32768 fall back to 512, so the data offset stays inside the block.
    const uint32_t sector = p.sectorSize >= 512 && p.sectorSize <= kMaxHeaderBytes / 2 ? p.sectorSize : 512;
    block.assign(kMaxHeaderBytes, 0);
    ByteWriter w(block.data(), block.size());

    w.tag("RIFF");
    uint8_t *riffSize = w.current();
    w.le32(0);
    w.tag("WAVE");
    putFmt(w, p.format);
    w.tag("CSET");
    w.le32(kCsetSize);
    w.le16(0); // code page
    w.le16(0); // country
    w.le16(p.language);
    w.le16(p.language ? 1 : 0); // dialect
    if (p.writeBwf)
        putBext(w, p.bext);
    w.tag("fact");
    w.le32(kFactSize);
    w.le32(p.lengthSamples);

    // The filler ends where the samples start: the next sector boundary that
    // leaves room for the filler's and the data chunk's headers.
    const uint32_t junk = uint32_t(w.written());
    // The 23 covers two 8-byte chunk headers and leaves at least 8 filler bytes. With 64 bytes
    // written and 512-byte sectors, data is 512 and junkSize 432; with 704 written, they are 1024
    // and 304.
    const uint32_t data = sector * (1 + (junk + 23) / sector);
    const uint32_t junkSize = data - junk - 16;
    w.tag("junk");
    w.le32(junkSize);
    uint8_t *filler = w.current();
    w.zeros(junkSize);
    if (w.ok() && junkSize > sizeof kJunkSignature)
        std::memcpy(filler, kJunkSignature, sizeof kJunkSignature);
    w.tag("data");
    const uint64_t samples = p.fileSize > data ? p.fileSize - data : 0;
    w.le32(p.fileSize >= kFourGiB ? 0xFFFFFFFFu : uint32_t(samples));
    if (!w.ok() || w.written() != data)
        return Status::fail(kAdvHeaderWriteFailed, kLogWarning, "Unable to write audio header ");

    const uint64_t total = p.fileSize > data ? p.fileSize : data;
    // The size leaves out the 8 bytes of tag and size field. From 4 GiB on it stays at 0xFFFFFFF7,
    // the largest value the other branch can give.
    storeLe32(riffSize, total >= kFourGiB ? 0xFFFFFFF7u : uint32_t(total - 8));
    block.resize(data);
    dataOffset = data;
    return {};
}

} // namespace advaudio
