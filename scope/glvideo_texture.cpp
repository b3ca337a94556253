// GLVideo: the texture set of the draw type, the board's fill of a plane,
// and releasing the set.
#include "glvideo_private.h"

#include "mediacmdblock.h"

#include <pontel.h>
#include <zivereraz.h>

#include <GL/gl.h>
#include <GL/glext.h>

using namespace panel;

namespace {

constexpr uint32_t kDrawStateMask = MCMD_MASK_VALUES | MCMD_VALID_EXTRA1;

} // namespace

MEDIACMD GLVideo::drawStateRequest() const
{
    MEDIACMD cmd = mediaCmdGet(MCV_DRAW_TYPE, kDrawStateMask);
    cmd.value = m_index;
    cmd.value2 = width();
    cmd.value3 = height();
    return cmd;
}

void GLVideo::setDrawType(int type)
{
    if (type == m_drawType)
        return;
    m_drawType = type;
    m_panX = m_panY = 0;
    m_zoomX = m_zoomY = 1.0f;
}

unsigned GLVideo::getTexture()
{
    if (hasTexture()) {
        if (m_textureViewWidth == m_viewWidth && m_textureViewHeight == m_viewHeight)
            return m_drawtexture[0];
        clearTexture();
    }
    PanelContext current(this);
    if (!current.ok())
        return m_drawtexture[0];

    MEDIACMD cmd = drawStateRequest();
    SetMode(&cmd);
    m_gratBrightness = uint32_t(cmd.extra1);
    m_pixelType = pixelTypeFromAnswer(cmd.extra2);
    if (cmd.value == 0 || cmd.value == -1 || m_index == -1) {
        m_drawType = DT_PICTURE;
        m_graticuleClass = GRAT_NONE;
    } else {
        setDrawType(cmd.value);
    }
    resetGraticule();

    const TextureSet set = textureSetFor(m_drawType, m_drawFlags, m_videoWidth, m_videoHeight);
    GLuint names[kTextures] = {};
    glGenTextures(set.count, names);
    const GLenum genError = glGetError();
    if (genError != GL_NO_ERROR)
        showErr("getTexture", "glGenTextures", genError);
    for (int i = 0; i < set.count; ++i)
        m_drawtexture[i] = names[i];
    ++m_textureSets;
    if (m_index == -1)
        ErrOut("\nGenTexture(MainVideo, texture=%d) ", int(m_drawtexture[0]));
    else
        ErrOut("\nGenTexture(quad=%d, texture=%d) ", m_index, int(m_drawtexture[0]));

    const GLint filter = set.linear ? GL_LINEAR : GL_NEAREST;
    for (int i = 0; i < set.count; ++i) {
        glBindTexture(GL_TEXTURE_2D, names[i]);
        GL_CHECK("getTexture", "glBindTexture");
        ::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        GL_CHECK("getTexture", "glTexEnvi(GL_TEXTURE_ENV");
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        GL_CHECK("getTexture", "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER)");
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        GL_CHECK("getTexture", "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER)");
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_BORDER);
        GL_CHECK("getTexture", "glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_BORDER)");
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        GL_CHECK("getTexture", "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER)");
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        GL_CHECK("getTexture", "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER)");
        glTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_BORDER);
        GL_CHECK("getTexture", "glTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_BORDER)");
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        GL_CHECK("getTexture", set.linear ? "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR)"
                                          : "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST)");
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        GL_CHECK("getTexture", set.linear ? "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR)"
                                          : "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST)");
        const TextureSpec &plane = i == 0 ? set.plane0 : set.planes12;
        if (plane.internalFormat == 0 || plane.width <= 0 || plane.height <= 0)
            continue;
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(plane.internalFormat), plane.width, plane.height, 0,
                     plane.format, m_pixelType, nullptr);
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR)
            ErrOut("\nresizeGL-glTexImage2D-Error=%d,0x%x ", int(error), unsigned(error));
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    m_textureViewWidth = m_viewWidth;
    m_textureViewHeight = m_viewHeight;
    return m_drawtexture[0];
}

int GLVideo::fillTexture(unsigned int plane)
{
    if (plane >= kTextures)
        return 0;
    // The texture already holds the board's image (of this frame, or the
    // same image of a still source): uploading it again would change no pixel.
    FillStamp stamp;
    BoardFrame board;
    if (m_channel) {
        board = boardFrame();
        const uint64_t frame = board.haveImage ? (uint64_t(1) << 32 | board.image) : board.time;
        stamp = {true, frame, m_textureSets, m_drawtexture[plane], m_zoomX, m_zoomY};
        if (stamp == m_filled[plane]) {
            m_answers.answered(vsyncGetCurMs(), board.time);
            return 1;
        }
    }
    MEDIACMD cmd = fillRequest(int(plane), m_drawtexture[plane], m_index, m_zoomX, m_zoomY);
    SetMode(&cmd);
    if (hasTexture() && fillNeedsNewSize(cmd.value2, cmd.value3, m_videoWidth, m_videoHeight)) {
        clearTexture();
        m_videoWidth = uint32_t(cmd.value2);
        m_videoHeight = uint32_t(cmd.value3);
        getTexture();
        refillRequest(&cmd, m_drawtexture[plane], m_index);
        SetMode(&cmd);
    }
    if (cmd.value == 0) {
        // Nothing drawn: the next tick draws again whatever the board's image.
        m_filled[plane] = FillStamp{};
        ++m_emptyFills;
        return 0;
    }
    // The board names the image it filled: an image computed ahead may be
    // older than the newest, which the next tick then asks for.
    const bool named = stamp.valid && (stamp.frame >> 32) != 0 && cmd.extra3 != -1;
    if (named)
        stamp.frame = uint64_t(1) << 32 | uint32_t(cmd.extra3);
    stamp.textureSets = m_textureSets;
    stamp.texture = m_drawtexture[plane];
    m_filled[plane] = stamp;
    m_answers.answered(vsyncGetCurMs(), board.time);
    glGetError();
    glGetError();
    return 1;
}

void GLVideo::clearTexture()
{
    PanelContext current(this);
    ++m_textureSets;
    forgetShownImage();
    for (uint32_t &name : m_drawtexture) {
        if (name == kNoTexture)
            continue;
        if (current.ok()) {
            GLuint gl = name;
            glDeleteTextures(1, &gl);
            GL_CHECK("~GLVideo", "glDeleteTextures");
        }
        name = kNoTexture;
    }
}

void GLVideo::resetTexture()
{
    if (hasTexture())
        clearTexture();
    getTexture();
}
