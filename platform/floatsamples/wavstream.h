// The fmt rule (wavfmt.h) on a WAV file FFmpeg opened, for the readers that
// decode with FFmpeg: the PCM stream is decoded as the fmt chunk lays its
// samples out (container size, integer or float), as the advanced-audio
// plug-in reads them, whatever codec FFmpeg's demuxer guessed from the valid
// bits. Header only: its users bring FFmpeg themselves.
#pragma once

#include "wavfmt.h"

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_desc.h>
#include <libavformat/avformat.h>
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

// Sets the decoder of `stream` of the file at `path` by its fmt chunk when
// the file is a RIFF/WAVE file of PCM or float samples. False, with the
// reason in *why, when the fmt chunk names a layout of samples no reader
// here takes: the sound is not to be played then.
inline bool decodeByFmt(const std::string &path, const AVFormatContext *format, AVStream *stream,
                        std::string *why)
{
    AVCodecParameters *par = stream->codecpar;
    const AVCodecDescriptor *desc = avcodec_descriptor_get(par->codec_id);
    std::vector<uint8_t> body;
    WavFormat f;
    if (!format->iformat || std::string(format->iformat->name) != "wav" || !desc ||
        std::string(desc->name).rfind("pcm_", 0) != 0 || !readFmtChunk(path, &body) ||
        parseFmt(body.data(), uint32_t(body.size()), f) != FmtResult::Ok)
        return true;
    const AVCodecID codec = pcmCodecOf(f);
    if (codec == AV_CODEC_ID_NONE || f.validBits == 0 || f.validBits > f.bitsPerSample) {
        *why = "its fmt chunk names " + std::to_string(f.validBits) + " valid bits in " +
               std::to_string(f.bitsPerSample) + "-bit samples";
        return false;
    }
    par->codec_id = codec;
    par->bits_per_coded_sample = f.bitsPerSample;
    par->bits_per_raw_sample = f.validBits;
    return true;
}

} // namespace wavfmt
