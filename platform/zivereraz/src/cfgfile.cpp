#include "cfgfile.h"

#include "cfgxml.h"
#include "internal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ziv {
namespace {

constexpr int kMaxAsideAttempts = 1000;
constexpr int kMaxTemporaryAttempts = 10;
constexpr const char *kTemporaryInfix = ".tmp-";
constexpr std::size_t kTemporaryRandomChars = 6; // mkostemp's XXXXXX

struct PathParts {
    std::string folder; // ending in '/'
    std::string base;
};

PathParts splitPath(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {"./", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// "." + base + ".tmp-": the names of a store file's temporaries begin so.
std::string temporaryPrefix(const std::string &base)
{
    return "." + base + kTemporaryInfix;
}

enum class Opened { Missing, Open, Refused };

// Opens the file at path for reading without following a link and without
// blocking on a FIFO. Refused (with reason) for a link, anything but a
// regular file, and a file that its owner, the user, may not read: the
// store answers alike for every user, root included.
Opened openStoreFile(const std::string &path, int &fd, struct stat &info, std::string &reason)
{
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Opened::Missing;
        reason = errno == ELOOP ? "a symbolic link" : std::strerror(errno);
        return Opened::Refused;
    }
    if (fstat(fd, &info) != 0)
        reason = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        reason = "not a regular file";
    else if (info.st_uid == geteuid() && !(info.st_mode & S_IRUSR))
        reason = std::strerror(EACCES);
    if (reason.empty())
        return Opened::Open;
    close(fd);
    fd = -1;
    return Opened::Refused;
}

bool readAll(int fd, std::size_t size, std::string &data, std::string &reason)
{
    data.resize(size);
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t got = read(fd, data.data() + done, data.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            reason = got < 0 ? std::strerror(errno) : "the file shrank while it was read";
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Moves a file that cannot be used out of the way, never over another file.
std::string moveAside(const std::string &path)
{
    const timespec now = wallNow();
    tm parts{};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &parts);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, ".corrupt-%04d%02d%02d-%02d%02d%02d", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    for (int attempt = 0; attempt < kMaxAsideAttempts; ++attempt) {
        std::string target = path + stamp;
        if (attempt > 0)
            target += '-' + std::to_string(attempt);
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return target;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return {};
        // A file system without no-replace renames: a hard link refuses to
        // overwrite as well.
        if (link(path.c_str(), target.c_str()) == 0) {
            unlink(path.c_str());
            return target;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// Removes the temporaries that killed saves left beside the store file:
// the store's own name pattern, regular files of the user, and not locked
// by a save in progress (a save holds its temporary locked until the
// rename; a killed one holds nothing).
void removeStaleTemporaries(const PathParts &parts)
{
    const std::string prefix = temporaryPrefix(parts.base);
    DIR *dir = opendir(parts.folder.c_str());
    if (!dir)
        return;
    int removed = 0;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kTemporaryRandomChars || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info{};
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && unlinkat(dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
        close(fd);
    }
    closedir(dir);
    if (removed > 0)
        logf("Removed %d temporary file(s) of interrupted saves of %s%s", removed, parts.folder.c_str(),
             parts.base.c_str());
}

// Why the file at path may not be replaced by a save ("" when it may, or
// does not exist); its permissions into mode when it exists.
std::string whyNotReplaceable(const std::string &path, mode_t &mode)
{
    int fd = -1;
    struct stat info{};
    std::string reason;
    switch (openStoreFile(path, fd, info, reason)) {
    case Opened::Missing: return {};
    case Opened::Refused: return "it cannot be read (" + reason + ")";
    case Opened::Open: break;
    }
    close(fd);
    mode = info.st_mode & 07777;
    if (info.st_uid != geteuid())
        return "it belongs to another user";
    if (!(info.st_mode & S_IWUSR))
        return "it is read-only";
    return {};
}

bool writeAll(int fd, const std::string &data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = write(fd, data.data() + done, data.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool syncFolder(const std::string &folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// A new temporary beside the store file, locked so that no other process
// takes it for a stale one; -1 on failure.
int lockedTemporary(const PathParts &parts, std::string &temporary)
{
    for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
        temporary = parts.folder + temporaryPrefix(parts.base) + std::string(kTemporaryRandomChars, 'X');
        const int fd = mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat info{};
        // Another process's clean-up may have removed it before the lock.
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &info) == 0 && info.st_nlink > 0)
            return fd;
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

} // namespace

LoadResult loadTree(const std::string &path, CfgTree &tree, LoadReport &report, LoadFor purpose)
{
    report = {};
    std::string &reason = report.reason;
    if (path.empty())
        return LoadResult::Missing;
    removeStaleTemporaries(splitPath(path));
    const char *const goingOn = purpose == LoadFor::Open ? "starting from the default tree"
                                                         : "the settings in memory are saved in its place";

    int fd = -1;
    struct stat info{};
    switch (openStoreFile(path, fd, info, reason)) {
    case Opened::Missing: return LoadResult::Missing;
    case Opened::Refused:
        if (purpose == LoadFor::Open)
            logf("Configuration file %s cannot be read (%s); it is left as it is and not saved over; "
                 "starting from the default tree", path.c_str(), reason.c_str());
        return LoadResult::Blocked;
    case Opened::Open: break;
    }

    std::string data;
    bool ok;
    if (static_cast<uint64_t>(info.st_size) > kMaxFileBytes) {
        reason = "larger than 64 MiB";
        ok = false;
    } else {
        ok = readAll(fd, static_cast<std::size_t>(info.st_size), data, reason);
    }
    close(fd);
    // parseTree adds nothing to the tree unless the whole file is usable.
    if (ok && parseTree(data, tree, purpose == LoadFor::Open ? &path : nullptr, reason, report.duplicates,
                        report.firstDuplicate))
        return LoadResult::Read;

    if (info.st_uid != geteuid()) {
        reason += "; it belongs to another user";
        logf("Configuration file %s cannot be used (%s) and is left as it is; %s", path.c_str(),
             reason.c_str(), goingOn);
        return LoadResult::Blocked;
    }
    const std::string &aside = report.aside = moveAside(path);
    logf("Configuration file %s cannot be used (%s); %s; %s", path.c_str(), reason.c_str(),
         aside.empty() ? "it could not be moved aside" : ("kept as " + aside).c_str(), goingOn);
    return LoadResult::SetAside;
}

bool writeFileAtomically(const std::string &path, const std::string &data, std::string &failure)
{
    failure.clear();
    if (data.size() > kMaxFileBytes) {
        failure = "the file would take " + std::to_string(data.size()) +
                  " bytes, more than the 64 MiB that the store reads back";
        logf("Cannot save %s: %s; the previous file is kept", path.c_str(), failure.c_str());
        return false;
    }
    const PathParts parts = splitPath(path);
    if (!makeDirs(parts.folder, 0700)) {
        failure = "folder " + parts.folder + " cannot be made";
        logf("Cannot save %s: %s", path.c_str(), failure.c_str());
        return false;
    }
    mode_t mode = 0;
    failure = whyNotReplaceable(path, mode);
    if (!failure.empty()) {
        logf("Cannot save %s: %s; it is left as it is", path.c_str(), failure.c_str());
        return false;
    }
    std::string temporary;
    const int fd = lockedTemporary(parts, temporary);
    if (fd < 0) {
        failure = std::string("no temporary file (") + std::strerror(errno) + ")";
        logf("Cannot save %s: %s", path.c_str(), failure.c_str());
        return false;
    }
    if (mode != 0)
        fchmod(fd, mode);

    const char *step = nullptr;
    int error = 0;
    if (!writeAll(fd, data)) {
        step = "write";
        error = errno;
    } else if (fsync(fd) != 0) {
        step = "flush";
        error = errno;
    } else if (takeSaveFault()) {
        step = "write";
        error = ENOSPC;
    } else if (rename(temporary.c_str(), path.c_str()) != 0) {
        // The lock is held until here, so no clean-up takes the temporary.
        step = "rename";
        error = errno;
    }
    if (step)
        unlink(temporary.c_str());
    close(fd);
    if (step) {
        failure = std::string(step) + " failed (" + std::strerror(error) + ")";
        logf("Cannot save %s: %s; the previous file is kept", path.c_str(), failure.c_str());
        return false;
    }
    if (!syncFolder(parts.folder))
        logf("Saved %s, but its folder could not be flushed (%s)", path.c_str(), std::strerror(errno));
    return true;
}

} // namespace ziv
