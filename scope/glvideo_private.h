#pragma once

// What the GLVideo source files share and nobody else needs.

#include "GLVideo.h"

#include <QOpenGLContext>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <vector>

// Checks the GL error after a call, naming the function and the call.
#define GL_CHECK(function, call) glErrorTest(__FILE__, __LINE__, function, call)

// Makes the panel's context current for GL work outside the widget's three
// callbacks and restores the previous context afterwards; inside a callback
// (context already current) it changes nothing. ok() is false when the panel
// has no context yet: then no GL object of the panel can exist.
class GLVideo::PanelContext
{
public:
    explicit PanelContext(GLVideo *panel)
        : m_panel(panel)
    {
        QOpenGLContext *own = panel->context();
        m_ok = own && own->isValid();
        if (!m_ok || QOpenGLContext::currentContext() == own)
            return;
        m_previous = QOpenGLContext::currentContext();
        m_previousSurface = m_previous ? m_previous->surface() : nullptr;
        panel->makeCurrent();
        m_switched = true;
    }
    ~PanelContext()
    {
        if (!m_switched)
            return;
        m_panel->doneCurrent();
        if (m_previous && m_previousSurface)
            m_previous->makeCurrent(m_previousSurface);
    }
    bool ok() const { return m_ok; }

private:
    GLVideo *m_panel;
    bool m_ok = false;
    bool m_switched = false;
    QOpenGLContext *m_previous = nullptr;
    QSurface *m_previousSurface = nullptr;
};

// The board layer's scope structures, one buffer per kind, each as large as
// its structure; 32-bit words so the integer fields are aligned.
struct GLVideo::Structures {
    std::vector<uint32_t> vector, waveform, histogram, cie, audioScope, timing;
    std::vector<uint32_t> audioMeters, surroundMeters, loudnessMeters, barGamut;
    Structures();
};

// What a paint of the panel depends on. Equal keys draw the same picture:
// a grab between them reads the framebuffer instead of drawing it again.
struct GLVideo::PaintKey {
    uint32_t frameTime = 0;
    QSize size;
    qreal pixelRatio = 1;
    bool visible = false;
    void *channel = nullptr;
    uint32_t textureSets = 0;
    qint64 graticule = 0;
    bool graticuleDue = false;
    int drawType = 0, graticuleClass = 0;
    uint32_t drawFlags = 0, brightness = 0, pixelType = 0;
    uint32_t videoWidth = 0, videoHeight = 0;
    std::array<unsigned, kMeshPlanes> meshCounts{};
    float zoomX = 1, zoomY = 1;
    QPoint pan;
    unsigned overlays = 0;
    QPoint selectionStart, selectionEnd;
    QRect activeRegion;
    int dim = 0;
    std::vector<int> crosshairs;

    bool operator==(const PaintKey &o) const;
};

namespace glvideo {

constexpr uint32_t kVectorBytes = 16112;
constexpr uint32_t kWaveformBytes = 16544;
constexpr uint32_t kHistogramBytes = 5384;
constexpr uint32_t kCieBytes = 8096;
constexpr uint32_t kAudioScopeBytes = 2712;
constexpr uint32_t kTimingBytes = 6544;
constexpr uint32_t kAudioMeterBytes = 117544;
constexpr uint32_t kBarGamutBytes = 4848;

// Byte offsets the paint pass reads in the structures.
constexpr uint32_t kHistogramBandSpacing = 5312;
constexpr uint32_t kWaveformRefWidth = 32;
constexpr uint32_t kWaveformRefHeight = 40;
constexpr uint32_t kWaveformTraceHeight = 16536;

// Time of the last logged refresh (timing log only).
extern uint32_t gdwMs;

} // namespace glvideo
