// GLVideo: the refresh tick that polls the board's frame time, and the paint
// pass that draws what the board filled: a quad, three bands or line meshes,
// then the QPainter overlays.
#include "glvideo_private.h"

#include "dim.h"
#include "mediacmdblock.h"
#include "panelrefreshclock.h"

#include <pontel.h>
#include <zivereraz.h>

#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QPixmap>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace panel;

namespace {

constexpr int kBusyRearmMs = 100;
constexpr int kNoChannelRearmMs = 100;
constexpr int kNoTextureRearmMs = 50;
constexpr float kVectorArea = 0.9f;

int32_t wordAt(const std::vector<uint32_t> &words, uint32_t byteOffset)
{
    return int32_t(words[byteOffset / 4]);
}

double doubleAt(const std::vector<uint32_t> &words, uint32_t byteOffset)
{
    double d;
    std::memcpy(&d, reinterpret_cast<const char *>(words.data()) + byteOffset, sizeof d);
    return d;
}

} // namespace

void GLVideo::rearm(int ms)
{
    if (m_useConstant != 0 || !m_refreshOn)
        return;
    m_refreshArmedMs = std::max(ms, 0);
    PanelRefreshClock::instance().arm(this, m_refreshArmedMs, [this] { refresh_gl(); });
}

void GLVideo::refresh_gl()
{
    if (m_refreshBusy) {
        rearm(kBusyRearmMs);
        return;
    }
    if (!m_channel) {
        m_answers.idle();
        rearm(kNoChannelRearmMs);
        return;
    }
    if (!isVisible()) {
        m_answers.idle();
    } else if (const uint32_t now = vsyncGetCurMs(); m_answers.due(now)) {
        const AnswerWatch::Verdict verdict = m_answers.check(now, boardFrameTime());
        if (verdict.askAgain)
            askAgain(verdict);
    }
    if (!hasTexture()) {
        // Only a paint makes the texture set: without asking for one the
        // panel would wait for it for ever.
        if (isVisible())
            update();
        rearm(kNoTextureRearmMs);
        return;
    }
    m_refreshBusy = true;
    const uint32_t t0 = m_showTimes ? vsyncGetCurMs() : 0;
    // Asked with the panel's index: the board computes the image of a
    // panel on the screen ahead of its fill.
    const BoardFrame board = boardFrame();
    const uint32_t ft = board.time;
    const uint32_t now = vsyncGetCurMs();
    const uint32_t last = m_lastShownMs;
    const RefreshDecision d = refreshRule(ft, last, now, m_framePeriod, m_showAll != 0);
    if (ft != last)
        m_frameTimeMovedMs = now;
    const bool stale = !d.repaint && d.rearmMs == 100 && ft == last;
    if (m_showTimes && !stale) {
        if (now > t0 + 1)
            ErrOut("!!! Call to gsLastDrawMs took %dms ", int(now - t0));
        ErrOut("\nDur(t=%d, vb=%d) %dvms-%dms, Since last draw %dms, since last call %d ",
               int(now - glvideo::gdwMs), int(ft - last), int(ft), int(t0), int(t0 - last),
               int(now - glvideo::gdwMs));
        glvideo::gdwMs = now;
    }
    if (d.repaint) {
        if (m_showTimes & 1)
            ErrOut("%d - since last %dms, ", m_drawType, int(ft - last));
        else if (m_showTimes & 2)
            ErrOut("\n%d - since last %dms, ", m_drawType, int(ft - last));
        m_lastShownMs = d.shownTime;
        // A new frame of a still source (or a panel whose image depends on
        // nothing that changed) is taken as shown without drawing: the
        // panel already shows that image. The tick keeps its pace, so the
        // next change shows at the next frame.
        if (m_showAll || !showsBoardImage(board)) {
            update();
        } else {
            m_answers.answered(now, ft);
            ++m_framesKept;
        }
        if (m_showTimes) {
            if (d.missed)
                ErrOut("MISSED ");
            else
                ErrOut("Next In %dms ", int(d.shownTime + uint32_t(m_framePeriod) - 3 - now));
            const uint32_t spent = vsyncGetCurMs() - t0;
            if (spent > 3)
                ErrOut("-- TotalFcn=%dms ", int(spent));
        }
    } else if (frameTimeStandsStill(m_frameTimeMovedMs, now, m_framePeriod) && board.haveImage &&
               !showsBoardImage(board)) {
        // The frame time stands still (a frozen input), yet the framebuffer
        // does not show the board's image: a setting changed after this
        // frame's paint took its image, or that paint found a new texture
        // set or draw state and left an older picture. No new frame comes
        // to draw it. A panel that shows the image draws nothing. (Between
        // two frames of a moving input the board names the next frame's
        // image before its time: that image is painted at its time.)
        update();
    }
    rearm(d.rearmMs);
    m_refreshBusy = false;
}

// A shown panel the board has not served for a while starts over: a new
// texture set, the draw state and graticule asked again, and a paint. The
// first try of each episode goes to the log.
void GLVideo::askAgain(const AnswerWatch::Verdict &verdict)
{
    if (verdict.report)
        ErrOut("\nPanel %d (draw type %d) had no picture from the board for %u ms: asking again", m_index,
               m_drawType, verdict.waitedMs);
    clearTexture();
    m_graticuleDirty = true;
    update();
}

bool GLVideo::drawGL()
{
    if (!isVisible())
        return false;
    bool drewPicture = false;
    // Paints into the framebuffer bound: the window's, or a grab's.
    QOpenGLPaintDevice device(size() * devicePixelRatioF());
    device.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::NoPen);
    // The painter's native painting leaves the panel's context current on
    // its framebuffer (a paint runs inside paintGL): making it current again
    // would make the driver flush and look at the drawable once more.
    painter.beginNativePainting();
    // The panel's window is larger than the panel (its bottom rows are the
    // panel): clears and draws stay within the panel.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, device.width(), device.height());
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glGetError();

    if (m_channel) {
        ::glMatrixMode(GL_PROJECTION);
        GL_CHECK("drawGL", "glMatrixMode(GL_PROJECTION)");
        ::glPushMatrix();
        GL_CHECK("drawGL", "glPushMatrix");
        ::glLoadIdentity();
        GL_CHECK("drawGL", "glLoadIdentity");
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        GL_CHECK("drawGL", "glClear)");
        // The board hands a fill only an image made for the panel's record
        // as it stands: the paint draws with that record's type and flags,
        // not with those of before a change the poll has not seen yet.
        onCheckDrawFlags();
        calcScene(false);

        if (isScopeProjection(m_drawType)) {
            const double dx = m_fullView.left != 0 ? m_panX / std::fabs(m_fullView.left) * 0.5 : 0;
            const double dy = m_fullView.top != 0 ? m_panY / std::fabs(m_fullView.top) * 0.5 : 0;
            ::glOrtho(-0.5 - dx, 0.5 - dx, -0.5 - dy, 0.5 - dy, 0, 1);
        } else {
            ::glOrtho(m_fullView.left - m_panX, m_fullView.right - m_panX, m_fullView.bottom - m_panY,
                      m_fullView.top - m_panY, -1, 1);
        }
        GL_CHECK("drawGL", "glOrtho)");
        ::glScalef(m_zoomX, m_zoomY, 1.0f);
        GL_CHECK("drawGL", "glScalef)");
        ::glMatrixMode(GL_MODELVIEW);
        GL_CHECK("drawGL", "glMatrixMode(GL_MODELVIEW))");
        ::glPushMatrix();
        GL_CHECK("drawGL", "glPushMatrix)");
        ::glLoadIdentity();
        GL_CHECK("drawGL", "glLoadIdentity)");

        if (!hasTexture())
            getTexture();
        if (hasTexture()) {
            glEnable(GL_FRAMEBUFFER_SRGB);
            GL_CHECK("drawGL", "glEnable(GL_FRAMEBUFFER_SRGB)");
            glEnable(GL_TEXTURE_2D);
            GL_CHECK("drawGL", "glEnable(GL_TEXTURE_2D)");
            glActiveTexture(GL_TEXTURE0);
            GL_CHECK("drawGL", "glActiveTexture(GL_TEXTURE0)");
            const QSize video = videoSize();
            fillTexture(0);
            // A fill that brought another picture size (a new type's
            // first, after another type's size) places the picture anew
            // in this paint: a picture in the scene of the size before
            // would fill the whole panel instead of its frame.
            if (videoSize() != video)
                calcScene(false);
            double L = m_scene.left, R = m_scene.right, T = m_scene.top, B = m_scene.bottom;
            texturePosition(L, T, R, B);
            // Bound after the fill: a fill at a new picture size makes the
            // set again, and the texture bound before would be gone.
            glBindTexture(GL_TEXTURE_2D, texture(0));
            GL_CHECK("drawGL", "glBindTexture(GL_TEXTURE_2D, m_drawtexture[0])");
            GLint tw = 0, th = 0;
            ::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
            ::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
            const bool storage = tw != 0 && th != 0;
            glDisable(GL_FRAMEBUFFER_SRGB);

            if (isScopeProjection(m_drawType) && m_drawType <= DT_WAVE_5 && !storage) {
                // The board has not sized the planes yet: only the background.
                onCheckDrawFlags();
                ::glMatrixMode(GL_MODELVIEW);
                GL_CHECK("drawGL", "glMatrixMode)");
                ::glPopMatrix();
                GL_CHECK("drawGL", "glPopMatrix)");
                ::glMatrixMode(GL_PROJECTION);
                ::glPopMatrix();
                glDisable(GL_SCISSOR_TEST);
                painter.endNativePainting();
                painter.end();
                return false;
            }
            // A plane the board filled nothing into (its image for this
            // drawing not made yet) shows an empty trace: its texture may
            // still hold another drawing's image.
            drewPicture = m_textures.holdsFill(0);
            if (drewPicture)
                drawTrace(float(L), float(R), float(T), float(B));
        }
        drawZones();
        ::glMatrixMode(GL_MODELVIEW);
        ::glPopMatrix();
        ::glMatrixMode(GL_PROJECTION);
        ::glPopMatrix();
    } else {
        // Without a channel nothing set the projection up: the outlines
        // need the panel's centred pixels all the same.
        ::glMatrixMode(GL_PROJECTION);
        ::glPushMatrix();
        ::glLoadIdentity();
        ::glOrtho(-width() / 2.0, width() / 2.0, -height() / 2.0, height() / 2.0, -1, 1);
        ::glMatrixMode(GL_MODELVIEW);
        ::glPushMatrix();
        ::glLoadIdentity();
        drawZones();
        ::glPopMatrix();
        ::glMatrixMode(GL_PROJECTION);
        ::glPopMatrix();
    }
    glDisable(GL_SCISSOR_TEST);
    painter.endNativePainting();

    onCheckDrawFlags();
    {
        QMutexLocker lock(&m_graticuleMutex);
        if (m_graticuleClass != GRAT_NONE && m_graticule)
            painter.drawPixmap(0, 0, *m_graticule);
    }
    drawCrosshairs(&painter);
    drawInnerZoom(&painter);
    drawLabels(painter);
    if (m_graticuleClass != GRAT_NONE && getDim() > 0)
        kvDrawDim(&painter, QRect(0, 0, width(), height()));
    painter.end();
    return drewPicture;
}

// Draws the board's filled planes by the draw type's family.
void GLVideo::drawTrace(float L, float R, float T, float B)
{
    if (m_drawType == DT_HISTOGRAM) {
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        m_drawFlags &= ~DF_PARADE;
        if (m_drawFlags & DF_ONLY_LUMA)
            drawQuad(L, R, T, B);
        else
            drawBands(L, R, T, B);
    } else if (isScopeProjection(m_drawType)) {
        drawLineMesh();
    } else if (m_drawType == DT_CHROMATICITY) {
        // The diagram's points are single texels of a large texture.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        drawTexelsAsShown(texture(0), L, R, T, B, m_quadDepth);
        glBindTexture(GL_TEXTURE_2D, texture(0));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        drawQuad(L, R, T, B);
    }
}

void GLVideo::drawQuad(float L, float R, float T, float B)
{
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, texture(0));
    ::glBegin(GL_QUADS);
    ::glTexCoord2f(0, 0);
    ::glVertex3f(L, T, m_quadDepth);
    ::glTexCoord2f(1, 0);
    ::glVertex3f(R, T, m_quadDepth);
    ::glTexCoord2f(1, 1);
    ::glVertex3f(R, B, m_quadDepth);
    ::glTexCoord2f(0, 1);
    ::glVertex3f(L, B, m_quadDepth);
    ::glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void GLVideo::drawBands(float L, float R, float T, float B)
{
    float d;
    {
        QMutexLocker lock(&m_graticuleMutex);
        d = float(uint32_t(wordAt(m_structures->histogram, glvideo::kHistogramBandSpacing)));
    }
    glBindTexture(GL_TEXTURE_2D, texture(0));
    ::glBegin(GL_QUADS);
    ::glNormal3f(0, 1, 0);
    for (int k = 0; k < 3; ++k) {
        const float s0 = k / 3.0f, s1 = (k + 1) / 3.0f, shift = k * d;
        ::glTexCoord2f(0, s0);
        ::glVertex3f(L, T - shift, m_quadDepth);
        ::glTexCoord2f(1, s0);
        ::glVertex3f(R, T - shift, m_quadDepth);
        ::glTexCoord2f(1, s1);
        ::glVertex3f(R, B - shift, m_quadDepth);
        ::glTexCoord2f(0, s1);
        ::glVertex3f(L, B - shift, m_quadDepth);
    }
    ::glEnd();
    GL_CHECK("drawGL", "glEnd(GL_QUADS)");
    glDisable(GL_TEXTURE_2D);
}

void GLVideo::frameLineMesh()
{
    GLint vp[4] = {};
    if (m_drawType == DT_VECTOR) {
        glGetIntegerv(GL_VIEWPORT, vp);
        const float w = float(vp[2]), h = float(vp[3]);
        if (w <= 0 || h <= 0)
            return;
        const float m = kVectorArea * std::min(w, h);
        if (w <= h)
            ::glScalef(kVectorArea, m / h, 1);
        else
            ::glScalef(m / w, kVectorArea, 1);
        return;
    }
    glGetIntegerv(GL_VIEWPORT, vp);
    GL_CHECK("fullViewport", "glGetIntegerv(GL_VIEWPORT)");
    const double x = vp[0], y = vp[1], w = vp[2], h = vp[3];
    double l, t, r, b, sw, sh;
    int32_t p;
    {
        QMutexLocker lock(&m_graticuleMutex);
        const auto &wf = m_structures->waveform;
        l = wordAt(wf, 0);
        t = wordAt(wf, 4);
        r = wordAt(wf, 8);
        b = wordAt(wf, 12);
        sw = doubleAt(wf, glvideo::kWaveformRefWidth);
        sh = doubleAt(wf, glvideo::kWaveformRefHeight);
        p = wordAt(wf, glvideo::kWaveformTraceHeight);
    }
    // A structure not fetched yet has no reference size: keep the viewport.
    if (!(sw > 0) || !(sh > 0))
        return;
    const int vx = int(x + w * l / sw), vw = int(x + w * (r - l) / sw);
    const bool plotType = m_drawType == DT_YCBCR_VECTOR || m_drawType == DT_CHANNEL_PLOT || m_drawType == DT_YC_PEAK ||
                          m_drawType == DT_LUMA_PEAK || m_drawType == DT_LUMA_Q_VECTOR || m_drawType == DT_COLOR_CUBE;
    if (plotType || (!(m_drawFlags & DF_ONLY_LUMA) && (m_drawFlags & DF_PARADE))) {
        glViewport(vx, int(h - h * t / sh - (h * (b - t) / sh + y) + y), vw, int(y + h * (b - t) / sh));
    } else if (m_drawFlags & DF_ONLY_LUMA) {
        glViewport(vx, int(h - h * t / sh - h * (b - t) / sh + y), vw, int(y + h * (b - t) / sh));
    } else {
        glViewport(vx, int32_t(h) - 3 * p, vw, 3 * p - int32_t(t));
    }
}

int GLVideo::meshPlanesToDraw()
{
    const int type = m_drawType;
    const bool luma = m_drawFlags & DF_ONLY_LUMA, overlay = m_drawFlags & DF_OVERLAY;
    const bool parade = m_drawFlags & DF_PARADE;
    const bool waveFamily = type == DT_WAVE || type == DT_WAVE_RGB || type == DT_WAVE_5;
    struct Choice { unsigned planes, layout, width; int missingPlane, missingPlane2, drawn; };
    Choice c;
    const unsigned w = m_videoWidth;
    if (type == DT_VECTOR)
        c = {1, 0, w / 2, 0, -1, 1};
    else if ((type == DT_YCBCR_VECTOR || type == DT_CHANNEL_PLOT) && luma)
        c = {2, 0, w, 0, -1, 1};
    else if ((type == DT_YC_PEAK || type == DT_LUMA_PEAK) && luma)
        c = {1, 0, w, 0, -1, 1};
    else if (waveFamily && luma)
        c = {1, parade ? 1u : 0u, w, 0, -1, 1};
    else if ((type == DT_WAVE || type == DT_WAVE_5) && overlay)
        c = {1, 1, w, 0, -1, 1};
    else if (type == DT_WAVE_RGB && overlay)
        c = {3, 3, w, 2, -1, 3};
    else if (waveFamily)
        c = {3, parade ? 1u : 0u, w, 2, -1, 3};
    else if (type == DT_YCBCR_VECTOR || type == DT_CHANNEL_PLOT)
        c = {2, 0, w, 0, 1, 2};
    else
        c = {1, 0, w, 0, -1, 1};
    const bool missing = m_meshCount[c.missingPlane] == 0 ||
                         (c.missingPlane2 >= 0 && m_meshCount[c.missingPlane2] == 0);
    if (missing)
        CalcGeometry(c.width, m_videoHeight, c.planes, c.layout);
    return c.drawn;
}

void GLVideo::drawLineMesh()
{
    frameLineMesh();
    const int planes = meshPlanesToDraw();
    if (m_drawType != DT_CHANNEL_PLOT)
        ::glOrtho(-1, 1, -1, 1, 0, 1);
    for (int i = 0; i < planes; ++i) {
        if (i > 0)
            fillTexture(unsigned(i));
        if (m_meshCount[0] == 0)
            break;
        if (m_textures.holdsFill(i))
            drawMeshPlane(i);
    }
}

void GLVideo::drawMeshPlane(int i)
{
    // The board computes its planes of the active region alone: every row
    // of a plane is a level (or a place) of that region's samples, so the
    // plane is shown whole, whatever lines the region holds.
    const PlaneQuad &q = m_meshQuad[i];
    if (m_meshRows <= 0 || q.samples == 0 || texture(i) == kNoTexture)
        return;
    // The mesh's plane lies at depth 0, as the line meshes did.
    drawTexelsAsShown(texture(i), q.left, q.right, q.top, q.bottom, 0);
}

namespace {

// Where a point of the current model-view and projection lands on the
// window, in pixels.
QPointF windowPoint(const GLfloat *mv, const GLfloat *pr, const GLint *vp, float x, float y)
{
    GLfloat eye[4], clip[4];
    for (int r = 0; r < 4; ++r)
        eye[r] = mv[r] * x + mv[4 + r] * y + mv[12 + r];
    for (int r = 0; r < 4; ++r)
        clip[r] = pr[r] * eye[0] + pr[4 + r] * eye[1] + pr[8 + r] * eye[2] + pr[12 + r] * eye[3];
    const float w = clip[3] != 0 ? clip[3] : 1;
    return QPointF(vp[0] + (clip[0] / w + 1) * 0.5 * vp[2], vp[1] + (clip[1] / w + 1) * 0.5 * vp[3]);
}

constexpr int kMaxTexelsPerPixel = 8;

} // namespace

void GLVideo::drawTexelsAsShown(GLuint texture, float L, float R, float T, float B, float z)
{
    // One quad maps the texture onto the screen. Where the texture has more
    // texels than the screen has pixels, a pixel shows the brightest of the
    // texels it covers (as many offset quads, blended by maximum), so a
    // lone trace sample never falls between two pixels.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint tw = 0, th = 0;
    ::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
    ::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
    GLfloat mv[16], pr[16];
    GLint vp[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    const QPointF a = windowPoint(mv, pr, vp, L, T), b = windowPoint(mv, pr, vp, R, B);
    const double pixW = std::fabs(b.x() - a.x()), pixH = std::fabs(b.y() - a.y());
    const auto steps = [](double texels, double pixels) {
        if (!(pixels > 0) || texels <= pixels)
            return 1;
        return std::clamp(int(std::ceil(texels / pixels - 0.01)), 1, kMaxTexelsPerPixel);
    };
    const int nx = steps(tw, pixW), ny = steps(th, pixH);
    glEnable(GL_BLEND);
    glBlendEquation(GL_MAX);
    ::glBegin(GL_QUADS);
    for (int ky = 0; ky < ny; ++ky) {
        const float dt = th > 0 ? (float(ky) - float(ny - 1) / 2) / float(th) : 0;
        for (int kx = 0; kx < nx; ++kx) {
            const float ds = tw > 0 ? (float(kx) - float(nx - 1) / 2) / float(tw) : 0;
            ::glTexCoord2f(ds, dt);
            ::glVertex3f(L, T, z);
            ::glTexCoord2f(1 + ds, dt);
            ::glVertex3f(R, T, z);
            ::glTexCoord2f(1 + ds, 1 + dt);
            ::glVertex3f(R, B, z);
            ::glTexCoord2f(ds, 1 + dt);
            ::glVertex3f(L, B, z);
        }
    }
    ::glEnd();
    GL_CHECK("drawGL", "glEnd(GL_QUADS)");
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}
