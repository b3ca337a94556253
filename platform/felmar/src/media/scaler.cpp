#include "scaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace felmar {
namespace {

constexpr int kSdLines = 576;

} // namespace

Scaler::~Scaler()
{
    sws_freeContext(m_sws);
    av_frame_free(&m_out);
}

bool Scaler::convert(const AVFrame *in, int width, int height, Frame *out)
{
    const AVPixelFormat inFormat = AVPixelFormat(in->format);
    m_sws = sws_getCachedContext(m_sws, in->width, in->height, inFormat, width, height, AV_PIX_FMT_YUV422P10LE,
                                 SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    if (!m_sws)
        return false;
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(inFormat);
    const bool rgb = desc && (desc->flags & AV_PIX_FMT_FLAG_RGB);
    const bool fullIn = in->color_range == AVCOL_RANGE_JPEG || rgb || inFormat == AV_PIX_FMT_YUVJ420P ||
                        inFormat == AV_PIX_FMT_YUVJ422P || inFormat == AV_PIX_FMT_YUVJ444P;
    const int inSpace = rgb ? SWS_CS_ITU709
                            : in->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709
                            : in->colorspace == AVCOL_SPC_BT2020_NCL ? SWS_CS_BT2020
                            : in->colorspace == AVCOL_SPC_UNSPECIFIED && in->height > 576 ? SWS_CS_ITU709
                                                                                          : SWS_CS_ITU601;
    // The raster's own matrix: BT.709 above 576 lines, BT.601 at and below,
    // so SD pictures on an HD raster (and HD ones on an SD raster) land on
    // the raster's colour targets. BT.2020 stays as it is.
    const int rasterSpace = height > kSdLines ? SWS_CS_ITU709 : SWS_CS_ITU601;
    const int outSpace = inSpace == SWS_CS_BT2020 && !rgb ? inSpace : rasterSpace;
    sws_setColorspaceDetails(m_sws, sws_getCoefficients(inSpace), fullIn ? 1 : 0, sws_getCoefficients(outSpace), 0,
                             0, 1 << 16, 1 << 16);
    if (!m_out)
        m_out = av_frame_alloc();
    if (m_out->width != width || m_out->height != height) {
        av_frame_unref(m_out);
        m_out->width = width;
        m_out->height = height;
        m_out->format = AV_PIX_FMT_YUV422P10LE;
        if (av_frame_get_buffer(m_out, 0) < 0)
            return false;
    }
    if (sws_scale(m_sws, in->data, in->linesize, 0, in->height, m_out->data, m_out->linesize) != height)
        return false;
    if (out->width != width || out->height != height)
        out->allocate(width, height);
    for (int r = 0; r < height; ++r) {
        std::memcpy(out->y.data() + size_t(r) * width, m_out->data[0] + size_t(r) * m_out->linesize[0], width * 2u);
        std::memcpy(out->cb.data() + size_t(r) * (width / 2), m_out->data[1] + size_t(r) * m_out->linesize[1],
                    (width / 2) * 2u);
        std::memcpy(out->cr.data() + size_t(r) * (width / 2), m_out->data[2] + size_t(r) * m_out->linesize[2],
                    (width / 2) * 2u);
    }
    return true;
}

} // namespace felmar
