// A panel's video scope: its kernel is chosen once for the panel's
// settings (draw type, draw-flag word, panel and raster size), then run on
// every frame. Each scope's file makes the kernels of its types.
#pragma once

#include "engine/scopes.h"
#include "engine/structures.h"

#include <memory>
#include <vector>

namespace felmar {

// Trace colours of the intensity planes, 0xRRGGBB.
constexpr uint32_t kTraceGreen = 0x60FF60, kTraceRed = 0xFF4040, kTraceBlue = 0x4060FF, kTraceWhite = 0xFFFFFF;

// An intensity plane of w x h in `colour` (kept when it is one already).
void intensityPlane(Plane *p, int w, int h, uint32_t colour);

class ScopeKernel {
public:
    virtual ~ScopeKernel() = default;
    // The frame's scope into the panel's planes, which it sizes.
    virtual void draw(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch,
                      std::vector<Plane> *planes) const = 0;
};
using ScopeKernelPtr = std::unique_ptr<const ScopeKernel>;

// The kernel of a panel's record (type and word, which the kernels read
// their options from) and its layout; null for a type that is no video scope.
ScopeKernelPtr chooseScopeKernel(int32_t type, uint32_t flags, const Layout &l);

// One panel's kernel, chosen again only when its settings change.
class PanelKernel {
public:
    const ScopeKernel *kernel(int32_t type, uint32_t flags, int panelW, int panelH, int rasterW, int rasterH,
                              const Layout &l);

private:
    struct Settings {
        int32_t type = -1;
        uint32_t flags = 0;
        int panelW = 0, panelH = 0, rasterW = 0, rasterH = 0;
        bool operator==(const Settings &o) const
        {
            return type == o.type && flags == o.flags && panelW == o.panelW && panelH == o.panelH &&
                   rasterW == o.rasterW && rasterH == o.rasterH;
        }
    };
    Settings m_settings;
    ScopeKernelPtr m_kernel;
};

// The kernels of each scope's file.
ScopeKernelPtr vectorKernel(int32_t type, uint32_t flags, const Layout &l);
ScopeKernelPtr waveformKernel(int32_t type, uint32_t flags, const Layout &l);
ScopeKernelPtr histogramKernel(int32_t type, uint32_t flags, const Layout &l);
ScopeKernelPtr chromaticityKernel(int32_t type, uint32_t flags, const Layout &l);
ScopeKernelPtr gamutKernel(int32_t type, uint32_t flags, const Layout &l);
ScopeKernelPtr ycbcrPlotKernel(int32_t type, uint32_t flags, const Layout &l);
ScopeKernelPtr channelPlotKernel(int32_t type, uint32_t flags, const Layout &l);
ScopeKernelPtr peakKernel(int32_t type, uint32_t flags, const Layout &l);
ScopeKernelPtr lumaQVectorKernel(int32_t type, uint32_t flags, const Layout &l);
ScopeKernelPtr colourCubeKernel(int32_t type, uint32_t flags, const Layout &l);

} // namespace felmar
