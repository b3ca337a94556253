/*
 * Computes one quad per plane for a line-mesh scope. buildLineMesh halves a wide raster, picks one
 * arrangement from the plane count and layout, then derives each quad from the plane's index, with
 * the type deciding the order side by side and the sample counts.
 */
#include "linemesh.h"

#include <drawflags.h>

namespace panel {

namespace {

constexpr unsigned kMaxMeshWidth = 1920;

bool isWaveformType(int type)
{
    return type == DT_WAVE || type == DT_WAVE_RGB || type == DT_WAVE_5;
}

bool startsFromPlane(int type)
{
    return isWaveformType(type) || type == DT_YCBCR_VECTOR || type == DT_CHANNEL_PLOT || type == DT_LUMA_PEAK;
}

} // namespace

LineMesh buildLineMesh(unsigned width, unsigned height, unsigned planes, unsigned layout, int type)
{
    LineMesh mesh;
    if (width > kMaxMeshWidth) {
        width /= 2;
        height /= 2;
    }
    mesh.rows = int(height);
    // Returns no quads, but rows is already set.
    if (planes == 0 || width == 0 || height == 0)
        return mesh;
    const bool sideBySide = planes == 3 && layout == 1;
    // Two planes are stacked whatever the layout says; one plane, or four and more, cover the full
    // area each.
    const bool stacked = planes == 2 || (planes == 3 && layout != 1 && layout != 3);
    const float partW = sideBySide ? 1.0f / 3 : 1.0f;
    const float partH = stacked ? 1.0f / float(planes) : 1.0f;
    mesh.planes.resize(planes);
    for (unsigned p = 0; p < planes; ++p) {
        // Side by side, the waveforms put plane 0 on the left, the others
        // on the right; stacked, the last plane is on top.
        const unsigned k = planes - 1 - p;
        const unsigned column = startsFromPlane(type) ? p : k;
        PlaneQuad &q = mesh.planes[p];
        q.left = sideBySide ? partW * float(column) - 0.5f : -0.5f;
        q.right = q.left + partW;
        q.top = stacked ? 0.5f - partH * float(k) : 0.5f;
        // y points upward, so bottom is the smaller value.
        q.bottom = q.top - partH;
        const bool halfWidth = (type == DT_WAVE || type == DT_WAVE_5) && (p == 1 || p == 2);
        q.samples = (halfWidth ? width / 2 : width) * height;
    }
    return mesh;
}

} // namespace panel
