// GLVideo: the draw-state poll and the scope-structure fetch behind the
// graticule, and the graticule pixmap's life. The scope painters draw into
// the pixmap that updateGraticule prepares.
#include "glvideo_private.h"

#include "graticulepaint.h"
#include "overlayrules.h"
#include "settingsvmo.h"

#include <pontel.h>
#include <zedarezadu.h>

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstring>

using namespace panel;

namespace {

constexpr uint32_t kMaxGraticuleSize = 117544;
// How long the board may take to apply a new draw state before the
// graticule's structure is fetched for it.
constexpr uint32_t kGraticuleSettleMs = 150;

} // namespace

unsigned GLVideo::getMaxGraticuleSize()
{
    return kMaxGraticuleSize;
}

uint32_t *GLVideo::structureBuffer(int graticuleClass, uint32_t *bytes)
{
    std::vector<uint32_t> *buffer = nullptr;
    switch (graticuleClass) {
    case GRAT_VECTOR: buffer = &m_structures->vector; break;
    case GRAT_WAVEFORM:
    case GRAT_PLOT: buffer = &m_structures->waveform; break;
    case GRAT_HISTOGRAM: buffer = &m_structures->histogram; break;
    case GRAT_CHROMATICITY: buffer = &m_structures->cie; break;
    case GRAT_AUDIO_SCOPE: buffer = &m_structures->audioScope; break;
    case GRAT_IP_TIMING:
    case GRAT_AVSYNC:
    case GRAT_IP_TIMING_ALT: buffer = &m_structures->timing; break;
    case GRAT_AUDIO_METERS: buffer = &m_structures->audioMeters; break;
    case GRAT_SURROUND_METERS: buffer = &m_structures->surroundMeters; break;
    case GRAT_LOUDNESS_METERS: buffer = &m_structures->loudnessMeters; break;
    case GRAT_BAR_GAMUT: buffer = &m_structures->barGamut; break;
    default: return nullptr;
    }
    *bytes = uint32_t(buffer->size() * sizeof(uint32_t));
    return buffer->data();
}

void GLVideo::resetGraticule()
{
    m_lastFetchedType = m_drawType;
    qDeleteAll(m_crosshairs);
    m_crosshairs.clear();
    m_crosshairDrag = false;
    m_graticuleClass = GRAT_NONE;
    killInnerZoom();
    clearMesh();

    const GraticuleClass rowClass = graticuleClassFor(m_drawType);
    if (fetchesNothing(rowClass)) {
        m_graticuleClass = rowClass;
        return;
    }
    unsigned char *block = nullptr;
    const unsigned sent = SetModeGraticule(&block, getMaxGraticuleSize());
    const auto *answer = reinterpret_cast<const MEDIACMD *>(block);
    if (sent == 0 || !block || !acceptsAnswer(rowClass, m_drawType, answer->value)) {
        m_graticuleClass = rowClass;
        KVFree(block);
        return;
    }
    {
        QMutexLocker lock(&m_graticuleMutex);
        uint32_t bytes = 0;
        uint32_t *buffer = structureBuffer(rowClass, &bytes);
        // The answer's size is the board's word: never read past the block.
        const uint32_t payload = std::min(answer->size, sent) >= MEDIACMD_HEAD_BYTES
                                     ? std::min(answer->size, sent) - MEDIACMD_HEAD_BYTES
                                     : 0;
        if (payload >= bytes)
            std::memcpy(buffer, block + MEDIACMD_HEAD_BYTES, bytes);
        else
            std::memset(buffer, 0, bytes);
    }
    m_graticuleClass = classAfterAnswer(rowClass, answer->value);
    KVFree(block);
}

void GLVideo::updateGraticule()
{
    if (m_graticuleClass == GRAT_NONE) {
        clearGraticule(true);
        return;
    }
    clearGraticule(true);
    resetGraticule();
    QMutexLocker lock(&m_graticuleMutex);
    GraticuleJob job;
    job.graticuleClass = m_graticuleClass;
    job.drawType = m_drawType;
    job.flags = m_drawFlags;
    job.brightness = m_gratBrightness;
    job.size = size();
    uint32_t bytes = 0;
    job.bytes = structureBuffer(m_graticuleClass, &bytes);
    job.byteCount = bytes;
    if (m_graticuleClass == GRAT_LOUDNESS_METERS)
        job.audioScaleType = intViremo(QStringLiteral("audioScaleType"), 1);
    QPixmap pixmap;
    if (!paintGraticule(job, &pixmap)) {
        clearGraticule(true);
        return;
    }
    m_graticule = new QPixmap(pixmap);
}

void GLVideo::refreshGraticule()
{
    resetGraticule();
    updateGraticule();
}

void GLVideo::clearGraticule(bool)
{
    QMutexLocker lock(&m_graticuleMutex);
    delete m_graticule;
    m_graticule = nullptr;
}

bool GLVideo::hasGraticulePixmap() const
{
    return m_graticule != nullptr;
}

QPixmap GLVideo::graticulePixmap() const
{
    QMutexLocker lock(&m_graticuleMutex);
    return m_graticule ? *m_graticule : QPixmap();
}

void GLVideo::forceUpdateGraticule()
{
    m_graticuleDirty = true;
}

// The poll runs on every paint. A change of the drawing (type, flags, a
// forced refresh) resets the textures at once; a new brightness concerns
// only the graticule, whose painter applies it. The graticule is rebuilt
// after the board's settle time, at the first paint that finds the time
// over. The wait runs on a timer instead of blocking the GUI thread, so
// commands queued for that thread meanwhile run, and further changes within
// it ride on the same rebuild.
void GLVideo::onCheckDrawFlags()
{
    if (!hasTexture() || m_drawStateBusy)
        return;
    m_drawStateBusy = true;
    const DrawStateChange change = pollDrawState();
    if (change == DrawStateChange::Drawing)
        resetTexture();
    if (change != DrawStateChange::None)
        settleGraticule();
    rebuildSettledGraticule();
    m_drawStateBusy = false;
}

// Takes in what the board reports of the panel.
GLVideo::DrawStateChange GLVideo::pollDrawState()
{
    MEDIACMD cmd = drawStateRequest();
    if (SetMode(&cmd) == 0)
        return DrawStateChange::None;
    DrawStateChange change = DrawStateChange::None;
    if (m_graticuleDirty) {
        m_graticuleDirty = false;
        resetGraticule();
        change = DrawStateChange::Drawing;
    }
    if (cmd.value != 0 && cmd.value != m_drawType) {
        resetTexture();
        m_drawType = cmd.value;
        resetGraticule();
        // The old scope's graticule must not stand over the new scope
        // while the new one settles.
        clearGraticule(true);
        m_panX = m_panY = 0;
        m_zoomX = m_zoomY = 1.0f;
        change = DrawStateChange::Drawing;
    }
    if (uint32_t(cmd.value2) != m_drawFlags) {
        resetGraticule();
        m_drawFlags = uint32_t(cmd.value2);
        m_gratBrightness = uint32_t(cmd.extra1);
        change = DrawStateChange::Drawing;
    } else if (uint32_t(cmd.extra1) != m_gratBrightness) {
        m_gratBrightness = uint32_t(cmd.extra1);
        if (change == DrawStateChange::None)
            change = DrawStateChange::Brightness;
    }
    return change;
}

void GLVideo::settleGraticule()
{
    if (m_graticuleSettling)
        return;
    m_graticuleSettling = true;
    m_graticuleDueMs = vsyncGetCurMs() + kGraticuleSettleMs;
    m_graticuleSettle->start(int(kGraticuleSettleMs));
}

bool GLVideo::graticuleDue() const
{
    return m_graticuleSettling && int32_t(vsyncGetCurMs() - m_graticuleDueMs) >= 0;
}

void GLVideo::rebuildSettledGraticule()
{
    if (!graticuleDue())
        return;
    m_graticuleSettling = false;
    m_graticuleSettle->stop();
    updateGraticule();
}

// The settle time is over: a paint rebuilds the graticule, even on a panel
// that no new frame repaints. The timer may run ahead of the clock the
// due time is on: then it waits again for the rest.
void GLVideo::onGraticuleSettled()
{
    if (!m_graticuleSettling)
        return;
    const int32_t left = int32_t(m_graticuleDueMs - vsyncGetCurMs());
    if (left > 0)
        m_graticuleSettle->start(left);
    else
        update();
}
