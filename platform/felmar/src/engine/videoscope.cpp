/*
 * Maps a panel's layout type to the kernel that draws its scope, holds that kernel between frames,
 * and readies the 16-bit planes that intensity kernels draw into.
 */
#include "engine/videoscope.h"

namespace felmar {

void intensityPlane(Plane *p, int w, int h, uint32_t colour)
{
    // A plane that markIllegal turned into BGRA has r16 false, so it is resized even at an
    // unchanged size.
    if (p->width != w || p->height != h || !p->r16)
        p->resize(w, h, true);
    p->colour = colour;
}

ScopeKernelPtr chooseScopeKernel(int32_t type, uint32_t flags, const Layout &l)
{
    // The layout's type picks the kernel; the record's own type only goes along, and VectorCounter
    // ignores the flags unless it is DT_VECTOR.
    switch (l.type) {
    case DT_VECTOR:
        return vectorKernel(type, flags, l);
    case DT_LUMA_Q_VECTOR:
        return lumaQVectorKernel(type, flags, l);
    case DT_COLOR_CUBE:
        return colourCubeKernel(type, flags, l);
    case DT_WAVE:
    case DT_WAVE_5:
    case DT_WAVE_RGB:
        return waveformKernel(type, flags, l);
    case DT_YCBCR_VECTOR:
        return ycbcrPlotKernel(type, flags, l);
    case DT_CHANNEL_PLOT:
        return channelPlotKernel(type, flags, l);
    case DT_YC_PEAK:
    case DT_LUMA_PEAK:
        return peakKernel(type, flags, l);
    case DT_HISTOGRAM:
        return histogramKernel(type, flags, l);
    case DT_CHROMATICITY:
        return chromaticityKernel(type, flags, l);
    case DT_BAR_GAMUT:
        return gamutKernel(type, flags, l);
    default:
        return nullptr;
    }
}

const ScopeKernel *PanelKernel::kernel(int32_t type, uint32_t flags, int panelW, int panelH, int rasterW,
                                       int rasterH, const Layout &l)
{
    const Settings s{type, flags, panelW, panelH, rasterW, rasterH};
    // The layout is not compared, so it must follow from these six values. A null kernel is
    // remembered too.
    if (!(s == m_settings)) {
        m_kernel = chooseScopeKernel(type, flags, l);
        m_settings = s;
    }
    // Still owned here: a later call with other settings destroys it.
    return m_kernel.get();
}

} // namespace felmar
