// GLVideo: construction, GL set-up, the gateway to the board layer, attach,
// show and hide, shutdown and the GL error check.
#include "glvideo_private.h"

#include "boardgateway.h"
#include "panelrefreshclock.h"
#include "panelsurface.h"
#include "mediacmdblock.h"
#include "settingsvmo.h"

#include <felmar.h>
#include <zedarezadu.h>
#include <zivereraz.h>

#include <QDebug>
#include <QOpenGLFramebufferObject>
#include <QPixmap>

#include <GL/gl.h>

namespace glvideo {
uint32_t gdwMs = 0;
} // namespace glvideo

using namespace panel;

namespace {

constexpr int kStartRefreshMs = 5;
constexpr int kTrackingMs = 33;
constexpr int kRaisedPriority = 15;

} // namespace

GLVideo::Structures::Structures()
    : vector(glvideo::kVectorBytes / 4), waveform(glvideo::kWaveformBytes / 4),
      histogram(glvideo::kHistogramBytes / 4), cie(glvideo::kCieBytes / 4),
      audioScope(glvideo::kAudioScopeBytes / 4), timing(glvideo::kTimingBytes / 4),
      audioMeters(glvideo::kAudioMeterBytes / 4), surroundMeters(glvideo::kAudioMeterBytes / 4),
      loudnessMeters(glvideo::kAudioMeterBytes / 4), barGamut(glvideo::kBarGamutBytes / 4)
{
}

GLVideo::GLVideo(int index, QWidget *parent)
    : QWidget(parent), m_index(index)
{
    // The panel's own window is a child of the panel widget's native
    // window, so it is stacked, clipped and hidden with the widgets it sits
    // among: a widget raised over the panels covers it.
    setAttribute(Qt::WA_NativeWindow);
    m_surface = new PanelSurface(*this);
    init();
}

void GLVideo::init()
{
    QSettingsVmo settings;
    m_structures = new Structures;
    m_showTimes = settings.value("ShowTimes", 0).toInt();
    m_useConstant = settings.value("UseConstant", 0).toInt();
    m_showAll = settings.value("ShowAll", 0).toInt();

    // The tracking ticks repaint only while the pointer rests on a vector
    // panel: the timer runs from that hover to the pointer's leave, so six
    // idle panels wake the GUI thread for nothing.
    m_trackingTimer = new QTimer(this);
    m_trackingTimer->setInterval(kTrackingMs);
    connect(m_trackingTimer, &QTimer::timeout, this, &GLVideo::onVectorWaveTracking);

    setFocusPolicy(Qt::WheelFocus);
    setMouseTracking(true);
    // Every paint clears the whole panel: the widgets below need no repaint
    // when a panel shows a new frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);

    m_gestures.setSelectionMode(false);
    m_gestures.leave();
    m_graticuleDirty = true;
    clearGraticule(true);

    {
        PanelContext current(this);
        m_drawType = DT_PICTURE;
        m_frameRate = 30000.0 / 1001.0;
        m_framePeriod = 33;
        m_zoomX = m_zoomY = 1.0f;
        m_panX = m_panY = 0;
        m_videoWidth = 100;
        m_videoHeight = 75;
    }

    // One clock runs the ticks of all panels (see PanelRefreshClock);
    // "UseConstant" ticks every 5 ms whatever the frame.
    m_refreshArmedMs = kStartRefreshMs;
    PanelRefreshClock::instance().arm(this, kStartRefreshMs, [this] { refresh_gl(); }, m_useConstant != 0);

    m_graticuleSettle = new QTimer(this);
    m_graticuleSettle->setSingleShot(true);
    connect(m_graticuleSettle, &QTimer::timeout, this, &GLVideo::onGraticuleSettled);

    connect(this, &GLVideo::checkDrawFlags, this, &GLVideo::onCheckDrawFlags);

    KVHANDLE self = kvOSGetCurrentThread();
    if (kvOSGetThreadPriority(self) < kRaisedPriority)
        kvOSSetThreadPriority(self, kRaisedPriority);
}

GLVideo::~GLVideo()
{
    PanelRefreshClock::instance().disarm(this);
    qDeleteAll(m_crosshairs);
    clearGraticule(true);
    {
        PanelContext current(this);
        clearMesh();
        m_grabTarget.reset();
        if (hasTexture()) {
            ErrOut("\nDeleteTexture %d", int(texture(0)));
            m_textures.release(current.ok() ? this : nullptr);
            if (current.ok())
                GL_CHECK("~GLVideo", "glDeleteTextures");
        }
    }
    delete m_structures;
    // Not left to the native window that holds it, which the widget may
    // never have made.
    delete m_surface;
}

bool GLVideo::refreshArmed() const
{
    return PanelRefreshClock::instance().armed(this);
}

QSize GLVideo::sizeHint() const
{
    return QSize(720, 486);
}

QSize GLVideo::minimumSizeHint() const
{
    return QSize(360, 243);
}

QOpenGLContext *GLVideo::context() const
{
    return m_surface->context();
}

void GLVideo::makeCurrent()
{
    m_surface->makeCurrent();
}

void GLVideo::doneCurrent()
{
    m_surface->doneCurrent();
}

void GLVideo::update()
{
    m_surface->requestPaint();
}

void GLVideo::repaint()
{
    m_surface->paintNow();
}

int GLVideo::SetMode(MEDIACMD *cmd)
{
    if (!m_channel)
        return 0;
    return int(avSetMode(&g_dChanInt, cmd));
}

unsigned GLVideo::SetModeGraticule(unsigned char **block, unsigned int extraSize)
{
    MEDIACMD *cmd = newMediaCmdPayload(extraSize + getMaxGraticuleSize());
    *block = reinterpret_cast<unsigned char *>(cmd);
    if (!cmd)
        return 0;
    // The answer rewrites size: the block's own size is the one to report.
    const uint32_t size = cmd->size;
    board::structureQuery(cmd, size, m_index, width(), height());
    return SetMode(cmd) != 0 ? size : 0;
}

board::Client GLVideo::panelClient()
{
    return board::Client([](void *panel, MEDIACMD *cmd) -> int64_t { return static_cast<GLVideo *>(panel)->SetMode(cmd); },
                         this);
}

void GLVideo::setChannel(void *channel)
{
    if (m_channel) {
        clearTexture();
        clearGraticule(true);
    }
    m_channel = channel;
    m_graticuleDirty = true;
    update();
}

void GLVideo::setHidden()
{
    hide();
    clearTexture();
}

void GLVideo::keepShown()
{
    // What hiding and showing the panel again would do to its textures.
    if (m_channel)
        resetTexture();
    else
        clearTexture();
    update();
}

void GLVideo::setShown()
{
    show();
    // The paint of the resize that showing delivers comes before the panel
    // counts as visible and draws nothing: the window's next compose would
    // show an empty panel until the next frame's tick asked for a paint.
    update();
    if (!m_channel || hasTexture())
        return;
    PanelContext current(this);
    if (current.ok())
        getTexture();
}

void GLVideo::closing()
{
    delete m_trackingTimer;
    m_trackingTimer = nullptr;
    m_refreshOn = false;
    PanelRefreshClock::instance().disarm(this);
    clearGraticule(true);
    clearTexture();
}

void GLVideo::updateGL()
{
    update();
}

void GLVideo::initializeGL()
{
    if (!m_glReady) {
        m_glReady = true;
        initializeOpenGLFunctions();
        kvAvHalCompileShaders();
    }
    qDebug() << "Driver Version String:" << reinterpret_cast<const char *>(glGetString(GL_VERSION));
    qDebug() << "Current Context:" << context()->format();
    m_framebufferCurrent = false;
    forgetShownImage();

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    GL_CHECK("OpenGL", "glClearColor");
    glEnable(GL_NORMALIZE);
    GL_CHECK("backgroundGL", "glEnable(GL_NORMALIZE)");
    glEnable(GL_COLOR_MATERIAL);
    GL_CHECK("backgroundGL", "glEnable(GL_COLOR_MATERIAL)");
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    GL_CHECK("backgroundGL", "glDisable(GL_DEPTH_TEST)");
    glDisable(GL_ALPHA_TEST);
    GL_CHECK("backgroundGL", "glDisable(GL_ALPHA_TEST)");
    glEnable(GL_TEXTURE_2D);
    GL_CHECK("backgroundGL", "glEnable(GL_TEXTURE_2D)");
    ::glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    GL_CHECK("backgroundGL", "glColor4f(1, 1, 1, 1.0f)");
}

void GLVideo::glErrorTest(const char *, int, const char *function, const char *call)
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        showErr(QString::fromLatin1(function), QString::fromLatin1(call), error);
}

void GLVideo::showErr(QString function, QString call, unsigned int error)
{
    static const struct { unsigned error; const char *name; } kNames[] = {
        {0x500, "(GL_INVALID_ENUM)"},   {0x501, "(GL_INVALID_VALUE)"},
        {0x502, "(GL_INVALID_OPERATION)"}, {0x503, "(GL_STACK_OVERFLOW)"},
        {0x504, "(GL_STACK_UNDERFLOW)"}, {0x505, "(GL_OUT_OF_MEMORY)"},
    };
    if (error == 0)
        return;
    const QString line = QString("\n%1-%2-Error=%3 ").arg(function, call).arg(error);
    for (const auto &n : kNames) {
        if (n.error == error) {
            ErrOut("%s", (line + n.name).toLatin1().constData());
            return;
        }
    }
    ErrOut("\n%s", line.toLatin1().constData());
    ErrOut("0x%x ", error);
}
