// Standard folders after the XDG base-directory rules. Only HOME and the
// XDG_* variables are read, so tests can point every folder elsewhere.
#include "export.h"
#include "internal.h"
#include "zivereraz_sim.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ziv {
namespace {

constexpr const char *kProductFolder = "Korvane/";

struct BaseRule {
    const char *variable;
    const char *underHome;
};

BaseRule ruleFor(XdgBase base)
{
    switch (base) {
    case XdgBase::Config: return {"XDG_CONFIG_HOME", ".config"};
    case XdgBase::Data: return {"XDG_DATA_HOME", ".local/share"};
    case XdgBase::State: return {"XDG_STATE_HOME", ".local/state"};
    case XdgBase::Cache: return {"XDG_CACHE_HOME", ".cache"};
    }
    return {"XDG_DATA_HOME", ".local/share"};
}

// An empty path stays empty, so a missing folder does not turn into the root folder "/".
std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

} // namespace

// Returns an absolute path, or an empty string when neither source has one. A relative HOME counts
// as unusable.
std::string homeDir()
{
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    // No usable HOME: ask the password database, not the environment.
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no figure to give, hence the fixed fallback size.
    std::vector<char> buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, so found must be checked too. pw_dir
    // points into buffer and is copied into the returned string before buffer goes away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// Creates each missing level with the given mode; levels already there keep theirs. False if
// something other than a folder stands at the path.
bool makeDirs(const std::string &path, unsigned mode)
{
    if (path.empty())
        return false;
    struct stat info{};
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    std::string partial;
    std::size_t from = 0;
    // For "/a/b" the prefixes are "", "/a" and "/a/b". The empty one comes from the leading slash
    // and is skipped.
    while (from <= path.size()) {
        std::size_t slash = path.find('/', from);
        if (slash == std::string::npos)
            slash = path.size();
        partial = path.substr(0, slash);
        if (!partial.empty() && mkdir(partial.c_str(), mode) != 0 && errno != EEXIST)
            return false;
        from = slash + 1;
    }
    // EEXIST is also what mkdir gives for a plain file, so only this last look proves that the
    // path is a folder.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Relative values are ignored, as the base-directory rules ask.
std::string baseDir(XdgBase base)
{
    const BaseRule rule = ruleFor(base);
    const char *value = std::getenv(rule.variable);
    if (value && value[0] == '/')
        return withSlash(value);
    const std::string home = homeDir();
    if (home.empty())
        return {};
    return withSlash(home) + rule.underHome + '/';
}

// Creates the folder as well as naming it, and returns an empty string if that fails. The result
// ends in a slash, so a file name can be appended directly.
std::string productDir(XdgBase base)
{
    const std::string root = baseDir(base);
    if (root.empty())
        return {};
    const std::string dir = root + kProductFolder;
    return makeDirs(dir, 0700) ? dir : std::string();
}

std::string configDir()
{
    return productDir(XdgBase::Config);
}

// Copies the whole text or nothing: a 4-byte buffer takes "abc" with its zero, while "abcd" leaves
// an empty string and returns false.
bool copyOut(std::string_view text, char *buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return false;
    if (text.size() >= size) {
        buffer[0] = '\0';
        return false;
    }
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty())
        std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

} // namespace ziv

ZIV_EXPORT int zivStateDir(char *buffer, uint32_t size)
{
    const std::string dir = ziv::productDir(ziv::XdgBase::State);
    return !dir.empty() && ziv::copyOut(dir, buffer, size) ? 0 : -1;
}
