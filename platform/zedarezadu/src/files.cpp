#include "zedarezadu.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace {

bool makeFolder(const std::string &folder)
{
    if (mkdir(folder.c_str(), 0777) == 0)
        return true;
    struct stat st{};
    return errno == EEXIST && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

extern "C" int MakeDirStructure(const char *path)
{
    if (!path || !*path)
        return -1;
    const std::string full(path);
    const size_t last = full.rfind('/');
    if (last == std::string::npos)
        return 0; // a bare file name lives in the current folder
    // Each prefix ending before a '/' is a folder; "a//b" has an empty step.
    for (size_t slash = full.find('/', 1); slash != std::string::npos && slash <= last;
         slash = full.find('/', slash + 1)) {
        if (full[slash - 1] == '/')
            continue;
        if (!makeFolder(full.substr(0, slash)))
            return -1;
    }
    return 0;
}
