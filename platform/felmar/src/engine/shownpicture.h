// The picture as a picture panel shows it: fitted into the panel (bars
// above and below or at the sides) and handed over at that size, one texel
// to a screen pixel, so that what the panel draws does not depend on how
// its GPU filters a texture shrunk several times.
#pragma once

#include "engine/plane.h"
#include "engine/scopes.h"

#include <cstdint>
#include <vector>

namespace felmar {

class ThreadPool;

// The size a panel of panelW x panelH shows a raster of rasterW x rasterH
// at; the raster itself when the panel has no size or shows the picture at
// its full size or larger.
void shownPictureSize(int rasterW, int rasterH, int panelW, int panelH, int *width, int *height);

// The picture (in its monitor mode) at width x height, at most the frame's
// size.
void drawShownPicture(const ScopeSource &src, int width, int height, ThreadPool &pool, Plane *out);

// Shrinks an image of `channels` (1 or 4) bytes a pixel from w x h to
// ow x oh (at most w x h): each output byte the average of the area its
// pixel covers.
// A mask of 0 and 255 comes out as the share of each pixel it covers.
void shrinkBytes(const uint8_t *in, int w, int h, int channels, ThreadPool &pool, uint8_t *out, int ow, int oh);

// The plain picture (monitor mode off) shrunk as shrinkBytes() shrinks it,
// to the size of `out` (at most the frame's), without making it whole at
// the frame's size.
void shrinkPicture(const ScopeSource &src, ThreadPool &pool, Plane *out);

} // namespace felmar
