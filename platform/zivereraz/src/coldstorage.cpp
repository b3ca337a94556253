// Cold storage: this platform has no archive tier. "PfrFakeArchive" makes
// every existing file count as archived, so that archive-aware readers run
// their restore path; a restore checks the range against the file and asks
// the kernel to read it ahead.
#include "export.h"
#include "internal.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr char kAdvancedKey[] = "Orvanta\\Advanced";
constexpr char kFakeArchiveValue[] = "PfrFakeArchive";

} // namespace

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
    struct stat st;
    if (file < 0 || file > INT32_MAX || fstat(int(file), &st) != 0 || first > last ||
        last >= uint64_t(st.st_size))
        return 0;
    posix_fadvise(int(file), off_t(first), off_t(last - first + 1), POSIX_FADV_WILLNEED);
    return 1;
}
