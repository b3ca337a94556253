// Included first by every source of the library: the public declarations
// with C linkage, and the mark that exports a definition from the shared
// object (everything else stays hidden).
#pragma once

#include "zivereraz.h"

#define ZIV_EXPORT extern "C" __attribute__((visibility("default")))
