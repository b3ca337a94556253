// Segment lists: an M3U8 playlist read as one byte stream. Each handle
// holds the parsed list (segment paths, sizes, offsets and durations) and a
// position; reads open the segment that holds the position for the read
// only, so no descriptor stays open between calls.
#include "export.h"
#include "internal.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Turns a playlist's segment files into a seekable byte stream behind numeric handles. Opening
// parses the list, measures the files and lays them end to end, which gives a segment its byte
// offset and its start time. Reads map the current position to a segment and cross into the next
// as needed, and seeks move that position. Size queries parse the list again, so a growing
// playlist is picked up, while length and nearest-segment queries use what was last loaded. One
// mutex guards the handle table and the lists in it.
constexpr uint32_t kSamplesPerAacFrame = 1024;
// Used to estimate the length of segments that come without a duration; their real rate is not
// looked up.
constexpr double kAssumedSampleRate = 48000.0;
// Parsing stops at this many segments, and the rest of the playlist is ignored.
constexpr size_t kMaxSegments = 100000;
constexpr KVHANDLE kFirstHandle = 0x4D3300000;

struct Segment
{
    std::string path;
    int64_t size = 0;
    // Sum of the sizes before this one: sizes 100, 0 and 50 give offsets 0, 100 and 100.
    int64_t offset = 0;      // in the concatenated stream
    double duration = -1.0;  // from #EXTINF, -1 when not given
    // Sum of the known durations before this one; a segment without a duration adds nothing.
    double start = 0.0;      // seconds
};

struct SegmentList
{
    std::string path;
    std::vector<Segment> segments;
    int64_t total = 0;
    // Never negative, but a seek may put it past total, where reads deliver no bytes.
    int64_t position = 0;
};

// Held by the exported calls for as long as they use a list, since closing a handle frees it.
std::mutex gMutex;
std::map<KVHANDLE, std::unique_ptr<SegmentList>> gLists;
KVHANDLE gNextHandle = kFirstHandle;

std::string folderOf(const std::string &path)
{
    // The slash is kept so that a segment name can be appended directly; a path without one gives
    // an empty folder, so names then resolve against the working directory.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A segment name stays inside the list's folder: relative, no URL, and no
// ".." component.
bool safeSegmentName(const std::string &name)
{
    if (name.empty() || name[0] == '/' || name.find("://") != std::string::npos)
        return false;
    size_t begin = 0;
    while (begin <= name.size()) {
        size_t end = name.find('/', begin);
        if (end == std::string::npos)
            end = name.size();
        // Whole components are compared, so "a/../b" is refused while "a..b" passes.
        if (name.compare(begin, end - begin, "..") == 0)
            return false;
        begin = end + 1;
    }
    return true;
}

std::string trimmed(const std::string &line)
{
    // Stripping '\r' lets playlists with CRLF line ends parse like those with plain ones.
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

// Parses the list and measures every segment; false when nothing usable.
bool load(SegmentList &list)
{
    std::ifstream in(list.path);
    if (!in)
        return false;
    const std::string folder = folderOf(list.path);
    std::vector<Segment> segments;
    // Carries the duration from an #EXTINF line to the next segment line.
    double pendingDuration = -1.0;
    std::string line;
    while (std::getline(in, line) && segments.size() < kMaxSegments) {
        line = trimmed(line);
        if (line.empty())
            continue;
        if (line[0] == '#') {
            if (line.compare(0, 8, "#EXTINF:") == 0) {
                char *end = nullptr;
                // Parsing stops at the comma, so "#EXTINF:9.6,title" gives 9.6; a missing or
                // negative number counts as not given.
                const double d = std::strtod(line.c_str() + 8, &end);
                pendingDuration = end != line.c_str() + 8 && d >= 0 ? d : -1.0;
            }
            continue;
        }
        if (!safeSegmentName(line)) {
            ziv::logf("M3U8: segment \"%s\" of %s refused (outside the list's folder)", line.c_str(),
                      list.path.c_str());
            // Dropped with the refused segment, or the next one would inherit its duration.
            pendingDuration = -1.0;
            continue;
        }
        Segment s;
        s.path = folder + line;
        s.duration = pendingDuration;
        pendingDuration = -1.0;
        segments.push_back(s);
    }
    if (segments.empty())
        return false;

    int64_t offset = 0;
    double start = 0.0;
    for (Segment &s : segments) {
        struct stat st;
        // A segment that is missing or not a regular file keeps its place with size 0, so its
        // duration still counts and reads pass over it.
        s.size = stat(s.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0;
        s.offset = offset;
        s.start = start;
        offset += s.size;
        start += s.duration > 0 ? s.duration : 0.0;
    }
    // Nothing in the list changes before this point, so a failed load leaves the earlier segments
    // and total intact. The position is not touched.
    list.segments.swap(segments);
    list.total = offset;
    return true;
}

// The caller must hold gMutex; the pointer is good until the handle is erased.
SegmentList *find(KVHANDLE handle)
{
    const auto it = gLists.find(handle);
    return it == gLists.end() ? nullptr : it->second.get();
}

// Index of the segment holding byte position (the last one at the end).
size_t segmentAt(const SegmentList &list, int64_t position)
{
    // Finds the first segment starting beyond position and steps back one. With offsets 0, 100 and
    // 100, position 100 gives index 2, so the empty segment at index 1 is skipped.
    const auto it = std::upper_bound(list.segments.begin(), list.segments.end(), position,
                                     [](int64_t p, const Segment &s) { return p < s.offset; });
    return it == list.segments.begin() ? 0 : size_t(it - list.segments.begin()) - 1;
}

} // namespace

ZIV_EXPORT KVHANDLE kvOSOpenM3U8(const char *path)
{
    if (!path || !*path)
        return KVOS_INVALID_HANDLE;
    auto list = std::make_unique<SegmentList>();
    list->path = path;
    // Done before taking the lock: no other thread can reach the list yet, and file access does
    // not hold up other handles.
    if (!load(*list))
        return KVOS_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(gMutex);
    // The counter only rises, so a closed handle's number is not given out again.
    const KVHANDLE handle = gNextHandle++;
    gLists[handle] = std::move(list);
    return handle;
}

ZIV_EXPORT int kvOSReadM3U8(KVHANDLE handle, void *buffer, uint32_t bytes, uint32_t *bytesRead)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (bytesRead)
        *bytesRead = 0;
    SegmentList *list = find(handle);
    if (!list || (!buffer && bytes))
        return 0;
    uint32_t done = 0;
    // One pass reads from one segment. With sizes 100 and 50, a 30-byte read at position 90 takes
    // 10 bytes from the first and 20 from the second. At or past the end the loop is skipped, and
    // the call succeeds with 0 bytes.
    while (done < bytes && list->position < list->total) {
        const Segment &s = list->segments[segmentAt(*list, list->position)];
        const int64_t inSegment = list->position - s.offset;
        const size_t want = size_t(std::min<int64_t>(bytes - done, s.size - inSegment));
        const int fd = open(s.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return 0;
        const ssize_t got = pread(fd, static_cast<char *>(buffer) + done, want, off_t(inSegment));
        close(fd);
        if (got < 0)
            return 0;
        if (got == 0)
            break; // the segment shrank since it was measured
        done += uint32_t(got);
        list->position += got;
    }
    if (bytesRead)
        *bytesRead = done;
    return 1;
}

ZIV_EXPORT int64_t kvOSSeekM3U8(KVHANDLE handle, int64_t offset, uint32_t origin)
{
    std::lock_guard<std::mutex> lock(gMutex);
    SegmentList *list = find(handle);
    if (!list)
        return -1;
    // An unknown origin gives -1, which the check below turns into a failure.
    const int64_t base = origin == KVOS_FILE_BEGIN     ? 0
                         : origin == KVOS_FILE_CURRENT ? list->position
                         : origin == KVOS_FILE_END     ? list->total
                                                       : -1;
    // Refuses a target before the start, leaving the position as it was. Going beyond the end is
    // allowed.
    if (base < 0 || (offset < 0 && -offset > base))
        return -1;
    list->position = base + offset;
    return list->position;
}

ZIV_EXPORT int64_t kvOSFileSizeM3U8(KVHANDLE handle)
{
    std::lock_guard<std::mutex> lock(gMutex);
    SegmentList *list = find(handle);
    if (!list)
        return -1;
    load(*list); // a failed reload keeps what was known
    return list->total;
}

ZIV_EXPORT uint32_t kvOSLengthM3U8(KVHANDLE handle, uint32_t rate, uint32_t scale, uint32_t averageFrameBytes,
                                   uint32_t)
{
    std::lock_guard<std::mutex> lock(gMutex);
    SegmentList *list = find(handle);
    if (!list || !rate || !scale)
        return 0;
    double seconds = 0.0;
    for (const Segment &s : list->segments) {
        // A segment without a duration is estimated from its size: 48000 bytes at 400 per frame
        // are 120 frames, or 120 * 1024 / 48000 = 2.56 seconds. With no average given it adds
        // nothing.
        if (s.duration >= 0)
            seconds += s.duration;
        else if (averageFrameBytes)
            seconds += double(s.size / averageFrameBytes) * kSamplesPerAacFrame / kAssumedSampleRate;
    }
    // Converts seconds to units of rate/scale, rounded down: 10 seconds at 30000/1001 give 299.
    return uint32_t(seconds * rate / scale);
}

ZIV_EXPORT int64_t kvOSFindNearestM3U8(KVHANDLE handle, double *segmentStart, uint32_t, double seconds,
                                       uint32_t, uint32_t)
{
    std::lock_guard<std::mutex> lock(gMutex);
    SegmentList *list = find(handle);
    // Written as a negation so that NaN is refused along with negative times.
    if (!list || !(seconds >= 0))
        return -1;
    size_t index = 0;
    // The last segment starting at or before the time wins: with starts 0, 10 and 20, 15 seconds
    // gives the second. A time past the end gives the last segment.
    for (size_t i = 0; i < list->segments.size(); ++i)
        if (list->segments[i].start <= seconds)
            index = i;
    if (segmentStart)
        *segmentStart = list->segments[index].start;
    return list->segments[index].offset;
}

ZIV_EXPORT int kvOSCloseM3U8(KVHANDLE handle)
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gLists.erase(handle) ? 1 : 0;
}
