// Helpers for tests that drive CMFAdvAudio through the library or as an
// object: frame records, the plug-in loaded from its file, the log.
#pragma once

#include "outsidetools.h"
#include "pluginfixture.h"

#include <camediafile.h>
#include <welbor.h>
#include <zivereraz_test.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace advaudio_test {

// A full DFRAME over its own data buffer.
struct Frame
{
    std::unique_ptr<DFRAME> record{new DFRAME};
    std::vector<uint8_t> data;

    explicit Frame(size_t bytes) : data(bytes)
    {
        std::memset(record.get(), 0, sizeof(DFRAME));
        record->size = DFRAME_BYTES;
        point();
    }
    explicit Frame(std::vector<uint8_t> samples) : Frame(size_t(0))
    {
        data = std::move(samples);
        point();
    }
    // After data changed size.
    void point()
    {
        record->buffer = data.data();
        record->bufferSize = uint32_t(data.size());
        record->dataSize = uint32_t(data.size());
    }
};

// kvx_AdvAudio loaded from its file; objects made and destroyed through its
// entry point, as the library does.
struct Plugin
{
    PluginFile file{pluginPath("kvx_AdvAudio")};
    CAMediaFile *create(uint32_t type = 107)
    {
        return reinterpret_cast<CAMediaFile *>(file.mediaFile(nullptr, 0, &type));
    }
    void destroy(CAMediaFile *object) { file.mediaFile(object, 0x7FFFFFFD, nullptr); }
};

inline std::string logText()
{
    char path[KVOS_MAX_PATH];
    if (zivTestLogPath(path, sizeof path) != 0)
        return {};
    const std::vector<uint8_t> bytes = readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

inline HKXAUDIO pcmRecord(uint32_t channels, uint32_t bits, uint32_t rate = 48000)
{
    HKXAUDIO audio{};
    audio.formatTag = 1;
    audio.channels = uint16_t(channels);
    audio.samplesPerSec = rate;
    audio.bitsPerSample = uint16_t(bits);
    audio.blockAlign = uint16_t(channels * (bits > 16 ? 4 : bits / 8));
    audio.avgBytesPerSec = rate * audio.blockAlign;
    return audio;
}

// A new file written through the library with the given channel mask and
// record, at a video rate of rate/scale.
inline HMFFILE createAudioFile(const std::string &path, uint32_t mask, HKXAUDIO audio, HKXINFO *info = nullptr,
                               uint32_t rate = 25, uint32_t scale = 1)
{
    HMFFILE file = mfOpen(path.c_str(), MF_ACCESS_WRITE, 0, nullptr, MF_CREATE_ALWAYS, MF_ATTRIBUTE_NORMAL, 0);
    if (!file)
        return nullptr;
    HKXSYSTEM sys{};
    HKXVIDEO video{};
    video.rate = rate;
    video.scale = scale;
    if (mfSetFileInfo(file, mask, &sys, &video, &audio, info) != 0) {
        mfClose(file);
        return nullptr;
    }
    return file;
}

inline HMFFILE openForReading(const std::string &path)
{
    return mfOpen(path.c_str(), MF_ACCESS_READ, 1, nullptr, MF_OPEN_EXISTING, MF_ATTRIBUTE_NORMAL, 0);
}

} // namespace advaudio_test
