#include "input/ancfile.h"

#include <zivereraz.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace felmar {
namespace {

// Asked on every line-data answer: a file that stays unreadable is named
// once, not ten times a second.
void reportOnce(const std::string &path)
{
    static std::mutex mutex;
    static std::string reported;
    std::lock_guard<std::mutex> lock(mutex);
    if (reported == path)
        return;
    reported = path;
    ErrOut("\nSimulator: cannot read the ancillary-data file %s", path.c_str());
}

// The file's first bytes, up to `limit`. Only a regular file is read: the
// answer is given under the board's lock, and a pipe or device could hold
// it for ever.
bool readBytes(const std::string &path, size_t limit, std::vector<uint8_t> *bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        bytes->resize(std::min<size_t>(limit, size_t(std::max<off_t>(info.st_size, 0))));
        size_t got = 0;
        while (got < bytes->size()) {
            const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            got += size_t(n);
        }
        bytes->resize(got);
    }
    ::close(fd);
    return ok;
}

} // namespace

std::vector<uint16_t> readAncWords(const std::string &path, size_t maxWords)
{
    std::vector<uint8_t> bytes;
    if (!readBytes(path, std::min(maxWords, kAncFileMaxWords) * 2, &bytes)) {
        reportOnce(path);
        return {};
    }
    std::vector<uint16_t> words(bytes.size() / 2); // a trailing odd byte is no word
    for (size_t k = 0; k < words.size(); ++k)
        words[k] = uint16_t(bytes[2 * k] | bytes[2 * k + 1] << 8);
    return words;
}

} // namespace felmar
