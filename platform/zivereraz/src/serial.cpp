// Non-blocking reads of a serial line whose descriptor the caller opened.
// A hang-up shows as POLLHUP or a read of 0/EIO; both mean the line is gone.
#include "export.h"

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

int descriptorOf(KVHANDLE serial)
{
    return serial >= 0 && serial <= 0x7FFFFFFF ? static_cast<int>(serial) : -1;
}

// True when the line is hung up or broken with nothing left to read.
bool lineGone(int fd, int waiting)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) < 0)
        return errno != EINTR;
    if (p.revents & POLLNVAL)
        return true;
    return waiting == 0 && (p.revents & (POLLHUP | POLLERR));
}

} // namespace

ZIV_EXPORT int kvOSSerialGetStat(KVHANDLE serial, uint32_t)
{
    const int fd = descriptorOf(serial);
    if (fd < 0)
        return -1;
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0)
        return -1;
    if (waiting < 0)
        waiting = 0;
    return lineGone(fd, waiting) ? -1 : waiting;
}

ZIV_EXPORT int kvOSSerialRead(KVHANDLE serial, void *buffer, uint32_t bytes, uint32_t *bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    const int fd = descriptorOf(serial);
    if (fd < 0 || (!buffer && bytes))
        return 0;
    if (bytes == 0)
        return 1;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready < 0)
        return errno == EINTR ? 1 : 0;
    if (ready == 0)
        return 1;
    if (p.revents & POLLNVAL)
        return 0;
    if (!(p.revents & POLLIN))
        return (p.revents & (POLLHUP | POLLERR)) ? 0 : 1;
    ssize_t got;
    do
        got = read(fd, buffer, bytes);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return errno == EAGAIN ? 1 : 0;
    if (got == 0)
        return 0;
    if (bytesRead)
        *bytesRead = static_cast<uint32_t>(got);
    return 1;
}
