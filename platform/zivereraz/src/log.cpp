// The log: one whole, time-stamped line per call to the log file and to
// standard error. A line is formatted completely before the lock is taken
// and written with one write() per destination, so lines never interleave.
#include "export.h"
#include "internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxLineBytes = 16384;
// The log file's bound: at it the file is moved aside to "<name>.log.1" (in
// place of the one there) and a new one begun, so the two hold at most
// twice this, whatever a program writes.
constexpr uint64_t kMaxLogFileBytes = 32u * 1024 * 1024;
constexpr const char *kDefaultName = "zivereraz";

// What the family's common error codes mean, for ErrMsgOut lines.
struct CodeText {
    uint32_t code;
    uint32_t mask;
    const char *text;
};
constexpr CodeText kCodeTexts[] = {
    {0xE8022007u, 0xFFFFFFFFu, "allocation failed"},
    {0xE8023014u, 0xFFFFFFFFu, "bad argument"},
    {0xE8023003u, 0xFFFFFFFFu, "bad format"},
    {0xE802300Cu, 0xFFFFFFFFu, "open failed"},
    {0xE802300Eu, 0xFFFFFFFFu, "read failed"},
    {0xE802300Fu, 0xFFFFFFFFu, "write failed"},
    {0xE8024000u, 0xFFFFF000u, "read error"},
    {0xE8025000u, 0xFFFFF000u, "write error"},
};

class Log {
public:
    void write(std::string_view text);
    bool setName(std::string name);
    void close();
    std::string path();

private:
    std::string pathLocked() const;
    void openLocked();
    void rotateLocked(std::string_view stamp);

    std::mutex m_mutex;
    std::string m_name = kDefaultName;
    int m_fd = -1;
    uint64_t m_fileBytes = 0; // the open file's size
    bool m_triedOpen = false;
    bool m_rotated = false; // the previous run's log was moved aside once
};

// A failing log has nowhere to report to; what could not be written is dropped.
void writeFully(int fd, const std::string &data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.data() + done, data.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
}

Log &theLog()
{
    static Log log;
    return log;
}

std::string Log::pathLocked() const
{
    const std::string dir = ziv::productDir(ziv::XdgBase::State);
    return dir.empty() ? std::string() : dir + m_name + ".log";
}

void Log::openLocked()
{
    m_triedOpen = true;
    const std::string file = pathLocked();
    if (file.empty())
        return;
    if (!m_rotated) {
        struct stat info{};
        if (lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
            rename(file.c_str(), (file + ".1").c_str());
        m_rotated = true;
    }
    // Only a regular file of the user is written: a link put at the log's
    // name is not followed, and a FIFO neither blocks the open nor takes
    // the lines; the lines then go to standard error alone.
    m_fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    struct stat info{};
    const bool usable = m_fd >= 0 && fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
    if (!usable) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        const std::string note = "The log file " + file +
                                 " is not a regular file of this user; it is left alone and the log goes to "
                                 "standard error only\n";
        writeFully(STDERR_FILENO, note);
        return;
    }
    m_fileBytes = static_cast<uint64_t>(info.st_size);
}

// stamp: the time stamp of the line that reached the bound, for the note.
void Log::rotateLocked(std::string_view stamp)
{
    const std::string file = pathLocked();
    ::close(m_fd);
    m_fd = -1;
    rename(file.c_str(), (file + ".1").c_str());
    m_rotated = true;
    openLocked();
    if (m_fd < 0)
        return;
    char note[256];
    const int bytes =
        std::snprintf(note, sizeof note, "The log file reached %llu MiB: the lines before are in %s.log.1\n",
                      static_cast<unsigned long long>(kMaxLogFileBytes >> 20), m_name.c_str());
    std::string line(stamp);
    line.append(note, bytes > 0 ? std::min<std::size_t>(std::size_t(bytes), sizeof note - 1) : 0);
    writeFully(m_fd, line);
    m_fileBytes += line.size();
}

void Log::write(std::string_view text)
{
    const timespec now = ziv::wallNow();
    tm parts{};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &parts);
    char stamp[64];
    const int stampBytes = std::snprintf(
        stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03ld [%d:%ld] ", parts.tm_year + 1900,
        parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
        now.tv_nsec / 1000000, static_cast<int>(getpid()), static_cast<long>(gettid()));

    // Carriage returns go, trailing line ends become exactly one.
    std::string line(stamp, stampBytes > 0 ? static_cast<std::size_t>(stampBytes) : 0);
    line.reserve(line.size() + text.size() + 1);
    for (char c : text)
        if (c != '\r')
            line += c;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    line += '\n';

    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0 && !m_triedOpen)
        openLocked();
    if (m_fd >= 0 && m_fileBytes + line.size() > kMaxLogFileBytes)
        rotateLocked(std::string_view(line).substr(0, stampBytes > 0 ? std::size_t(stampBytes) : 0));
    if (m_fd >= 0) {
        writeFully(m_fd, line);
        m_fileBytes += line.size();
    }
    writeFully(STDERR_FILENO, line);
}

bool Log::setName(std::string name)
{
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.empty() || name == "." || name == "..")
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_triedOpen = false;
    if (name != m_name)
        m_rotated = false;
    m_name = std::move(name);
    return true;
}

void Log::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_triedOpen = false;
}

std::string Log::path()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return pathLocked();
}

// Formats into a bounded buffer; an over-long text is cut.
std::string format(const char *fmt, va_list args)
{
    if (!fmt)
        return {};
    char buffer[kMaxLineBytes];
    const int used = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    if (used < 0)
        return {};
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(used), sizeof buffer - 1));
}

} // namespace

namespace ziv {

void logLine(std::string_view text)
{
    theLog().write(text);
}

void logf(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string text = format(fmt, args);
    va_end(args);
    logLine(text);
}

void logReset()
{
    theLog().close();
    theLog().setName(kDefaultName);
}

} // namespace ziv

ZIV_EXPORT void ErrOut(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string text = format(fmt, args);
    va_end(args);
    ziv::logLine(text);
}

ZIV_EXPORT void ErrFmtOut(uint32_t, uint32_t, uint32_t, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string text = format(fmt, args);
    va_end(args);
    ziv::logLine(text);
}

ZIV_EXPORT uint32_t ErrMsgOut(uint32_t code, const char *where)
{
    const char *meaning = "error";
    for (const CodeText &entry : kCodeTexts) {
        if ((code & entry.mask) == entry.code) {
            meaning = entry.text;
            break;
        }
    }
    ziv::logf("ERROR(0x%08X %s): %s", code, meaning, where ? where : "");
    return code;
}

ZIV_EXPORT int ErrLogSetFileName(const char *name)
{
    return name && theLog().setName(name) ? 0 : -1;
}

ZIV_EXPORT void ErrLogClose(void)
{
    theLog().close();
}

std::string ziv::logPath()
{
    return theLog().path();
}
