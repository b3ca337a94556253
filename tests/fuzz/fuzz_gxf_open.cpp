// libFuzzer target: a GXF file as the media-file library meets it. The probe,
// the archive walk and CMFGxf's open, video, audio, location and frame-audio
// reads run over every input (written to a file, since the object opens a
// path). Any crash, overflow or hang is a finding.
#include "cmfgxf.h"
#include "gxfac3codec.h"
#include "gxfexports.h"
#include "gxfpacket.h"
#include "kvxsource.h"

#include <welbor.h>
#include <zivereraz.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The AC-3 decoder is the codec library's, not this plug-in's: the burst
// scan runs, decoding does not.
std::unique_ptr<GxfAC3Decoder> gxfMakeAC3Decoder()
{
    return nullptr;
}

namespace {

std::string g_path;
CMFGxf *g_file = nullptr;
std::vector<uint8_t> g_buffer(1 << 20);
DFRAME g_record;

DFRAME *record()
{
    g_record = DFRAME();
    g_record.size = DFRAME_BYTES;
    g_record.buffer = g_buffer.data();
    g_record.bufferSize = uint32_t(g_buffer.size());
    return &g_record;
}

bool writeInput(const uint8_t *data, size_t size)
{
    FILE *out = fopen(g_path.c_str(), "wb");
    if (!out)
        return false;
    const bool written = fwrite(data, 1, size, out) == size;
    return fclose(out) == 0 && written;
}

void readVideo(uint32_t frames)
{
    for (uint32_t f : {0u, frames / 2, frames ? frames - 1 : 0u, frames, MF_NO_POSITION}) {
        g_file->Read(f, 1, 1, MF_KIND_VIDEO, record(), nullptr);
        g_file->Read(f, 1, 1, MF_KIND_VIDEO | MF_REQUEST_LOCATION, record(), nullptr);
    }
    g_file->Read(0, 1, 1, MF_KIND_VIDEO, nullptr, nullptr);
    g_file->FindKeyFrame(frames / 2, MF_KIND_VIDEO, 0, 0);
    g_file->FindKeyFrame(frames / 2, MF_KIND_VIDEO, 0, 1);
}

void readAudio()
{
    // A pair, one channel of it, a later pair; samples, locations and frames.
    for (uint32_t mask : {0x3u, 0x1u, 0x2u, 0xCu}) {
        g_file->Read(0, 4000, mask, MF_KIND_AUDIO, record(), nullptr);
        g_file->Read(40000, 3000, mask, MF_KIND_AUDIO, record(), nullptr);
        g_file->Read(30000, 5000, mask, MF_KIND_AUDIO | MF_REQUEST_LOCATION, record(), nullptr);
        g_file->ReadUnc(1, 2, mask, MF_KIND_AUDIO, record(), nullptr, 0xFFFFFFFFu);
        g_file->ReadUnc(0, 1, mask, MF_KIND_AUDIO, nullptr, nullptr, 0xFFFFFFFFu);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *folder = getenv("TMPDIR");
    // The run's own folder (run_fuzz.sh gives each fuzzer one), and the same
    // name every run so that no path length steers the coverage.
    g_path = std::string(folder && *folder ? folder : ".") + "/fuzz_input.gxf";
    // Archived files take the restore walk; the open trace would only fill
    // the log.
    uint32_t on = 1, off = 0;
    kvCFGValueDword(KVCFG_SHARED, "Orvanta\\Advanced", "PfrFakeArchive", &on, KVCFG_WRITE);
    kvCFGValueDword(KVCFG_SHARED, "Orvanta\\Advanced", "ShowFilePlugin", &off, KVCFG_WRITE);
    // One object reopened for every input, as the library may reuse one.
    g_file = new CMFGxf(CMFGxf::kFileType);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kvx::MemorySource source(data, size);
    for (int64_t at = 0; at >= 0 && at < int64_t(size);) {
        at = gxfFindNextPacketHeader(source, at);
        if (at >= 0)
            ++at;
    }
    if (!writeInput(data, size))
        return 0;
    IsGXF(g_path.c_str(), -1);
    gxfArchiveRestore(g_path.c_str());
    if (g_file->Open(g_path.c_str(), MF_ACCESS_READ, 1, nullptr, MF_OPEN_EXISTING, MF_ATTRIBUTE_NORMAL, 0) != 0)
        return 0;
    readVideo(g_file->Length());
    readAudio();
    g_file->Close();
    return 0;
}
