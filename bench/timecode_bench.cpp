// Calls per second of the timecode text conversions, in the form the status
// view and the plug-ins use (all parts, separators, drop frame).
#include <timecode.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kType = 0x32104;
constexpr uint32_t kCalls = 20000000;
constexpr uint32_t kTexts = 4096;

volatile uint32_t g_sink;

template <typename Body>
double callsPerSecond(Body body)
{
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < kCalls; ++i)
        body(i);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return kCalls / elapsed.count();
}

} // namespace

int main()
{
    const uint32_t day = tc2Maximum(kType) + 1;
    // Frame numbers spread over the day, so every minute shape is hit.
    const auto frameAt = [day](uint32_t i) { return (i * 7919u) % day; };

    const double toText = callsPerSecond([&](uint32_t i) {
        char text[TC2_STRING_BUFFER_SIZE];
        tc2String(frameAt(i), kType, text);
        g_sink = uint8_t(text[10]);
    });

    std::vector<char> texts(kTexts * TC2_STRING_BUFFER_SIZE);
    for (uint32_t i = 0; i < kTexts; ++i)
        tc2String(frameAt(i), kType, &texts[i * TC2_STRING_BUFFER_SIZE]);
    const double toFrame = callsPerSecond([&](uint32_t i) {
        g_sink = uint32_t(tc2Frame(&texts[(i % kTexts) * TC2_STRING_BUFFER_SIZE], kType, nullptr));
    });

    std::printf("tc2String: %.1f million calls/s\n", toText / 1e6);
    std::printf("tc2Frame:  %.1f million calls/s\n", toFrame / 1e6);
    return 0;
}
