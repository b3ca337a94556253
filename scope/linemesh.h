#pragma once

// Where the planes of a line-mesh scope lie. Each plane is shown whole as
// one textured quad, texel for texel the board's image (which the board
// computes of the active region alone): the quad spans the plane's part of
// the trace area. Building is pure (no GL).

#include <vector>

namespace panel {

// A plane's place in the trace area: -0.5 .. 0.5 both ways, y upward. The
// texture's top row is at `top`, its left column at `left`.
struct PlaneQuad {
    float left = 0, right = 0, top = 0, bottom = 0;
    unsigned samples = 0; // columns x rows the plane shows
};

struct LineMesh {
    std::vector<PlaneQuad> planes;
    int rows = 0;
};

// The planes of `planes` planes for a raster of width x height samples,
// halved both ways above 1920 samples wide; `layout` arranges the planes
// (1 side by side, 3 on top of each other, else stacked, the last plane
// on top) and drawType picks the half-width chroma planes and the order
// of planes side by side.
LineMesh buildLineMesh(unsigned width, unsigned height, unsigned planes, unsigned layout, int drawType);

} // namespace panel
