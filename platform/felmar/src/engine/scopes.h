// The video scopes the board computes from a frame: the picture, the
// waveforms, the vectorscope, the histogram, the chromaticity diagram and
// the bar gamut. Every function splits its work over the pool and writes
// only into buffers it was given, so nothing is allocated per pixel.
#pragma once

#include "engine/density.h"
#include "engine/hsfiles.h"
#include "engine/plane.h"
#include "engine/threadpool.h"
#include "video/colour.h"
#include "video/frame.h"

#include <array>
#include <mutex>
#include <vector>

namespace felmar {

struct MonitorSettings;

// What a scope looks at: the frame's active region and how to read it.
struct ScopeSource {
    const Frame *frame = nullptr;
    int left = 0, right = 0, top = 0, bottom = 0; // right and bottom one past
    Matrix matrix = Matrix::Bt709;
    int32_t transfer = kTransferSdr;
    const MonitorSettings *monitor = nullptr; // the picture's display mode
    int intensity = 50; // percent
    // The panel's draw type and draw-flag word: the options the scopes
    // honour (0: none, as a scope of its own without a panel).
    int32_t type = 0;
    uint32_t flags = 0;
    const HsTables *hs = nullptr; // the H/S scope's tables

    static ScopeSource whole(const Frame &f);
};

enum class Component { Y, Cb, Cr, R, G, B };

// Parts of a loop whose workers count into large counters of their own
// (a plane's worth): every copy is summed and set back to zero, which
// costs more than a third thread's share of the counting saves.
constexpr unsigned kCountingParts = 2;
// A pass over fewer cells than this runs on the calling thread alone:
// waking the pool's threads costs more CPU time than sharing it saves.
constexpr size_t kPoolCells = size_t(1) << 20;
ThreadPool &poolFor(ThreadPool &pool, size_t cells);

// Reusable counters of the scopes that add up a whole frame (one set per
// engine): each pool thread counts into a copy of its own, and the copies
// of the threads that took part are summed.
class ScopeScratch {
public:
    // Starts a pass of `cells` counters for the pool's threads.
    void begin(unsigned workers, size_t cells);
    // Worker `worker`'s counters, cleared on its first call in the pass.
    uint32_t *counters(unsigned worker);
    // The counters of the workers that counted in the pass, to be summed.
    std::vector<const uint32_t *> counted() const;
    // The caller set every counter of worker `worker` back to zero while
    // summing them (a scope that knows which it lit): the next pass finds
    // them cleared.
    void zeroed(unsigned worker);

private:
    size_t m_cells = 0;
    std::vector<std::vector<uint32_t>> m_counters;
    std::vector<uint8_t> m_used;  // per worker: counted in this pass
    std::vector<uint8_t> m_clear; // per worker: every counter is zero
};

// The picture in BGRA at the frame's raster, shown as the monitor mode says.
void drawPicture(const ScopeSource &src, ThreadPool &pool, Plane *out);
// One row of the plain picture (monitor mode off) in BGRA.
void pictureRow(const ScopeSource &src, int row, uint32_t *out);
// Writes "NO SIGNAL" over a picture (BGRA) of an input without a signal.
void markNoSignal(Plane *out);

// Column x level density of one component into an intensity plane already
// sized; code 1023 on the top row, code 0 on the bottom one.
void drawWaveform(const ScopeSource &src, ThreadPool &pool, Component c, Plane *out);
// Several components, each into its own plane, in one run of the pool.
void drawWaveforms(const ScopeSource &src, ThreadPool &pool, const Component *c, Plane *const *out, int count);
// R, G and B at once into three planes of one width.
void drawRgbWaveforms(const ScopeSource &src, ThreadPool &pool, Plane *out[3]);
// The counts the two before draw their planes from, by the same counting,
// into counts already sized as the planes would be.
void countWaveforms(const ScopeSource &src, ThreadPool &pool, const Component *c, CellCounts *const *out, int count);
void countRgbWaveforms(const ScopeSource &src, ThreadPool &pool, CellCounts *out[3]);
// Several components overlaid in one intensity plane.
void drawOverlayWaveform(const ScopeSource &src, ThreadPool &pool, const Component *c, int count, Plane *out);
// "Show illegal": an intensity plane of a waveform becomes BGRA, its
// levels outside the legal range (chroma: of the chroma range) in the
// warning colour and the others in the plane's trace colour.
// The rows are shared out over `pool` when one is given.
void markIllegal(const ScopeSource &src, bool chroma, Plane *plane, ThreadPool *pool = nullptr);

// Chroma density into a square plane: Cb to the right, Cr up. An
// intensity plane, or with the colour trace a BGRA plane (resized here)
// whose cells take the colour of their chroma.
void drawVector(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Plane *out);
// The counts drawVector draws its plane from, by the same counting, into
// counts of the plane's size (`out`'s width as the plane's, resized here).
void countVector(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, CellCounts *out);
// Where a chroma pair lands in a vector plane of `size` pixels.
void vectorPosition(double cb, double cr, int size, double *x, double *y);

// Code counts of three components: Y Cb Cr, R G B or H S V (mode 0, 1, 2).
using HistogramCounts = std::array<std::array<uint32_t, 1024>, 3>;
void histogramCounts(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, int mode,
                     HistogramCounts *counts);
// Bands of bandW x bandH, one per component, stacked (BGRA). The word's
// options: overlap (the three components in one band), colour, light
// spectra; the H/S scope's calibration and curve from `hs`. The rows are
// shared out over `pool` when one is given.
void drawHistogram(const HistogramCounts &counts, int bands, int bandW, int bandH, int mode, Plane *out,
                   uint32_t flags = 0, const HsTables *hs = nullptr, ThreadPool *pool = nullptr);

// What a drawer of chromaticity diagrams knows of the planes it drew on a
// plain background: drawing into one of them again, only the rows lit then
// and now are written, the others holding the background still. Only for
// planes that nothing else draws into (a buffer cleared or made anew since
// shows it at its corners, which no cell lights, and is drawn whole).
class DiagramMemory {
public:
    // Whether `plane` holds `plain` outside the rows of cells [*first,
    // *last] that its last drawing lit (both set then).
    bool plainSince(const Plane &plane, uint32_t plain, int *first, int *last) const;
    // `plane` was drawn, on `plain` (0: not a plain background), lighting
    // rows of cells [first, last].
    void drew(const Plane &plane, uint32_t plain, int first, int last);

private:
    struct Drawing {
        const uint8_t *data = nullptr;
        uint32_t plain = 0;
        int first = 0, last = -1;
    };
    mutable std::mutex m_mutex;
    std::array<Drawing, 8> m_drawings{};
    size_t m_next = 0;
};

// CIE 1931 xy of linear light into a 1024 x 1024 BGRA plane.
constexpr int kCieSize = 1024;
constexpr double kCieXRange = 0.8, kCieYRange = 0.9;
// `spot`: the trace's spot in plane pixels (the light display's points
// are widened to it; see beamSpot).
void drawChromaticity(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Plane *out, int spot = 1,
                      DiagramMemory *memory = nullptr);
// The counts it draws from, by the same counting: the pixels in each cell
// of the diagram, one cell per 2 x 2 pixels of its plane.
void countChromaticity(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, CellCounts *out);

// Shares of the active pixels whose R', G', B' lie above 100 % and below
// 0 %: R above, R below, G above, G below, B above, B below.
void gamutShares(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, double share[6]);

} // namespace felmar
