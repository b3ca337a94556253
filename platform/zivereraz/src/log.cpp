// The log: one whole, time-stamped line per call to the log file and to
// standard error. A line is formatted completely before the lock is taken
// and written with one write() per destination, so lines never interleave.
#include "export.h"
#include "internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxLineBytes = 16384;
// The log file's bound: at it the file is moved aside to "<name>.log.1" (the
// older ones to ".2" and ".3", the oldest dropped) and a new one begun, so
// the files hold a bounded amount whatever a program writes.
constexpr uint64_t kMaxLogFileBytes = 32u * 1024 * 1024;
// The earlier logs kept, from runs before or from the bound: ".1" to ".3".
constexpr int kKeptGenerations = 3;
constexpr const char *kDefaultName = "zivereraz";
// Beside the log while a run writes it: "<name>.log.run", locked by that run
// and holding its process and start until it closes the log cleanly. A run
// that ends otherwise (a crash, a kill) leaves it filled and unlocked.
constexpr const char *kRunSuffix = ".run";
// Where the log of a run that did not end cleanly is kept.
constexpr const char *kUncleanSuffix = ".unclean";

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
#ifdef VIREMO_TEST_CONTROLS
    std::string path();
#endif

private:
    std::string pathLocked() const;
    void openLocked(std::string_view stamp);
    std::string beginRunLocked(const std::string &file);
    void endRunLocked();
    void rotateLocked(std::string_view stamp);
    void noteLocked(std::string_view stamp, const std::string &text);

    std::mutex m_mutex;
    std::string m_name = kDefaultName;
    int m_fd = -1;
    uint64_t m_fileBytes = 0; // the open file's size
    bool m_triedOpen = false;
    bool m_rotated = false; // this run's start has been dealt with for m_name
    int m_runFd = -1;       // the run file, locked, while this run writes the log
};

// "<file>.1" (file itself for 0).
std::string generation(const std::string &file, int n)
{
    return n == 0 ? file : file + "." + std::to_string(n);
}

// Moves file to ".1" and each older one a place on, the oldest dropped.
// Only a regular file at the log's name is moved aside: a link or a FIFO put
// there is left alone.
void shiftGenerations(const std::string &file)
{
    struct stat info{};
    if (lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    for (int n = kKeptGenerations; n > 0; --n)
        rename(generation(file, n - 1).c_str(), generation(file, n).c_str());
}

std::string timeText(time_t seconds)
{
    tm parts{};
    localtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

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

// stamp: the time stamp of the line being written, for a note of the start.
void Log::openLocked(std::string_view stamp)
{
    m_triedOpen = true;
    const std::string file = pathLocked();
    if (file.empty())
        return;
    std::string note;
    if (!m_rotated) {
        note = beginRunLocked(file);
        m_rotated = true;
    }
    // Only a regular file of the user is written: a link put at the log's
    // name is not followed, and a FIFO neither blocks the open nor takes
    // the lines; the lines then go to standard error alone (the log cannot
    // log its own refusal).
    std::string why;
    m_fd = ziv::openUserFile(file.c_str(), KVOS_USERFILE_APPEND | KVOS_USERFILE_NO_LINK, &why);
    struct stat info{};
    if (m_fd >= 0 && fstat(m_fd, &info) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd < 0) {
        const std::string refusal = "The log file " + file + " is " +
                                    (why.empty() ? "not writable (" + std::string(std::strerror(errno)) + ")" : why) +
                                    "; it is left alone and the log goes to standard error only\n";
        writeFully(STDERR_FILENO, refusal);
        return;
    }
    m_fileBytes = static_cast<uint64_t>(info.st_size);
    if (!note.empty())
        noteLocked(stamp, note);
}

// The start of a run that writes file: the log before it is moved aside
// (kept apart when its run did not end cleanly) and the run file taken.
// Returns what the new log's first line says of the last run, if anything.
std::string Log::beginRunLocked(const std::string &file)
{
    const std::string runPath = file + kRunSuffix;
    int run = open(runPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    struct stat runInfo{};
    if (run >= 0 && (fstat(run, &runInfo) != 0 || !S_ISREG(runInfo.st_mode))) {
        ::close(run);
        run = -1;
    }
    if (run < 0) {
        shiftGenerations(file);
        return {};
    }
    char held[256] = {};
    const ssize_t got = pread(run, held, sizeof held - 1, 0);
    const std::string last(held, got > 0 ? std::size_t(got) : 0);
    if (flock(run, LOCK_EX | LOCK_NB) != 0) {
        // A run that still writes this log (a second program on the same
        // home folder): its files stay where they are.
        ::close(run);
        return "Another run (" + last + ") writes this log too";
    }
    std::string note;
    if (last.empty()) {
        shiftGenerations(file);
    } else {
        struct stat info{};
        const bool kept = lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
                          rename(file.c_str(), (file + kUncleanSuffix).c_str()) == 0;
        note = "The last run (" + last + ") ended uncleanly" +
               (kept ? ": its log is kept as " + m_name + ".log" + kUncleanSuffix : std::string());
    }
    const std::string mine = "pid " + std::to_string(getpid()) + ", started " + timeText(ziv::wallNow().tv_sec);
    if (ftruncate(run, 0) != 0 || pwrite(run, mine.data(), mine.size(), 0) != ssize_t(mine.size())) {
        ::close(run);
        return note;
    }
    m_runFd = run;
    // A program that ends by returning from main or calling exit ends
    // cleanly without closing the log itself (the tools).
    [[maybe_unused]] static const bool endsAtExit = std::atexit([] { theLog().close(); }) == 0;
    return note;
}

// The run closes its log cleanly: the run file is emptied and let go.
void Log::endRunLocked()
{
    if (m_runFd < 0)
        return;
    // Left filled when it cannot be emptied: the next start then keeps this
    // run's log apart, which loses nothing.
    [[maybe_unused]] const int emptied = ftruncate(m_runFd, 0);
    ::close(m_runFd);
    m_runFd = -1;
}

void Log::noteLocked(std::string_view stamp, const std::string &text)
{
    if (m_fd < 0)
        return;
    std::string line(stamp);
    line += text;
    line += '\n';
    writeFully(m_fd, line);
    m_fileBytes += line.size();
}

// stamp: the time stamp of the line that reached the bound, for the note.
void Log::rotateLocked(std::string_view stamp)
{
    const std::string file = pathLocked();
    ::close(m_fd);
    m_fd = -1;
    shiftGenerations(file);
    m_rotated = true;
    openLocked(stamp);
    noteLocked(stamp, "The log file reached " + std::to_string(kMaxLogFileBytes >> 20) +
                          " MiB: the lines before are in " + m_name + ".log.1");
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

    const std::string_view lineStamp = std::string_view(line).substr(0, stampBytes > 0 ? std::size_t(stampBytes) : 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0 && !m_triedOpen)
        openLocked(lineStamp);
    if (m_fd >= 0 && m_fileBytes + line.size() > kMaxLogFileBytes)
        rotateLocked(lineStamp);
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
    if (name != m_name) {
        endRunLocked();
        m_rotated = false;
    }
    m_name = std::move(name);
    return true;
}

// A line written after the close opens the log again as part of the same
// run; the run stays ended cleanly.
void Log::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_triedOpen = false;
    endRunLocked();
}

#ifdef VIREMO_TEST_CONTROLS
std::string Log::path()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return pathLocked();
}
#endif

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

#ifdef VIREMO_TEST_CONTROLS
void logReset()
{
    theLog().close();
    theLog().setName(kDefaultName);
}
#endif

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

#ifdef VIREMO_TEST_CONTROLS
std::string ziv::logPath()
{
    return theLog().path();
}
#endif
