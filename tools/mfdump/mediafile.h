// A media file opened through libwelbor, closed when it goes.
#pragma once

#include <welbor.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct MediaInfo {
    uint32_t videoMask = 0;
    uint32_t audioMask = 0;
    uint32_t infoMask = 0;
    HKXSYSTEM sys{};
    HKXVIDEO video{};
    HKXAUDIO audio{};
    uint32_t timecodeType = 0; // of the clip information record
    // The clip's time code fields only (start, rate, type), as convert
    // carries them into what it writes; no texts.
    HKXINFO clipTimecode{};
};

// What a read delivered besides the bytes.
struct ReadResult {
    uint32_t result = 0;   // the library's result
    uint32_t timeCode = 0; // the frame record's time code
};

class MediaFile
{
public:
    // Opens for reading (create false) or creates for writing with the given
    // file type (0: the library chooses).
    MediaFile(const std::string &path, bool create, uint32_t fileType = 0);
    ~MediaFile();
    MediaFile(const MediaFile &) = delete;
    MediaFile &operator=(const MediaFile &) = delete;

    bool isOpen() const { return m_file != nullptr; }
    const std::string &path() const { return m_path; }
    HMFFILE handle() const { return m_file; }
    // Channel masks and the format records of channel 0; false on failure.
    bool info(MediaInfo &out) const;

    // Gives a file being written the source's format records and its clip
    // time code; the library's result.
    uint32_t setFormat(MediaInfo &source) const;

    // Reads `count` frames (video) or samples (audio) into `data`; returns the
    // library's result and leaves the bytes read in data. The buffer offered
    // is what the library asks for, and for audio at least 4 bytes for every
    // sample of every channel in the mask.
    uint32_t read(uint32_t position, uint32_t count, uint32_t channels, uint32_t kind,
                  std::vector<uint8_t> &data, ReadResult *details = nullptr) const;
    uint32_t write(uint32_t position, uint32_t count, uint32_t channels, uint32_t kind,
                   std::vector<uint8_t> &data) const;

private:
    std::string m_path;
    HMFFILE m_file = nullptr;
};

// "vids"-style text of a fourcc stored in memory byte order; "" for 0.
std::string fourccText(uint32_t fourcc);
