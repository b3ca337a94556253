// Finding, loading and choosing the media-file plug-ins.
#pragma once

#include "mfplugin.h"
#include "welbor.h"

#include <string>
#include <vector>

struct WelborPlugin {
    std::string path;      // as loaded
    std::string fileName;  // without folder, e.g. "kvx_gxf.so"
    void *library = nullptr;
    MfCheckVersionAndFileFn check = nullptr;
    MfMediaFileFn mediaFile = nullptr;
    MfValidateFileFn validate = nullptr;
    std::vector<MFFORMATINFO> formats; // texts point into the loaded plug-in
};

// A plug-in and the file type it serves a file as.
struct WelborChoice {
    const WelborPlugin *plugin = nullptr;
    uint32_t fileType = 0;
};

// The loaded plug-ins. Loading happens once, on first use, under a lock; the
// list is then read without one until a test reloads it (the test build's controls).
namespace PluginRegistry {

const std::vector<WelborPlugin> &plugins();

// The plug-in whose records include fileType.
WelborChoice forType(uint32_t fileType);
// The first plug-in whose file-name patterns match the path.
WelborChoice forName(const char *path);
// The first plug-in that takes the file when probed (flags 0), in the order
// given in welbor.h.
WelborChoice probe(const char *path);

// Does any of the ';'-separated patterns ("*.wav;*.bwf") match the file name
// of path? Case does not matter.
bool filterMatches(const char *filter, const char *path);

} // namespace PluginRegistry
