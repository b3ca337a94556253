// The layout rule (wavfmt.h) on a WAV file FFmpeg opened, for the readers that
// decode with FFmpeg: the PCM stream is decoded as the fmt chunk lays its
// samples out (container size, integer or float), as the advanced-audio
// plug-in reads them, whatever codec FFmpeg's demuxer guessed from the valid
// bits. Header only: its users bring FFmpeg themselves.
#pragma once

#include "wavfmt.h"

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace wavfmt {

// The PCM decoder of a format's stored samples; none for a layout no
// reader here takes.
inline AVCodecID pcmCodecOf(const WavFormat &f)
{
    if (f.isFloat)
        return f.bitsPerSample == 32 ? AV_CODEC_ID_PCM_F32LE
                                     : f.bitsPerSample == 64 ? AV_CODEC_ID_PCM_F64LE : AV_CODEC_ID_NONE;
    switch (f.containerBytes()) {
    case 1: return AV_CODEC_ID_PCM_U8;
    case 2: return AV_CODEC_ID_PCM_S16LE;
    case 3: return AV_CODEC_ID_PCM_S24LE;
    case 4: return AV_CODEC_ID_PCM_S32LE;
    default: return AV_CODEC_ID_NONE;
    }
}

// Sets the decoder of `stream` of the file at `path` by the layout every
// reader here takes (readLayout) when the file is a WAV file of PCM or float
// samples. False, with the reason in *why, when the layout is one no reader
// here takes: the sound is not to be played then. Samples of another coding
// are FFmpeg's to decode.
inline bool decodeByFmt(const std::string &path, const AVFormatContext *format, AVStream *stream,
                        std::string *why)
{
    AVCodecParameters *par = stream->codecpar;
    if (!format->iformat || std::string(format->iformat->name) != "wav")
        return true;
    const WavLayout layout = readLayoutOfFile(path);
    if (layout.result == Layout::NotPcm)
        return true;
    const AVCodecID codec = layout.result == Layout::Ok ? pcmCodecOf(layout.format) : AV_CODEC_ID_NONE;
    if (codec == AV_CODEC_ID_NONE) {
        *why = layout.reason;
        return false;
    }
    par->codec_id = codec;
    par->bits_per_coded_sample = layout.format.bitsPerSample;
    par->bits_per_raw_sample = layout.format.validBits;
    return true;
}

// A resampler of a decoder's sound into `outFormat` at `outRate` that
// changes nothing else: every channel of the file keeps its own place in
// file order, whatever layout the file names (no down- or re-mix, which
// would move one channel's sound onto another's meter). *swr is null on
// failure; answers FFmpeg's result.
inline int keepChannels(SwrContext **swr, const AVCodecContext *codec, AVSampleFormat outFormat, int outRate)
{
    AVChannelLayout layout{};
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, codec->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&layout, &codec->ch_layout);
    int r = swr_alloc_set_opts2(swr, &layout, outFormat, outRate, &layout, codec->sample_fmt, codec->sample_rate, 0,
                                nullptr);
    av_channel_layout_uninit(&layout);
    if (r >= 0)
        r = swr_init(*swr);
    if (r < 0)
        swr_free(swr);
    return r;
}

} // namespace wavfmt
