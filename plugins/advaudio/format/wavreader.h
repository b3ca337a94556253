/*
 * WAV and Broadcast Wave header reader: walks the RIFF chunks of a file and
 * finds its format, where its samples lie, and the time reference and clip
 * texts of a bext or film chunk.
 *
 * Chunks are read one header at a time at their own offsets, each checked
 * against the file size: a chunk that claims more than the file holds ends
 * the walk, odd-sized chunks are followed by their pad byte, and the walk
 * visits a bounded number of chunks. A data chunk whose size is 0 or runs
 * past the end of the file (a file still being written, or one never
 * closed) is taken to reach the end of the file.
 */
#ifndef ADVAUDIO_WAVREADER_H
#define ADVAUDIO_WAVREADER_H

#include "advaudiocodes.h"
#include "kvxsource.h"
#include "wavformat.h"

#include <cstdint>

namespace advaudio {

constexpr int kMaxWavChunks = 19;
constexpr uint32_t kFmtCopyBytes = 1044; // fmt bytes laid over the audio record's front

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
    uint32_t floatBits = 0;          // 32 for IEEE float samples
    BextInfo bext;
    bool hasFilm = false;
    // Start timecode from a bext or film chunk.
    bool hasTimecode = false;
    uint32_t timecodeType = 0;
    uint32_t startTimecode = 0;
    char timecodeDigits[15] = "00000000000000";
};

// Reads the header. timeCodeOffset: frames taken off a film chunk's start
// timecode. On failure the Status carries the code and the line to log.
Status readWavHeader(kvx::ByteSource &source, uint32_t timeCodeOffset, WavHeader &header);

} // namespace advaudio

#endif
