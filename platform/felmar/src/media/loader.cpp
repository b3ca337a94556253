// Finds and loads the media module (mediamodule.h).
#include "mediamodule.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace felmar::media {
namespace {

using Entry = Module *(*)(int version);

std::mutex gLock;
std::string gFolder;     // empty: beside the board's holder
std::string gLoadedPath; // the module in use, if any
Module *gLoaded = nullptr;

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The folder of the library or program that holds this code: libfelmar.so
// in lib/, or a program that links the board statically in bin/.
std::string holderFolder()
{
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&module), &info) || !info.dli_fname || !*info.dli_fname)
        return {};
    return folderOf(info.dli_fname);
}

// The program's own folder: the loader names the program as it was started,
// which may be a name found on the PATH.
std::string programFolder()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    return folderOf(std::string(path, size_t(n)));
}

bool exists(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first candidate that exists, else the first (whose load then names
// what is missing).
std::string modulePath()
{
    std::vector<std::string> candidates;
    if (!gFolder.empty()) {
        candidates.push_back(gFolder + "/" + kModuleFile);
    } else {
        for (const std::string &folder : {holderFolder(), programFolder()}) {
            if (folder.empty())
                continue;
            candidates.push_back(folder + "/" + kModuleFile);
            candidates.push_back(folder + "/../lib/" + kModuleFile);
        }
        if (candidates.empty())
            candidates.push_back(kModuleFile);
    }
    for (const std::string &path : candidates)
        if (exists(path))
            return path;
    return candidates.front();
}

} // namespace

Module *module(std::string *why)
{
    std::lock_guard<std::mutex> lock(gLock);
    const std::string path = modulePath();
    if (gLoaded && path == gLoadedPath)
        return gLoaded;
    const std::string failure = std::string("media module ") + kModuleFile + " not loaded: ";
    // Kept loaded for the life of the process: its objects may be in use.
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *error = dlerror();
        *why = failure + (error ? error : path);
        return nullptr;
    }
    const auto entry = reinterpret_cast<Entry>(dlsym(library, kEntryPoint));
    Module *loaded = entry ? entry(kInterfaceVersion) : nullptr;
    if (!loaded) {
        *why = failure + path + (entry ? ": another interface version" : ": no entry point");
        dlclose(library);
        return nullptr;
    }
    gLoaded = loaded;
    gLoadedPath = path;
    return gLoaded;
}

void setModuleFolder(const std::string &folder)
{
    std::lock_guard<std::mutex> lock(gLock);
    gFolder = folder;
}

} // namespace felmar::media
