#include "compose.h"

#include <drawflags.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct Rect {
    double l, t, r, b;
};

template <typename T> T word(const std::vector<uint8_t> &s, size_t off)
{
    T v{};
    if (off + sizeof v <= s.size())
        std::memcpy(&v, s.data() + off, sizeof v);
    return v;
}

Rect intRect(const std::vector<uint8_t> &s)
{
    return {double(word<int32_t>(s, 0)), double(word<int32_t>(s, 4)), double(word<int32_t>(s, 8)),
            double(word<int32_t>(s, 12))};
}

// A panel's zoom without pan: the trace scaled by `factor` about the
// centre of the area the panel draws it in, nothing of it outside that area.
struct Zoom {
    double factor = 1;
    Rect area{0, 0, 0, 0};
    bool smooth = false; // the panel filters the texture linearly

    Rect apply(Rect r) const
    {
        if (factor == 1)
            return r;
        const double cx = (area.l + area.r) / 2, cy = (area.t + area.b) / 2;
        return {cx + (r.l - cx) * factor, cy + (r.t - cy) * factor, cx + (r.r - cx) * factor,
                cy + (r.b - cy) * factor};
    }
};

// Draws a plane (or its rows [r0, r1)) into the rectangle, adding light;
// a screen pixel shows the brightest of the samples it covers, as the
// panel's line mesh draws every row.
void place(QImage *out, const PanelPlane &p, Rect dst, const Zoom &zoom, int r0 = 0, int r1 = -1)
{
    const bool smooth = zoom.smooth;
    dst = zoom.apply(dst);
    const int w = p.info.width;
    if (r1 < 0)
        r1 = p.info.height;
    const double dw = dst.r - dst.l, dh = dst.b - dst.t;
    if (dw <= 0 || dh <= 0)
        return;
    auto channels = [&](int sx, int sy, int *rgb) {
        if (p.info.r16) {
            uint16_t v;
            std::memcpy(&v, p.bytes.data() + (size_t(sy) * w + sx) * 2, 2);
            const int level = v >> 8;
            const uint32_t c = p.info.colour;
            rgb[0] = (c >> 16 & 0xFF) >= 0x80 ? level : 0;
            rgb[1] = (c >> 8 & 0xFF) >= 0x80 ? level : 0;
            rgb[2] = (c & 0xFF) >= 0x80 ? level : 0;
        } else {
            uint32_t v;
            std::memcpy(&v, p.bytes.data() + (size_t(sy) * w + sx) * 4, 4);
            rgb[0] = v >> 16 & 0xFF;
            rgb[1] = v >> 8 & 0xFF;
            rgb[2] = v & 0xFF;
        }
    };
    int T = std::max(0, int(std::floor(dst.t))), B = std::min(out->height(), int(std::ceil(dst.b)));
    int L = std::max(0, int(std::floor(dst.l))), R = std::min(out->width(), int(std::ceil(dst.r)));
    if (zoom.factor != 1) {
        T = std::max(T, int(std::ceil(zoom.area.t - 0.5)));
        B = std::min(B, int(std::ceil(zoom.area.b - 0.5)));
        L = std::max(L, int(std::ceil(zoom.area.l - 0.5)));
        R = std::min(R, int(std::ceil(zoom.area.r - 0.5)));
    }
    // Zoomed in past one sample a pixel, a pixel shows the sample under its
    // centre, as a texture drawn larger than it is.
    const bool wider = zoom.factor != 1 && dw > w, taller = zoom.factor != 1 && dh > r1 - r0;
    for (int y = T; y < B; ++y) {
        int sy0 = r0 + std::max(0, int(std::floor((y - dst.t) * (r1 - r0) / dh)));
        int sy1 = std::min(r1, std::max(sy0 + 1, r0 + int(std::ceil((y + 1 - dst.t) * (r1 - r0) / dh))));
        if (taller) {
            sy0 = std::clamp(r0 + int(std::floor((y + 0.5 - dst.t) * (r1 - r0) / dh)), r0, r1 - 1);
            sy1 = sy0 + 1;
        }
        QRgb *line = reinterpret_cast<QRgb *>(out->scanLine(y));
        for (int x = L; x < R; ++x) {
            int sx0 = std::max(0, int(std::floor((x - dst.l) * w / dw)));
            int sx1 = std::min(w, std::max(sx0 + 1, int(std::ceil((x + 1 - dst.l) * w / dw))));
            if (wider) {
                sx0 = std::clamp(int(std::floor((x + 0.5 - dst.l) * w / dw)), 0, w - 1);
                sx1 = sx0 + 1;
            }
            int best[3] = {0, 0, 0};
            if (smooth && wider && taller) {
                // Between the four samples around the pixel's centre.
                const double u = (x + 0.5 - dst.l) * w / dw - 0.5, v = (y + 0.5 - dst.t) * (r1 - r0) / dh - 0.5;
                const int u0 = int(std::floor(u)), v0 = int(std::floor(v));
                const double fu = u - u0, fv = v - v0;
                double sum[3] = {0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    const int sx = std::clamp(u0 + (k & 1), 0, w - 1), sy = std::clamp(r0 + v0 + k / 2, r0, r1 - 1);
                    const double weight = ((k & 1) ? fu : 1 - fu) * (k / 2 ? fv : 1 - fv);
                    int rgb[3];
                    channels(sx, sy, rgb);
                    for (int c = 0; c < 3; ++c)
                        sum[c] += weight * rgb[c];
                }
                for (int c = 0; c < 3; ++c)
                    best[c] = int(std::lround(sum[c]));
            }
            for (int sy = sy0; sy < sy1 && !(smooth && wider && taller); ++sy)
                for (int sx = sx0; sx < sx1; ++sx) {
                    int rgb[3];
                    channels(sx, sy, rgb);
                    for (int k = 0; k < 3; ++k)
                        best[k] = std::max(best[k], rgb[k]);
                }
            const QRgb was = line[x];
            line[x] = qRgb(std::min(255, qRed(was) + best[0]), std::min(255, qGreen(was) + best[1]),
                           std::min(255, qBlue(was) + best[2]));
        }
    }
}

bool isWave(int32_t t)
{
    return t == 3 || t == 4 || t == 5 || t == 22 || t == 23 || t == 24 || t == 26 || t == 29;
}

// One trace fills the waveform's rectangle (only luma is not an option
// of the RGB waveform, where its bit belongs to "show illegal").
bool singleTrace(int32_t type, uint32_t flags)
{
    return ((flags & DF_ONLY_LUMA) && type != DT_WAVE_RGB) || (flags & DF_PARADE) || type == DT_YCBCR_VECTOR ||
           type == DT_CHANNEL_PLOT || type == DT_YC_PEAK || type == DT_LUMA_PEAK;
}

// The histogram's image is one band: luma only, or the overlapped components.
bool singleBand(uint32_t flags)
{
    return (flags & DF_ONLY_LUMA) || (flags & DF_OVERLAP);
}

} // namespace

QImage composePanel(int32_t type, uint32_t flags, int width, int height, const std::vector<uint8_t> &structure,
                    const std::vector<PanelPlane> &planes, double zoom)
{
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(Qt::black);
    if (planes.empty())
        return out;
    const PanelPlane &first = planes.front();
    const Rect whole{0, 0, double(width), double(height)};
    // The scopes drawn as textured quads scale about the panel's centre;
    // the histogram's and the diagram's textures are filtered linearly.
    const Zoom z{zoom, whole, type == DT_HISTOGRAM || type == DT_CHROMATICITY};
    if (type == DT_PICTURE || type == DT_PICTURE_VIEW || type <= 0) {
        // Fitted into the panel, bars above and below or at the sides.
        const double rx = double(first.info.width) / width, ry = double(first.info.height) / height;
        Rect fit = whole;
        if (rx > ry) {
            const double half = double(width) / first.info.width * first.info.height / 2;
            fit.t = height / 2.0 - half;
            fit.b = height / 2.0 + half;
        } else {
            const double half = double(height) / first.info.height * first.info.width / 2;
            fit.l = width / 2.0 - half;
            fit.r = width / 2.0 + half;
        }
        place(&out, first, fit, Zoom{});
    } else if (type == DT_VECTOR || type == DT_LUMA_Q_VECTOR) {
        const double m = 0.9 * std::min(width, height);
        place(&out, first, {(width - m) / 2, (height - m) / 2, (width + m) / 2, (height + m) / 2}, z);
    } else if (isWave(type)) {
        const Rect s = intRect(structure);
        const int32_t step = word<int32_t>(structure, 16536);
        Rect view = s;
        const bool single = singleTrace(type, flags);
        if (!single) {
            view.t = s.t;
            view.b = 3.0 * step;
        }
        const size_t n = planes.size();
        for (size_t p = 0; p < n; ++p) {
            Rect r = view;
            if (n == 3 && (flags & DF_PARADE) && !(flags & DF_OVERLAY)) {
                const double third = (view.r - view.l) / 3;
                r.l = view.l + third * double(p);
                r.r = r.l + third;
            } else if (n >= 2 && !((flags & DF_OVERLAY) && type == DT_WAVE_RGB)) {
                // Stacked, the last plane on top.
                const double part = (view.b - view.t) / double(n);
                r.t = view.t + part * double(n - 1 - p);
                r.b = r.t + part;
            }
            // A waveform's viewport is its trace area: its zoom scales about
            // the area's centre and stays inside it.
            place(&out, planes[p], r, Zoom{zoom, view});
        }
    } else if (type == DT_HISTOGRAM) {
        const Rect s = intRect(structure);
        const int32_t step = word<int32_t>(structure, 5312);
        if (singleBand(flags)) {
            place(&out, first, s, z);
        } else {
            for (int k = 0; k < 3; ++k) {
                const int h = first.info.height;
                place(&out, first, {s.l, s.t + k * step, s.r, s.b + k * step}, z, k * h / 3, (k + 1) * h / 3);
            }
        }
    } else if (type == DT_CHROMATICITY) {
        place(&out, first, {word<double>(structure, 0), word<double>(structure, 8), word<double>(structure, 16),
                            word<double>(structure, 24)},
              z);
    } else if (type == 16 || type == 31 || type == 128 || type == 130 || type == 131 || type == 132 ||
               type == 0x40000) {
        place(&out, first, intRect(structure), z);
    } else {
        place(&out, first, whole, z);
    }
    return out;
}
