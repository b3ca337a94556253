// Cold storage: this platform has no archive tier. "PfrFakeArchive" makes
// every existing file count as archived, so that archive-aware readers run
// their restore path; a restore checks the range against the file and asks
// the kernel to read it ahead.
#include "export.h"
#include "internal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr char kAdvancedKey[] = "Orvanta\\Advanced";
constexpr char kFakeArchiveValue[] = "PfrFakeArchive";

#ifdef VIREMO_TEST_CONTROLS
// What tests asked to see of the restores.
struct Journal {
    std::mutex lock;
    bool recording = false;
    int refuseAfter = -1;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
};

Journal &journal()
{
    static Journal j;
    return j;
}

// Records a request; false when the test wants it refused.
bool journalRange(uint64_t first, uint64_t last)
{
    Journal &j = journal();
    std::lock_guard<std::mutex> guard(j.lock);
    if (!j.recording)
        return true;
    j.ranges.emplace_back(first, last);
    return j.refuseAfter < 0 || j.ranges.size() <= size_t(j.refuseAfter);
}
#else
// The shipped library records nothing and refuses no restore.
bool journalRange(uint64_t, uint64_t)
{
    return true;
}
#endif

} // namespace

#ifdef VIREMO_TEST_CONTROLS
void ziv::coldCacheReset()
{
    Journal &j = journal();
    std::lock_guard<std::mutex> guard(j.lock);
    j.recording = false;
    j.refuseAfter = -1;
    j.ranges.clear();
}

void ziv::recordColdCache(int refuseAfter)
{
    Journal &j = journal();
    std::lock_guard<std::mutex> guard(j.lock);
    j.recording = true;
    j.refuseAfter = refuseAfter;
    j.ranges.clear();
}

int ziv::coldCacheRanges(uint64_t *first, uint64_t *last, int max)
{
    Journal &j = journal();
    std::lock_guard<std::mutex> guard(j.lock);
    const int count = int(std::min<size_t>(j.ranges.size(), 0x7FFFFFFF));
    for (int i = 0; i < std::min(count, max); ++i) {
        if (first)
            first[i] = j.ranges[size_t(i)].first;
        if (last)
            last[i] = j.ranges[size_t(i)].second;
    }
    return count;
}
#endif

ZIV_EXPORT int kvOSPfrFakeArchive(void)
{
    uint32_t fake = 0;
    kvCFGValueDword(KVCFG_SHARED, kAdvancedKey, kFakeArchiveValue, &fake, KVCFG_READ);
    return fake != 0;
}

ZIV_EXPORT int kvOSIsGlacierFile(const char *path, uint32_t)
{
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode) && kvOSPfrFakeArchive();
}

ZIV_EXPORT int kvOSColdCacheRange(KVHANDLE file, uint64_t first, uint64_t last)
{
    if (!journalRange(first, last))
        return 0;
    struct stat st;
    if (file < 0 || file > INT32_MAX || fstat(int(file), &st) != 0 || first > last ||
        last >= uint64_t(st.st_size))
        return 0;
    posix_fadvise(int(file), off_t(first), off_t(last - first + 1), POSIX_FADV_WILLNEED);
    return 1;
}
