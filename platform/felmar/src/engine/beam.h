// The trace's spot: a scope's beam lights a few pixels around each point it
// hits, so a lone sample (one colour bar on the vectorscope, one level of
// a flat field on a waveform) shows as a visible dot at its full value.
#pragma once

#include "engine/plane.h"
#include "engine/structures.h"
#include "engine/threadpool.h"

#include <cstdint>
#include <vector>

namespace felmar {

// The draw types whose planes are traces that get the beam's spot after
// their kernel has drawn them (the panel's line-mesh scopes). The plots are
// not among them: the channel plot and Y/C peak kernels draw the spot while
// their planes' rows are in the cache, and the luma peak has none.
bool isTrace(int32_t type);
// Whether a panel of the draw type and flags gets 16-bit intensity planes;
// the options that colour a trace (show illegal, the vector's colour trace)
// make BGRA planes instead.
bool hasIntensityPlanes(int32_t type, uint32_t flags);

// The spot's size in samples of a plane of `count` planes of a panel laid
// out as `layout`: at least kBeamPixels screen pixels each way where the
// panel shows the plane, odd, and within kMaxBeamSamples.
constexpr int kBeamPixels = 3;
constexpr int kMaxBeamSamples = 15;
void beamSpot(const Layout &layout, int count, const Plane &plane, int *spotW, int *spotH);
// The spot of the chromaticity diagram's plane (square) in its panel.
int diagramSpot(const Layout &layout);

// Each sample of an intensity plane becomes the brightest sample within
// the spot around it. `scratch` is reused between calls.
void spreadBeam(Plane *plane, int spotW, int spotH, ThreadPool &pool, std::vector<uint16_t> *scratch);

// For kernels that spread their own planes while they are in the cache:
// each sample of a row `w` long becomes the brightest within `rx` of it
// along the row (the window clipped at the row's ends); and a small plane
// `w` x `h` of bytes (the high bytes of a kernel's block of intensities)
// spread by the spot into `out` on one thread, through `across` of the same
// size.
void spreadRow(const uint16_t *in, int w, int rx, uint16_t *out);
void spreadBlock(const uint8_t *in, int w, int h, int spotW, int spotH, uint8_t *across, uint8_t *out);

} // namespace felmar
