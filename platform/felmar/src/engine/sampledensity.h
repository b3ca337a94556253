// Density of every luma sample at a place its own luma and its pixel
// pair's chroma decide, each coordinate a sum of per-code parts: the
// counting of the scopes that plot luma and chroma in one plane (the
// luma-qualified vectors, the colour cube).
#pragma once

#include "engine/density.h"
#include "engine/plane.h"
#include "engine/scopes.h"

#include <cstdint>

namespace felmar {

// Fractional bits of the parts.
constexpr int kPlaceBits = 8;

// Where a sample lands in a plane of width x height: column
// (xCb[Cb] + xCr[Cr] + xY[Y]) >> kPlaceBits, row likewise, each held to the
// plane (a sample beyond an edge lands on it).
struct SamplePlaces {
    int width = 0, height = 0;
    int32_t xCb[1024], xCr[1024], xY[1024];
    int32_t yCb[1024], yCr[1024], yY[1024];
};

// A part in whole pixels.
constexpr int32_t wholePixels(int pixels)
{
    return int32_t(pixels) * (1 << kPlaceBits);
}

// Every luma sample of the source's active region, with its pixel pair's
// Cb and Cr (a last pixel without a pair of its own: the pair before), into
// an intensity plane of the places' size.
void drawSampleDensity(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, const SamplePlaces &places,
                       const Gain &gain, Plane *out);

} // namespace felmar
