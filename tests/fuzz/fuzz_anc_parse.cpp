// libFuzzer target: any bytes as the board's ancillary answer. The first
// byte picks the flag word, the second the format code, the next two the
// word count; the rest are the words, in a buffer of exactly their size. The
// reader must stay inside them and the table must take whatever it reads.
#include "ancpacket.h"
#include "anctable.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    static const uint32_t kFlags[] = {kAncFlagStructured, kAncFlagRaw,
                                      kAncFlagStructured | kAncFlagRaw, 0x1000, 0x2000, 0};
    static const uint32_t kFormats[] = {1, kAncFormatUpper10, kAncFormatUpper8, 2};
    const uint32_t flags = kFlags[data[0] % (sizeof kFlags / sizeof kFlags[0])];
    const uint32_t format = kFormats[data[1] % (sizeof kFormats / sizeof kFormats[0])];
    const size_t wordCount = (size - 4) / 2;
    // 0xFFFF counts every delivered word, as the board usually answers.
    uint32_t count = uint32_t(data[2] | data[3] << 8);
    if (count == 0xFFFF)
        count = uint32_t(wordCount);
    std::unique_ptr<uint16_t[]> words(new uint16_t[wordCount ? wordCount : 1]);
    for (size_t k = 0; k < wordCount; ++k)
        words[k] = uint16_t(data[4 + 2 * k] | data[5 + 2 * k] << 8);
    static AncTable table;
    const AncParseResult parsed = ancParse(wordCount ? words.get() : nullptr, wordCount, count,
                                           flags, format);
    table.update(parsed, "00:00:00:00");
    table.activityStep();
    if (table.entries().size() > 64)
        table.clear();
    for (const AncEntry &entry : table.entries())
        if (entry.packet.didText().empty() || entry.packet.checksumText().empty())
            __builtin_trap();
    return 0;
}
