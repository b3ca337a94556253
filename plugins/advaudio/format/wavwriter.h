/*
 * WAV and Broadcast Wave header writer: builds the whole header that sits in
 * front of the samples of a file the plug-in writes, in one block whose size
 * is a multiple of the sector size, so the samples start on a sector.
 *
 * Layout: RIFF/WAVE, "fmt " (plain PCM for up to two channels, published
 * WAVE_FORMAT_EXTENSIBLE above), "CSET", "bext" when asked for, "fact", a
 * "junk" filler up to the sector boundary and the "data" chunk header. Every
 * call builds the block anew from the current file size, so a flush after
 * more samples rewrites the sizes.
 */
#ifndef ADVAUDIO_WAVWRITER_H
#define ADVAUDIO_WAVWRITER_H

#include "advaudiocodes.h"
#include "wavformat.h"

#include <cstdint>
#include <ctime>
#include <vector>

namespace advaudio {

// What goes into a bext chunk; texts may be null.
struct BextSource
{
    bool hasStartTimecode = false;
    uint32_t startTimecode = 0;
    uint32_t timecodeType = 2;
    uint32_t userBits = 0;
    const char *project = nullptr;
    const char *scene = nullptr;
    const char *tape = nullptr;
    const char *take = nullptr;
    const char *shot = nullptr;
    const char *description = nullptr;
    const char *originator = nullptr;
    const char *originatorReference = nullptr;
    std::tm originTime = {}; // replaced by the current local time when implausible
};

struct WavWriteParams
{
    WavFormat format;         // channels, rate, container bits, valid bits, mask
    uint32_t sectorSize = 512;
    uint64_t fileSize = 0;    // current size of the file, header included
    uint32_t lengthSamples = 0;
    uint16_t language = 0;
    bool writeBwf = false;
    BextSource bext;
};

// Builds the header into block (resized to the data offset, a multiple of
// the sector size) and returns the data offset through dataOffset.
Status buildWavHeader(const WavWriteParams &params, std::vector<uint8_t> &block, uint64_t &dataOffset);

// Appends source to the NUL-terminated text in a 256-byte field, keeping at
// most 255 characters; a field without a NUL gets one at byte 255.
void AdvAudioAppend(char *field, const char *source);

// Samples at 48 kHz since midnight of a timecode (the bext time reference).
uint64_t bextTimeReference(uint32_t startTimecode, uint32_t timecodeType);

} // namespace advaudio

#endif
