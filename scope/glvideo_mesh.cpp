// GLVideo: where the planes of a line-mesh scope go, and forgetting them.
#include "glvideo_private.h"

#include <algorithm>

using namespace panel;

// Slots past the planes built are reset too, so going from three planes to one leaves no quad of
// the old layout behind.
unsigned GLVideo::CalcGeometry(unsigned width, unsigned height, unsigned planes, unsigned layout)
{
    planes = std::min<unsigned>(planes, kMeshPlanes);
    const LineMesh mesh = buildLineMesh(width, height, planes, layout, m_drawType);
    for (unsigned p = 0; p < kMeshPlanes; ++p) {
        m_meshQuad[p] = p < mesh.planes.size() ? mesh.planes[p] : PlaneQuad{};
        m_meshCount[p] = m_meshQuad[p].samples;
    }
    m_meshRows = mesh.rows;
    return m_meshCount[0];
}

// Zero counts make meshPlanesToDraw call CalcGeometry at the next paint that draws the mesh.
void GLVideo::clearMesh()
{
    for (int p = 0; p < kMeshPlanes; ++p) {
        m_meshQuad[p] = PlaneQuad{};
        m_meshCount[p] = 0;
    }
    m_meshRows = 0;
}
