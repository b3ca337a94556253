// GLVideo: viewport, scene rectangle, quad placement, pan and zoom, and the
// video size and rate the scope view gives the panel.
#include "glvideo_private.h"

#include <zivereraz.h>

#include <GL/gl.h>

#include <cstring>

using namespace panel;

namespace {

constexpr int kPostResizeMs = 5;

// The structure's rectangle as four signed 32-bit words or four doubles.
void rectangleOf(const std::vector<uint32_t> &words, double r[4])
{
    for (int i = 0; i < 4; ++i)
        r[i] = double(int32_t(words[size_t(i)]));
}

void rectangleOfDoubles(const std::vector<uint32_t> &words, double r[4])
{
    std::memcpy(r, words.data(), 4 * sizeof(double));
}

} // namespace

void GLVideo::resizeGL(int w, int h)
{
    // A new framebuffer: nothing in it until the next paint.
    m_framebufferCurrent = false;
    forgetShownImage();
    updateSizeGL(w, h);
}

void GLVideo::updateSizeGL(int w, int h)
{
    ::glMatrixMode(GL_PROJECTION);
    GL_CHECK("updateSizeGL", "glMatrixMode(GL_PROJECTION)");
    ::glLoadIdentity();
    GL_CHECK("updateSizeGL", "glLoadIdentity");
    m_viewWidth = uint32_t(std::max(w, 0));
    m_viewHeight = uint32_t(std::max(h, 0));
    if (w <= 0 || h <= 0)
        return;
    glViewport(0, 0, w, h);
    GL_CHECK("updateSizeGL", "glViewport");
    computeSafeAreas();
    if (isVisible()) {
        calcScene(true);
        resetGraticule();
        updateGraticule();
    }
    QTimer::singleShot(kPostResizeMs, this, &GLVideo::postResizeUpdate);
}

void GLVideo::postResizeUpdate()
{
    m_graticuleDirty = true;
}

void GLVideo::calcScene(bool rebuild)
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int w = viewport[2], h = viewport[3];
    if (w <= 0 || h <= 0)
        return;
    // The full view follows the viewport for every type: the scopes' pan is
    // a fraction of it.
    m_fullView = {-w / 2.0f, w / 2.0f, h / 2.0f, -h / 2.0f};
    if (!isScopeProjection(m_drawType))
        m_scene = fitScene(w, h, m_videoWidth, m_videoHeight);
    if (m_index >= 0 && rebuild)
        resetTexture();
}

void GLVideo::fullViewport(double &left, double &top, double &right, double &bottom)
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GL_CHECK("fullViewport", "glGetIntegerv(GL_VIEWPORT)");
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return;
    left = -viewport[2] / 2.0;
    bottom = -viewport[3] / 2.0;
    right = -m_fullView.left;
    top = -m_fullView.bottom;
}

void GLVideo::texturePosition(double &L, double &T, double &R, double &B)
{
    if (m_graticuleClass == GRAT_NONE)
        return;
    fullViewport(L, T, R, B);
    double r[4];
    QMutexLocker lock(&m_graticuleMutex);
    switch (m_graticuleClass) {
    case GRAT_HISTOGRAM:
        rectangleOf(m_structures->histogram, r);
        break;
    case GRAT_CHROMATICITY:
        rectangleOfDoubles(m_structures->cie, r);
        break;
    case GRAT_AUDIO_SCOPE:
        rectangleOf(m_structures->audioScope, r);
        break;
    case GRAT_IP_TIMING:
    case GRAT_AVSYNC:
        rectangleOf(m_structures->timing, r);
        break;
    default:
        return;
    }
    // r: left, top, right, bottom in widget pixels from the top-left corner.
    L = L + r[0];
    R = L + (r[2] - r[0]);
    T = T - r[1];
    B = T - (r[3] - r[1]);
}

void GLVideo::oneToOne()
{
    GLint viewport[4] = {};
    {
        PanelContext current(this);
        if (current.ok()) {
            glGetIntegerv(GL_VIEWPORT, viewport);
            const GLenum error = glGetError();
            if (error != GL_NO_ERROR)
                ErrOut("glGetIntegerv() error %d", int(error));
        }
    }
    m_panX = m_panY = 0;
    if (m_videoWidth == 0 || m_viewWidth == 0 || m_viewHeight == 0)
        return;
    const float a = float(m_videoHeight) / float(m_videoWidth);
    const float b = float(m_viewHeight) / float(m_viewWidth);
    float z;
    if (a < b) {
        z = float(m_videoWidth) / float(m_viewWidth);
    } else if (a == b && m_viewHeight == m_videoHeight) {
        m_zoomX = m_zoomY = 1.0f;
        update();
        return;
    } else {
        z = float(m_videoHeight) / float(m_viewHeight);
    }
    m_zoomX = m_zoomY = z;
    update();
}

void GLVideo::setZoomLevel(double zoom)
{
    m_zoomX = m_zoomY = float(zoom);
}

void GLVideo::SetVideoSize(unsigned int width, unsigned int height)
{
    const bool changed = width != m_videoWidth || height != m_videoHeight;
    m_videoWidth = width;
    m_videoHeight = height;
    if (changed)
        computeSafeAreas();
}

void GLVideo::SetVideoRateScale(unsigned int rate, unsigned int scale)
{
    // Without a channel the board reports 0; keep the last period then, so
    // the refresh timer is never armed at 0 ms.
    double fps = 0;
    const int period = framePeriodMs(rate, scale, &fps);
    if (period <= 0)
        return;
    m_frameRate = fps;
    m_framePeriod = period;
}

void GLVideo::updateVideo()
{
    update();
}

void GLVideo::resetTransition()
{
    m_panX = m_panY = 0;
    m_zoomX = m_zoomY = 1.0f;
    update();
}
