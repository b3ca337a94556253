// The image a panel of a scope type answers for a frame, as the board's
// engine computes it: the kernel's planes, a trace's spread by the beam.
#pragma once

#include "engine/beam.h"
#include "engine/scopes.h"
#include "engine/structures.h"
#include "engine/videoscope.h"
#include "felmar_frames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace felmartest {

inline std::vector<felmar::Plane> panelImage(const felmar::Frame &f, int32_t type, uint32_t flags, int panelW,
                                             int panelH)
{
    using namespace felmar;
    ScopeSource src = ScopeSource::whole(f);
    src.matrix = Matrix::Bt709;
    src.type = type;
    src.flags = flags;
    const Layout l = layoutFor(type, flags, panelW, panelH, f.width, f.height);
    const ScopeKernelPtr kernel = chooseScopeKernel(type, flags, l);
    std::vector<Plane> planes;
    EXPECT_TRUE(kernel) << "type " << type << " draws no video scope";
    if (!kernel)
        return planes;
    ScopeScratch scratch;
    kernel->draw(src, pool(), scratch, &planes);
    if (isTrace(l.type)) {
        std::vector<uint16_t> beam;
        for (Plane &p : planes) {
            int sw, sh;
            beamSpot(l, int(planes.size()), p, &sw, &sh);
            spreadBeam(&p, sw, sh, pool(), &beam);
        }
    }
    return planes;
}

} // namespace felmartest
