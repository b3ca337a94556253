/*
 * Makes test clips with the ffmpeg program and fetches the reference values that GXF results are
 * compared with. The clip makers return the path of the file, or an empty string when a command
 * fails. The other helpers hash data, read values, frames or audio back through ffmpeg and
 * ffprobe, or cut a packet out of a clip in memory. Intermediate files have fixed names in the
 * temporary directory, so a repeated call overwrites the earlier result.
 */
#include "gxftestsupport.h"

#include "gxfbytes.h"
#include "gxfpacket.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include <openssl/evp.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

std::string md5Hex(const uint8_t *data, size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data, size, digest, &length, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

std::vector<std::string> ffmpegFrameMd5(const std::string &path)
{
    std::string text;
    runCommand("ffmpeg -v error -i '" + path + "' -map 0:v -c copy -f framemd5 - 2>/dev/null", &text);
    std::vector<std::string> sums;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // stream, dts, pts, duration, size, hash[, side data]
        std::istringstream fields(line);
        std::string field;
        // Reading stops after the sixth field, which leaves the hash in field and any side data
        // unread. The columns are padded with blanks, hence the trim below.
        for (int i = 0; i < 6 && std::getline(fields, field, ','); ++i) {
        }
        field.erase(0, field.find_first_not_of(' '));
        sums.push_back(field);
    }
    return sums;
}

std::map<std::string, std::string> ffprobeValues(const std::string &path, const std::string &entries)
{
    std::string text;
    runCommand("ffprobe -v error -select_streams v:0 -show_entries " + entries
                   + " -of default=noprint_wrappers=1 '" + path + "' 2>/dev/null",
               &text);
    // Lines of "name=value", format tags as "TAG:name=value".
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The split is at the first equals sign, so a value may contain more of them.
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string name = line.substr(0, equals);
        if (name.rfind("TAG:", 0) == 0)
            name.erase(0, 4);
        values[name] = line.substr(equals + 1);
    }
    return values;
}

std::vector<std::vector<uint8_t>> ffmpegAudioTracks(const std::string &path, const std::vector<int> &streams)
{
    // One output file per stream: the file is read and decoded once.
    std::string command = "ffmpeg -v error -y -i '" + path + "'";
    std::vector<std::string> raws;
    for (const int n : streams) {
        raws.push_back(tempPath("gxf_audio_" + std::to_string(n) + ".raw"));
        command += " -map 0:a:" + std::to_string(n) + " -f s16le '" + raws.back() + "'";
    }
    std::vector<std::vector<uint8_t>> tracks;
    // A failed command still gives one empty track per requested stream, so callers can index the
    // result by position.
    if (!runCommand(command))
        return std::vector<std::vector<uint8_t>>(streams.size());
    for (const std::string &raw : raws)
        tracks.push_back(readFileBytes(raw));
    return tracks;
}

std::vector<uint8_t> withoutFltPacket(const std::vector<uint8_t> &gxf)
{
    // Walks from header to header by the packet lengths. The first locator table is cut out whole
    // and the rest moves up; without one, or when a header does not parse, the input comes back
    // unchanged.
    size_t pos = 0;
    while (pos + kGxfHeaderBytes <= gxf.size()) {
        GxfPacketHeader header;
        if (!gxfIsSearchHeader(gxf.data() + pos, gxf.size() - pos, &header))
            break;
        if (header.type == GXF_PKT_FLT) {
            std::vector<uint8_t> out(gxf.begin(), gxf.begin() + ptrdiff_t(pos));
            out.insert(out.end(), gxf.begin() + ptrdiff_t(pos + header.length), gxf.end());
            return out;
        }
        pos += header.length;
    }
    return gxf;
}

namespace {

// The fixed-point AC-3 decoder gives 16-bit samples, as ffmpeg's command
// line does when told to use it (with the same options), so both sides
// compare bit for bit.
class AvAC3Decoder : public GxfAC3Decoder
{
public:
    AvAC3Decoder()
    {
        // Asked for by name because the default AC-3 decoder gives floating-point samples. If the
        // build lacks this one, the context stays null and decode returns false.
        const AVCodec *codec = avcodec_find_decoder_by_name("ac3_fixed");
        m_context = codec ? avcodec_alloc_context3(codec) : nullptr;
        // Noise from the frame's own bits, so a decode after a seek gives
        // the samples a decode from the start gives.
        AVDictionary *options = nullptr;
        av_dict_set(&options, "cons_noisegen", "1", 0);
        // avcodec_free_context also sets the pointer to null, so a failed open looks like a
        // missing codec to decode and reset.
        if (m_context && avcodec_open2(m_context, codec, &options) < 0)
            avcodec_free_context(&m_context);
        av_dict_free(&options);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
    }
    ~AvAC3Decoder() override
    {
        avcodec_free_context(&m_context);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
    }
    bool decode(const uint8_t *frame, size_t length, std::vector<int16_t> &out, int &channels) override
    {
        // The data is copied into a packet of its own because libavcodec needs padding behind the
        // input, which the caller's buffer need not have.
        if (!m_context || av_new_packet(m_packet, int(length)) < 0)
            return false;
        memcpy(m_packet->data, frame, length);
        int sent = avcodec_send_packet(m_context, m_packet);
        av_packet_unref(m_packet);
        if (sent < 0)
            return false;
        bool any = false;
        // One packet may give several frames or none yet. Samples are appended to out, and
        // channels is set only when a frame arrives.
        while (avcodec_receive_frame(m_context, m_frame) == 0) {
            channels = m_frame->ch_layout.nb_channels;
            // The decoder keeps each channel in its own plane; this interleaves them, as the raw
            // output of ffmpeg is.
            for (int i = 0; i < m_frame->nb_samples; ++i)
                for (int c = 0; c < channels; ++c)
                    out.push_back(reinterpret_cast<const int16_t *>(m_frame->extended_data[c])[i]);
            any = true;
        }
        return any;
    }
    void reset() override
    {
        // Drops the overlap kept from the last block, which would otherwise leak into the first
        // samples after a seek.
        if (m_context)
            avcodec_flush_buffers(m_context);
    }

private:
    AVCodecContext *m_context = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
};

} // namespace

std::unique_ptr<GxfAC3Decoder> makeTestAC3Decoder()
{
    return std::make_unique<AvAC3Decoder>();
}

// The size and rate at the end of an entry repeat what its source string asks for, so change both
// together. The 30000/1001 clips use a semicolon in the timecode, which marks drop-frame counting.
const Clip kClips[7] = {
    {"mpeg2_576i25", "testsrc=size=720x576:rate=25", "-c:v mpeg2video -g 12 -bf 2 -b:v 3M", 1, "10:00:00:00", 720, 576, 25, 1},
    {"mpeg2_480i2997", "testsrc=size=720x480:rate=30000/1001", "-c:v mpeg2video -g 15 -b:v 3M", 2, "01:12:33;24", 720, 480, 30000, 1001},
    {"dv25_576", "testsrc=size=720x576:rate=25", "-c:v dvvideo -pix_fmt yuv420p", 1, "00:59:59:20", 720, 576, 25, 1},
    {"dv25_480", "testsrc=size=720x480:rate=30000/1001", "-c:v dvvideo -pix_fmt yuv411p", 1, "23:00:00;00", 720, 480, 30000, 1001},
    {"dv50_576", "testsrc=size=720x576:rate=25", "-c:v dvvideo -pix_fmt yuv422p", 2, "00:00:10:05", 720, 576, 25, 1},
    {"mjpeg_576", "testsrc=size=720x576:rate=25", "-c:v mjpeg -pix_fmt yuvj422p", 1, "02:00:00:00", 720, 576, 25, 1},
    {"mpeg2_eight_tracks", "testsrc=size=720x576:rate=25", "-c:v mpeg2video -b:v 2M", 8, "00:00:00:00", 720, 576, 25, 1},
};

// GoogleTest finds this overload and names the clip in its messages instead of dumping the bytes
// of the struct.
void PrintTo(const Clip &clip, std::ostream *out)
{
    *out << clip.name;
}

std::string makeClip(const Clip &clip, double seconds)
{
    std::string path = tempPath(std::string("gxf_") + clip.name + ".gxf");
    std::string command = std::string("ffmpeg -v error -y -f lavfi -i ") + clip.source;
    std::string maps = " -map 0:v";
    for (int t = 0; t < clip.tracks; ++t) {
        // Input 0 is the video, so track t is input t + 1. Its tone is 300 + 110 * t Hz, up to
        // 1070 Hz for the eighth, so exchanged tracks can be told apart.
        command += " -f lavfi -i sine=frequency=" + std::to_string(300 + 110 * t) + ":sample_rate=48000";
        maps += " -map " + std::to_string(t + 1) + ":a";
    }
    command += maps + " " + clip.codec + " -t " + std::to_string(seconds) + " -c:a pcm_s16le -ac 1 -timecode '" + clip.timecode + "' -f gxf '" + path + "'";
    if (!runCommand(command))
        return "";
    return path;
}

// The AC-3 stream is wrapped in S/PDIF bursts, which look like 16-bit stereo PCM, and then read
// back as such. Left and right become two mono tracks that hold alternate words, so a reader must
// interleave them again to find the frames.
std::string makeAC3Clip()
{
    std::string ac3 = tempPath("gxf_tone.ac3");
    std::string spdif = tempPath("gxf_tone.spdif");
    std::string path = tempPath("gxf_ac3.gxf");
    if (!runCommand("ffmpeg -v error -y -f lavfi -i sine=frequency=500:sample_rate=48000 -f lavfi -i sine=frequency=700:sample_rate=48000 "
                           "-filter_complex amerge -t 3 -c:a ac3 -b:a 192k '" + ac3 + "'"))
        return "";
    if (!runCommand("ffmpeg -v error -y -i '" + ac3 + "' -c copy -f spdif '" + spdif + "'"))
        return "";
    if (!runCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f s16le -ar 48000 -ac 2 -i '" + spdif
                           + "' -t 3 -filter_complex '[1:a]channelsplit[l][r]' -map 0:v -map '[l]' -map '[r]' -c:v mpeg2video "
                             "-c:a pcm_s16le -f gxf '" + path + "'"))
        return "";
    std::string decoded = tempPath("gxf_ac3_decoded.raw");
    // Uses the decoder and noise option of AvAC3Decoder; the raw file stays behind as the
    // reference for its samples.
    if (!runCommand("ffmpeg -v error -y -c:a ac3_fixed -cons_noisegen 1 -i '" + ac3 + "' -f s16le '" + decoded + "'"))
        return "";
    if (!runCommand("ffmpeg -v error -y -i '" + ac3 + "' -f s16le '" + tempPath("gxf_ac3_decoded_default.raw") + "'"))
        return "";

    // The tracks are PCM in the map; compressed tracks are what carry AC-3.
    // Mark them so by patching the map's media types (10 -> 17).
    std::vector<uint8_t> bytes = readFileBytes(path);
    if (bytes.size() < 16)
        return "";
    uint32_t mapLength = uint32_t(bytes[6]) << 24 | bytes[7] << 16 | bytes[8] << 8 | bytes[9];
    // The search starts behind the 16-byte header and stays inside the map packet. A 0x8A byte can
    // occur elsewhere, so the track number, the short length and the first tag must fit too before
    // it becomes 0x91.
    for (size_t i = 16; i + 4 < mapLength && i + 4 < bytes.size(); ++i)
        if (bytes[i] == 0x8A && bytes[i + 1] >= 0xC0 && bytes[i + 3] < 0x40 && bytes[i + 4] == 0x4C)
            bytes[i] = 0x80 | 17;
    // and the media packets of the audio tracks
    size_t pos = 0;
    while (pos + 32 <= bytes.size()) {
        uint32_t length = uint32_t(bytes[pos + 6]) << 24 | bytes[pos + 7] << 16 | bytes[pos + 8] << 8 | bytes[pos + 9];
        // A length below the header size is not valid, and 0 would keep the loop at the same
        // place.
        if (length < 16)
            break;
        // The media type is the first byte after the packet header. Changing it in place moves
        // nothing, so lengths and offsets in the file stay right.
        if (bytes[pos + 5] == 0xBF && bytes[pos + 16] == 10)
            bytes[pos + 16] = 17;
        pos += length;
    }
    writeFileBytes(path, bytes);
    return path;
}
