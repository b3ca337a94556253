#pragma once

// The picture monitor's command (MCV_MONITOR_MODE), built once for every
// sender: the settings dialog, the keys and menu values that send a mode
// alone, scopedump and the tests.

#include <mcblock.h>

#include <cstdint>
#include <string>

namespace board {

// The settings dialog's controls, in the dialog's own numbers.
struct MonitorValues {
    double luma = 10.7, chroma = 9.7; // percent, taken to the tenth (the sliders' step)
    double highLuma = 0.82, lowLuma = 0.0625, smoothing = 0.5, opacity = 0.5, intensity = 0.5;
    double brightness = 1, contrast = 1, saturation = 1, warmth = 0, gamma = 0.5;
    double hueDiff = 0.5, satDiff = 0.5, lightness = 0.5;
    bool interlaced = false, invert = false, fullRange = true, flip = false, flop = false;
    int64_t colour = -1; // 0xRRGGBB; -1: the colour the mode's group starts with
    int keyType = 0;     // 0 basic, 1 primatte, 2 ultimatte, 3 mask
    std::string file;    // the key or overlay file (UTF-8)
};

// The mode alone: the board shows it with the parameters last sent for it.
MEDIACMD monitorModeBlock(int32_t mode);

// The mode with the words the dialog sends for it from `v`: thousandths of
// the float controls (truncated in single precision, as the dialog's float
// sliders give them), hundredths of a percent, colours 0xFFRRGGBB, the file
// for the key modes. False when the file's path does not fit in the block.
bool monitorBlock(int32_t mode, const MonitorValues &v, MEDIACMD *cmd);

} // namespace board
