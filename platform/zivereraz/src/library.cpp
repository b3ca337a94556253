// Loading shared libraries at run time.
#include "export.h"
#include "internal.h"

#include <dlfcn.h>

ZIV_EXPORT void *kvOSLoadLibrary(const char *name, uint32_t)
{
    if (!name || !*name)
        return nullptr;
    void *library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *why = dlerror();
        ziv::logf("Cannot load library %s: %s", name, why ? why : "unknown error");
    }
    return library;
}

ZIV_EXPORT void *kvOSGetProcAddress(void *library, const char *symbol)
{
    return library && symbol ? dlsym(library, symbol) : nullptr;
}

ZIV_EXPORT int kvOSFreeLibrary(void *library)
{
    return library && dlclose(library) == 0;
}
