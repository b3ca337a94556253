// Loads a plug-in's entry points straight from its file, as the library does.
#pragma once

#include <mfplugin.h>
#include <welbor.h>

#include <dlfcn.h>

#include <string>

// Owns the dlopen handle: the three entry pointers hold only while this object lives, and copying
// is barred so that the handle is closed once.
struct PluginFile {
    void *library = nullptr;
    MfCheckVersionAndFileFn check = nullptr;
    MfMediaFileFn mediaFile = nullptr;
    MfValidateFileFn validate = nullptr;

    // A file that cannot be loaded leaves every pointer null, and a missing symbol leaves its own
    // null, so check ok() before calling through them.
    explicit PluginFile(const std::string &path)
    {
        library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!library)
            return;
        check = reinterpret_cast<MfCheckVersionAndFileFn>(dlsym(library, MF_ENTRY_CHECK));
        mediaFile = reinterpret_cast<MfMediaFileFn>(dlsym(library, MF_ENTRY_MEDIA_FILE));
        validate = reinterpret_cast<MfValidateFileFn>(dlsym(library, MF_ENTRY_VALIDATE));
    }
    ~PluginFile()
    {
        if (library)
            dlclose(library);
    }
    PluginFile(const PluginFile &) = delete;
    PluginFile &operator=(const PluginFile &) = delete;
    bool ok() const { return check && mediaFile && validate; }
};

inline std::string pluginPath(const char *name)
{
    // The name comes without folder or suffix: "abc" gives lib/abc.so under the build folder.
    return std::string(VIREMO_BINARY_DIR) + "/lib/" + name + ".so";
}

inline std::string testPluginPath()
{
    return std::string(KVX_TEST_PLUGIN_DIR) + "/kvx_test.so";
}
