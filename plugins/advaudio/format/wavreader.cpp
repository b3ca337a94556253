#include "wavreader.h"

#include "byteio.h"
#include "timecode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace advaudio {

namespace {

constexpr uint32_t kChunkHeaderSize = 8;
constexpr uint32_t kRiffHeaderSize = 12;
constexpr uint32_t kFilmTypeOffset = 270; // bytes 278 and 279 counted from the chunk header
constexpr uint64_t kUnfinishedDataSize = 0xFFFFFFF8u;

// Timecode text types (0x100 text form) named by a bext description's speed.
// Samples per frame at 48 kHz turn the time reference's part second back
// into frames.
struct SpeedType
{
    const char *speed;
    uint32_t textType;
    double samplesPerFrame;
};
constexpr SpeedType kBextSpeeds[] = {
    {"sSPEED=023.976", 0x184, 2002},
    {"sSPEED=024.000", 0x101, 2000},
    {"sSPEED=025.000", 0x108, 1920},
    {"sSPEED=029.970", 0x104, 1601.6},
};
constexpr SpeedType kBextDefaultSpeed = {"", 0x102, 1601.6};
constexpr uint32_t kFilmTextType = 0x100 | 0x20000;

const char kNotPcm[] = "AdvAudio wave reader only handles PCM, using base wave driver ";
const char kNotPcmExtensible[] = "AdvAudio extensible wave reader only handles PCM currently ";
const char kBadChannels[] = "AdvAudio wave reader only handles 1 to 32 channels, using base wave driver ";
const char kBadBits[] = "AdvAudio wave reader only handles 8->32 bit audio, using base wave driver ";
const char kBadRate[] = "AdvAudio wave reader only handles sample rates of 1 to 768000 Hz ";
const char kBadBlockAlign[] = "AdvAudio wave reader found a frame size that does not match the format ";
const char kShortFmt[] = "AdvAudio wave reader found a truncated 'fmt ' chunk ";

// Fills the format from a fmt body by the rule every WAV reader shares.
Status takeFmt(const uint8_t *body, uint32_t size, WavFormat &format)
{
    switch (wavfmt::parseFmt(body, size, format)) {
    case wavfmt::FmtResult::Ok:
        return {};
    case wavfmt::FmtResult::Short:
        return Status::fail(kAdvBadFormat, kLogWarning, kShortFmt);
    case wavfmt::FmtResult::NotPcm:
        return Status::fail(kAdvDeclined, kLogStatus, kNotPcm);
    case wavfmt::FmtResult::NotPcmExtensible:
        break;
    }
    return Status::fail(kAdvDeclined, kLogCaution, kNotPcmExtensible);
}

Status checkFormat(const WavFormat &f)
{
    if (f.channels == 0 || f.channels > kMaxWavChannels)
        return Status::fail(kAdvUnsupportedLayout, kLogStatus, kBadChannels);
    if (f.sampleRate == 0 || f.sampleRate > kMaxWavSampleRate)
        return Status::fail(kAdvUnsupportedLayout, kLogStatus, kBadRate);
    const bool intBits = f.bitsPerSample == 8 || f.bitsPerSample == 16 || f.bitsPerSample == 20 ||
                         f.bitsPerSample == 24 || f.bitsPerSample == 32;
    if (f.isFloat ? f.bitsPerSample != 32 : !intBits)
        return Status::fail(kAdvUnsupportedLayout, kLogStatus, kBadBits);
    if (f.blockAlign != f.channels * f.containerBytes())
        return Status::fail(kAdvUnsupportedLayout, kLogWarning, kBadBlockAlign);
    return {};
}

void copyText(char *out, const uint8_t *in, size_t size)
{
    std::memcpy(out, in, size);
    out[size] = 0;
}

void readBext(const uint8_t *body, uint32_t size, WavHeader &h)
{
    BextInfo &b = h.bext;
    b.present = true;
    copyText(b.description, body, kBextDescriptionSize);
    copyText(b.originator, body + kBextDescriptionSize, kBextOriginatorSize);
    copyText(b.originatorReference, body + kBextDescriptionSize + kBextOriginatorSize,
             kBextOriginatorReferenceSize);
    if (size >= kBextVersionOffset + 2) {
        b.timeReference = loadLe64(body + kBextTimeReferenceOffset);
        b.version = loadLe16(body + kBextVersionOffset);
    }

    const SpeedType *speed = &kBextDefaultSpeed;
    for (const SpeedType &s : kBextSpeeds) {
        if (std::strstr(b.description, s.speed)) {
            speed = &s;
            break;
        }
    }

    // The time reference counts 48 kHz samples since midnight; the part
    // second is rounded to frames, as the writer truncated it.
    const uint64_t seconds = b.timeReference / kBextSamplesPerSecond;
    const double part = double(b.timeReference % kBextSamplesPerSecond);
    const unsigned frames = std::min(99u, unsigned(std::lround(part / speed->samplesPerFrame)));
    std::snprintf(h.timecodeDigits, sizeof h.timecodeDigits, "%02u%02u%02u%02u", unsigned(seconds / 3600 % 100),
                  unsigned(seconds / 60 % 60), unsigned(seconds % 60), frames);
    if (h.hasFilm)
        return; // a film chunk's timecode wins

    int32_t frame = 0;
    tc2Frame(h.timecodeDigits, speed->textType, &frame);
    h.hasTimecode = true;
    h.timecodeType = speed->textType & 0xFF;
    h.startTimecode = uint32_t(frame);
}

uint32_t filmTimecodeType(uint8_t first, uint8_t second)
{
    if (first == '2') {
        switch (second) {
        case '4': return 1;
        case '5': return 8;
        case '3': return 128;
        default: return 4;
        }
    }
    return first == '3' ? 2 : 4;
}

void readFilm(const uint8_t *body, uint32_t size, uint32_t timeCodeOffset, WavHeader &h)
{
    h.hasFilm = true;
    if (size < kFilmTypeOffset + 2)
        return;
    const uint32_t type = filmTimecodeType(body[kFilmTypeOffset], body[kFilmTypeOffset + 1]);
    int32_t frame = 0;
    tc2Frame(h.timecodeDigits, kFilmTextType | type, &frame);
    uint32_t start = frame < 0 ? 0 : uint32_t(frame);
    if (start > timeCodeOffset)
        start -= timeCodeOffset;
    h.hasTimecode = true;
    h.timecodeType = type;
    h.startTimecode = start;
}

// Reads a whole chunk body of at most cap bytes; false when the file ends first.
bool readBody(kvx::ByteSource &source, uint64_t offset, uint8_t *buffer, uint32_t want)
{
    return source.readAt(offset, buffer, want) == int64_t(want);
}

} // namespace

Status readWavHeader(kvx::ByteSource &source, uint32_t timeCodeOffset, WavHeader &h)
{
    h = WavHeader();
    const int64_t fileSize = source.size();
    uint8_t riff[kRiffHeaderSize];
    if (fileSize < int64_t(kRiffHeaderSize) || !readBody(source, 0, riff, kRiffHeaderSize) ||
        std::memcmp(riff, "RIFF", 4) != 0)
        return Status::fail(kAdvBadFormat, kLogWarning, "Expected file to start with 'RIFF' ");
    if (std::memcmp(riff + 8, "WAVE", 4) != 0)
        return Status::fail(kAdvBadFormat, kLogWarning, "Expected file chunk 'WAVE' ");

    const uint64_t size = uint64_t(fileSize);
    bool haveFmt = false;
    bool haveData = false;
    uint64_t offset = kRiffHeaderSize;
    for (int i = 0; i < kMaxWavChunks && offset + kChunkHeaderSize <= size; ++i) {
        uint8_t chunk[kChunkHeaderSize];
        if (!readBody(source, offset, chunk, kChunkHeaderSize))
            break;
        const uint32_t chunkSize = loadLe32(chunk + 4);
        const uint64_t body = offset + kChunkHeaderSize;

        if (std::memcmp(chunk, "data", 4) == 0) {
            h.dataOffset = body;
            h.dataSize = chunkSize;
            haveData = true;
            break;
        }
        if (body + chunkSize > size)
            break; // a chunk past the end of the file: nothing behind it can be trusted

        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFmt) {
            if (chunkSize < kPcmFmtSize)
                return Status::fail(kAdvBadFormat, kLogWarning, kShortFmt);
            h.fmtBodySize = std::min(chunkSize, kFmtCopyBytes);
            if (!readBody(source, body, h.fmtBody, h.fmtBodySize))
                return Status::fail(kAdvBadFormat, kLogWarning, kShortFmt);
            const Status s = takeFmt(h.fmtBody, h.fmtBodySize, h.format);
            if (!s.ok())
                return s;
            haveFmt = true;
        } else if (std::memcmp(chunk, "bext", 4) == 0 && !h.bext.present &&
                   chunkSize >= kBextDescriptionSize + kBextOriginatorSize + kBextOriginatorReferenceSize) {
            uint8_t bext[kBextBodySize] = {};
            const uint32_t want = std::min(chunkSize, kBextBodySize);
            if (readBody(source, body, bext, want))
                readBext(bext, want, h);
        } else if (std::memcmp(chunk, "film", 4) == 0 && !h.hasFilm) {
            uint8_t film[kFilmTypeOffset + 2] = {};
            const uint32_t want = std::min<uint32_t>(chunkSize, sizeof film);
            if (readBody(source, body, film, want))
                readFilm(film, want, timeCodeOffset, h);
        }
        offset = body + chunkSize + (chunkSize & 1);
    }

    if (!haveData)
        return Status::fail(kAdvNoDataChunk, kLogWarning, "AdvAudio wave reader found no 'data' chunk ");
    if (!haveFmt)
        return Status::fail(kAdvBadFormat, kLogWarning, "AdvAudio wave reader found no 'fmt ' chunk before the data ");
    const Status s = checkFormat(h.format);
    if (!s.ok())
        return s;

    // A data size of 0, or one the file cannot hold, belongs to a file still
    // being written or never closed: its samples reach the end of the file.
    const uint64_t available = h.dataOffset <= size ? size - h.dataOffset : 0;
    if (h.dataSize == 0 || h.dataSize > available || h.dataSize >= kUnfinishedDataSize)
        h.dataSize = available;

    const WavFormat &f = h.format;
    h.fileFrameSize = f.blockAlign;
    h.floatBits = f.isFloat ? 32 : 0;
    h.deliveredFrameSize = f.containerBytes() == 3 || f.isFloat ? f.channels * 4u : f.blockAlign;
    h.dataSize -= h.dataSize % h.fileFrameSize;
    return {};
}

} // namespace advaudio
