// Key packets and LED bands of the front panel.
#include "fpkeyscanner.h"
#include "fpledmeter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
// A pass is a list of reads.
using Pass = std::vector<Bytes>;

// Seven bytes: the pair 0x58 0x03, a zero, the key at offset 3 and three free bytes, zero here.
// The cuts in the cases count from these offsets: head(a, 4) ends with the key, head(a, 3) just
// before it.
Bytes packet(uint8_t key)
{
    return {0x58, 0x03, 0x00, key, 0x00, 0x00, 0x00};
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes head(const Bytes &b, size_t n)
{
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

Bytes tail(const Bytes &b, size_t from)
{
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.end());
}

Bytes run(const std::vector<Pass> &passes)
{
    // One scanner serves all the passes, so a packet begun in one pass can end in the next; each
    // call of run starts with a new one.
    FPKeyScanner scanner;
    Bytes keys;
    for (const Pass &pass : passes) {
        scanner.beginPass();
        for (const Bytes &read : pass)
            scanner.feed(read.data(), read.size(), [&](uint8_t k) { keys.push_back(k); });
        scanner.endPass([&](uint8_t k) { keys.push_back(k); });
    }
    return keys;
}

} // namespace

TEST(FPKeyScanner, FindsPacketsAsTheyComplete)
{
    const Bytes a = packet(0x01), b = packet(0x20);
    // Valid packets whose free bytes hold 0x58 0x03.
    const Bytes inner4 = {0x58, 0x03, 0x00, 0x04, 0x58, 0x03, 0x00};
    // Joined with b, a packet read from the inner pair would take its key from b's header: 0x58 at
    // offset 7 for inner4, 0x03 at offset 8 for inner5.
    const Bytes inner5 = {0x58, 0x03, 0x00, 0x02, 0x00, 0x58, 0x03};
    // The first seven bytes cannot settle a key: 58 03 00 01 58 03 00 may be a cut packet and the
    // start of a new one, or a whole packet like inner4. If 20 00 00 00 follows, only 0x20 is
    // expected; if the pass ends there, the packet's own key is. So the scanner has to hold the
    // key back.
    struct Case {
        const char *name;
        std::vector<Pass> passes;
        Bytes keys;
    } const cases[] = {
        {"single", {{a}}, {0x01}},
        {"two in one read", {{join({a, b})}}, {0x01, 0x20}},
        {"split across reads", {{head(a, 3), tail(a, 3)}}, {0x01}},
        {"split after the key", {{head(a, 5), tail(a, 5)}}, {0x01}},
        {"split across passes", {{head(a, 4)}, {tail(a, 4)}}, {0x01}},
        {"behind garbage", {{join({{0x00, 0x58, 0x7F, 0x03, 0x58}, a})}}, {0x01}},
        {"invalid key bytes pass through", {{join({packet(0x03), packet(0x00), packet(0x40), b})}},
         {0x03, 0x00, 0x40, 0x20}},
        {"truncated after its key, then whole", {{join({head(a, 4), b})}}, {0x20}},
        {"truncated before its key, then whole", {{join({head(a, 3), b})}}, {0x20}},
        {"truncated, then whole in two reads", {{join({head(a, 5), head(b, 3)}), tail(b, 3)}}, {0x20}},
        {"truncated, then whole, cut after seven bytes", {{join({head(a, 4), head(b, 3)}), tail(b, 3)}}, {0x20}},
        {"a header pair in a key packet's last bytes", {{join({inner4, b})}}, {0x04, 0x20}},
        {"the same packet alone", {{inner4}}, {0x04}},
        {"the same packet split", {{head(inner4, 5), tail(inner4, 5)}}, {0x04}},
        {"a header pair in the last two bytes", {{join({inner5, b})}}, {0x02, 0x20}},
        {"truncated at the end of a pass, new packet next pass", {{head(a, 6)}, {b}}, {0x20}},
        {"fragment kept one pass only", {{head(a, 3)}, {}, {tail(a, 3)}}, {}},
        {"lone header byte", {{{0x58}}}, {}},
        {"empty reads", {{{}, {}}}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.passes), c.keys) << c.name;
}

TEST(FPKeyScanner, EveryPacketOfALongBurstInSmallReads)
{
    Bytes burst;
    for (int i = 0; i < 40; ++i)
        burst = join({burst, packet(static_cast<uint8_t>(1 << (i % 6)))});
    FPKeyScanner scanner;
    size_t count = 0;
    scanner.beginPass();
    // 40 packets make 280 bytes, so 56 reads of five; no read can hold a seven-byte packet whole.
    for (size_t at = 0; at < burst.size(); at += 5) {
        const size_t n = std::min<size_t>(5, burst.size() - at);
        scanner.feed(burst.data() + at, n, [&](uint8_t) { ++count; });
    }
    scanner.endPass([&](uint8_t) { ++count; });
    EXPECT_EQ(count, 40u);
    EXPECT_FALSE(scanner.hasPartial());
}

TEST(FPLedMeter, BandsOfLevels)
{
    // An upper bound belongs to the band below it: 17000 still gives 16000, 17001 gives 24000.
    struct Case {
        uint32_t level, band, first, second;
    } const cases[] = {
        {0, 0, 0, 0},          {1000, 0, 0, 0},       {1001, 16000, 0, 31},   {17000, 16000, 0, 31},
        {17001, 24000, 0, 47}, {25001, 36000, 0, 70}, {37000, 36000, 0, 70},  {37001, 45000, 0, 88},
        {51001, 56000, 75, 75}, {61000, 56000, 75, 75}, {61001, 65000, 100, 0}, {65535, 65000, 100, 0},
    };
    for (const Case &c : cases) {
        const FPLedBand b = fpLedBand(c.level);
        EXPECT_EQ(b.band, c.band) << c.level;
        EXPECT_EQ(b.first, c.first) << c.level;
        EXPECT_EQ(b.second, c.second) << c.level;
    }
}

// The second argument holds two 16-bit levels, and the larger is returned: 0x00011000 holds 1 and
// 0x1000. A first argument of -1 gives 0 even with both halves at 0x7FFF.
TEST(FPLedMeter, PairLevelIsTheLouderChannel)
{
    EXPECT_EQ(fpPairLevel(-1, 0x7FFF7FFF), 0u);
    EXPECT_EQ(fpPairLevel(0, 0x00011000), 0x1000u);
    // The halves compare as unsigned numbers: signed, 0xF000 would be -4096 and lose to 0x0010.
    EXPECT_EQ(fpPairLevel(0, static_cast<int32_t>(0xF0000010u)), 0xF000u);
}
