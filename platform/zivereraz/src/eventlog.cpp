// The event log: one comma-separated file per day in the event folder of
// the web-server directory. Each event is appended with one write() under
// an exclusive file lock, so threads and processes sharing the file never
// mix their lines and only the first writer of a day writes the header.
#include "export.h"
#include "internal.h"
#include "zivereraz_sim.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kEventFolder = "events/";
constexpr const char *kFilePrefix = "events_";
constexpr const char *kFileSuffix = ".csv";
constexpr const char *kHeader = KV_EVENTLOG_COLUMNS "\n";
constexpr std::size_t kMaxFieldBytes = 1023;

std::atomic<uint32_t> g_lastEventCode{0};

struct FileList {
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<const char *> pointers;
};

FileList &fileList()
{
    static FileList list;
    return list;
}

std::string eventFolder()
{
    char dir[KVOS_MAX_PATH];
    if (kvOSGetHTTPDDir(dir) != 0)
        return {};
    const std::string folder = std::string(dir) + kEventFolder;
    return ziv::makeDirs(folder, 0755) ? folder : std::string();
}

std::string fileForDate(const std::string &folder, const char *date)
{
    return folder + kFilePrefix + date + kFileSuffix;
}

// The longest prefix of text[0, length) that does not end inside a UTF-8
// sequence: continuation bytes at the cut are given back with their lead.
std::size_t utf8CutPoint(const char *text, std::size_t length)
{
    std::size_t cut = length;
    while (cut > 0 && cut > length - 4 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80 ? length : cut;
}

// Readers split at every comma and know no quoting: keep each field free of
// separators, quotes and line breaks so a plain split and a CSV parser
// read the same fields.
std::string field(const char *text)
{
    std::string out;
    if (!text)
        return out;
    std::size_t length = strnlen(text, kMaxFieldBytes);
    // A cut text ends before the character it would split, so that the
    // field stays valid UTF-8.
    if (length == kMaxFieldBytes && text[length] != '\0')
        length = utf8CutPoint(text, length);
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == ',')
            out += ';';
        else if (c == '"')
            out += '\'';
        else if (c == '\n' || c == '\r')
            out += ' ';
        else
            out += c;
    }
    return out;
}

bool appendLine(const std::string &path, const std::string &line)
{
    // A link put in place of the day's file is not followed (the events
    // would land in its target), and only a regular file of the user is
    // written: a FIFO neither blocks the open nor takes events.
    const int fd = kvOSOpenUserFile(path.c_str(), KVOS_USERFILE_APPEND | KVOS_USERFILE_NO_LINK);
    if (fd < 0)
        return false;
    struct stat info{};
    bool ok = flock(fd, LOCK_EX) == 0;
    if (ok) {
        const bool fresh = fstat(fd, &info) == 0 && info.st_size == 0;
        const std::string text = fresh ? kHeader + line : line;
        ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    close(fd); // also releases the lock
    return ok;
}

bool isEventFile(const char *name)
{
    const std::size_t length = std::strlen(name);
    const std::size_t suffix = std::strlen(kFileSuffix);
    return length > suffix && strcasecmp(name + length - suffix, kFileSuffix) == 0;
}

} // namespace

namespace ziv {

#ifdef VIREMO_TEST_CONTROLS
void eventLogReset()
{
    kvEventLog_Close();
    g_lastEventCode = 0;
}
#endif

} // namespace ziv

ZIV_EXPORT int kvEventLog_Event(uint32_t code, uint32_t kind, const char *name, const char *title,
                                const char *detail, const char *extra)
{
    const std::string folder = eventFolder();
    if (folder.empty()) {
        ziv::logf("Event %u not logged: no event folder", code);
        return -1;
    }
    char date[KVOS_DATETIME_BYTES];
    char time[KVOS_DATETIME_BYTES];
    kvOSGetDateTimeString(date, time, KVOS_DT_MILLI);
    const std::string line = std::string(date) + ',' + time + ',' + std::to_string(code) + ',' +
                             std::to_string(kind) + ',' + field(name) + ',' + field(title) + ',' +
                             field(detail) + ',' + field(extra) + '\n';
    const std::string path = fileForDate(folder, date);
    if (!appendLine(path, line)) {
        ziv::logf("Event %u not logged: cannot write %s (%s)", code, path.c_str(), std::strerror(errno));
        return -1;
    }
    g_lastEventCode = code;
    return 0;
}

ZIV_EXPORT uint32_t kvEventLog_GetLastEventCode(void)
{
    return g_lastEventCode;
}

ZIV_EXPORT const char *const *kvEventLog_FindFiles(uint32_t *count)
{
    std::vector<std::string> names;
    const std::string folder = eventFolder();
    if (DIR *dir = folder.empty() ? nullptr : opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            if (!isEventFile(entry->d_name))
                continue;
            struct stat info{};
            if (stat((folder + entry->d_name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
                names.emplace_back(entry->d_name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());

    FileList &list = fileList();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.names = std::move(names);
    list.pointers.clear();
    for (const std::string &name : list.names)
        list.pointers.push_back(name.c_str());
    list.pointers.push_back(nullptr); // keeps the array valid when it is empty
    if (count)
        *count = static_cast<uint32_t>(list.names.size());
    return list.pointers.data();
}

ZIV_EXPORT void kvEventLog_Close(void)
{
    FileList &list = fileList();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.names.clear();
    list.pointers.clear();
}

ZIV_EXPORT int zivEventLogPath(char *buffer, uint32_t size)
{
    const std::string folder = eventFolder();
    char date[KVOS_DATETIME_BYTES];
    kvOSGetDateTimeString(date, nullptr, 0);
    return !folder.empty() && ziv::copyOut(fileForDate(folder, date), buffer, size) ? 0 : -1;
}
