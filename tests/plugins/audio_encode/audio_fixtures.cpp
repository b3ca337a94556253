/*
 * Makes, takes apart and reads back audio files for tests, using the ffmpeg program for
 * conversions and libavformat for single packets. What demux collects (packets, extradata, rate
 * and channels) is in the form that mux takes to write a file again. The decode functions turn a
 * file into plain samples through a raw file next to it. Failures come back as false or as an
 * empty result, so callers have to check for them.
 */
#include "audio_fixtures.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace fixtures {

bool ffmpeg(const std::string &arguments)
{
    // The shell splits this line, so callers must quote paths themselves. -y overwrites existing
    // output without asking, and -nostdin keeps ffmpeg from reading the test's input.
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
    return system(command.c_str()) == 0;
}

Stream demux(const std::string &path)
{
    av_log_set_level(AV_LOG_ERROR); // the demuxers' notes on guessed durations are noise here
    Stream stream;
    AVFormatContext *format = nullptr;
    // avformat_open_input frees the context itself when it fails, so there is nothing to close on
    // this return.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return stream;
    const int index =
        avformat_find_stream_info(format, nullptr) >= 0
            ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)
            : -1;
    if (index >= 0) {
        const AVCodecParameters *par = format->streams[index]->codecpar;
        stream.extradata.assign(par->extradata, par->extradata + par->extradata_size);
        stream.sampleRate = par->sample_rate;
        stream.channels = par->ch_layout.nb_channels;
        AVPacket *packet = av_packet_alloc();
        // A negative result means the end of the file or a read error, and both simply end the
        // list.
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index)
                stream.packets.emplace_back(packet->data, packet->data + packet->size);
            // Each packet read must be released, those of other streams included. The bytes were
            // copied before this, so stream does not depend on the packet.
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return stream;
}

bool mux(const std::string &path, int codecId, int sampleRate, int channels, const std::vector<uint8_t> &extradata,
         const std::vector<std::vector<uint8_t>> &packets, int samplesPerPacket)
{
    AVFormatContext *format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, nullptr, path.c_str()) < 0)
        return false;
    bool ok = false;
    AVStream *stream = avformat_new_stream(format, nullptr);
    if (stream) {
        AVCodecParameters *par = stream->codecpar;
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->codec_id = static_cast<AVCodecID>(codecId);
        par->sample_rate = sampleRate;
        av_channel_layout_default(&par->ch_layout, channels);
        // It has to come from FFmpeg's allocator because avformat_free_context releases it along
        // with the stream. The zeroed padding is there for readers that run past the end.
        par->extradata = static_cast<uint8_t *>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        memcpy(par->extradata, extradata.data(), extradata.size());
        par->extradata_size = int(extradata.size());
        // Only a wish: avformat_write_header may choose another time base, which is why the
        // timestamps are rescaled for each packet.
        stream->time_base = AVRational{1, sampleRate};
        ok = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0
             && avformat_write_header(format, nullptr) >= 0;
        AVPacket *packet = av_packet_alloc();
        for (size_t i = 0; ok && i < packets.size(); ++i) {
            ok = av_new_packet(packet, int(packets[i].size())) >= 0;
            if (!ok)
                break;
            memcpy(packet->data, packets[i].data(), packets[i].size());
            packet->stream_index = stream->index;
            // Every packet is taken to last equally long: with 1024 samples per packet, packet 2
            // starts at 2048.
            packet->pts = packet->dts = int64_t(i) * samplesPerPacket;
            packet->duration = samplesPerPacket;
            av_packet_rescale_ts(packet, AVRational{1, sampleRate}, stream->time_base);
            // This call takes over the packet's data and leaves the packet blank, so the next
            // round can fill it again.
            ok = av_interleaved_write_frame(format, packet) >= 0;
        }
        av_packet_free(&packet);
        // A trailer may only be written after a successful header, so an earlier failure skips it.
        ok = ok && av_write_trailer(format) >= 0;
        avio_closep(&format->pb);
    }
    avformat_free_context(format);
    return ok;
}

template <typename T>
static std::vector<T> decodeRaw(const std::string &path, const std::string &inputOptions, const char *format)
{
    // The format name is the suffix, so decoding one file to float and to 16 bits gives two
    // separate raw files.
    const std::string raw = path + "." + format;
    if (!ffmpeg(inputOptions + " -i '" + path + "' -f " + format + " '" + raw + "'"))
        return {};
    const std::vector<uint8_t> bytes = readFileBytes(raw);
    // Bytes that do not fill a whole sample are dropped. The copy takes them in the host's byte
    // order, so T must match format and the host must be little-endian.
    std::vector<T> samples(bytes.size() / sizeof(T));
    memcpy(samples.data(), bytes.data(), samples.size() * sizeof(T));
    return samples;
}

std::vector<float> decodeFloat(const std::string &path, const std::string &inputOptions)
{
    return decodeRaw<float>(path, inputOptions, "f32le");
}

std::vector<int16_t> decodeS16(const std::string &path, const std::string &inputOptions)
{
    return decodeRaw<int16_t>(path, inputOptions, "s16le");
}

HKXAUDIO audioRecord(uint32_t fourcc, uint16_t channels, uint32_t sampleRate,
                     const std::vector<uint8_t> &privateData, uint16_t bits)
{
    HKXAUDIO record;
    // Clears the fields not set below as well as the unused rest of the private data.
    memset(&record, 0, sizeof record);
    record.formatTag = 1;
    record.channels = channels;
    record.samplesPerSec = sampleRate;
    // 2 channels of 16 bits give 4 bytes.
    record.blockAlign = uint16_t(channels * bits / 8);
    record.bitsPerSample = bits;
    record.privateBytes = uint16_t(privateData.size());
    // The copy is limited to the size of the record's own array.
    std::copy_n(privateData.begin(), std::min(privateData.size(), sizeof record.codec.privateData),
                record.codec.privateData);
    record.compression = fourcc;
    return record;
}

} // namespace fixtures
