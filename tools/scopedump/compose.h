// What a panel shows of a trace: the board's planes placed as the panel
// places them (its viewport, plane arrangement, trace colours) and sampled
// at each pixel as the panel's GPU samples its textures, with no
// graticule, black elsewhere. `zoom`: the panel zoomed that much without
// pan (the picture, which scopedump shows unzoomed, excepted).
#pragma once

#include "board.h"

#include <QImage>

QImage composePanel(int32_t type, uint32_t flags, int width, int height, const std::vector<uint8_t> &structure,
                    const std::vector<PanelPlane> &planes, double zoom = 1);
