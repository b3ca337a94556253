// Upload of a panel image plane into a texture of the caller's current
// OpenGL context: the only board work that runs on the caller's thread.
#pragma once

#include "engine/plane.h"

#include <cstdint>

namespace felmar {

// True when the plane was uploaded. Leaves the caller's texture binding
// and unpack state as they were, no shader program bound and 2D texturing
// on (the fixed-function state the panel draws the plane with).
bool uploadPlane(const Plane &plane, uint32_t texture);

} // namespace felmar
