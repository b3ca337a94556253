#include "linemesh.h"

#include <algorithm>

namespace panel {

namespace {

constexpr unsigned kMaxMeshWidth = 1920;

struct PlaneLayout {
    float bx, cy, hx, ly;
};

PlaneLayout layoutFor(unsigned planes, unsigned layout, float ex, float ey)
{
    if (planes == 1)
        return {0, 0, ex, ey};
    if (planes == 2)
        return {0, 0.5f, ex, ey / 2};
    if (layout == 1)
        return {1.0f / 3, 0, ex / 3, ey};
    if (layout == 3)
        return {0, 0, ex, ey};
    return {0, 1.0f / 3, ex, ey / 3};
}

bool isWaveformType(int type)
{
    return type == 3 || type == 4 || type == 5;
}

bool startsFromPlane(int type)
{
    return isWaveformType(type) || type == 22 || type == 23 || type == 29;
}

} // namespace

LineMesh buildLineMesh(unsigned width, unsigned height, unsigned planes, unsigned layout, int type)
{
    LineMesh mesh;
    if (width > kMaxMeshWidth) {
        width /= 2;
        height /= 2;
    }
    const int W = int(width), H = int(height);
    mesh.rows = H;
    if (planes == 0 || W <= 0 || H <= 0)
        return mesh;
    const float ex = 1.0f / W, ey = 1.0f / H;
    const PlaneLayout pl = layoutFor(planes, layout, ex, ey);
    mesh.planes.resize(planes);
    for (unsigned p = 0; p < planes; ++p) {
        const float k = float(planes - 1 - p);
        const bool halfWidth = (type == 3 || type == 5) && (p == 1 || p == 2);
        const int rowWidth = halfWidth ? W / 2 : W;
        const float sampleStep = halfWidth ? 2.0f / W : ex;
        const float hx = halfWidth ? (layout ? 2.0f / W / 3 : 2.0f / W) : pl.hx;
        const float leftOf = pl.bx * float(p) + kMeshMargin - 0.5f;
        const float leftOk = pl.bx * k + kMeshMargin - 0.5f;
        const float leftStart = startsFromPlane(type) ? leftOf : leftOk;
        const float rightStart = startsFromPlane(type) ? 0.5f - (pl.bx * k + kMeshMargin)
                                                       : 0.5f - (pl.bx * float(p) + kMeshMargin);

        MeshPlane &plane = mesh.planes[p];
        plane.vertices.reserve(size_t(rowWidth) * H);
        plane.rowFirst.assign(H + 1, -1);
        plane.rowCount.assign(H + 1, -1);
        float y = 0.5f - pl.cy * k - kMeshMargin, t = kMeshMargin, s = kMeshMargin;
        float x = isWaveformType(type) ? leftOf : leftOk;
        for (int j = 0; j < H; ++j) {
            plane.rowFirst[j] = j * rowWidth;
            plane.rowCount[j] = rowWidth;
            const bool even = j % 2 == 0;
            for (int i = 0; i < rowWidth; ++i) {
                plane.vertices.push_back({x, y, s, t});
                if (even) {
                    x = std::min(x + hx, kMeshEdge);
                    s = std::min(s + sampleStep, kMeshTexEnd);
                } else {
                    x = std::max(x - hx, -kMeshEdge);
                    s = std::max(s - sampleStep, kMeshMargin);
                }
            }
            x = even ? rightStart : leftStart;
            s = even ? kMeshTexEnd : kMeshMargin;
            y = std::max(y - pl.ly, -kMeshEdge);
            t = std::min(t + ey, kMeshTexEnd);
        }
    }
    return mesh;
}

} // namespace panel
