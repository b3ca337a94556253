// GLVideo: the texture set of the draw type, the board's fill of a plane,
// and releasing the set.
#include "glvideo_private.h"

#include "debuglog.h"

#include <pontel.h>
#include <zivereraz.h>

#include <GL/gl.h>
#include <GL/glext.h>

using namespace panel;

// Keeps the panel's GL textures matched to the board's draw type and the view size, and has the
// board fill them one plane at a time. getTexture returns early for a set made for the current
// view; otherwise it asks the board for its draw state, then renews or rebuilds the set.
// fillTexture compares a stamp of frame and zoom first, so an image already held is not requested
// again. Both share m_textures, the draw type and the video size, and a fill that reports another
// size goes back through clearTexture and getTexture. Requests built here do nothing until
// SetMode, which writes the answer into the same command.
MEDIACMD GLVideo::drawStateRequest() const
{
    return board::drawStateQuery(m_index, width(), height());
}

// Pan and zoom go back to neutral only on a real change of type, so a board that repeats the
// current type does not disturb the user's view.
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
    const QSize view{int(m_viewWidth), int(m_viewHeight)};
    if (hasTexture() && m_textures.madeFor(view))
        return texture(0);
    // From here on GL objects may be made or deleted, and the caller need not be inside a widget
    // callback.
    PanelContext current(this);
    if (!current.ok()) {
        if (hasTexture())
            clearTexture();
        return texture(0);
    }

    // SetMode overwrites the request: afterwards value is the draw type, extra1 the graticule
    // brightness and extra2 the code for the pixel type.
    MEDIACMD cmd = drawStateRequest();
    SetMode(&cmd);
    m_gratBrightness = uint32_t(cmd.extra1);
    m_pixelType = pixelTypeFromAnswer(cmd.extra2);
    // An answer of 0 or -1, or a panel with index -1, means a plain picture without graticule. The
    // type is assigned directly here, so unlike setDrawType this path leaves pan and zoom alone.
    if (cmd.value == 0 || cmd.value == -1 || m_index == -1) {
        m_drawType = DT_PICTURE;
        m_graticuleClass = GRAT_NONE;
    } else {
        setDrawType(cmd.value);
    }
    resetGraticule();

    // Has to follow the draw-state answer, because the planes' formats and sizes depend on the
    // draw type just stored.
    const TextureSet set = textureSetFor(m_drawType, m_drawFlags, m_videoWidth, m_videoHeight);
    // When the existing textures can serve the new set and view they are kept, and only the record
    // of the shown image is dropped.
    if (m_textures.renew(set, view)) {
        forgetShownImage();
        return texture(0);
    }
    if (hasTexture())
        clearTexture();
    GLuint names[kTextures] = {};
    glGenTextures(set.count, names);
    const GLenum genError = glGetError();
    if (genError != GL_NO_ERROR)
        showErr("getTexture", "glGenTextures", genError);
    m_textures.adopt(names, set, view);
    if (kDebugLog) {
        if (m_index == -1)
            ErrOut("\nGenTexture(MainVideo, texture=%d) ", int(texture(0)));
        else
            ErrOut("\nGenTexture(quad=%d, texture=%d) ", m_index, int(texture(0)));
    }

    const GLint filter = set.linear ? GL_LINEAR : GL_NEAREST;
    for (int i = 0; i < set.count; ++i) {
        // The parameter and image calls on GL_TEXTURE_2D below act on whichever texture is bound,
        // so each name is bound before it is set up.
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
        // Plane 0 has its own format and size, the later ones share one: in a set of three,
        // textures 1 and 2 both use planes12.
        const TextureSpec &plane = i == 0 ? set.plane0 : set.planes12;
        // A plane without a format or with an empty size keeps its name and parameters but gets no
        // storage.
        if (plane.internalFormat == 0 || plane.width <= 0 || plane.height <= 0)
            continue;
        // The null pointer reserves storage without uploading pixels, so the contents are
        // undefined until fillTexture has the board fill them.
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(plane.internalFormat), plane.width, plane.height, 0,
                     plane.format, m_pixelType, nullptr);
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR)
            ErrOut("\nresizeGL-glTexImage2D-Error=%d,0x%x ", int(error), unsigned(error));
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture(0);
}

// Returns 1 when the plane holds an image, newly filled or already there, and 0 for a plane out of
// range or a fill that drew nothing. A negative number converted to unsigned is large and is
// rejected too.
int GLVideo::fillTexture(unsigned int plane)
{
    if (plane >= kTextures)
        return 0;
    // The texture already holds the board's image (of this frame, or the
    // same image of a still source): uploading it again would change no pixel.
    PanelTextures::Stamp stamp;
    BoardFrame board;
    if (m_channel) {
        board = boardFrame();
        // The frame is identified by the image the board names, or by the board's time when it has
        // no image to name.
        const uint64_t frame = board.haveImage ? PanelTextures::namedFrame(board.image) : board.time;
        stamp = m_textures.stampFor(int(plane), frame, m_zoomX, m_zoomY);
        if (m_textures.holds(int(plane), stamp)) {
            m_answers.answered(vsyncGetCurMs(), board.time);
            return 1;
        }
    }
    MEDIACMD cmd = board::fillRequest(int(plane), texture(int(plane)), m_index, m_zoomX, m_zoomY);
    SetMode(&cmd);
    // The order matters. Clearing first keeps getTexture from returning the old set early, and the
    // new video size must be in place before getTexture computes the planes from it.
    if (hasTexture() && fillNeedsNewSize(cmd.value2, cmd.value3, m_videoWidth, m_videoHeight)) {
        clearTexture();
        // Through SetVideoSize: the overlays' picture rectangle follows.
        SetVideoSize(uint32_t(cmd.value2), uint32_t(cmd.value3));
        getTexture();
        // The rebuild may have changed the texture names, so the name is looked up again instead
        // of reusing the one in the first request.
        board::refillRequest(&cmd, texture(int(plane)), m_index);
        SetMode(&cmd);
        // The set's draw-state poll tells the board the panel's own size,
        // which may differ from the one the scope view's record gave it:
        // the refill's image is the one the textures hold.
        if (fillNeedsNewSize(cmd.value2, cmd.value3, m_videoWidth, m_videoHeight)) {
            m_videoWidth = uint32_t(cmd.value2);
            m_videoHeight = uint32_t(cmd.value3);
        }
    }
    if (cmd.value == 0) {
        // Nothing drawn: the next tick draws again whatever the board's image.
        m_textures.unfilled(int(plane));
        ++m_emptyFills;
        return 0;
    }
    // The board names the image it filled: an image computed ahead may be
    // older than the newest, which the next tick then asks for.
    const bool named = stamp.valid && PanelTextures::isNamed(stamp.frame) && cmd.extra3 != -1;
    if (named)
        stamp.frame = PanelTextures::namedFrame(uint32_t(cmd.extra3));
    // The stamp was taken before a possible rebuild. Set and texture are refreshed so that it
    // describes the texture really filled.
    stamp.set = m_textures.sets();
    stamp.texture = texture(int(plane));
    m_textures.filled(int(plane), stamp);
    m_answers.answered(vsyncGetCurMs(), board.time);
    // Each call returns and clears one pending GL error; left standing, it would be blamed on the
    // next checked call.
    glGetError();
    glGetError();
    return 1;
}

// hasTexture is read before the release, since afterwards it could no longer tell whether there
// was anything to delete. Without a context, release gets a null panel.
void GLVideo::clearTexture()
{
    PanelContext current(this);
    forgetShownImage();
    const bool any = hasTexture();
    m_textures.release(current.ok() ? this : nullptr);
    if (current.ok() && any)
        GL_CHECK("~GLVideo", "glDeleteTextures");
}

// Forgetting the view makes getTexture's early return fail, which forces a new draw-state query
// even at an unchanged size.
void GLVideo::resetTexture()
{
    m_textures.forgetView();
    getTexture();
}
