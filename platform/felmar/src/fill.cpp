#include "fill.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace felmar {
namespace {

// A channel of the trace colour shows the intensity when it is bright.
GLint channelSource(uint32_t colour, int shift)
{
    return ((colour >> shift) & 0xFF) >= 0x80 ? GL_RED : GL_ZERO;
}

} // namespace

bool uploadPlane(const Plane &plane, uint32_t texture)
{
    if (texture == 0 || plane.width <= 0 || plane.height <= 0 || !glIsTexture(texture))
        return false;
    while (glGetError() != GL_NO_ERROR) {
        // Errors of the caller's earlier calls are not the upload's.
    }
    GLint previous = 0, alignment = 4, rowLength = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, plane.r16 ? 2 : 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

    // A BGRA plane goes into storage of the unsized RGBA format, which
    // leaves the driver free to keep the bytes in the board's order: a
    // software renderer that stores GL_RGBA8 as RGBA swaps every pixel of
    // every upload (ten times the cost of the copy for a picture).
    const GLint internal = plane.r16 ? GL_R16 : GL_RGBA;
    const GLenum format = plane.r16 ? GL_RED : GL_BGRA;
    const GLenum type = plane.r16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
    GLint w = 0, h = 0, have = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &have);
    const bool sameStorage = plane.r16 ? have == GL_R16 : have == GL_RGBA || have == GL_RGBA8;
    if (w == plane.width && h == plane.height && sameStorage)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, plane.width, plane.height, format, type, plane.data.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, internal, plane.width, plane.height, 0, format, type, plane.data.data());

    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    if (plane.r16) {
        swizzle[0] = channelSource(plane.colour, 16);
        swizzle[1] = channelSource(plane.colour, 8);
        swizzle[2] = channelSource(plane.colour, 0);
        swizzle[3] = GL_RED; // additive blending weighs the trace by its intensity
    }
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);

    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    glUseProgram(0);
    const bool uploaded = glGetError() == GL_NO_ERROR;
    // The panel draws a plane right after its fill and turns 2D texturing
    // off after each plane of a line mesh: the fill turns it on again. A
    // context without fixed-function texturing refuses it, harmlessly.
    glEnable(GL_TEXTURE_2D);
    while (glGetError() != GL_NO_ERROR) {
    }
    return uploaded;
}

} // namespace felmar
