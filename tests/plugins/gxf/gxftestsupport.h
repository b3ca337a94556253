// Shared helpers of the GXF tests: fixtures made by ffmpeg at test time,
// the outside reader's answers, MD5 and an AC-3 decoder over libavcodec.
#ifndef GXFTESTSUPPORT_H
#define GXFTESTSUPPORT_H

#include "gxfaudio.h"
#include "testfiles.h"

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

std::string md5Hex(const uint8_t *data, size_t size);

// The MD5 column of `ffmpeg -i F -map 0:v -c copy -f framemd5 -`.
std::vector<std::string> ffmpegFrameMd5(const std::string &path);
// `ffprobe` entries of the first video stream or the format (e.g.
// "format=duration:format_tags=timecode") from one run, by name; format
// tags by their tag.
std::map<std::string, std::string> ffprobeValues(const std::string &path, const std::string &entries);
// Samples of each of the audio streams named as ffmpeg decodes them to
// 16-bit little-endian, from one run of ffmpeg.
std::vector<std::vector<uint8_t>> ffmpegAudioTracks(const std::string &path, const std::vector<int> &streams);

// The same file without its field locator table packet.
std::vector<uint8_t> withoutFltPacket(const std::vector<uint8_t> &gxf);

std::unique_ptr<GxfAC3Decoder> makeTestAC3Decoder();

// The clips ffmpeg's GXF muxer writes: the resolutions and codecs it takes.
struct Clip {
    const char *name;
    const char *source;   // ffmpeg input of the picture
    const char *codec;    // and its encoding
    int tracks;           // mono PCM tracks
    const char *timecode; // as -timecode takes it and ffprobe shows it
    uint32_t width, height, rate, scale;
};
extern const Clip kClips[7];
void PrintTo(const Clip &clip, std::ostream *out);

// Makes the clip with ffmpeg (in the temporary folder); its path.
std::string makeClip(const Clip &clip, double seconds = 3.2);

// A clip whose two audio tracks carry AC-3 as SMPTE 337 bursts (ffmpeg's
// spdif output split into two mono tracks, marked as AC-3 tracks). ffmpeg's
// own decode of the AC-3 is left in tempPath("gxf_ac3_decoded.raw") and, with
// its default decoder, in tempPath("gxf_ac3_decoded_default.raw"). "" when a
// step fails.
std::string makeAC3Clip();

#endif
