// Configuration store speed: 10,000 DWORD values across 500 keys in a
// temporary configuration folder; prints the median read time of
// kvCFGValueDword and the time of a full save.
#include "zivereraz.h"
#include "zivereraz_test.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// 500 keys of 20 values make the 10,000 values of the store.
constexpr int kKeys = 500;
constexpr int kValuesPerKey = 20;
// Reads are timed 100 at a time, so 200,000 reads give 2,000 samples; keep this a multiple of 100,
// as the division drops a remainder.
constexpr int kReadSamples = 200000;
constexpr int kSaveSamples = 9;

using Clock = std::chrono::steady_clock;

// Fifty keys share a group, so the 500 keys fall into Group0 to Group9: key 123 becomes
// HKX\Bench\Group2\Key123.
std::string keyPath(int key)
{
    return "HKX\\Bench\\Group" + std::to_string(key / 50) + "\\Key" + std::to_string(key);
}

// Needs at least one sample. The vector is a copy, so sorting leaves the caller's order alone; for
// an even count it takes the upper of the two middle samples.
double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main()
{
    char pattern[] = "/tmp/cfgstore-bench-XXXXXX";
    // mkdtemp writes the folder's final name over the X's, so pattern has to be a writable array
    // and is copied only afterwards.
    if (!mkdtemp(pattern))
        return 1;
    const std::string home = pattern;
    // Set before the first store call, so that the store's file lands in the temporary folder,
    // where its size is read below.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    zivTestReset();

    std::vector<std::string> paths;
    std::vector<std::string> names;
    for (int key = 0; key < kKeys; ++key)
        paths.push_back(keyPath(key));
    for (int value = 0; value < kValuesPerKey; ++value)
        names.push_back("SettingValue" + std::to_string(value));
    for (int key = 0; key < kKeys; ++key)
        for (int value = 0; value < kValuesPerKey; ++value) {
            // Each pair gets its own number, 0 to 9999: key 3, value 7 holds 67.
            uint32_t number = static_cast<uint32_t>(key * kValuesPerKey + value);
            kvCFGValueDword(KVCFG_SHARED, paths[key].c_str(), names[value].c_str(), &number, KVCFG_WRITE);
        }

    // Reads in a scattered order, timed in batches of 100 to stay above the
    // clock's resolution.
    std::vector<double> readNs;
    // The printed sum keeps the reads from being optimised away. It cannot overflow: 200,000 times
    // 9,999 stays below 2^32.
    uint32_t sink = 0;
    unsigned seed = 12345;
    for (int batch = 0; batch < kReadSamples / 100; ++batch) {
        const auto start = Clock::now();
        for (int i = 0; i < 100; ++i) {
            // The unsigned product wraps by design. Key and value come from the higher bits,
            // because the lowest bits of such a generator repeat after a few steps.
            seed = seed * 1103515245u + 12345u;
            const int key = static_cast<int>((seed >> 8) % kKeys);
            const int value = static_cast<int>((seed >> 20) % kValuesPerKey);
            uint32_t number = 0;
            kvCFGValueDword(KVCFG_SHARED, paths[key].c_str(), names[value].c_str(), &number, KVCFG_READ);
            sink += number;
        }
        // One sample is the mean of 100 reads, including the small cost of picking the indexes.
        readNs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / 100);
    }

    // Each save follows a change, so that it writes the whole file.
    std::vector<double> saveMs;
    for (int i = 0; i < kSaveSamples; ++i) {
        // A new number each round, written before the clock starts, so that only the save is
        // timed.
        uint32_t number = static_cast<uint32_t>(i);
        kvCFGValueDword(KVCFG_SHARED, "HKX\\Bench", "Revision", &number, KVCFG_WRITE);
        const auto start = Clock::now();
        if (kvCFGSave(KVCFG_SHARED, nullptr, 0) != 0) {
            std::fprintf(stderr, "save failed\n");
            return 1;
        }
        saveMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }

    // Loading the saved file afresh.
    zivTestReset();
    const auto loadStart = Clock::now();
    // Called for the load it triggers as the first access after the reset; its answer is not
    // needed.
    kvCFGKeyExists(KVCFG_SHARED, "HKX");
    const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();

    const auto fileBytes = std::filesystem::file_size(home + "/config/Korvane/config.xml");
    std::printf("store: %d values across %d keys, file %ju bytes\n", kKeys * kValuesPerKey, kKeys,
                static_cast<uintmax_t>(fileBytes));
    std::printf("kvCFGValueDword read: median %.0f ns (target <= 1000 ns)\n", median(readNs));
    std::printf("kvCFGSave: median %.2f ms, worst %.2f ms over %d saves (target <= 50 ms)\n",
                median(saveMs), *std::max_element(saveMs.begin(), saveMs.end()), kSaveSamples);
    std::printf("load on first use: %.2f ms\n", loadMs);
    std::printf("(checksum %u)\n", sink);

    zivTestReset();
    // With an error code, a failed clean-up does not throw once the figures are printed.
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
