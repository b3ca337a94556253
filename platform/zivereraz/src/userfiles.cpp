// Files written under the user's folders: only a regular file of this user
// is written, or one reached through a link. What else may stand at a
// file's name (a device, a FIFO, a folder, a socket, another user's file, a
// link to one of them) is left as it is: it is looked at before any open,
// so that a device's open never runs, and the descriptor is looked at again
// before a byte changes, so that something put there between the two is
// still left alone.
#include "cfgfile.h"
#include "export.h"
#include "internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isUsersRegularFile(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_uid == geteuid();
}

std::string kindOf(const struct stat &info)
{
    if (S_ISCHR(info.st_mode))
        return "a character device";
    if (S_ISBLK(info.st_mode))
        return "a block device";
    if (S_ISFIFO(info.st_mode))
        return "a FIFO";
    if (S_ISDIR(info.st_mode))
        return "a folder";
    if (S_ISSOCK(info.st_mode))
        return "a socket";
    if (S_ISREG(info.st_mode))
        return info.st_uid == geteuid() ? "a regular file" : "another user's file";
    return "not a regular file";
}

} // namespace

namespace ziv {

std::string userFileRefusal(const char *path, bool followLink)
{
    struct stat info{};
    if (lstat(path, &info) != 0)
        return {};
    const bool link = S_ISLNK(info.st_mode);
    if (link && stat(path, &info) != 0)
        return "a link to nothing";
    if (isUsersRegularFile(info) && (!link || followLink))
        return {};
    return link ? "a link to " + kindOf(info) : kindOf(info);
}

int openUserFile(const char *path, uint32_t how, std::string *why)
{
    why->clear();
    if (!path || !*path) {
        errno = EINVAL;
        return -1;
    }
    const bool followLink = !(how & KVOS_USERFILE_NO_LINK);
    *why = userFileRefusal(path, followLink);
    if (!why->empty()) {
        errno = EINVAL;
        return -1;
    }
    // Nothing that could wait or take over a terminal, and nothing emptied
    // before the descriptor has been looked at.
    int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (how & KVOS_USERFILE_APPEND)
        flags |= O_APPEND;
    if (!followLink)
        flags |= O_NOFOLLOW;
    const int fd = open(path, flags, 0666);
    if (fd < 0) {
        const int error = errno;
        // ELOOP: a link put there since the look; ENXIO: a FIFO or a socket.
        *why = userFileRefusal(path, followLink);
        errno = error;
        return -1;
    }
    struct stat info{};
    if (fstat(fd, &info) != 0 || !isUsersRegularFile(info)) {
        *why = kindOf(info);
        close(fd);
        errno = EINVAL;
        return -1;
    }
    if (!(how & KVOS_USERFILE_APPEND) && ftruncate(fd, 0) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    // The writes themselves may wait, as any file's do.
    fcntl(fd, F_SETFL, flags & O_APPEND);
    return fd;
}

} // namespace ziv

ZIV_EXPORT int kvOSOpenUserFile(const char *path, uint32_t how)
{
    std::string why;
    const int fd = ziv::openUserFile(path, how, &why);
    if (fd < 0 && !why.empty()) {
        const int error = errno;
        ziv::logf("%s is %s: it is left alone and not written", path, why.c_str());
        errno = error;
    }
    return fd;
}

ZIV_EXPORT FILE *kvOSOpenUserStream(const char *path, uint32_t how)
{
    const int fd = kvOSOpenUserFile(path, how);
    FILE *stream = fd >= 0 ? fdopen(fd, how & KVOS_USERFILE_APPEND ? "a" : "w") : nullptr;
    if (fd >= 0 && !stream)
        close(fd);
    return stream;
}

ZIV_EXPORT int kvOSUserFileRefusal(const char *path, char *why, uint32_t size)
{
    if (!path || !why)
        return -1;
    const std::string refusal = ziv::userFileRefusal(path, true);
    if (!ziv::copyOut(refusal, why, size))
        return -1;
    return refusal.empty() ? 0 : 1;
}

ZIV_EXPORT int kvOSSaveUserFile(const char *path, const void *data, uint32_t size, char *why, uint32_t why_size)
{
    if (!path || !*path || (!data && size > 0)) {
        ziv::copyOut("no file named", why, why_size);
        return -1;
    }
    std::string failure = ziv::userFileRefusal(path, true);
    if (!failure.empty()) {
        failure = "it is " + failure;
        ziv::logf("Cannot save %s: %s; it is left as it is", path, failure.c_str());
        ziv::copyOut(failure, why, why_size);
        return -1;
    }
    // The save renames over the link's target, not over the link, which
    // stays as the user's dotfile manager made it.
    std::string target = path;
    struct stat info{};
    if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
        const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path, nullptr), &std::free);
        if (!resolved) {
            failure = std::string("its link cannot be followed (") + std::strerror(errno) + ")";
            ziv::logf("Cannot save %s: %s", path, failure.c_str());
            ziv::copyOut(failure, why, why_size);
            return -1;
        }
        target = resolved.get();
    }
    if (ziv::writeFileAtomically(target, std::string(static_cast<const char *>(data), size), failure))
        return 0;
    ziv::copyOut(failure, why, why_size);
    return -1;
}
