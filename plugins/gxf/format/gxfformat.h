/*
 * What the GXF reader learns about a clip: picture, sound and clip
 * information in the reader's own terms. The plug-in object copies these
 * into the media-file library's format records after open.
 */
#ifndef GXFFORMAT_H
#define GXFFORMAT_H

#include <cstdint>
#include <string>

constexpr uint32_t kGxfTwoFields = 0x100;
constexpr uint32_t kGxfFieldMask = 0x300;
constexpr uint32_t kGxfStandardUnset = 0xFFFFFFFE;

// Compression codes as 32-bit values stored in memory order.
constexpr uint32_t kFccMpeg2 = 0x53454D4D;   // "MMES"
constexpr uint32_t kFccDv25 = 0x35327664;    // "dv25"
constexpr uint32_t kFccDv50 = 0x30357664;    // "dv50"
constexpr uint32_t kFccDvsd = 0x64737664;    // "dvsd"
constexpr uint32_t kFccDvhd = 0x64687664;    // "dvhd"
constexpr uint32_t kFccMjpeg = 0x47504A4D;   // "MJPG"
constexpr uint32_t kFccM701 = 0x3130374D;    // "M701"
constexpr uint32_t kFccTwos = 0x736F7774;    // "twos"
constexpr uint32_t kFccAC3 = 0x61632D33;     // 'ac-3'

// 32-bit codes whose bytes read from the most significant one spell the name.
constexpr uint32_t gxfFourcc(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

struct GxfVideoFormat {
    bool present = false;
    uint32_t headerSize = 40;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 24;
    uint32_t compression = 0;
    uint32_t handler = 0;
    uint32_t imageSize = 0;
    uint32_t lineStride = 0;
    uint32_t rate = 30000;
    uint32_t scale = 1001;
    uint32_t length = 0;       // fields while parsing, frames after open
    uint32_t startFrame = 0;
    uint32_t fieldFlags = 0;   // kGxfTwoFields for interlaced pictures
    uint32_t reorder = 0;      // coding delay hint of MPEG clips
    uint32_t mpegTypeHeight = 0; // MPEG-2 media-type block: 480 or 576, 0 = none
    uint32_t xdcamClass = 0;
    uint32_t xdcamBitRate = 0;
};

struct GxfAudioFormat {
    bool present = false;
    uint32_t formatTag = 1;
    uint32_t channels = 1;
    uint32_t channelMask = 0;
    uint32_t rate = 48000;
    uint32_t bits = 16;
    uint32_t bytesPerSample = 2;
    uint32_t fourcc = kFccTwos;
    uint64_t length = 0; // samples

    uint32_t blockAlign() const { return bits == 24 ? channels * 4 : channels * ((bits + 7) / 8); }
};

struct GxfTimecode {
    bool valid = false;
    uint8_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    uint8_t frames = 0;
    bool dropFrame = false;
    uint32_t userBits = 0;
};

struct GxfClipInfo {
    std::string description;    // map tag 0x4B
    std::string version;        // the text after "ver " in it
    uint32_t timecodeType = 0xFFFFFFFF;
    uint32_t systemTotal = 0;   // frames of the system record
    GxfTimecode startTimecode;  // the first frame's time code
    uint32_t preChargeFrames = 0;
    uint32_t timecodeShift = 0; // frames taken off the start time code
};

#endif
