// The float rule (floatsamples.h) on a frame FFmpeg decoded, for the readers
// that decode with FFmpeg before they resample: samples that are not a
// number become silence before the resampler turns them into full-scale
// words. Header only: its users bring FFmpeg and the utility library's log
// themselves.
#pragma once

#include "floatsamples.h"

#include <zivereraz.h>

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace floatsamples {

// Silences the NaN samples of a decoded audio frame of float or double
// samples (packed or planar), making the frame writable first; returns how
// many there were. Frames of integer samples are left alone.
inline size_t silenceNan(AVFrame *frame)
{
    const auto format = AVSampleFormat(frame->format);
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    if ((packed != AV_SAMPLE_FMT_FLT && packed != AV_SAMPLE_FMT_DBL) || frame->nb_samples <= 0 ||
        av_frame_make_writable(frame) < 0)
        return 0;
    const size_t channels = size_t(std::max(frame->ch_layout.nb_channels, 1));
    const bool planar = av_sample_fmt_is_planar(format);
    const size_t planes = planar ? channels : 1;
    const size_t perPlane = size_t(frame->nb_samples) * (planar ? 1 : channels);
    size_t found = 0;
    for (size_t p = 0; p < planes; ++p) {
        if (packed == AV_SAMPLE_FMT_FLT)
            found += silenceNan(reinterpret_cast<float *>(frame->extended_data[p]), perPlane);
        else
            found += silenceNan(reinterpret_cast<double *>(frame->extended_data[p]), perPlane);
    }
    return found;
}

// The same for one file's frames in turn: the file's first NaN samples
// write the one log line that names it.
inline void silenceNan(AVFrame *frame, NanTally &tally, const char *path)
{
    if (tally.add(silenceNan(frame)))
        ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "CAUTION(media): %s: %s\n", path, kNanLogText);
}

} // namespace floatsamples
