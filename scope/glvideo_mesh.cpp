// GLVideo: uploading the line meshes into vertex buffers with their row
// tables, and releasing them.
#include "glvideo_private.h"

#include <GL/gl.h>

#include <algorithm>

using namespace panel;

unsigned GLVideo::CalcGeometry(unsigned width, unsigned height, unsigned *buffers, unsigned *counts,
                               int **rowFirst, int **rowCount, unsigned planes, unsigned layout)
{
    planes = std::min<unsigned>(planes, kMeshPlanes);
    const LineMesh mesh = buildLineMesh(width, height, planes, layout, m_drawType);
    PanelContext current(this);
    for (unsigned p = 0; p < mesh.planes.size(); ++p) {
        const MeshPlane &plane = mesh.planes[p];
        delete[] rowFirst[p];
        delete[] rowCount[p];
        rowFirst[p] = new int[plane.rowFirst.size()];
        rowCount[p] = new int[plane.rowCount.size()];
        std::copy(plane.rowFirst.begin(), plane.rowFirst.end(), rowFirst[p]);
        std::copy(plane.rowCount.begin(), plane.rowCount.end(), rowCount[p]);
        counts[p] = unsigned(plane.vertices.size());
        if (!current.ok())
            continue;
        if (buffers[p]) {
            GLuint old = buffers[p];
            glDeleteBuffers(1, &old);
        }
        GLuint name = 0;
        glGenBuffers(1, &name);
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(plane.vertices.size() * sizeof(MeshVertex)),
                     plane.vertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GL_CHECK("CalcGeometry", "glBufferData");
        buffers[p] = name;
    }
    m_meshRows = mesh.rows;
    return buffers[0];
}

void GLVideo::clearMesh()
{
    PanelContext current(this);
    for (int p = 0; p < kMeshPlanes; ++p) {
        delete[] m_meshRowFirst[p];
        delete[] m_meshRowCount[p];
        m_meshRowFirst[p] = nullptr;
        m_meshRowCount[p] = nullptr;
        m_meshCount[p] = 0;
        if (m_meshBuffer[p] && current.ok()) {
            GLuint name = m_meshBuffer[p];
            glDeleteBuffers(1, &name);
        }
        m_meshBuffer[p] = 0;
    }
    m_meshRows = 0;
}
