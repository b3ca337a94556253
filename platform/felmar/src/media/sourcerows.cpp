/*
 * Opens a decoded picture and hands out its components row by row as doubles. open() either
 * borrows the picture as it is or unpacks it into an RGB frame of its own, then settles the
 * descriptor, sizes and subsampling that the other methods work from. read() chooses how to fetch
 * a row from that layout. An open() that returned true must come before depth() or read(), which
 * use the descriptor unchecked.
 */
#include "sourcerows.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace felmar::media {
namespace {

// Formats read directly; the others go through 16-bit RGB.
bool readable(const AVPixFmtDescriptor *d)
{
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BAYER |
                           AV_PIX_FMT_FLAG_BITSTREAM)))
        return false;
    // A prefix match on the name, so both byte orders of XYZ are caught.
    if (d->nb_components < 1 || std::strncmp(d->name, "xyz", 3) == 0)
        return false;
    // Two components without RGB: luma and alpha; three or four: colour.
    if (d->flags & AV_PIX_FMT_FLAG_FLOAT)
        for (int c = 0; c < d->nb_components; ++c)
            if (!(d->flags & AV_PIX_FMT_FLAG_PLANAR) || d->comp[c].step != 4 || (d->flags & AV_PIX_FMT_FLAG_BE))
                return false;
    // Float formats get this far only as planar, little-endian, 4-byte samples, the one layout
    // read() copies; half floats have step 2 and are unpacked.
    return true;
}

} // namespace

SourceRows::~SourceRows()
{
    // Both calls accept null, so a reader that never unpacked anything needs no test. The lent
    // picture is not freed here.
    sws_freeContext(m_sws);
    av_frame_free(&m_unpacked);
}

bool SourceRows::open(const AVFrame *in)
{
    m_frame = in;
    m_desc = av_pix_fmt_desc_get(AVPixelFormat(in->format));
    if (!m_desc || (m_desc->flags & AV_PIX_FMT_FLAG_HWACCEL) || in->width <= 0 || in->height <= 0)
        return false;
    if (!readable(m_desc)) {
        // Codes with no level of their own: unpacked to RGB, exact for these.
        m_sws = sws_getCachedContext(m_sws, in->width, in->height, AVPixelFormat(in->format), in->width,
                                     in->height, AV_PIX_FMT_GBRP16LE, SWS_POINT | SWS_ACCURATE_RND, nullptr,
                                     nullptr, nullptr);
        if (!m_sws)
            return false;
        if (!m_unpacked)
            m_unpacked = av_frame_alloc();
        if (!m_unpacked)
            return false;
        if (m_unpacked->width != in->width || m_unpacked->height != in->height) {
            // Unref resets the frame's fields, so size and format are set after it and before
            // av_frame_get_buffer, which reads them.
            av_frame_unref(m_unpacked);
            m_unpacked->width = in->width;
            m_unpacked->height = in->height;
            m_unpacked->format = AV_PIX_FMT_GBRP16LE;
            if (av_frame_get_buffer(m_unpacked, 0) < 0)
                return false;
        }
        if (sws_scale(m_sws, in->data, in->linesize, 0, in->height, m_unpacked->data, m_unpacked->linesize) !=
            in->height)
            return false;
        // Frame and descriptor change together: from here on the picture counts as RGB, whatever
        // it was.
        m_frame = m_unpacked;
        m_desc = av_pix_fmt_desc_get(AV_PIX_FMT_GBRP16LE);
    }
    m_width = in->width;
    m_height = in->height;
    m_rgb = m_desc->flags & AV_PIX_FMT_FLAG_RGB;
    m_float = m_desc->flags & AV_PIX_FMT_FLAG_FLOAT;
    // Gray with alpha has two components, colour with alpha four.
    m_components = m_desc->nb_components >= 3 ? 3 : 1;
    m_shiftX = m_components == 3 ? m_desc->log2_chroma_w : 0;
    m_shiftY = m_components == 3 ? m_desc->log2_chroma_h : 0;
    return true;
}

int SourceRows::depth(int c) const
{
    // A gray picture answers with its luma depth for every c: at 10 bits, c = 2 becomes index 0
    // and gives 10.
    return m_desc->comp[std::min(c, m_components - 1)].depth;
}

int SourceRows::planeWidth(int c) const
{
    // Negating around the shift rounds up: 1919 wide at shift 1 gives -(-1919 >> 1) = 960, where a
    // plain shift would lose the last chroma sample.
    return c == 0 ? m_width : -((-m_width) >> m_shiftX);
}

int SourceRows::planeHeight(int c) const
{
    return c == 0 ? m_height : -((-m_height) >> m_shiftY);
}

void SourceRows::read(int c, int row, double *out)
{
    const AVComponentDescriptor &comp = m_desc->comp[c];
    const int w = planeWidth(c);
    row = std::clamp(row, 0, planeHeight(c) - 1);
    const uint8_t *p = m_frame->data[comp.plane] + ptrdiff_t(row) * m_frame->linesize[comp.plane] + comp.offset;
    // Samples that sit in the high bits of their word (P010, say) have a shift and take the
    // general path below.
    const bool planar = (m_desc->flags & AV_PIX_FMT_FLAG_PLANAR) && comp.shift == 0;
    const bool little = !(m_desc->flags & AV_PIX_FMT_FLAG_BE);
    if (m_float) {
        for (int x = 0; x < w; ++x) {
            float v;
            std::memcpy(&v, p + size_t(x) * 4, sizeof v);
            out[x] = v;
        }
    } else if (planar && comp.step == 1 && comp.depth <= 8) {
        for (int x = 0; x < w; ++x)
            out[x] = p[x];
    } else if (planar && comp.step == 2 && comp.depth > 8 && little) {
        const unsigned mask = (1u << comp.depth) - 1;
        for (int x = 0; x < w; ++x)
            out[x] = (p[2 * x] | p[2 * x + 1] << 8) & mask;
    } else {
        m_words.resize(size_t(w));
        // The final 4 is the size of one output element and must match the uint32_t words.
        av_read_image_line2(m_words.data(), const_cast<const uint8_t **>(m_frame->data), m_frame->linesize, m_desc,
                            0, row, c, w, 0, 4);
        std::copy(m_words.begin(), m_words.end(), out);
    }
}

} // namespace felmar::media
