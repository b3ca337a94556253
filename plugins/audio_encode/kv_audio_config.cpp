// Process-wide state of the codec wrapper: the FFmpeg switch and the
// configuration values it reads.
#include "kv_audio_config.h"
#include "kv_audio_encode.h"

#include "zivereraz.h"

#include <mutex>

unsigned char gfHaveFFMpeg = 1;

namespace kvaudio {
namespace {

constexpr char kFFmpegKey[] = "Orvanta\\Codecs\\FFMPEG";
constexpr char kEncoderKey[] = "Orvanta\\PlugIns\\Parlune";
constexpr uint32_t kDefaultAACBitRate = 128000;

// Read once per process, shared by Init and kvSoftLinkFFMpeg; plug-ins
// open files from several threads, so the first read is made once.
uint32_t gdwAllowFFMPEGCode = 1;
std::once_flag fCheckAllowFFMPEGCode;

} // namespace

uint32_t allowFFmpeg()
{
    std::call_once(fCheckAllowFFMPEGCode, [] {
        if (kvCFGValueDword(KVCFG_SHARED, kFFmpegKey, "AllowFFMPEG", &gdwAllowFFMPEGCode, KVCFG_READ) != 0) {
            kvCFGValueDword(KVCFG_SHARED, kFFmpegKey, "AllowFFMPEG", &gdwAllowFFMPEGCode, KVCFG_WRITE);
            kvCFGSave(KVCFG_SHARED, nullptr, 0);
        }
        kvCFGClose(KVCFG_SHARED, 1);
    });
    return gdwAllowFFMPEGCode;
}

uint32_t aacBitRate()
{
    uint32_t rate = kDefaultAACBitRate;
    if (kvCFGValueDword(KVCFG_SHARED, kEncoderKey, "AACBitRate", &rate, KVCFG_READ) != 0)
        kvCFGValueDword(KVCFG_SHARED, kEncoderKey, "AACBitRate", &rate, KVCFG_WRITE);
    return rate;
}

} // namespace kvaudio

int kvSoftLinkFFMpeg(void) { return kvaudio::allowFFmpeg() ? 0 : -1; }

int kvSoftReleaseFFMpeg(void) { return 0; }
