#pragma once
#include <QtGlobal>

// Registers the compiled-in resources (":/font", ":/theme", ":/image").
// The bundle lives in a static library: a program must call this once
// before it loads a resource, or the linker leaves the bundle out.
// Calling it again is harmless; Qt registers a bundle only once.
inline void initViremoResources()
{
    Q_INIT_RESOURCE(Viremo);
}
