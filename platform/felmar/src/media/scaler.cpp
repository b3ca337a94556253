#include "scaler.h"

#include "ycbcrmatrix.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace felmar {
namespace {

using media::Coding;

constexpr int kSdLines = 576;
constexpr int kMaxCode = 1023;
// A picture whose place on the raster is within this many samples of its
// own size is put there sample for sample (a 1918x1078 or 1920x1088 file),
// never resampled for a difference nobody sees.
constexpr int kNearSamples = 8;
// Room behind a scaled plane's last row (see Scaler::resample), in samples.
constexpr size_t kScaleTail = 64;

bool sdRaster(int height) { return height <= kSdLines; }

Matrix matrixOf(const AVFrame *in)
{
    switch (in->colorspace) {
    case AVCOL_SPC_BT709: return Matrix::Bt709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return Matrix::Bt601;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return Matrix::Bt2020;
    // The board knows three matrices; these two old ones differ from their
    // nearest by less than 0.015 in each weight.
    case AVCOL_SPC_SMPTE240M: return Matrix::Bt709;
    case AVCOL_SPC_FCC: return Matrix::Bt601;
    // Untagged: as the raster of the picture's own size would be.
    default: return matrixOf(kSpaceAuto, in->height);
    }
}

bool tagged(const AVFrame *in) { return in->colorspace != AVCOL_SPC_UNSPECIFIED && in->colorspace != AVCOL_SPC_RGB; }

Coding codingOf(const AVFrame *in, const media::SourceRows &rows)
{
    const AVPixelFormat f = AVPixelFormat(in->format);
    Coding c;
    c.rgb = rows.rgb();
    c.floating = rows.floating();
    // Gray pictures come from stills, whose codes span the full range
    // unless tagged otherwise.
    c.full = in->color_range == AVCOL_RANGE_JPEG || f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUVJ422P ||
             f == AV_PIX_FMT_YUVJ444P || f == AV_PIX_FMT_YUVJ440P || f == AV_PIX_FMT_YUVJ411P ||
             (rows.gray() && in->color_range != AVCOL_RANGE_MPEG);
    c.matrix = matrixOf(in);
    for (int k = 0; k < 3; ++k)
        c.depth[k] = rows.depth(rows.gray() ? 0 : k);
    return c;
}

std::string primariesName(AVColorPrimaries p)
{
    switch (p) {
    case AVCOL_PRI_BT709: return "BT.709";
    case AVCOL_PRI_BT470BG:
    case AVCOL_PRI_SMPTE170M:
    case AVCOL_PRI_SMPTE240M: return "BT.601";
    case AVCOL_PRI_BT2020: return "BT.2020";
    case AVCOL_PRI_SMPTE431: return "DCI P3";
    case AVCOL_PRI_SMPTE432: return "DISPLAY P3";
    case AVCOL_PRI_UNSPECIFIED: return "";
    default: return av_color_primaries_name(p) ? av_color_primaries_name(p) : "";
    }
}

std::string transferName(AVColorTransferCharacteristic t)
{
    switch (t) {
    case AVCOL_TRC_SMPTE2084: return "PQ";
    case AVCOL_TRC_ARIB_STD_B67: return "HLG";
    case AVCOL_TRC_UNSPECIFIED:
    case AVCOL_TRC_RESERVED0:
    case AVCOL_TRC_RESERVED: return "";
    default: return "SDR";
    }
}

uint16_t code(double v)
{
    return uint16_t(std::clamp(v, 0.0, double(kMaxCode)) + 0.5);
}

// Where a picture of w x h samples of shape sar goes on a raster of
// W x H: its display shape kept inside the raster's (square samples above
// 576 lines, a 4:3 picture at and below), at even offsets so that chroma
// pairs and fields keep their order.
struct Placement {
    int x = 0, y = 0, w = 0, h = 0;
    bool scaled = false;
};

Placement place(int w, int h, AVRational sar, int W, int H)
{
    const double sample = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
    const double rasterSample = sdRaster(H) ? 4.0 * H / (3.0 * W) : 1.0;
    const double shape = w * sample / h, rasterShape = W * rasterSample / H;
    Placement p;
    if (shape > rasterShape) {
        p.w = W;
        p.h = 2 * int(std::lround(H * rasterShape / shape / 2));
    } else {
        p.h = H;
        p.w = 2 * int(std::lround(W * shape / rasterShape / 2));
    }
    p.w = std::max(p.w, 2);
    p.h = std::max(p.h, 2);
    const int evenW = w + (w & 1);
    if (std::abs(p.w - evenW) <= kNearSamples && std::abs(p.h - h) <= kNearSamples) {
        p.w = evenW;
        p.h = h;
    } else {
        p.scaled = true;
    }
    p.x = (W - p.w) / 2 & ~1;
    p.y = (H - p.h) / 2 & ~1;
    return p;
}

// The placed picture into a black raster, cut where it is larger.
void putOnRaster(const Frame &placed, const Placement &p, int width, int height, Frame *out)
{
    out->allocate(width, height);
    const int x0 = std::max(p.x, 0), x1 = std::min(p.x + p.w, width);
    for (int r = std::max(-p.y, 0); r < p.h && p.y + r < height; ++r) {
        const size_t at = size_t(p.y + r) * width, cAt = size_t(p.y + r) * (width / 2);
        std::copy(placed.row(r) + (x0 - p.x), placed.row(r) + (x1 - p.x), out->y.data() + at + x0);
        std::copy(placed.cbRow(r) + (x0 - p.x) / 2, placed.cbRow(r) + (x1 - p.x) / 2, out->cb.data() + cAt + x0 / 2);
        std::copy(placed.crRow(r) + (x0 - p.x) / 2, placed.crRow(r) + (x1 - p.x) / 2, out->cr.data() + cAt + x0 / 2);
    }
}

// Chroma of frame row y at every sample of the row, from a plane that may
// be subsampled: vertically between the two nearest chroma rows of the
// row's own field when the picture is interlaced (of the frame otherwise),
// horizontally between the co-sited samples.
class ChromaRows {
public:
    ChromaRows(media::SourceRows &rows, bool interlaced) : m_rows(rows), m_interlaced(interlaced)
    {
        m_a.resize(size_t(rows.planeWidth(1)));
        m_b.resize(m_a.size());
    }

    // Every `step`-th sample of the row (out[k] is the sample at k * step).
    void read(int c, int y, int step, double *out)
    {
        const int sy = m_rows.chromaShiftY(), sx = m_rows.chromaShiftX();
        if (sy == 0) {
            m_rows.read(c, y, m_a.data());
        } else {
            const int fields = m_interlaced ? 2 : 1, parity = m_interlaced ? y & 1 : 0;
            const double at = (y / fields + 0.5) / (1 << sy) - 0.5;
            const int first = int(std::floor(at));
            const double t = at - first;
            const int rows = m_rows.planeHeight(c);
            const int count = std::max((rows - parity + fields - 1) / fields, 1); // of this field
            auto planeRow = [&](int i) { return std::min(std::clamp(i, 0, count - 1) * fields + parity, rows - 1); };
            m_rows.read(c, planeRow(first), m_a.data());
            m_rows.read(c, planeRow(first + 1), m_b.data());
            for (size_t x = 0; x < m_a.size(); ++x)
                m_a[x] += (m_b[x] - m_a[x]) * t;
        }
        const int width = m_rows.width(), last = int(m_a.size()) - 1;
        if (step == 1 << sx) {
            std::copy(m_a.begin(), m_a.begin() + (width + step - 1) / step, out);
            return;
        }
        const int n = 1 << sx;
        for (int x = 0, k = 0; x < width; x += step, ++k) {
            const int j = x >> sx;
            const double t = double(x & (n - 1)) / n;
            out[k] = m_a[size_t(j)] + (m_a[size_t(std::min(j + 1, last))] - m_a[size_t(j)]) * t;
        }
    }

private:
    media::SourceRows &m_rows;
    bool m_interlaced;
    std::vector<double> m_a, m_b;
};

} // namespace

Scaler::~Scaler()
{
    sws_freeContext(m_sws);
}

// The picture in the raster's coding at its own size (the width made even
// by repeating the last sample).
void Scaler::toRaster(const AVFrame *in, bool interlaced, int height, PictureFacts *facts, Frame *out)
{
    const Coding coding = codingOf(in, m_rows);
    const Matrix raster = !coding.rgb && coding.matrix == Matrix::Bt2020 ? Matrix::Bt2020
                                                                         : matrixOf(kSpaceAuto, height);
    const media::Affine affine = media::rasterAffine(coding, raster);
    const int w = m_rows.width(), h = m_rows.height(), evenW = w + (w & 1);
    if (out->width != evenW || out->height != h)
        out->allocate(evenW, h);
    ChromaRows chroma(m_rows, interlaced);
    std::vector<double> comp[3];
    for (auto &c : comp)
        c.resize(size_t(evenW));
    std::vector<double> cb(static_cast<size_t>(evenW)), cr(static_cast<size_t>(evenW));
    const double neutral = media::neutralChroma(coding);
    // Without a matrix to convert, luma needs no chroma: a subsampled
    // source's chroma is then read at the even samples alone.
    const bool separate = affine.a[0][1] == 0 && affine.a[0][2] == 0 && affine.a[1][2] == 0 &&
                          affine.a[2][1] == 0 && m_rows.chromaShiftX() > 0;
    const int step = separate ? 2 : 1;
    for (int y = 0; y < h; ++y) {
        m_rows.read(0, y, comp[0].data());
        for (int c = 1; c < 3; ++c) {
            if (m_rows.gray())
                std::fill(comp[c].begin(), comp[c].end(), neutral);
            else
                chroma.read(c, y, step, comp[c].data());
        }
        uint16_t *luma = out->y.data() + size_t(y) * evenW;
        uint16_t *cbRow = out->cb.data() + size_t(y) * (evenW / 2);
        uint16_t *crRow = out->cr.data() + size_t(y) * (evenW / 2);
        if (separate) {
            for (int x = 0; x < evenW; ++x)
                luma[x] = code(affine.a[0][0] * comp[0][size_t(std::min(x, w - 1))] + affine.b[0]);
            for (int j = 0; j < evenW / 2; ++j) {
                cbRow[j] = code(affine.a[1][1] * comp[1][size_t(j)] + affine.b[1]);
                crRow[j] = code(affine.a[2][2] * comp[2][size_t(j)] + affine.b[2]);
            }
            continue;
        }
        for (int x = 0; x < evenW; ++x) {
            const int from = std::min(x, w - 1);
            const double codes[3] = {comp[0][size_t(from)], comp[1][size_t(from)], comp[2][size_t(from)]};
            double ycc[3];
            affine.apply(codes, ycc);
            luma[x] = code(ycc[0]);
            cb[size_t(x)] = ycc[1];
            cr[size_t(x)] = ycc[2];
        }
        // Chroma at the even samples: a full-resolution source is filtered
        // with 1/4 1/2 1/4, which never leaves the range of its neighbours;
        // a subsampled one is already there.
        const bool filter = m_rows.chromaShiftX() == 0;
        for (int j = 0; j < evenW / 2; ++j) {
            const size_t x = size_t(2 * j), left = x ? x - 1 : x, right = std::min<size_t>(x + 1, evenW - 1);
            cbRow[j] = code(filter ? (cb[left] + 2 * cb[x] + cb[right]) / 4 : cb[x]);
            crRow[j] = code(filter ? (cr[left] + 2 * cr[x] + cr[right]) / 4 : cr[x]);
        }
    }
    facts->width = w;
    facts->height = h;
    facts->interlaced = interlaced;
    facts->rgb = coding.rgb;
    facts->matrixTag = coding.rgb || !tagged(in) ? "" : media::matrixName(coding.matrix);
    facts->primariesTag = primariesName(in->color_primaries);
    facts->transferTag = transferName(in->color_trc);
    facts->rangeTag = in->color_range == AVCOL_RANGE_JPEG ? "FULL" : in->color_range == AVCOL_RANGE_MPEG ? "STUDIO" : "";
    facts->fileMatrix = coding.rgb ? "RGB" : media::matrixName(coding.matrix);
    facts->rasterMatrix = media::matrixName(raster);
    facts->rangeConverted = coding.full && !coding.rgb;
}

// `from` resampled to width x height, each field on its own when the
// picture is interlaced; the same coding on both sides, so nothing but the
// size changes.
bool Scaler::resample(const Frame &from, bool interlaced, int width, int height, Frame *to)
{
    const int fields = interlaced && from.height >= 2 ? 2 : 1;
    m_sws = sws_getCachedContext(m_sws, from.width, from.height / fields, AV_PIX_FMT_YUV422P10LE, width,
                                 height / fields, AV_PIX_FMT_YUV422P10LE, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr,
                                 nullptr, nullptr);
    if (!m_sws)
        return false;
    if (to->width != width || to->height != height)
        to->allocate(width, height);
    // swscale writes a few samples past the end of a row that is only a few
    // samples wide (a tall, narrow picture placed at 2 samples): each plane
    // gets room behind its last row while it scales.
    std::vector<uint16_t> *planes[3] = {&to->y, &to->cb, &to->cr};
    size_t sizes[3];
    for (int k = 0; k < 3; ++k) {
        sizes[k] = planes[k]->size();
        planes[k]->resize(sizes[k] + kScaleTail);
    }
    bool scaled = true;
    for (int f = 0; f < fields && scaled; ++f) {
        const uint8_t *src[3] = {reinterpret_cast<const uint8_t *>(from.row(f)),
                                 reinterpret_cast<const uint8_t *>(from.cbRow(f)),
                                 reinterpret_cast<const uint8_t *>(from.crRow(f))};
        const int srcStride[3] = {from.width * 2 * fields, from.chromaWidth() * 2 * fields,
                                  from.chromaWidth() * 2 * fields};
        uint8_t *dst[3] = {reinterpret_cast<uint8_t *>(to->y.data() + size_t(f) * width),
                           reinterpret_cast<uint8_t *>(to->cb.data() + size_t(f) * (width / 2)),
                           reinterpret_cast<uint8_t *>(to->cr.data() + size_t(f) * (width / 2))};
        const int dstStride[3] = {width * 2 * fields, width * fields, width * fields};
        scaled = sws_scale(m_sws, src, srcStride, 0, from.height / fields, dst, dstStride) == height / fields;
    }
    for (int k = 0; k < 3; ++k)
        planes[k]->resize(sizes[k]);
    return scaled;
}

bool Scaler::convert(const AVFrame *in, int width, int height, bool interlaced, Frame *out)
{
    if (width < 2 || height < 2 || !m_rows.open(in))
        return false;
    interlaced = interlaced || in->interlaced_frame;
    PictureFacts facts;
    const Placement p = place(m_rows.width(), m_rows.height(), in->sample_aspect_ratio, width, height);
    const bool fills = !p.scaled && p.x == 0 && p.y == 0 && p.w == width && p.h == height;
    toRaster(in, interlaced, height, &facts, fills ? out : &m_native);
    const Frame *placed = &m_native;
    if (p.scaled) {
        if (!resample(m_native, interlaced, p.w, p.h, &m_resampled))
            return false;
        placed = &m_resampled;
    }
    if (!fills)
        putOnRaster(*placed, p, width, height, out);
    facts.sarNum = in->sample_aspect_ratio.num;
    facts.sarDen = in->sample_aspect_ratio.den;
    facts.placedX = p.x;
    facts.placedY = p.y;
    facts.placedWidth = p.w;
    facts.placedHeight = p.h;
    facts.scaled = p.scaled;
    if (!m_shown || !(*m_shown == facts))
        m_shown = std::make_shared<const PictureFacts>(facts);
    out->facts = m_shown;
    return true;
}

} // namespace felmar
