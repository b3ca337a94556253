// GLVideo: the draw-state poll and the scope-structure fetch behind the
// graticule, and the graticule pixmap's life. The scope painters draw into
// the pixmap that updateGraticule prepares.
#include "glvideo_private.h"

#include "graticulepaint.h"
#include "overlayrules.h"
#include "settingsvmo.h"

#include <zedarezadu.h>

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstring>
#include <thread>

using namespace panel;

namespace {

constexpr uint32_t kMaxGraticuleSize = 117544;
constexpr auto kGraticuleSettle = std::chrono::microseconds(150000);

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

void GLVideo::forceUpdateGraticule()
{
    m_graticuleDirty = true;
}

void GLVideo::onCheckDrawFlags()
{
    if (!hasTexture() || m_drawStateBusy)
        return;
    m_drawStateBusy = true;
    MEDIACMD cmd = drawStateRequest();
    if (SetMode(&cmd) == 0) {
        m_drawStateBusy = false;
        return;
    }
    bool changed = false;
    if (m_graticuleDirty) {
        m_graticuleDirty = false;
        resetGraticule();
        changed = true;
    }
    if (cmd.value != 0 && cmd.value != m_drawType) {
        resetTexture();
        m_drawType = cmd.value;
        resetGraticule();
        m_panX = m_panY = 0;
        m_zoomX = m_zoomY = 1.0f;
        changed = true;
    }
    if (uint32_t(cmd.value2) != m_drawFlags) {
        resetGraticule();
        m_drawFlags = uint32_t(cmd.value2);
        m_gratBrightness = uint32_t(cmd.extra1);
    } else if (uint32_t(cmd.extra1) != m_gratBrightness) {
        m_gratBrightness = uint32_t(cmd.extra1);
    } else if (!changed) {
        m_drawStateBusy = false;
        return;
    }
    resetTexture();
    std::this_thread::sleep_for(kGraticuleSettle);
    updateGraticule();
    m_drawStateBusy = false;
}
