/*
 * Builds the lines and labelled boxes laid over the plots, in panel pixels, from the trace
 * rectangle of a finished layout. plotGraticule chooses by plot type: the level plots put percent
 * marks on the axis from peakAxis, which drawPeak also uses, so marks and trace agree; the YCbCr
 * vector has a geometry of its own, and two types are passed on to their own functions. Labels
 * gather in one list whose order matters, because a bar target's label is moved away from those
 * already there.
 */
#include "engine/plots.h"

#include "input/testsignal.h"

#include <algorithm>
#include <cmath>

namespace felmar {

namespace {

constexpr double kBlack = kPlotBlack, kWhite = kPlotWhite, kSpan = kWhite - kBlack;

// Codes of a percentage of black ... white.
double codeOf(double percent)
{
    // Percentages outside 0 to 100 are valid and run past black and white: the span is 876 codes,
    // so -50 gives -374 and 150 gives 1378.
    return kBlack + percent * kSpan / 100;
}

// A label box at the left of the trace, centred on y.
PlotGraticule::Label scaleLabel(const Layout &l, const std::string &text, double y)
{
    // The box reaches 7 * s above and below its centre, so the clamp keeps it at least s pixels
    // inside the panel when a mark lies at the very edge. The panel must be at least 16 * s high,
    // since std::clamp needs its lower bound not to exceed the upper.
    const int s = l.labelScale, c = std::clamp(int(std::lround(y)), 8 * s, l.panelH - 8 * s);
    return {text, {2, c - 7 * s, l.rectL - 4, c + 7 * s}};
}

// A caption in the top right corner of the area starting at `top`.
PlotGraticule::Label caption(const Layout &l, const std::string &text, double top)
{
    const int s = l.labelScale, w = (8 * int(text.size()) + 8) * s, t = int(top) + 2;
    return {text, {l.rectR - w - 2, t, l.rectR - 2, t + 15 * s}};
}

// The percent marks of a level axis over [top, top + height): black and
// white solid, the others dashed.
void levelMarks(const Layout &l, const PlotAxis &axis, double top, double height, const std::vector<int> &percents,
                PlotGraticule *g)
{
    for (int p : percents) {
        const double y = axis.y(codeOf(p), top, height);
        g->lines.push_back({double(l.rectL), y, double(l.rectR), y, p != 0 && p != 100});
        g->labels.push_back(scaleLabel(l, std::to_string(p), y));
    }
}

// The YCbCr vector: luma up from the centre against Cb above, down against
// Cr below; a code's place across the trace and along each half.
struct LightningGeometry {
    // The added 0.5 puts a code in the middle of its 1/1024 share of the length. With a half of
    // 512 pixels, luma 940 lies 470.25 pixels from the centre line.
    double left, width, mid, half;
    double x(double chroma) const { return left + (chroma + 0.5) * width / 1024; }
    double yTop(double luma) const { return mid - (luma + 0.5) * half / 1024; }
    double yBottom(double luma) const { return mid + (luma + 0.5) * half / 1024; }
};

LightningGeometry lightningOf(const Layout &l)
{
    // Dividing by 2.0 keeps the half pixel of an odd height, so both halves stay equal.
    const double half = (l.rectB - l.rectT) / 2.0;
    return {double(l.rectL), double(l.rectR - l.rectL), l.rectT + half, half};
}

void ycbcrGraticule(const Layout &l, PlotGraticule *g)
{
    const LightningGeometry geo = lightningOf(l);
    g->lines.push_back({double(l.rectL), geo.mid, double(l.rectR), geo.mid, false});
    g->lines.push_back({geo.x(512), double(l.rectT), geo.x(512), geo.mid, true});
    g->lines.push_back({geo.x(512), geo.mid, geo.x(512), double(l.rectB), true});
    for (double y : {geo.yTop(kWhite), geo.yBottom(kWhite)})
        g->lines.push_back({double(l.rectL), y, double(l.rectR), y, true});
    g->labels.push_back(scaleLabel(l, "100", geo.yTop(kWhite)));
    g->labels.push_back(scaleLabel(l, "0", geo.mid));
    g->labels.push_back(scaleLabel(l, "100", geo.yBottom(kWhite)));
    g->labels.push_back(caption(l, "Y/Cb", l.rectT));
    const int s = l.labelScale;
    g->labels.push_back({"Y/Cr", {l.rectR - 2 - 40 * s, l.rectB - 2 - 15 * s, l.rectR - 2, l.rectB - 2}});
    // The targets of the marks choice: a cross per bar and half; with both
    // sets the labels go to the 75 % targets.
    const bool show100 = !(l.flags & DF_MARKS100_OFF), show75 = !(l.flags & DF_MARKS75_OFF);
    // Set 0 holds the 100 % targets and set 1 the 75 % ones. The flags switch sets off, so with
    // neither flag set both are drawn.
    for (int set = 0; set < 2; ++set) {
        if (!(set == 0 ? show100 : show75))
            continue;
        const double level = set == 0 ? 1.0 : 0.75, arm = set == 0 ? 5 : 4;
        const bool labelled = set == 1 || !show75;
        for (const BarTarget &t : kBarTargets) {
            const BarCodes c = barCodes(t.bar, level);
            // One bar gives two points at the same distance from the centre line: its Cb in the
            // upper half and its Cr in the lower.
            const double pts[2][2] = {{geo.x(c.cb), geo.yTop(c.y)}, {geo.x(c.cr), geo.yBottom(c.y)}};
            for (const auto &p : pts) {
                g->lines.push_back({p[0] - arm, p[1], p[0] + arm, p[1], false});
                g->lines.push_back({p[0], p[1] - arm, p[0], p[1] + arm, false});
                if (!labelled)
                    continue;
                // Above right of the target, else where the labels before
                // it leave room: above left, below right, below left.
                const int right = int(std::lround(p[0] + arm + 2)), left = int(std::lround(p[0] - arm - 2)) - 20 * s;
                // The box is 14 * s high, so either choice leaves about two pixels to the cross:
                // at scale 1 with an arm of 4, above spans y - 16 to y - 2 and below starts at y +
                // 2.
                const int above = int(std::lround(p[1] - arm - 12 * s)), below = int(std::lround(p[1] + 2));
                PlotGraticule::Label label{t.label, {right, above, right + 20 * s, above + 14 * s}};
                // The present place is tested before each move, so the first free one is kept. The
                // last, below left, is taken untested: a label is placed even where all four are
                // crowded.
                for (const auto &[bl, bt] : {std::pair{left, above}, {right, below}, {left, below}}) {
                    if (!overlapsAny(label, g->labels))
                        break;
                    label.box[0] = bl;
                    label.box[1] = bt;
                    label.box[2] = bl + 20 * s;
                    label.box[3] = bt + 14 * s;
                }
                g->labels.push_back(label);
            }
        }
    }
}

} // namespace

bool isPlot(int32_t type)
{
    return type == DT_YCBCR_VECTOR || type == DT_CHANNEL_PLOT || type == DT_YC_PEAK || type == DT_LUMA_PEAK ||
           type == DT_LUMA_Q_VECTOR || type == DT_COLOR_CUBE;
}

bool isTwoPlanePlot(int32_t type, uint32_t flags)
{
    return type == DT_YCBCR_VECTOR || (type == DT_CHANNEL_PLOT && !(flags & DF_ONLY_LUMA));
}

// Boxes that merely share an edge do not count as overlapping, as the comparisons are strict.
bool overlapsAny(const PlotGraticule::Label &label, const std::vector<PlotGraticule::Label> &others)
{
    const int *a = label.box;
    for (const PlotGraticule::Label &o : others) {
        const int *b = o.box;
        if (a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3])
            return true;
    }
    return false;
}

PlotAxis peakAxis(bool chroma)
{
    // The luma axis spans 1024 codes with half a code beyond each end, so at a height of 1024 code
    // 1023 falls at 0.5, the middle of the top row. The chroma axis spans 1752 codes, which puts
    // white a quarter of the way down and black three quarters. Changing either range moves the
    // trace and its marks together.
    return chroma ? PlotAxis{codeOf(-50), codeOf(150)} : PlotAxis{-0.5, 1023.5};
}

PlotGraticule plotGraticule(const Layout &l)
{
    PlotGraticule g;
    const double top = l.rectT, height = l.rectB - l.rectT;
    switch (l.type) {
    case DT_YCBCR_VECTOR:
        ycbcrGraticule(l, &g);
        break;
    case DT_CHANNEL_PLOT:
        if (l.flags & DF_ONLY_LUMA) {
            levelMarks(l, peakAxis(false), top, height, {0, 50, 100}, &g);
            g.labels.push_back(caption(l, "Y", top));
        } else {
            // Both halves repeat the full luma axis at half the height. With top 0 and height 400,
            // the 100 % mark lies near 16.3 in the upper half and 216.3 in the lower.
            levelMarks(l, peakAxis(false), top, height / 2, {0, 50, 100}, &g);
            levelMarks(l, peakAxis(false), top + height / 2, height / 2, {0, 50, 100}, &g);
            g.lines.push_back({double(l.rectL), top + height / 2, double(l.rectR), top + height / 2, false});
            g.labels.push_back(caption(l, "RGB", top));
            g.labels.push_back(caption(l, "Y", top + height / 2));
        }
        break;
    case DT_YC_PEAK:
        levelMarks(l, peakAxis(true), top, height, {-50, 0, 50, 100, 150}, &g);
        g.labels.push_back(caption(l, "Y+C/Y-C", top));
        break;
    case DT_LUMA_PEAK:
        levelMarks(l, peakAxis(false), top, height, {0, 50, 100}, &g);
        g.labels.push_back(caption(l, "LUMA PEAK", top));
        break;
    case DT_LUMA_Q_VECTOR:
        lumaQGraticule(l, &g);
        break;
    case DT_COLOR_CUBE:
        colourCubeGraticule(l, &g);
        break;
    // Other types get an empty graticule.
    default:
        break;
    }
    return g;
}

} // namespace felmar
