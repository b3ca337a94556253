/*
 * Value blocks as every C++ sender builds them: the program, its tools, tests
 * and benchmarks. Header only, so that a tool or test that talks to the board
 * layer straight through avSetMode links nothing for it.
 *
 * A sender copies the default block, sets the command, the value identifier
 * and the valid mask, then the words the mask marks. The builders below do the
 * first three; the caller writes the rest and sends the block its own way
 * (the program through SetMode, a tool on its own channel handle).
 */
#ifndef HKX_MCBLOCK_H
#define HKX_MCBLOCK_H

#ifndef __cplusplus
#error "mcblock.h is for C++ senders; C code fills MEDIACMD itself"
#endif

#include <mediacmd.h>

#include <cstdint>

// The one default block every sender starts from.
inline constexpr MEDIACMD g_mediaCmdDefault = {
    {0},             // reserved
    MEDIACMD_TAG,    // tag
    MEDIACMD_BYTES,  // size
    -1,              // aux
    MCMD_DEFAULT,    // command
    0,               // validMask
    0x7FFFFFFF,      // extra1
    -1,              // extra2
    -1,              // extra3
    -1,              // index
    0,               // valueId
    -1,              // value
    -1,              // value2
    -1,              // value3
    {0},             // text
};

// The valid masks most value commands carry, from the named bits; rarer
// masks are written as the bits they mark at the call site.
inline constexpr uint32_t MCMD_MASK_VALUE = MCMD_VALID_VALUECMD | MCMD_VALID_VALUE;
inline constexpr uint32_t MCMD_MASK_VALUES =
    MCMD_VALID_VALUECMD | MCMD_VALID_VALUE | MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3;
inline constexpr uint32_t MCMD_MASK_VALUE_TEXT = MCMD_VALID_VALUECMD | MCMD_VALID_VALUE | MCMD_VALID_TEXT;
// A surround meter layout (MCV_AUDIO_SURROUND) other than stereo (code 0)
// carries this bit beside the value: it marks `value` as a layout of more
// than two channels. The board layer journals it with the block; a stereo
// layout goes without it.
inline constexpr uint32_t MCMD_VALID_SURROUND_LAYOUT = 0x2000000;
inline constexpr uint32_t MCMD_MASK_SURROUND_LAYOUT = MCMD_MASK_VALUE | MCMD_VALID_SURROUND_LAYOUT;
// Every word a mask bit names: the values, `index`, `extra1` and the text
// (a panel's draw record, whose rectangle in `extra2`/`extra3` the text bit
// marks; an IP flow with its addresses in the text).
inline constexpr uint32_t MCMD_MASK_FULL =
    MCMD_MASK_VALUES | MCMD_VALID_TEXT | MCMD_VALID_INDEX | MCMD_VALID_EXTRA1;

// The default block carrying a command of its own (pause, status).
constexpr MEDIACMD mediaCmdOf(uint32_t command) noexcept
{
    MEDIACMD cmd = g_mediaCmdDefault;
    cmd.command = command;
    return cmd;
}

// A zeroed block with only tag, size and the command: the form the playback
// channels' transport and close blocks and the preview requests of the HTTP
// interface take (their other words are zero, not the defaults).
constexpr MEDIACMD mediaCmdBare(uint32_t command) noexcept
{
    MEDIACMD cmd = {};
    cmd.tag = MEDIACMD_TAG;
    cmd.size = MEDIACMD_BYTES;
    cmd.command = command;
    return cmd;
}

// The default block with the command, identifier and valid mask of one value
// request.
constexpr MEDIACMD mediaCmdValue(uint32_t command, uint32_t valueId, uint32_t validMask) noexcept
{
    MEDIACMD cmd = g_mediaCmdDefault;
    cmd.command = command;
    cmd.validMask = validMask;
    cmd.valueId = valueId;
    return cmd;
}

// A get request (MCMD_GET_VALUE); the answer comes back in the block.
constexpr MEDIACMD mediaCmdGet(uint32_t valueId, uint32_t validMask) noexcept
{
    return mediaCmdValue(MCMD_GET_VALUE, valueId, validMask);
}

// A set request (MCMD_SET_VALUE) carrying `value`.
constexpr MEDIACMD mediaCmdSet(uint32_t valueId, int32_t value, uint32_t validMask) noexcept
{
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, valueId, validMask);
    cmd.value = value;
    return cmd;
}

#endif
