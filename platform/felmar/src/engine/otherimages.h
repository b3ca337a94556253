// The panel images that are not computed from the picture: audio meters
// and audio scopes (from the audio side's readings and samples) and the
// status pages of the signal.
#pragma once

#include "engine/plane.h"
#include "engine/structures.h"
#include "video/frame.h"

namespace felmar {

// Level, surround and loudness bars at the layout's panel size.
void drawAudioMeters(const Layout &layout, Plane *out);
// Spectrum, Lissajous, phase, sample histogram and wave of the first pair.
void drawAudioScope(const Layout &layout, Plane *out);

// What the pages show of the input.
struct PageFacts {
    bool signal = false;
    uint32_t frameNumber = 0;
    int32_t timecode = -1;
    size_t packets = 0;
};
void drawPage(const Layout &layout, const PageFacts &facts, Plane *out);

// Fills a rectangle of a BGRA plane, clipped to it.
void fillRect(Plane *p, int l, int t, int r, int b, uint32_t rgb);

} // namespace felmar
