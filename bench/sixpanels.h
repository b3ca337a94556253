// The simulated board playing an input (the store's "Input": "bars75",
// "file:" + path, ...) on a channel it opens, its clock set, with six panels
// drawn at width x height: picture, waveform, RGB parade, vectorscope,
// histogram, chromaticity. For the benchmarks that run the whole board.
#pragma once

#include <drawflags.h>
#include <felmar_sim.h>
#include <mcblock.h>
#include <pontel_sim.h>
#include <zivereraz.h>

#include <cstdint>
#include <string>

// The channel's handle; 0 when the board did not open.
inline uint64_t openBoardWithSixPanels(const std::string &input, int width, int height)
{
    pontelSimSetTime(1000);
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>(input.c_str()), nullptr, 1);
    felmarSimReset();
    uint64_t handle = avOpen(1, 0xFFFF, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
    if (!handle)
        return 0;
    const int32_t types[6] = {DT_PICTURE_VIEW, DT_WAVE, DT_WAVE_RGB, DT_VECTOR, DT_HISTOGRAM, DT_CHROMATICITY};
    const uint32_t flags[6] = {0, 0, 0x20000000, 0, 0, 0};
    for (int p = 0; p < 6; ++p) {
        MEDIACMD r = mediaCmdValue(MCMD_SET_VALUE, MCV_DRAW_RECORD, MCMD_MASK_FULL);
        r.index = p;
        r.value = types[p];
        r.value2 = int32_t(flags[p] | 0x800000);
        r.value3 = 50;
        r.extra3 = width << 16 | height;
        avSetMode(&handle, &r);
    }
    return handle;
}
