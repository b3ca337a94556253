// The board's CPU with a still file as its input beside a test pattern's:
// the board at 59.94 frames a second on its own clock, six panels (picture,
// waveform, RGB parade, vectorscope, histogram, chromaticity) asking for
// their images every frame, as process CPU per frame (every thread: the
// decoder's, the engine's) and as the cores it would keep busy in real
// time. A still file is decoded once and held, so its figure should be the
// pattern's.
// Usage: stillfile_bench_tool FRAMES INPUT... (an input as the store's
// "Input": bars75, file:/path/still.png, ...). Run by bench/stillfile.sh.
#include "sixpanels.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr int kPanelW = 640, kPanelH = 360;
constexpr double kRate = 60000.0 / 1001.0;

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void run(const std::string &input, int frames)
{
    uint64_t handle = openBoardWithSixPanels(input, kPanelW, kPanelH);
    if (!handle) {
        std::printf("%s: the board did not open\n", input.c_str());
        return;
    }
    // A frame as the window shows it: each panel asks for its image.
    auto frame = [] {
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
        for (int p = 0; p < 6; ++p)
            felmarSimPanelPlane(p, 0, nullptr, nullptr, 0);
    };
    // The first frames open the input (a file decodes its first picture).
    for (int k = 0; k < 10; ++k)
        frame();
    const double cpu0 = processCpuMs();
    const auto wall0 = std::chrono::steady_clock::now();
    for (int k = 0; k < frames; ++k)
        frame();
    const double cpu = (processCpuMs() - cpu0) / frames;
    // A figure of an input that does not play (no signal) would mean nothing.
    MEDIACMD signal = mediaCmdValue(MCMD_GET_VALUE, MCV_INPUT_SIGNAL, MCMD_MASK_VALUE);
    if (avSetMode(&handle, &signal) <= 0 || signal.value == -1) {
        std::printf("%s: no signal, no figure\n", input.c_str());
        avClose(&handle);
        return;
    }
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count() /
                        frames;
    std::printf("%-40s %d frames: CPU %.2f ms per frame (%.2f cores at 59.94 fps), wall %.2f ms per frame\n",
                input.c_str(), frames, cpu, cpu * kRate / 1000, wall);
    std::fflush(stdout);
    avClose(&handle);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: stillfile_bench_tool FRAMES INPUT...\n");
        return 2;
    }
    const int frames = std::clamp(std::atoi(argv[1]), 1, 100000);
    for (int i = 2; i < argc; ++i)
        run(argv[i], frames);
    return 0;
}
