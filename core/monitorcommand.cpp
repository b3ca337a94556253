/*
 * Builds the board command that selects a monitor mode, alone or with its parameters. monitorBlock
 * starts from the mode-only block, replacing whatever cmd held, then fills the words the mode uses
 * and adds their bits to validMask. Nothing is sent here; that is left to the caller.
 */
#include "monitorcommand.h"

#include <drawflags.h>
#include <mcvalues.h>

#include <cmath>
#include <cstring>

namespace board {

MEDIACMD monitorModeBlock(int32_t mode)
{
    return mediaCmdSet(MCV_MONITOR_MODE, mode, MDM_MASK_MODE);
}

bool monitorBlock(int32_t mode, const MonitorValues &v, MEDIACMD *cmd)
{
    *cmd = monitorModeBlock(mode);
    // Truncates rather than rounds: 0.0625 gives 62.5 and so 62.
    auto milli = [](double x) { return int32_t(std::trunc(float(x) * 1000.0f)); };
    // Rounds to a tenth of a percent before scaling to hundredths: 10.74 becomes 107, then 1070.
    auto percent = [](double x) { return int32_t(std::lround(x * 10)) * 10; };
    auto colour = [&](uint32_t start) {
        // A negative colour selects the mode's start colour; the top byte is forced to 0xFF either
        // way.
        return int32_t(0xFF000000u | (uint32_t(v.colour >= 0 ? v.colour : start) & 0xFFFFFF));
    };
    switch (mode) {
    case MDM_ZEBRA_LUMA: cmd->value2 = percent(v.luma), cmd->validMask |= MDM_WORDS_ZEBRA; break;
    case MDM_ZEBRA_CHROMA: cmd->value2 = percent(v.chroma), cmd->validMask |= MDM_WORDS_ZEBRA; break;
    case MDM_CLIP:
        // Two thresholds share one word, high luma in the upper half: 0.82 and 0.0625 give 820 and
        // 62, packed as 0x0334003E. The mask keeps a negative low value from overwriting the upper
        // half.
        cmd->value2 = int32_t(uint32_t(milli(v.highLuma)) << 16 | (uint32_t(milli(v.lowLuma)) & 0xFFFF));
        cmd->extra1 = colour(MDM_START_CLIP_COLOUR);
        cmd->validMask |= MDM_WORDS_CLIP;
        break;
    case MDM_FOCUS: cmd->value2 = colour(MDM_START_FOCUS_COLOUR), cmd->validMask |= MDM_WORDS_FOCUS; break;
    case MDM_CALIBRATE:
        cmd->value2 = milli(v.brightness);
        cmd->value3 = milli(v.contrast);
        cmd->extra1 = milli(v.saturation);
        cmd->extra2 = milli(v.warmth);
        cmd->extra3 = milli(v.gamma);
        cmd->index = v.interlaced ? 1 : 0;
        cmd->validMask |= MDM_WORDS_CALIBRATE;
        break;
    case MDM_HDR_FALSE_COLOR: cmd->validMask |= MDM_WORDS_HDR_FALSE_COLOR; break;
    case MDM_FLIP_FLOP:
        // Flip is bit 0 and flop bit 1, so both together give 3.
        cmd->value2 = (v.flop ? 2 : 0) + (v.flip ? 1 : 0);
        cmd->validMask |= MDM_WORDS_FLIP_FLOP;
        break;
    case MDM_OPACITY: cmd->value2 = milli(v.opacity), cmd->validMask |= MDM_WORDS_OPACITY; break;
    case MDM_KEY_LUMA:
        cmd->value2 = milli(v.highLuma);
        cmd->value3 = milli(v.lowLuma);
        cmd->extra1 = milli(v.smoothing);
        cmd->validMask |= MDM_WORDS_KEY_LUMA;
        break;
    case MDM_KEY_GREEN: cmd->validMask |= MDM_WORDS_KEY_GREEN; break;
    case MDM_KEY_CHROMA:
        cmd->value2 = colour(MDM_START_KEY_COLOUR);
        cmd->value3 = milli(v.hueDiff);
        cmd->extra1 = milli(v.satDiff);
        cmd->extra2 = milli(v.lightness);
        cmd->validMask |= MDM_WORDS_KEY_CHROMA;
        break;
    case MDM_KEY_DESPILL:
        cmd->value2 = colour(MDM_START_KEY_COLOUR);
        cmd->value3 = v.keyType;
        cmd->validMask |= MDM_WORDS_KEY_DESPILL;
        break;
    case MDM_NEUTRAL:
        cmd->value2 = milli(v.intensity);
        cmd->extra1 = colour(MDM_START_KEY_COLOUR);
        cmd->validMask |= MDM_WORDS_NEUTRAL;
        break;
    // A mode without a case keeps the mode-only block, yet still gets the two flags below.
    default: break;
    }
    if (v.fullRange)
        cmd->validMask |= MDM_VALID_FULL_RANGE;
    if (v.invert)
        cmd->validMask |= MDM_VALID_INVERT;
    // Tested after the switch because the mode's own mask decides whether a file goes along.
    if (cmd->validMask & MCMD_VALID_TEXT) {
        // The extra byte is the terminating zero. On false, cmd is already filled in except for
        // its file, so the caller must check the result before using it.
        if (v.file.size() + 1 > sizeof cmd->text)
            return false;
        std::memcpy(cmd->text, v.file.c_str(), v.file.size() + 1);
    }
    return true;
}

} // namespace board
