// libFuzzer target: everything the advanced-audio plug-in does with the
// first bytes of a file it probes and opens - the probe, the WAV chunk walk
// and sample conversion of what it finds, the 302M frame checks and
// decoding, the ADTS frame search and the ID3 tag parsing - and then the
// plug-in itself: the input as a file of each kind the plug-in tells by its
// name, through IsAdvAudio, CMFAdvAudio::Open and reads of all channels, a
// pair, the location query and the end of the file.

#include "cmfadvaudio.h"

#include "adts.h"
#include "kvxsource.h"
#include "pcmconvert.h"
#include "probe.h"
#include "s302m.h"
#include "wavreader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace advaudio;

namespace {

// A WAV header of a few bytes can declare gigabytes of data. The cap keeps the buffers in wav() to
// 4096 frames whatever it declares.
constexpr size_t kMaxConvertFrames = 4096;

void wav(const uint8_t *data, size_t size)
{
    kvx::MemorySource source(data, size);
    WavHeader h;
    if (!readWavHeader(source, 3, h).ok())
        return;
    // The division relies on a successful readWavHeader leaving fileFrameSize non-zero.
    const size_t frames = std::min<uint64_t>(h.dataSize / h.fileFrameSize, kMaxConvertFrames);
    std::vector<uint8_t> stored(frames * h.fileFrameSize);
    // The vector starts as zeros, so bytes that readAt does not fill are still defined when the
    // conversion reads them.
    source.readAt(h.dataOffset, stored.data(), stored.size());
    SampleLayout layout{h.format.channels, h.format.containerBytes(), h.format.isFloat};
    std::vector<uint8_t> out(frames * h.deliveredFrameSize);
    deliverAllChannels(stored.data(), out.data(), frames, layout);
    std::vector<uint8_t> pair(frames * 2 * layout.deliveredBytes());
    // The index picks the last pair: 6 channels give 2, and 5 channels also give 2, a pair with
    // only one channel in the file.
    deliverPair(stored.data(), pair.data(), frames, layout, (h.format.channels - 1) / 2);
}

void s302m(const uint8_t *data, size_t size)
{
    kvx::MemorySource source(data, size);
    S302MParams p;
    // Both results are ignored, so the header parse below also runs on input these two reject.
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
        // The tag's declared size may exceed the input, so it is cut to the bytes after the
        // header. The subtraction would wrap if parseId3Header accepted fewer than
        // kId3HeaderBytes.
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

constexpr uint32_t kReadSamples = 2000;

// The file names are fixed, so processes running in parallel need a TMPDIR each, or they overwrite
// one another's input. An empty TMPDIR counts as unset.
std::string fuzzFolder()
{
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp");
}

bool writeInput(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    // fclose comes first in the condition so that the file is closed even after a short write; it
    // also reports buffered bytes that could not be flushed.
    return std::fclose(file) == 0 && ok;
}

void read(CMFAdvAudio &object, uint32_t start, uint32_t mask, uint32_t flags)
{
    HKXAUDIO audio{};
    object.GetFileInfo(0, nullptr, nullptr, &audio, nullptr);
    // The floor keeps the buffer at 16000 bytes or more, even when blockAlign is zero.
    const size_t frameBytes = std::max<size_t>(audio.blockAlign, 8);
    std::vector<uint8_t> buffer(kReadSamples * frameBytes);
    auto frame = std::make_unique<DFRAME>();
    std::memset(frame.get(), 0, sizeof(DFRAME));
    frame->size = DFRAME_BYTES;
    frame->buffer = buffer.data();
    frame->bufferSize = uint32_t(buffer.size());
    object.Read(start, kReadSamples, mask, flags, frame.get(), nullptr);
}

void plugin(const uint8_t *data, size_t size)
{
    for (const char *ext : {".wav", ".302", ".pcm", ".aac"}) {
        const std::string path = fuzzFolder() + "/fuzz" + ext;
        if (!writeInput(path, data, size))
            return;
        IsAdvAudio(path.c_str(), -1);
        CMFAdvAudio object(107);
        if (object.Open(path.c_str(), 0x80000000u, 1, nullptr, 3, 0x80, 0) != 0)
            continue;
        uint32_t video = 0, audioMask = 0, info = 0;
        object.Channels(&video, &audioMask, &info);
        HKXAUDIO audio{};
        object.GetFileInfo(0, nullptr, nullptr, &audio, nullptr);
        const uint32_t samples = audio.length;
        // Rounds the highest set bit down to an even channel: mask 0x3F has top bit 5, which gives
        // 4 and the pair 0x30. A zero mask takes the fallback because __builtin_clz(0) is
        // undefined.
        const uint32_t lastPair = audioMask ? 3u << ((31 - __builtin_clz(audioMask)) & ~1u) : 3u;
        read(object, 0, audioMask, 0);
        read(object, samples / 2, lastPair, 0);
        read(object, samples / 3, 3, 0x8000000);
        // Only one sample is left here for a request of 2000. The next two reads start exactly at
        // the end and 6000 samples past it. An empty file starts at 0, since samples - 1 would
        // wrap.
        read(object, samples ? samples - 1 : 0, audioMask, 0);
        read(object, samples, 3, 0);
        read(object, samples + kReadSamples * 3, audioMask, 0);
        object.Close();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each step gets the whole input and returns nothing to the next, so a rejection in one does
    // not stop the others.
    probeTakesBytes(data, size);
    wav(data, size);
    s302m(data, size);
    aac(data, size);
    plugin(data, size);
    return 0;
}
