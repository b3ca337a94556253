/*
 * Fills a WavHeader from a WAV file's chunks. readWavHeader gives wavfmt::readLayout one callback
 * that reads bytes and one that takes chunks; the latter passes bext and film bodies to readBext
 * and readFilm, which write timecode fields into the same header. The two share h.timecodeDigits,
 * so the order in which the chunks arrive matters. The layout result then becomes a Status, and
 * only an Ok layout sets the data position and frame sizes.
 */
#include "wavreader.h"

#include "byteio.h"
#include "pcmconvert.h"
#include "timecode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace advaudio {

namespace {

constexpr uint32_t kFilmTypeOffset = 270; // bytes 278 and 279 counted from the chunk header

// Timecode text types (0x100 text form) named by a bext description's speed.
// Samples per frame at 48 kHz turn the time reference's part second back
// into frames.
struct SpeedType
{
    const char *speed;
    uint32_t textType;
    double samplesPerFrame;
};
// Searched in order for the first text found anywhere in the description. The low byte of textType
// is the timecode type stored in the header, as 0x108 gives 8.
constexpr SpeedType kBextSpeeds[] = {
    {"sSPEED=023.976", 0x184, 2002},
    {"sSPEED=024.000", 0x101, 2000},
    {"sSPEED=025.000", 0x108, 1920},
    {"sSPEED=029.970", 0x104, 1601.6},
};
constexpr SpeedType kBextDefaultSpeed = {"", 0x102, 1601.6};
constexpr uint32_t kFilmTextType = 0x100 | 0x20000;

const char kNotPcm[] = "AdvAudio wave reader only handles PCM, using base wave driver ";
const char kRefused[] = "AdvAudio wave reader cannot read the file's samples ";

// Copies size bytes whatever they hold, so in must have that many and out one more for the NUL.
void copyText(char *out, const uint8_t *in, size_t size)
{
    std::memcpy(out, in, size);
    out[size] = 0;
}

// The body must reach at least through the three text fields. The time reference and version are
// read only when size covers both, 348 bytes; otherwise they stay 0.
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
    // Rounding matters because the stored count was cut to a whole sample: frame 1 at 1601.6
    // samples is stored as 1601, and 1601 / 1601.6 is just under 1, which truncation would turn
    // into frame 0.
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

// Takes the first two rate digits as characters: "24" gives 1, "25" gives 8, "23" gives 128, "29"
// gives 4 and "30" gives 2. Anything else falls back to 4.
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
    // Set before the size test, so a film chunk too short to name a rate still counts as the one
    // met, and later film chunks are passed over.
    h.hasFilm = true;
    if (size < kFilmTypeOffset + 2)
        return;
    const uint32_t type = filmTimecodeType(body[kFilmTypeOffset], body[kFilmTypeOffset + 1]);
    int32_t frame = 0;
    // The film chunk supplies only the rate here. The digits are those an earlier bext left in the
    // header, or the initial zeros.
    tc2Frame(h.timecodeDigits, kFilmTextType | type, &frame);
    uint32_t start = frame < 0 ? 0 : uint32_t(frame);
    // Subtracting only from a larger start keeps the unsigned value from wrapping: 90000 less
    // 86400 gives 3600, while a start of 100 stays 100.
    if (start > timeCodeOffset)
        start -= timeCodeOffset;
    h.hasTimecode = true;
    h.timecodeType = type;
    h.startTimecode = start;
}

} // namespace

Status readWavHeader(kvx::ByteSource &source, uint32_t timeCodeOffset, WavHeader &h)
{
    h = WavHeader();
    const int64_t fileSize = source.size();
    auto readAt = [&](uint64_t offset, void *buffer, uint32_t size) { return source.readAt(offset, buffer, size); };
    auto visit = [&](const char *tag, uint64_t body, uint32_t size) {
        if (std::strcmp(tag, "bext") == 0 && !h.bext.present &&
            size >= kBextDescriptionSize + kBextOriginatorSize + kBextOriginatorReferenceSize) {
            // Zero-filled and capped at 608 bytes, so a longer chunk is cut. A partial read is
            // ignored, and as present is then still false, a later bext can be used.
            uint8_t bext[kBextBodySize] = {};
            const uint32_t want = std::min(size, kBextBodySize);
            if (source.readAt(body, bext, want) == int64_t(want))
                readBext(bext, want, h);
        } else if (std::strcmp(tag, "film") == 0 && !h.hasFilm) {
            uint8_t film[kFilmTypeOffset + 2] = {};
            const uint32_t want = std::min<uint32_t>(size, sizeof film);
            if (source.readAt(body, film, want) == int64_t(want))
                readFilm(film, want, timeCodeOffset, h);
        }
    };
    const wavfmt::WavLayout layout = wavfmt::readLayout(uint64_t(std::max<int64_t>(fileSize, 0)), readAt, visit);
    // Copied before the result is examined, so a caller still gets the format, reason and fmt
    // bytes when the Status is a failure.
    h.format = layout.format;
    h.reason = layout.reason;
    h.fmtBodySize = uint32_t(std::min<size_t>(layout.fmtBody.size(), sizeof h.fmtBody));
    std::copy_n(layout.fmtBody.begin(), h.fmtBodySize, h.fmtBody);
    switch (layout.result) {
    case wavfmt::Layout::Ok:
        break;
    case wavfmt::Layout::NotWave:
        return Status::fail(kAdvBadFormat, kLogWarning, "Expected file to start with 'RIFF' ");
    case wavfmt::Layout::NotPcm:
        return Status::fail(kAdvDeclined, kLogStatus, kNotPcm);
    case wavfmt::Layout::NoData:
        return Status::fail(kAdvNoDataChunk, kLogWarning, "AdvAudio wave reader found no 'data' chunk ");
    case wavfmt::Layout::Refused:
        return Status::fail(kAdvUnsupportedLayout, kLogStatus, kRefused);
    }

    const WavFormat &f = h.format;
    h.dataOffset = layout.dataOffset;
    h.dataSize = layout.dataSize;
    h.fileFrameSize = f.blockAlign;
    h.floatBits = f.isFloat ? f.bitsPerSample : 0;
    h.deliveredFrameSize = f.channels * SampleLayout{f.channels, f.containerBytes(), f.isFloat}.deliveredBytes();
    return {};
}

} // namespace advaudio
