/*
 * WAV and Broadcast Wave header reader: finds a file's format and where its
 * samples lie by the layout rule every reader here shares (wavfmt.h), and
 * the time reference and clip texts of a bext or film chunk met on the way.
 */
#ifndef ADVAUDIO_WAVREADER_H
#define ADVAUDIO_WAVREADER_H

#include "advaudiocodes.h"
#include "kvxsource.h"
#include "wavformat.h"

#include <cstdint>
#include <string>

namespace advaudio {

constexpr uint32_t kFmtCopyBytes = wavfmt::kMaxFmtBody; // fmt bytes laid over the audio record's front

struct BextInfo
{
    bool present = false;
    char description[kBextDescriptionSize + 1] = {};
    char originator[kBextOriginatorSize + 1] = {};
    char originatorReference[kBextOriginatorReferenceSize + 1] = {};
    uint64_t timeReference = 0;
    uint16_t version = 0;
};

struct WavHeader
{
    WavFormat format;
    uint8_t fmtBody[kFmtCopyBytes] = {}; // the fmt chunk's body as stored
    uint32_t fmtBodySize = 0;
    uint64_t dataOffset = 0;
    uint64_t dataSize = 0;
    uint32_t fileFrameSize = 0;      // stored frame, all channels
    uint32_t deliveredFrameSize = 0; // frame as Read hands it out
    uint32_t floatBits = 0;          // 32 or 64 for IEEE float samples
    std::string reason;              // why a layout is not read, for the log
    BextInfo bext;
    bool hasFilm = false;
    // Start timecode from a bext or film chunk.
    bool hasTimecode = false;
    uint32_t timecodeType = 0;
    uint32_t startTimecode = 0;
    char timecodeDigits[15] = "00000000000000";
};

// Reads the header. timeCodeOffset: frames taken off a film chunk's start
// timecode. On failure the Status carries the code and the line to log, and
// the header the reason for a refused layout.
Status readWavHeader(kvx::ByteSource &source, uint32_t timeCodeOffset, WavHeader &header);

} // namespace advaudio

#endif
