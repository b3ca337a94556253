// The panel images that are not computed from the picture: audio meters
// and audio scopes (from the audio side's readings and samples) and the
// status pages of the signal.
#pragma once

#include "engine/avsyncpanels.h"
#include "engine/boardfacts.h"
#include "engine/plane.h"
#include "engine/structures.h"
#include "video/frame.h"

namespace felmar {

// Level, surround and loudness bars at the layout's panel size
// (audioimages.cpp).
void drawAudioMeters(const Layout &layout, Plane *out);
// Spectrum, audio vector, phase, sample histogram and wave of the monitored
// pair (audioimages.cpp).
void drawAudioScope(const Layout &layout, Plane *out);

// What the pages show of the input.
struct PageFacts {
    bool signal = false;
    uint32_t frameNumber = 0;
    int32_t timecode = -1;
    const Frame *picture = nullptr; // the A/V sync display's thumbnail
    AvSyncReading sync;
    const BoardFacts *board = nullptr;           // the status, IP and stream pages
    const std::vector<AncPacket> *anc = nullptr; // the ANC monitor
};
void drawPage(const Layout &layout, const PageFacts &facts, Plane *out);
// The A/V sync display: the picture with the probe, the pattern, tone,
// measured offset, capture distance and clock.
void drawAvSync(const Layout &layout, const PageFacts &facts, Plane *out);

// Fills a rectangle of a BGRA plane, clipped to it.
void fillRect(Plane *p, int l, int t, int r, int b, uint32_t rgb);
// Sets n BGRA pixels to `value` at memory speed (whole images, long rows).
void fillPixels(uint32_t *p, size_t n, uint32_t value);

} // namespace felmar
