// Paths in the Windows manner: drive, folder, base name and extension.
#include "export.h"
#include "internal.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Splits and joins slash-separated paths, and creates and tests for folders and files. Splitting
// pairs each output buffer with its text and capacity in this type, so that the sizes can be
// checked before anything is written.
struct Part {
    char *buffer;
    std::string_view text;
    std::size_t capacity;
};

} // namespace

ZIV_EXPORT int kvOSSplitPath(const char *path, char *drive, char *dir, char *name, char *ext)
{
    Part parts[] = {{drive, {}, KVOS_MAX_DRIVE},
                    {dir, {}, KVOS_MAX_DIR},
                    {name, {}, KVOS_MAX_FNAME},
                    {ext, {}, KVOS_MAX_EXT}};
    // A null path is given the limit as its length, so it fails the same check as an over-long
    // one.
    const std::size_t length = path ? strnlen(path, KVOS_MAX_PATH) : KVOS_MAX_PATH;
    bool ok = length < KVOS_MAX_PATH;
    if (ok) {
        const std::string_view whole(path, length);
        const std::size_t slash = whole.rfind('/');
        const std::size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
        const std::string_view file = whole.substr(fileStart);
        std::size_t dot = file.rfind('.');
        // A leading dot belongs to the name: ".profile" has no extension, while "/a/b.tar.gz"
        // splits into "/a/", "b.tar" and ".gz".
        if (dot == 0 || dot == std::string_view::npos)
            dot = file.size();
        // The drive part stays empty, as these paths have none.
        parts[1].text = whole.substr(0, fileStart);
        parts[2].text = file.substr(0, dot);
        parts[3].text = file.substr(dot);
        for (const Part &part : parts)
            if (part.buffer && part.text.size() >= part.capacity)
                ok = false;
    }
    // On failure the given buffers are set to empty text, so no partial result remains.
    for (const Part &part : parts)
        if (part.buffer)
            ziv::copyOut(ok ? part.text : std::string_view(), part.buffer, part.capacity);
    return ok ? 0 : -1;
}

ZIV_EXPORT int kvOSMakePath(char *path, const char *drive, const char *dir, const char *name,
                            const char *ext)
{
    if (!path)
        return -1;
    std::string joined;
    if (drive)
        joined += drive;
    if (dir && *dir) {
        joined += dir;
        // A separator is added only where missing: "/a" and "/a/" both join with "b" as "/a/b".
        if (joined.back() != '/')
            joined += '/';
    }
    if (name)
        joined += name;
    if (ext && *ext) {
        if (*ext != '.')
            joined += '.';
        joined += ext;
    }
    return ziv::copyOut(joined, path, KVOS_MAX_PATH) ? 0 : -1;
}

ZIV_EXPORT int kvOSMakeDir(const char *path, uint32_t)
{
    if (!path || !*path)
        return -1;
    if (mkdir(path, 0777) == 0)
        return 0;
    struct stat info{};
    // An existing folder counts as success, but a file of that name does not. errno is tested
    // first because stat may change it.
    return errno == EEXIST && stat(path, &info) == 0 && S_ISDIR(info.st_mode) ? 0 : -1;
}

ZIV_EXPORT int kvOSFileExists(const char *path)
{
    struct stat info{};
    // True for folders too; stat follows links, so a link to a missing target does not count.
    return path && *path && stat(path, &info) == 0;
}
