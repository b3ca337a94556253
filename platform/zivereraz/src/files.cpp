// The Windows-style file layer over POSIX descriptors; a handle is the
// descriptor itself.
#include "export.h"
#include "internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kLineChunk = 4096;

int descriptor(KVHANDLE file)
{
    // The range is checked before narrowing: 4294967296 would otherwise become 0, which is
    // standard input. The -1 for a bad handle makes system calls fail with EBADF.
    return file >= 0 && file <= INT32_MAX ? static_cast<int>(file) : -1;
}

int openFlags(uint32_t access, uint32_t disposition, bool &ok)
{
    ok = true;
    const bool read = access & KVOS_GENERIC_READ;
    const bool write = access & KVOS_GENERIC_WRITE;
    // Asking for neither access opens read-only. O_CLOEXEC keeps the descriptor out of programs
    // started with exec.
    int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    switch (disposition) {
    case KVOS_CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case KVOS_CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case KVOS_OPEN_EXISTING: break;
    case KVOS_OPEN_ALWAYS: flags |= O_CREAT; break;
    case KVOS_TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    // Flags are still returned for an unknown disposition, so the caller must test ok before it
    // opens anything.
    default: ok = false;
    }
    // Truncating needs write access, as on Windows.
    if ((flags & O_TRUNC) && !write)
        ok = false;
    return flags;
}

int64_t seekTo(KVHANDLE file, int64_t offset, uint32_t origin)
{
    const int whence = origin == KVOS_FILE_BEGIN ? SEEK_SET
                       : origin == KVOS_FILE_CURRENT ? SEEK_CUR
                       : origin == KVOS_FILE_END     ? SEEK_END
                                                     : -1;
    if (whence < 0)
        return -1;
    return lseek(descriptor(file), static_cast<off_t>(offset), whence);
}

} // namespace

ZIV_EXPORT KVHANDLE kvOSCreateFile(const char *path, uint32_t access, uint32_t, void *,
                                   uint32_t disposition, uint32_t, void *)
{
    bool ok = false;
    const int flags = openFlags(access, disposition, ok);
    if (!path || !*path || !ok)
        return KVOS_INVALID_HANDLE;
    // The process's umask takes bits away from 0666.
    const int fd = open(path, flags, 0666);
    return fd < 0 ? KVOS_INVALID_HANDLE : static_cast<KVHANDLE>(fd);
}

ZIV_EXPORT int kvOSReadFile(KVHANDLE file, void *buffer, uint32_t bytes, uint32_t *bytesRead, void *)
{
    // Cleared before the checks, so that a refused call also reports 0 bytes.
    if (bytesRead)
        *bytesRead = 0;
    const int fd = descriptor(file);
    if (fd < 0 || (!buffer && bytes))
        return 0;
    uint32_t done = 0;
    // One read may bring less than asked, so the loop runs until the buffer is full or the file
    // ends. Asking 10000 bytes of a 6000-byte file returns 1 with *bytesRead at 6000.
    while (done < bytes) {
        const ssize_t got = read(fd, static_cast<char *>(buffer) + done, bytes - done);
        if (got < 0 && errno == EINTR)
            continue;
        // After an error part-way, *bytesRead still holds what arrived before it, and the file
        // position has moved by as much.
        if (got < 0)
            return 0;
        // The end of the file is a success; callers recognise it by a count below the one they
        // asked for.
        if (got == 0)
            break;
        done += static_cast<uint32_t>(got);
        if (bytesRead)
            *bytesRead = done;
    }
    return 1;
}

ZIV_EXPORT int kvOSWriteFile(KVHANDLE file, const void *buffer, uint32_t bytes,
                             uint32_t *bytesWritten, void *)
{
    if (bytesWritten)
        *bytesWritten = 0;
    const int fd = descriptor(file);
    if (fd < 0 || (!buffer && bytes))
        return 0;
    uint32_t done = 0;
    while (done < bytes) {
        const ssize_t put = write(fd, static_cast<const char *>(buffer) + done, bytes - done);
        if (put < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as a failure, since retrying it could loop forever.
        // *bytesWritten then tells how much went out earlier.
        if (put <= 0)
            return 0;
        done += static_cast<uint32_t>(put);
        if (bytesWritten)
            *bytesWritten = done;
    }
    return 1;
}

ZIV_EXPORT int kvOSCloseFile(KVHANDLE file)
{
    const int fd = descriptor(file);
    // A failed close is not repeated: Linux frees the descriptor even on EINTR, and a second close
    // could hit one that another thread has just opened.
    return fd >= 0 && close(fd) == 0;
}

ZIV_EXPORT uint32_t kvOSSetFilePointer(KVHANDLE file, int32_t distanceLow, int32_t *distanceHigh,
                                       uint32_t origin)
{
    // Without a high word the low word is a signed 32-bit distance, as on
    // Windows; with one, the two form a signed 64-bit distance.
    const int64_t distance =
        distanceHigh ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                            static_cast<uint32_t>(distanceLow))
                     : distanceLow;
    // High word 1 with low word 0 moves by 4294967296 bytes; -1 with -10 moves back by 10. The low
    // word is made unsigned first, because its sign bits would overwrite the high word.
    const int64_t position = seekTo(file, distance, origin);
    if (position < 0) {
        if (distanceHigh)
            *distanceHigh = -1;
        return 0xFFFFFFFFu;
    }
    // The position is split the same way: 4294967301 returns 5 with 1 in the high word. A high
    // word of -1 marks failure, which the low word alone cannot tell from position 0xFFFFFFFF.
    if (distanceHigh)
        *distanceHigh = static_cast<int32_t>(static_cast<uint64_t>(position) >> 32);
    return static_cast<uint32_t>(position);
}

ZIV_EXPORT int64_t kvOSSeek(KVHANDLE file, int64_t offset, uint32_t origin)
{
    return seekTo(file, offset, origin);
}

ZIV_EXPORT int64_t kvOSGetFileSizeEx(KVHANDLE file)
{
    struct stat info{};
    const int fd = descriptor(file);
    return fd >= 0 && fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

ZIV_EXPORT uint32_t kvOSGetFileSize(KVHANDLE file, uint32_t *sizeHigh)
{
    const int64_t size = kvOSGetFileSizeEx(file);
    if (size < 0) {
        if (sizeHigh)
            *sizeHigh = 0xFFFFFFFFu;
        return 0xFFFFFFFFu;
    }
    if (sizeHigh)
        *sizeHigh = static_cast<uint32_t>(static_cast<uint64_t>(size) >> 32);
    return static_cast<uint32_t>(size);
}

ZIV_EXPORT int kvOSDeleteFile(const char *path)
{
    return path && *path && unlink(path) == 0;
}

ZIV_EXPORT char *kvOSfgets(char *buffer, int size, KVHANDLE file)
{
    // Unlike fgets, the line end is not stored and the rest of a line too long for the buffer is
    // skipped. With size 4, "abcdef\nxy" gives "abc" and the next call "xy".
    const int fd = descriptor(file);
    if (!buffer || size < 1 || fd < 0)
        return nullptr;
    // The file must be seekable; a pipe fails here and gets null.
    const off_t start = lseek(fd, 0, SEEK_CUR);
    if (start < 0)
        return nullptr;

    // Read chunks from the position until the line ends; keep what fits,
    // then put the position right after the line end.
    std::size_t kept = 0;
    // One byte is reserved for the closing zero. Size 1 leaves no room, yet the call still
    // consumes a line and returns "".
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    off_t position = start;
    // Tells an empty line, which returns "", from the end of the file, which returns null.
    bool sawAnything = false;
    bool ended = false;
    char chunk[kLineChunk];
    while (!ended) {
        // pread leaves the file position alone, so a read error returns null with the position
        // still at the start of the line.
        const ssize_t got = pread(fd, chunk, sizeof chunk, position);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return nullptr;
        if (got == 0)
            break;
        sawAnything = true;
        const char *newline = static_cast<const char *>(std::memchr(chunk, '\n', static_cast<std::size_t>(got)));
        const std::size_t lineBytes = newline ? static_cast<std::size_t>(newline - chunk) : static_cast<std::size_t>(got);
        const std::size_t take = std::min(lineBytes, room - kept);
        std::memcpy(buffer + kept, chunk, take);
        kept += take;
        // Advances by the whole line, not by what was kept, and one further to step over the
        // newline.
        position += static_cast<off_t>(newline ? lineBytes + 1 : lineBytes);
        ended = newline != nullptr;
    }
    if (!sawAnything)
        return nullptr;
    // Text that ends at the end of the file without a newline keeps its '\r'.
    if (ended && kept > 0 && buffer[kept - 1] == '\r')
        --kept;
    buffer[kept] = '\0';
    lseek(fd, position, SEEK_SET);
    return buffer;
}

ZIV_EXPORT int kvOSfputs(const char *text, KVHANDLE file)
{
    if (!text)
        return -1;
    const std::size_t length = std::strlen(text);
    uint32_t written = 0;
    // The length is tested first, so the cast to 32 bits cannot cut it.
    return length <= UINT32_MAX &&
                   kvOSWriteFile(file, text, static_cast<uint32_t>(length), &written, nullptr)
               ? 0
               : -1;
}
