// libFuzzer target: everything the advanced-audio plug-in does with the
// first bytes of a file it probes and opens - the probe, the WAV chunk walk
// and sample conversion of what it finds, the 302M frame checks and
// decoding, the ADTS frame search and the ID3 tag parsing.

#include "adts.h"
#include "bytesource.h"
#include "pcmconvert.h"
#include "probe.h"
#include "s302m.h"
#include "wavreader.h"

#include <algorithm>
#include <vector>

using namespace advaudio;

namespace {

constexpr size_t kMaxConvertFrames = 4096;

void wav(const uint8_t *data, size_t size)
{
    MemorySource source(data, size);
    WavHeader h;
    if (!readWavHeader(source, 3, h).ok())
        return;
    const size_t frames = std::min<uint64_t>(h.dataSize / h.fileFrameSize, kMaxConvertFrames);
    std::vector<uint8_t> stored(frames * h.fileFrameSize);
    source.readAt(h.dataOffset, stored.data(), stored.size());
    SampleLayout layout{h.format.channels, h.format.containerBytes(), h.format.isFloat};
    std::vector<uint8_t> out(frames * h.deliveredFrameSize);
    deliverAllChannels(stored.data(), out.data(), frames, layout);
    std::vector<uint8_t> pair(frames * 2 * layout.deliveredBytes());
    deliverPair(stored.data(), pair.data(), frames, layout, (h.format.channels - 1) / 2);
}

void s302m(const uint8_t *data, size_t size)
{
    MemorySource source(data, size);
    S302MParams p;
    isS302MFile(source, p);
    s302mFileSamples(source, p);
    if (!ParseS302MHeader(data, size, p))
        return;
    std::vector<uint8_t> out(size_t(p.samplesPerChannel) * p.channels * p.deliveredBytes());
    unpackS302MFrame(data, size, p, p.samplesPerChannel / 3, p.samplesPerChannel, out.data());
}

void aac(const uint8_t *data, size_t size)
{
    Id3Header id3;
    if (parseId3Header(data, size, id3)) {
        Id3Timestamps t;
        const size_t body = std::min<size_t>(id3.size, size - kId3HeaderBytes);
        parseId3Body(data + kId3HeaderBytes, body, t);
    }
    size_t at = 0;
    uint32_t length = 0;
    AACFrameHeader h;
    if (findAdtsFrame(data, size, &at, &length))
        read_aac_frame_header(data + at, size - at, h);
    aacFrameAverage(data, std::min<size_t>(size, kAacAverageScanBytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    probeTakesBytes(data, size);
    wav(data, size);
    s302m(data, size);
    aac(data, size);
    return 0;
}
