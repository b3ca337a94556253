// The standard folders that callers append their own sub-folders to.
#include "export.h"
#include "internal.h"

#include <fstream>
#include <unistd.h>

namespace {

// Callers that pass no size must supply a buffer of this many bytes.
constexpr uint32_t kPathBytes = KVOS_MAX_PATH;
constexpr const char *kHttpdKey = "HKX\\NetServer\\HttpDirs";

std::string withSlash(std::string path)
{
    // An empty path stays empty, because it means failure here; a slash would turn it into the
    // root folder.
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// A user folder of the XDG user-dirs file ("XDG_DOCUMENTS_DIR="$HOME/Documents""),
// else $HOME/<fallback>. The file is read, the environment is not.
std::string userDir(const char *entry, const char *fallback)
{
    const std::string home = ziv::homeDir();
    if (home.empty())
        return {};
    const std::string configHome = ziv::baseDir(ziv::XdgBase::Config);
    std::string found;
    if (!configHome.empty()) {
        std::ifstream file(configHome + "user-dirs.dirs");
        const std::string prefix = std::string(entry) + "=\"";
        std::string line;
        while (std::getline(file, line)) {
            // The entry must start the line, so commented-out lines do not match. The prefix is
            // not empty, so back() is only reached on a line that has characters.
            if (line.compare(0, prefix.size(), prefix) != 0 || line.back() != '"')
                continue;
            std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
            // With home /home/u, "$HOME/Documents" becomes /home/u/Documents.
            if (value.compare(0, 5, "$HOME") == 0)
                value = home + value.substr(5);
            // Relative paths are ignored, and so is the home folder itself, which user-dirs uses
            // for a disabled entry. The loop goes on, so the last usable line wins.
            if (!value.empty() && value[0] == '/' && withSlash(value) != withSlash(home))
                found = value;
        }
    }
    if (found.empty())
        found = withSlash(home) + fallback;
    found = withSlash(found);
    return ziv::makeDirs(found, 0755) ? found : std::string();
}

int answer(const std::string &dir, char *buffer, std::size_t size)
{
    // The buffer is emptied on failure, so a caller that ignores the result does not read old
    // text.
    if (dir.empty()) {
        ziv::copyOut("", buffer, size);
        return -1;
    }
    return ziv::copyOut(dir, buffer, size) ? 0 : -1;
}

} // namespace

ZIV_EXPORT int kvOSGetDocumentsDir(char *buffer)
{
    return answer(userDir("XDG_DOCUMENTS_DIR", "Documents"), buffer, kPathBytes);
}

ZIV_EXPORT int kvOSGetPicturesDir(char *buffer)
{
    return answer(userDir("XDG_PICTURES_DIR", "Pictures"), buffer, kPathBytes);
}

ZIV_EXPORT int kvOSGetAppDir(char *buffer)
{
    char exe[KVOS_MAX_PATH];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return answer({}, buffer, kPathBytes);
    // readlink writes no zero byte, so the length delimits the path.
    const std::string path(exe, static_cast<std::size_t>(length));
    // Cuts after the last slash: /opt/app/bin/tool gives /opt/app/bin/.
    return answer(path.substr(0, path.rfind('/') + 1), buffer, kPathBytes);
}

ZIV_EXPORT int kvOSGetConfigDir(char *buffer, uint32_t)
{
    return answer(ziv::configDir(), buffer, kPathBytes);
}

ZIV_EXPORT int kvOSGetHTTPDDir(char *buffer)
{
    char stored[KVOS_MAX_PATH] = {};
    uint32_t size = sizeof stored;
    std::string dir;
    if (kvCFGValueString(KVCFG_SHARED, kHttpdKey, "Path", stored, &size, KVCFG_READ) == 0 &&
        size < sizeof stored && stored[0] != '\0') {
        dir = withSlash(stored);
        // A stored folder that cannot be made is an error; the default below is used only when no
        // usable path is stored.
        if (!ziv::makeDirs(dir, 0755))
            dir.clear();
    } else {
        const std::string data = ziv::productDir(ziv::XdgBase::Data);
        if (!data.empty() && ziv::makeDirs(data + "httpd/", 0755))
            dir = data + "httpd/";
    }
    return answer(dir, buffer, kPathBytes);
}

ZIV_EXPORT int kvOSGetTempPath(char *buffer, uint32_t size)
{
    const std::string cache = ziv::productDir(ziv::XdgBase::Cache);
    std::string dir;
    // Mode 0700 keeps a newly made temporary folder private to the user.
    if (!cache.empty() && ziv::makeDirs(cache + "tmp/", 0700))
        dir = cache + "tmp/";
    return answer(dir, buffer, size);
}
