// libFuzzer target: any bytes as a configuration file. The store opens it,
// saves the tree to a second file and opens that: the values and the count
// of kept entries must be the same, and saving the second tree again must
// write the same bytes. A difference, a crash or a leak ends the run.
#include "cfgwalk.h"
#include "zivereraz_test.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void removeFolder();

// Every save flushes to disk; in memory (/dev/shm) a flush costs nothing,
// so the fuzzer runs far more inputs in its time.
const std::string &folder()
{
    // Never destroyed: removeFolder runs at exit, after static destructors.
    static const std::string &path = *new std::string([] {
        const char *tmp = std::getenv("TMPDIR");
        const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
        std::string pattern = base + "/fuzzcfgXXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data()))
            return std::string();
        std::atexit(removeFolder);
        return std::string(name.data()) + "/";
    }());
    return path;
}

// Removes the files of the folder whose names begin with prefix ("" for all).
void removeFiles(const std::string &prefix)
{
    if (DIR *dir = opendir(folder().c_str())) {
        while (const dirent *entry = readdir(dir))
            if (entry->d_name[0] != '.' && std::string(entry->d_name).rfind(prefix, 0) == 0)
                unlinkat(dirfd(dir), entry->d_name, 0);
        closedir(dir);
    }
}

void removeFolder()
{
    removeFiles("");
    rmdir(folder().c_str());
}

std::string fileBytes(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

struct Snapshot {
    std::map<std::string, std::string> values;
    int kept = -1;
    bool operator==(const Snapshot &other) const { return values == other.values && kept == other.kept; }
};

// Opens path from nothing in memory, saves a copy to copyPath; false when
// the store refused the file or the save.
bool openAndCopy(const std::string &path, const std::string &copyPath, Snapshot &snapshot)
{
    zivTestReset();
    const KVCFGHANDLE handle = kvCFGOpen(path.c_str(), 0);
    if (!handle)
        return false;
    snapshot.values = storeValues(handle);
    snapshot.kept = kvCFGKeptCount(handle);
    std::remove(copyPath.c_str());
    const bool saved = kvCFGSave(handle, copyPath.c_str(), 0) == 0;
    kvCFGClose(handle, 0);
    return saved;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (folder().empty())
        return 0;
    const std::string input = folder() + "config.xml";
    const std::string first = folder() + "first.xml";
    const std::string second = folder() + "second.xml";
    {
        std::ofstream file(input, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    // A file the store set aside leaves a copy behind: each run starts clean.
    removeFiles("config.xml.corrupt-");

    Snapshot opened;
    Snapshot reopened;
    if (!openAndCopy(input, first, opened))
        return 0;
    if (!openAndCopy(first, second, reopened)) {
        std::fprintf(stderr, "the store refused its own file\n");
        std::abort();
    }
    if (!(opened == reopened)) {
        std::fprintf(stderr, "values changed by a save: %zu values, %d kept before; %zu, %d after\n",
                     opened.values.size(), opened.kept, reopened.values.size(), reopened.kept);
        std::abort();
    }
    if (fileBytes(first) != fileBytes(second)) {
        std::fprintf(stderr, "a second save wrote other bytes\n");
        std::abort();
    }
    return 0;
}
