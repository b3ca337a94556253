#pragma once

// The vertices of the line-mesh scopes: one vertex per video sample walking
// the raster row by row, left to right and back again, each carrying its
// panel position and the texture coordinate of its sample. Building is pure
// (no GL); GLVideo uploads the planes into vertex buffers.

#include <vector>

namespace panel {

struct MeshVertex {
    float x, y, s, t;
};

struct MeshPlane {
    std::vector<MeshVertex> vertices;
    std::vector<int> rowFirst;  // rows + 1 entries, the last -1
    std::vector<int> rowCount;  // rows + 1 entries, the last -1
};

struct LineMesh {
    std::vector<MeshPlane> planes;
    int rows = 0;
};

// Positions stay within +-kMeshEdge, texture coordinates within
// kMeshMargin .. 1 - kMeshMargin.
constexpr float kMeshMargin = 1.0f / 960.0f;
constexpr float kMeshEdge = 0.4989583f;
constexpr float kMeshTexEnd = 0.9989583f;

// Meshes of `planes` planes for a raster of width x height samples, halved
// both ways above 1920 samples wide; `layout` arranges the planes (1 side by
// side, 3 on top of each other, else stacked) and drawType picks the
// half-width chroma planes and the row direction of the waveform family.
LineMesh buildLineMesh(unsigned width, unsigned height, unsigned planes, unsigned layout, int drawType);

} // namespace panel
