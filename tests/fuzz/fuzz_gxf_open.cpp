// libFuzzer target: open a GXF image from memory, walk its packets and read
// what the index finds. Any crash, overflow or hang is a finding.
#include "gxfpacket.h"
#include "gxfreader.h"
#include "gxfsource.h"

#include <welbor.h>

#include <cstdint>
#include <vector>

// The media-file library's abort flag, which the reader polls; the fuzzer is
// its own host process.
volatile uint32_t gdwAbortMediaFileLoad = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    GxfMemorySource source(data, size);
    for (int64_t at = 0; at >= 0 && at < int64_t(size);) {
        at = gxfFindNextPacketHeader(source, at);
        if (at >= 0)
            ++at;
    }
    CGxfReader reader;
    if (reader.open(source, "fuzz.gxf") != 0)
        return 0;
    std::vector<uint8_t> buffer(1 << 16);
    GxfVideoFrame frame;
    uint32_t frames = reader.frameCount();
    for (uint32_t f : {0u, frames / 2, frames ? frames - 1 : 0u, frames})
        reader.readVideoFrame(f, buffer.data(), buffer.size(), frame);
    reader.FindKeyFrame(frames / 2, 1, 0);
    uint32_t got = 0;
    reader.readAudio(0, -1, 0, 4000, buffer.data(), buffer.size(), got);
    reader.readAudio(0, 1, 40000, 4000, buffer.data(), buffer.size(), got);
    GxfAudioLocation where;
    reader.locateAudio(0, -1, 30000, 5000, where);
    return 0;
}
