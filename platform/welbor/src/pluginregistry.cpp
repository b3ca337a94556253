/*
 * Finds the media-file plug-ins in the search folders, loads them once and picks one for a file by
 * type, by name or by probing. All three lookups go through plugins(), whose first call runs
 * loadAll under gLock: FFmpeg first, then the files of each folder, then a sort by file name that
 * fixes the order in which the lookups try them. The choices they return point into gPlugins, so
 * they hold only while that vector stays unchanged. In the test build, hooks under the same lock
 * replace the folders or hide FFmpeg.
 */
#include "pluginregistry.h"

#include "testhooks.h"
#include "welborlog.h"

#include <zivereraz.h>

extern "C" {
#include <libavcodec/version_major.h>
#include <libavutil/macros.h>
}

#include <dirent.h>
#include <dlfcn.h>
#include <fnmatch.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

constexpr char kPluginPattern[] = "kvx_*.so";
constexpr char kConfigKey[] = "Orvanta\\Advanced";
constexpr char kConfigPluginPath[] = "PluginPath";
// A plug-in claiming more records than this is broken, not rich.
constexpr int kMaxRecords = 64;
// A function every FFmpeg the plug-ins can use provides.
constexpr char kFFmpegProbeSymbol[] = "avcodec_send_packet";
// The libavcodec of the headers the plug-ins were built with (it brings
// libavutil).
constexpr char kFFmpegLibrary[] = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);

std::mutex gLock;
std::vector<WelborPlugin> gPlugins;
bool gLoaded = false;
void *gFFmpeg = nullptr;
#ifdef VIREMO_TEST_CONTROLS
bool gFoldersOverridden = false;
std::string gFolderOverride;
bool gHideFFmpeg = false;
#endif

// Asks the dynamic loader which object file holds mfOpen and cuts its path at the last '/':
// "/opt/x/liby.so" gives "/opt/x", and a path without '/' gives ".".
std::string libraryFolder()
{
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&mfOpen), &info) || !info.dli_fname)
        return {};
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string configuredFolder()
{
    char folder[KVOS_MAX_PATH];
    uint32_t size = sizeof folder;
    // size goes in as the capacity of the buffer. A failed read, or a size that comes back not
    // below the capacity, counts as no folder configured.
    if (kvCFGValueString(KVCFG_SHARED, kConfigKey, kConfigPluginPath, folder, &size, KVCFG_READ) != 0
        || size >= sizeof folder)
        return {};
    return folder;
}

std::vector<std::string> searchFolders()
{
    std::vector<std::string> folders;
#ifdef VIREMO_TEST_CONTROLS
    if (gFoldersOverridden) {
        size_t start = 0;
        // The bounds let the last piece end at the end of the text: "a:b" gives "a" from 0 to 1
        // and "b" from 2 to 3, then start is 4 and the loop stops. An empty override gives one
        // empty piece, which is removed below and leaves no folders.
        while (start <= gFolderOverride.size()) {
            const size_t end = std::min(gFolderOverride.find(':', start), gFolderOverride.size());
            folders.push_back(gFolderOverride.substr(start, end - start));
            start = end + 1;
        }
    } else
#endif
    {
        folders.push_back(libraryFolder());
        folders.push_back(configuredFolder());
    }
    folders.erase(std::remove(folders.begin(), folders.end(), std::string()), folders.end());
    return folders;
}

std::vector<std::string> pluginFilesIn(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent *entry = readdir(dir))
        if (fnmatch(kPluginPattern, entry->d_name, 0) == 0)
            names.emplace_back(entry->d_name);
    closedir(dir);
    // readdir promises no order; sorting makes the load order the same on each run.
    std::sort(names.begin(), names.end());
    return names;
}

// The plug-ins take FFmpeg from the process. libwelbor does not link it, so
// that a process that never opens a media file does not load it and the
// hundred-odd libraries behind it: the first use of the plug-ins loads it
// into the process's global scope, where their lookups find it. Without it
// they run as in a process without FFmpeg.
void loadFFmpeg()
{
    // The handle is never closed, so a reload after unloadAll reuses it; after a failed load the
    // next loadAll tries again.
    if (gFFmpeg)
        return;
    gFFmpeg = dlopen(kFFmpegLibrary, RTLD_NOW | RTLD_GLOBAL);
    if (!gFFmpeg) {
        const char *error = dlerror();
        welborLog(WelborLevel::Warning, "cannot load %s: %s", kFFmpegLibrary, error ? error : "");
    }
}

unsigned ffmpegVersion()
{
    using Version = unsigned (*)();
    const auto version = gFFmpeg ? reinterpret_cast<Version>(dlsym(gFFmpeg, "avcodec_version")) : nullptr;
    return version ? version() : 0;
}

bool processHasFFmpeg()
{
#ifdef VIREMO_TEST_CONTROLS
    if (gHideFFmpeg)
        return false;
#endif
    // Searches the global scope rather than gFFmpeg, so an FFmpeg that the program itself brought
    // in counts too.
    return dlsym(RTLD_DEFAULT, kFFmpegProbeSymbol) != nullptr;
}

bool readRecords(WelborPlugin &plugin)
{
    int count = 0;
    // With MF_QUERY_VERSION the entry point returns its interface version and writes the record
    // count through the pointer; below, with an index, it fills a record through the same
    // parameter.
    const int32_t version = plugin.check(nullptr, MF_QUERY_VERSION, &count);
    if (version != MF_PLUGIN_INTERFACE_VERSION) {
        welborLog(WelborLevel::Warning, "%s: interface version %d, need %d", plugin.path.c_str(),
                  version, MF_PLUGIN_INTERFACE_VERSION);
        return false;
    }
    // Refusing zero records also means that each plug-in kept has a first record, which
    // typeForName relies on.
    if (count <= 0 || count > kMaxRecords) {
        welborLog(WelborLevel::Warning, "%s: %d format records", plugin.path.c_str(), count);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        MFFORMATINFO record;
        // Zeroed first so that a text the plug-in leaves unset reads as null and is refused.
        std::memset(&record, 0, sizeof record);
        if (plugin.check(nullptr, static_cast<uint32_t>(i), reinterpret_cast<int *>(&record)) != 0
            || !record.filter || !record.shortName || !record.longName) {
            welborLog(WelborLevel::Warning, "%s: format record %d unusable", plugin.path.c_str(), i);
            return false;
        }
        plugin.formats.push_back(record);
    }
    return true;
}

// Plug-ins name FFmpeg's functions without linking them: they are loaded
// with lazy binding so that those names resolve from the process at their
// first call, and a process without FFmpeg tells them so through their
// "gfHaveFFMpeg" byte before anything can call them.
bool loadPlugin(const std::string &folder, const std::string &fileName, WelborPlugin &plugin)
{
    plugin.path = folder + "/" + fileName;
    plugin.fileName = fileName;
    plugin.library = dlopen(plugin.path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!plugin.library) {
        welborLog(WelborLevel::Warning, "cannot load plug-in %s: %s", plugin.path.c_str(), dlerror());
        return false;
    }
    plugin.check = reinterpret_cast<MfCheckVersionAndFileFn>(dlsym(plugin.library, MF_ENTRY_CHECK));
    plugin.mediaFile = reinterpret_cast<MfMediaFileFn>(dlsym(plugin.library, MF_ENTRY_MEDIA_FILE));
    plugin.validate = reinterpret_cast<MfValidateFileFn>(dlsym(plugin.library, MF_ENTRY_VALIDATE));
    if (!plugin.check || !plugin.mediaFile || !plugin.validate) {
        welborLog(WelborLevel::Warning, "%s lacks an entry point", plugin.path.c_str());
    } else if (readRecords(plugin)) {
        // The byte is optional: a plug-in without the symbol is kept as it is.
        if (auto *haveFFmpeg = static_cast<uint8_t *>(dlsym(plugin.library, MF_SYMBOL_HAVE_FFMPEG));
            haveFFmpeg && !processHasFFmpeg())
            *haveFFmpeg = 0;
        return true;
    }
    // Reached for a missing entry point and for refused records. Records already read point into
    // the library being closed, so the caller must drop the plugin on false.
    dlclose(plugin.library);
    plugin.library = nullptr;
    return false;
}

#ifdef VIREMO_TEST_CONTROLS
// Only a test's change of the plug-in folders unloads the plug-ins: a
// process keeps them loaded to its end.
void unloadAll()
{
    // The caller holds gLock. Pointers to plug-ins handed out earlier are invalid after this.
    for (WelborPlugin &plugin : gPlugins)
        dlclose(plugin.library);
    gPlugins.clear();
    gLoaded = false;
}
#endif

void loadAll()
{
    // Must come before the plug-ins, because loadPlugin decides from the process's symbols whether
    // to clear their FFmpeg byte.
    loadFFmpeg();
    for (const std::string &folder : searchFolders()) {
        for (const std::string &fileName : pluginFilesIn(folder)) {
            // The first folder that yields a working copy of a file name wins. A copy that failed
            // to load is not in the list, so one in a later folder still gets its turn.
            const bool known = std::any_of(gPlugins.begin(), gPlugins.end(),
                                           [&](const WelborPlugin &p) { return p.fileName == fileName; });
            WelborPlugin plugin;
            if (!known && loadPlugin(folder, fileName, plugin))
                gPlugins.push_back(std::move(plugin));
        }
    }
    std::sort(gPlugins.begin(), gPlugins.end(), [](const WelborPlugin &a, const WelborPlugin &b) {
        return strcasecmp(a.fileName.c_str(), b.fileName.c_str()) < 0;
    });
    const unsigned version = ffmpegVersion();
    // The version packs major, minor and micro: 0x3C1F66 prints as 60.31.102, and 0, when there is
    // no version to ask, as 0.0.0.
    welborLog(WelborLevel::Status, "%zu media-file plug-ins loaded; libavcodec %u.%u.%u %s",
              gPlugins.size(), version >> 16, (version >> 8) & 0xFF, version & 0xFF,
              processHasFFmpeg() ? "available to them" : "hidden from them");
    gLoaded = true;
}

uint32_t typeForName(const WelborPlugin &plugin, const char *path)
{
    for (const MFFORMATINFO &record : plugin.formats)
        if (PluginRegistry::filterMatches(record.filter, path))
            return record.fileType;
    // A plug-in can accept a file by probing although none of its patterns fits the name; its
    // first record then gives the type.
    return plugin.formats.front().fileType;
}

} // namespace

namespace PluginRegistry {

const std::vector<WelborPlugin> &plugins()
{
    std::lock_guard<std::mutex> guard(gLock);
    if (!gLoaded)
        loadAll();
    return gPlugins;
}

WelborChoice forType(uint32_t fileType)
{
    for (const WelborPlugin &plugin : plugins())
        for (const MFFORMATINFO &record : plugin.formats)
            if (record.fileType == fileType)
                return {&plugin, fileType};
    return {};
}

WelborChoice forName(const char *path)
{
    for (const WelborPlugin &plugin : plugins())
        for (const MFFORMATINFO &record : plugin.formats)
            if (filterMatches(record.filter, path))
                return {&plugin, record.fileType};
    return {};
}

WelborChoice probe(const char *path)
{
    std::vector<const WelborPlugin *> order;
    for (const WelborPlugin &plugin : plugins())
        order.push_back(&plugin);
    // Plug-ins whose patterns fit the name are asked first, and both groups keep their file-name
    // order: with A, B, C and only C fitting, the order is C, A, B. The others still follow, so a
    // file with a misleading extension can be recognised.
    std::stable_partition(order.begin(), order.end(), [&](const WelborPlugin *plugin) {
        return std::any_of(plugin->formats.begin(), plugin->formats.end(),
                           [&](const MFFORMATINFO &r) { return filterMatches(r.filter, path); });
    });
    for (const WelborPlugin *plugin : order)
        if (plugin->check(path, 0, nullptr) == 0)
            return {plugin, typeForName(*plugin, path)};
    return {};
}

bool filterMatches(const char *filter, const char *path)
{
    if (!filter || !path)
        return false;
    const char *slash = std::strrchr(path, '/');
    const char *name = slash ? slash + 1 : path;
    const std::string patterns = filter;
    size_t start = 0;
    // For "*.wav;*.bwf" the pieces are 0 to 5 and 6 to 11; "/a/Clip.BWF" is reduced to "Clip.BWF"
    // and fits the second. Empty pieces match nothing.
    while (start < patterns.size()) {
        const size_t end = std::min(patterns.find(';', start), patterns.size());
        const std::string pattern = patterns.substr(start, end - start);
        if (!pattern.empty() && fnmatch(pattern.c_str(), name, FNM_CASEFOLD) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace PluginRegistry

#ifdef VIREMO_TEST_CONTROLS
void welborhooks::setPluginFolders(const char *folders)
{
    std::lock_guard<std::mutex> guard(gLock);
    // Unloading clears gLoaded, so the next plugins() call searches the new folders. Null brings
    // back the normal folders.
    unloadAll();
    gFoldersOverridden = folders != nullptr;
    gFolderOverride = folders ? folders : "";
}

// Takes effect when a plug-in is loaded; those already loaded keep their byte until
// setPluginFolders forces a reload.
void welborhooks::hideFFmpeg(int hide)
{
    std::lock_guard<std::mutex> guard(gLock);
    gHideFFmpeg = hide != 0;
}
#endif
