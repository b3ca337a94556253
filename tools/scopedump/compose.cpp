#include "compose.h"

#include <drawflags.h>
#include <picturefit.h>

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

    Rect apply(Rect r) const
    {
        if (factor == 1)
            return r;
        const double cx = (area.l + area.r) / 2, cy = (area.t + area.b) / 2;
        return {cx + (r.l - cx) * factor, cy + (r.t - cy) * factor, cx + (r.r - cx) * factor,
                cy + (r.b - cy) * factor};
    }
};

// How the panel draws a texture, as its GPU samples it at each screen
// pixel's centre (texels outside the texture are its black border).
enum class Draw {
    Quad,      // one quad, filtered linearly, over what lies below
    QuadSharp, // one quad of the nearest texels, over what lies below
    Shown,    // shrunk: a pixel the brightest of the nearest texels it covers; grown: the nearest texel
    ShownSoft // the same, grown: filtered linearly (the diagram's points)
};

struct Texture {
    const PanelPlane &p;
    int w, h;

    // A texel's light (0..255 a channel); none outside the texture.
    void texel(int x, int y, double *rgb) const
    {
        rgb[0] = rgb[1] = rgb[2] = 0;
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        if (p.info.r16) {
            uint16_t v;
            std::memcpy(&v, p.bytes.data() + (size_t(y) * w + x) * 2, 2);
            const double level = v * 255.0 / 65535;
            const uint32_t c = p.info.colour;
            rgb[0] = (c >> 16 & 0xFF) >= 0x80 ? level : 0;
            rgb[1] = (c >> 8 & 0xFF) >= 0x80 ? level : 0;
            rgb[2] = (c & 0xFF) >= 0x80 ? level : 0;
        } else {
            uint32_t v;
            std::memcpy(&v, p.bytes.data() + (size_t(y) * w + x) * 4, 4);
            rgb[0] = v >> 16 & 0xFF;
            rgb[1] = v >> 8 & 0xFF;
            rgb[2] = v & 0xFF;
        }
    }
    // The texture at (s, t), nearest or linear.
    void sample(double s, double t, bool linear, double *rgb) const
    {
        if (!linear) {
            texel(int(std::floor(s * w)), int(std::floor(t * h)), rgb);
            return;
        }
        const double u = s * w - 0.5, v = t * h - 0.5;
        const int u0 = int(std::floor(u)), v0 = int(std::floor(v));
        const double fu = u - u0, fv = v - v0;
        rgb[0] = rgb[1] = rgb[2] = 0;
        for (int k = 0; k < 4; ++k) {
            const double weight = ((k & 1) ? fu : 1 - fu) * (k / 2 ? fv : 1 - fv);
            if (weight == 0)
                continue;
            double c[3];
            texel(u0 + (k & 1), v0 + k / 2, c);
            for (int i = 0; i < 3; ++i)
                rgb[i] += weight * c[i];
        }
    }
};

// Draws texture rows [t0, t1) (fractions of its height) of a plane into the
// rectangle as the panel does: each screen pixel whose centre lies in the
// rectangle (and in the zoom's area) takes the texture at that centre.
void place(QImage *out, const PanelPlane &p, Rect dst, const Zoom &zoom, Draw draw, double t0 = 0, double t1 = 1)
{
    dst = zoom.apply(dst);
    const Texture tex{p, p.info.width, p.info.height};
    const double dw = dst.r - dst.l, dh = dst.b - dst.t;
    if (dw <= 0 || dh <= 0 || tex.w <= 0 || tex.h <= 0)
        return;
    Rect clip{0, 0, double(out->width()), double(out->height())};
    if (zoom.factor != 1)
        clip = {std::max(clip.l, zoom.area.l), std::max(clip.t, zoom.area.t), std::min(clip.r, zoom.area.r),
                std::min(clip.b, zoom.area.b)};
    clip = {std::max(clip.l, dst.l), std::max(clip.t, dst.t), std::min(clip.r, dst.r), std::min(clip.b, dst.b)};
    // Pixels whose centres lie inside.
    const int L = int(std::ceil(clip.l - 0.5)), R = int(std::ceil(clip.r - 0.5));
    const int T = int(std::ceil(clip.t - 0.5)), B = int(std::ceil(clip.b - 0.5));
    // Texels a pixel spans each way; the GPU shrinks (its minifying filter,
    // nearest for the traces) when either is above one.
    const double acrossX = tex.w / dw, acrossY = tex.h * (t1 - t0) / dh;
    const bool shrinking = std::max(acrossX, acrossY) > 1;
    const bool quad = draw == Draw::Quad || draw == Draw::QuadSharp;
    const bool linear = draw == Draw::Quad || (draw == Draw::ShownSoft && !shrinking);
    // The panel draws a shrunk trace as offset quads, one per texel a
    // pixel spans (at most 8), blended by maximum.
    constexpr int kMaxTexelsPerPixel = 8;
    const auto steps = [&](double texels) {
        if (quad || texels <= 1)
            return 1;
        return std::clamp(int(std::ceil(texels - 0.01)), 1, kMaxTexelsPerPixel);
    };
    const int nx = steps(acrossX), ny = steps(acrossY);
    for (int y = std::max(T, 0); y < std::min(B, out->height()); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out->scanLine(y));
        const double t = t0 + (y + 0.5 - dst.t) / dh * (t1 - t0);
        for (int x = std::max(L, 0); x < std::min(R, out->width()); ++x) {
            const double s = (x + 0.5 - dst.l) / dw;
            double best[3] = {0, 0, 0};
            for (int ky = 0; ky < ny; ++ky)
                for (int kx = 0; kx < nx; ++kx) {
                    double rgb[3];
                    tex.sample(s + (kx - (nx - 1) / 2.0) / tex.w, t + (ky - (ny - 1) / 2.0) / tex.h, linear, rgb);
                    for (int c = 0; c < 3; ++c)
                        best[c] = std::max(best[c], rgb[c]);
                }
            const int r = int(std::lround(best[0])), g = int(std::lround(best[1])), b = int(std::lround(best[2]));
            const QRgb was = line[x];
            line[x] = quad ? qRgb(r, g, b)
                                         : qRgb(std::max(qRed(was), r), std::max(qGreen(was), g),
                                                std::max(qBlue(was), b));
        }
    }
}

// The scopes whose textures the panel samples at the nearest texel.
bool sharpTexture(int32_t t)
{
    return t == DT_VECTOR || t == DT_WAVE || t == DT_WAVE_5 || t == DT_LUMA_Q_VECTOR || t == DT_BAR_GAMUT ||
           t == DT_WAVE_RGB || t == DT_COLOR_CUBE || t == DT_YCBCR_VECTOR || t == DT_YC_PEAK ||
           t == DT_CHANNEL_PLOT || t == DT_LUMA_PEAK;
}

bool isWave(int32_t t)
{
    return t == DT_WAVE || t == DT_WAVE_RGB || t == DT_WAVE_5 || t == DT_YCBCR_VECTOR || t == DT_CHANNEL_PLOT ||
           t == DT_YC_PEAK || t == DT_COLOR_CUBE || t == DT_LUMA_PEAK || t == DT_LUMA_Q_VECTOR;
}

// One trace fills the waveform's rectangle (only luma is not an option
// of the RGB waveform, where its bit belongs to "show illegal").
bool singleTrace(int32_t type, uint32_t flags)
{
    return ((flags & DF_ONLY_LUMA) && type != DT_WAVE_RGB) || (flags & DF_PARADE) || type == DT_YCBCR_VECTOR ||
           type == DT_CHANNEL_PLOT || type == DT_YC_PEAK || type == DT_LUMA_PEAK || type == DT_LUMA_Q_VECTOR ||
           type == DT_COLOR_CUBE;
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
    // The scopes drawn as textured quads scale about the panel's centre.
    const Zoom z{zoom, whole};
    // The plain quads' textures: filtered linearly but for the scopes' own.
    const Draw quad = sharpTexture(type) ? Draw::QuadSharp : Draw::Quad;
    if (type == DT_PICTURE || type == DT_PICTURE_VIEW || type <= 0) {
        // Fitted into the panel, bars above and below or at the sides, as
        // the panel fits the picture the board answers (the texture may be
        // that picture shrunk to the panel).
        const HkxPictureRect at =
            hkxFitPicture(width, height, first.info.answerWidth > 0 ? first.info.answerWidth : first.info.width,
                          first.info.answerHeight > 0 ? first.info.answerHeight : first.info.height);
        const Rect fit{double(at.left), double(at.top), double(at.left + at.width), double(at.top + at.height)};
        place(&out, first, fit, Zoom{}, Draw::Quad);
    } else if (type == DT_VECTOR) {
        const double m = 0.9 * std::min(width, height);
        place(&out, first, {(width - m) / 2, (height - m) / 2, (width + m) / 2, (height + m) / 2}, z, Draw::Shown);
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
            place(&out, planes[p], r, Zoom{zoom, view}, Draw::Shown);
        }
    } else if (type == DT_HISTOGRAM) {
        const Rect s = intRect(structure);
        const int32_t step = word<int32_t>(structure, 5312);
        if (singleBand(flags)) {
            place(&out, first, s, z, quad);
        } else {
            // The texture's thirds one under the other, `step` apart.
            for (int k = 0; k < 3; ++k)
                place(&out, first, {s.l, s.t + k * step, s.r, s.b + k * step}, z, quad, k / 3.0f, (k + 1) / 3.0f);
        }
    } else if (type == DT_CHROMATICITY) {
        // The diagram's points are single texels of a large texture.
        place(&out, first, {word<double>(structure, 0), word<double>(structure, 8), word<double>(structure, 16),
                            word<double>(structure, 24)},
              z, Draw::ShownSoft);
    } else if (type == DT_IP_TIMING || type == DT_AV_SYNC || type == DT_AUDIO_SPECTRUM || type == DT_AUDIO_VECTOR ||
               type == DT_AUDIO_PHASE || type == DT_AUDIO_HISTOGRAM || type == DT_AUDIO_WAVE) {
        place(&out, first, intRect(structure), z, quad);
    } else {
        place(&out, first, whole, z, quad);
    }
    return out;
}
