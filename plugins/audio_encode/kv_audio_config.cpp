// Process-wide state of the codec wrapper: the FFmpeg switch and the
// configuration values it reads.
#include "kv_audio_config.h"
#include "kv_audio_encode.h"

#include "zivereraz.h"

unsigned char gfHaveFFMpeg = 1;

namespace kvaudio {
namespace {

constexpr uint32_t kDefaultAACBitRate = 128000;

// Shared by Init and kvSoftLinkFFMpeg; a first concurrent read may happen
// twice, which reads the same value.
uint32_t gdwAllowFFMPEGCode = 1;
bool fCheckAllowFFMPEGCode = false;

} // namespace

uint32_t allowFFmpeg()
{
    if (!fCheckAllowFFMPEGCode) {
        fCheckAllowFFMPEGCode = true;
        if (kvCFGValueDword(KVCFG_SHARED, "Orvanta\\Codecs\\FFMPEG", "AllowFFMPEG", &gdwAllowFFMPEGCode, KVCFG_READ) != 0) {
            kvCFGValueDword(KVCFG_SHARED, "Orvanta\\Codecs\\FFMPEG", "AllowFFMPEG", &gdwAllowFFMPEGCode, KVCFG_WRITE);
            kvCFGSave(KVCFG_SHARED, nullptr, 0);
        }
        kvCFGClose(KVCFG_SHARED, 1);
    }
    return gdwAllowFFMPEGCode;
}

uint32_t aacBitRate()
{
    uint32_t rate = kDefaultAACBitRate;
    if (kvCFGValueDword(KVCFG_SHARED, "Orvanta\\PlugIns\\Parlune", "AACBitRate", &rate, KVCFG_READ) != 0)
        kvCFGValueDword(KVCFG_SHARED, "Orvanta\\PlugIns\\Parlune", "AACBitRate", &rate, KVCFG_WRITE);
    return rate;
}

} // namespace kvaudio

int kvSoftLinkFFMpeg(void) { return kvaudio::allowFFmpeg() ? 0 : -1; }

int kvSoftReleaseFFMpeg(void) { return 0; }
