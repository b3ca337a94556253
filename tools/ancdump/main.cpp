// ancdump [--flags F] [--format C] [--count N] FILE
// Reads FILE as the board's ancillary words (16-bit little-endian), runs one
// update of the packet view's reader over them and prints the rows the view
// then holds, one per line; the reader's trace lines go to standard error.
#include "ancpacket.h"
#include "anctable.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

int usage()
{
    fprintf(stderr, "usage: ancdump [--flags F] [--format C] [--count N] FILE\n");
    return 2;
}

bool number(const char *text, uint32_t *value)
{
    errno = 0;
    char *end = nullptr;
    const unsigned long long v = strtoull(text, &end, 0);
    if (errno || end == text || *end || v > 0xFFFFFFFFull)
        return false;
    *value = uint32_t(v);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    uint32_t flags = kAncFlagStructured, format = 1, count = 0;
    bool haveCount = false;
    const char *path = nullptr;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        uint32_t *target = arg == "--flags" ? &flags : arg == "--format" ? &format
                         : arg == "--count" ? &count : nullptr;
        if (target) {
            if (a + 1 >= argc || !number(argv[++a], target))
                return usage();
            haveCount |= target == &count;
        } else if (!path && arg.rfind("--", 0) != 0) {
            path = argv[a];
        } else {
            return usage();
        }
    }
    if (!path)
        return usage();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "ancdump: cannot read %s\n", path);
        return 1;
    }
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    // Exactly the file's words, so that a read past them is a read past the buffer.
    const size_t wordCount = bytes.size() / 2;
    std::unique_ptr<uint16_t[]> words(new uint16_t[wordCount ? wordCount : 1]);
    for (size_t k = 0; k < wordCount; ++k)
        words[k] = uint16_t(bytes[2 * k] | bytes[2 * k + 1] << 8);
    if (!haveCount)
        count = uint32_t(wordCount);

    const AncParseResult parsed = ancParse(wordCount ? words.get() : nullptr, wordCount, count,
                                           flags, format);
    for (const std::string &line : parsed.trace)
        fprintf(stderr, "%s\n", line.c_str() + (line[0] == '\n'));
    AncTable table;
    table.update(parsed, std::string());
    for (const AncEntry &entry : table.entries()) {
        const AncPacket &p = entry.packet;
        printf("did=%s sdid=%s dc=%d type=%s field=%d line=%d sample=%s status=%s checksum=%s "
               "name=%s\n",
               p.didText().c_str(), p.sdidText().c_str(), p.dataCount, p.typeText().c_str(),
               p.field, p.line, p.sampleText().c_str(), p.status.c_str(),
               p.checksumText().c_str(), p.name.c_str());
    }
    return 0;
}
