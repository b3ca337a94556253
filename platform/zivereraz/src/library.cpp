// Loading shared libraries at run time.
#include "export.h"
#include "internal.h"

#include <zivereraz.h>

#include <dlfcn.h>

#include <string>

namespace {

// A bare name is looked for in the program's own folder first, so that a
// library installed beside the program wins over one on the search path.
void *openBeside(const char *name)
{
    char folder[KVOS_MAX_PATH] = {};
    if (kvOSGetAppDir(folder) != 0 || folder[0] == '\0')
        return nullptr;
    const std::string path = std::string(folder) + name;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace

ZIV_EXPORT void *kvOSLoadLibrary(const char *name, uint32_t)
{
    if (!name || !*name)
        return nullptr;
    void *library = std::string(name).find('/') == std::string::npos ? openBeside(name) : nullptr;
    if (!library)
        library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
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
