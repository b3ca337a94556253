/*
 * Builds the choice lists of a set-up window from what a board reports. Most functions take a
 * capability mask and the current setting, collect the entries the mask allows in display order,
 * and return them with the index of the current entry and the value it was looked up by. They
 * differ in what happens when the setting is not on offer: some leave nothing selected, some fall
 * back to the first entry, and some show a single placeholder. Further helpers translate between
 * list codes and board settings, split a block of device names and clamp a region. No function
 * keeps state between calls.
 */
#include "setuplists.h"

#include "colourchoice.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace setuplists {
namespace {

// Only marks the text for the translation tools; the entry keeps the English literal, and whoever
// shows it must translate it in the context "QSetupWindow".
#define TR(text) QT_TRANSLATE_NOOP("QSetupWindow", text)

// bit is tested against the mask and need not equal the entry's value: 0x100 offers the input code
// 0x10000100.
struct MaskedEntry {
    uint32_t bit;
    Entry entry;
};

// Adds the entries whose bit is in mask, in table order.
template <size_t N>
void addMasked(std::vector<Entry> &out, const MaskedEntry (&table)[N], uint32_t mask)
{
    for (const MaskedEntry &m : table)
        if (mask & m.bit)
            out.push_back(m.entry);
}

// Leaves current at -1 when no entry carries value, and records value as chosen either way.
List withCurrent(std::vector<Entry> entries, uint32_t value)
{
    List list;
    // Has to come before the move below, which empties entries.
    list.current = indexOf(entries, value);
    list.entries = std::move(entries);
    list.chosen = value;
    return list;
}

// A list's first entry stays current when no entry carries value.
List firstUnlessFound(std::vector<Entry> entries, uint32_t value)
{
    // Only the shown index falls back; chosen still holds the value passed in, so the two can
    // disagree. An empty list keeps -1.
    List list = withCurrent(std::move(entries), value);
    if (list.current < 0 && !list.entries.empty())
        list.current = 0;
    return list;
}

} // namespace

// The first match wins, which matters for videoFormats(), where several rows share a code.
int indexOf(const std::vector<Entry> &entries, uint32_t value)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].value == value)
            return int(i);
    return -1;
}

// Each code holds the input bit in its low 28 bits, the link kind in the next three (1 single, 2
// with alpha, 4 dual) and the 2SI flag on top. The order of the blocks below is the order on
// screen.
List videoInputs(uint32_t inputMask, uint32_t alphaMask, uint32_t twelveGMask, uint32_t currentCode)
{
    std::vector<Entry> e;
    static const MaskedEntry kFirst[] = {
        {0x1, {TR("Composite Single Link"), 0x10000001}},
        {0x2, {TR("S-Video Single Link"), 0x10000002}},
        {0x4, {TR("Secondary Composite"), 0x10000004}},
        {0x10, {TR("Component YUV"), 0x10000010}},
        {0x20, {TR("YUV - M2"), 0x10000020}},
        {0x40, {TR("Component YUV - SMPTE"), 0x10000040}},
        {0x80, {TR("Component RGB"), 0x10000080}},
        {0x100, {TR("Serial Digital Single Link (4:2:2)"), 0x10000100}},
    };
    addMasked(e, kFirst, inputMask);
    // The alpha and dual link variants exist only along with the input itself and are placed right
    // after it.
    if (inputMask & 0x100) {
        if (alphaMask & 0x2)
            e.push_back({TR("Serial Digital + Alpha (4:2:2:4)"), 0x20000100});
        if (alphaMask & 0x4)
            e.push_back({TR("Serial Digital Dual Link (4:4:4:4)"), 0x40000100});
    }
    static const MaskedEntry kMiddle[] = {
        {0x200, {TR("Parallel Digital"), 0x10000200}},
        {0x400, {TR("SDTI Digital"), 0x10000400}},
        {0x1000, {TR("Secondary S-Video"), 0x10001000}},
        {0x4000, {TR("Secondary Serial Digital"), 0x10004000}},
    };
    addMasked(e, kMiddle, inputMask);
    // The secondary link's alpha entries carry its own input bit, so that
    // choosing one selects the secondary link and not the primary.
    if (inputMask & 0x4000) {
        if (alphaMask & 0x2)
            e.push_back({TR("Secondary Serial Digital + Alpha"), 0x20004000});
        if (alphaMask & 0x4)
            e.push_back({TR("Secondary Serial Digital Dual Link"), 0x40004000});
    }
    static const MaskedEntry kLast[] = {
        {0x8000, {TR("Composite (Japan)"), 0x10008000}},
        {0x10000, {TR("S-Video (Japan)"), 0x10010000}},
        {0x80000, {TR("xVGA compatible RGB"), 0x10080000}},
        {0x100000, {TR("HDMI - Auto YCbCr/RGB"), 0x10100000}},
        {0x200000, {TR("HDMI - RGB"), 0x10200000}},
        {0x400000, {TR("HDMI - YCbCr"), 0x10400000}},
        {0x800000, {TR("DVI Protocol"), 0x10800000}},
    };
    addMasked(e, kLast, inputMask);
    // Bit 0 adds a 2SI twin after each quad and dual link 4k entry. The twin is the same code with
    // the top bit set: 0x11000000 becomes 0x91000000.
    const bool twoSi = twelveGMask & 0x1;
    if (inputMask & 0x1000000) {
        e.push_back({TR("SDI Quad Link 4k Y'CbCr SQD"), 0x11000000});
        if (twoSi)
            e.push_back({TR("SDI Quad Link 4k Y'CbCr 2SI"), 0x91000000});
    }
    if (inputMask & 0x2000000) {
        e.push_back({TR("SDI Quad Link 4k RGB SQD"), 0x42000000});
        if (twoSi)
            e.push_back({TR("SDI Quad Link 4k RGB 2SI"), 0xC2000000});
    }
    if (inputMask & 0x2000) {
        e.push_back({TR("SDI Dual Link 4k Y'CbCr SQD"), 0x10002000});
        if (twoSi)
            e.push_back({TR("SDI Dual Link 4k Y'CbCr 2SI"), 0x90002000});
    }
    // The single link has no 2SI twin.
    if (inputMask & 0x800)
        e.push_back({TR("SDI Single Link 4k"), 0x10000800});

    // Compared with all 32 bits, so an input stored with another link kind or interleave does not
    // match.
    List list = withCurrent(std::move(e), currentCode);
    if (list.current < 0) {
        // The placeholder appears only when the current code is not on offer, and is then both
        // shown and chosen.
        list.entries.push_back({TR("No video Input"), 0x10000000});
        list.current = int(list.entries.size()) - 1;
        list.chosen = 0x10000000;
    } else {
        // Drops the link and interleave bits: 0x20000100 is chosen as 0x100. The placeholder above
        // keeps its full 0x10000000.
        list.chosen = currentCode & 0x0FFFFFFF;
    }
    return list;
}

// Undoes the packing used by videoInputs(): 0xC2000000 gives 0x2000000, 4 and 1.
InputParts splitInputCode(uint32_t code)
{
    return {code & 0x0FFFFFFF, (code >> 28) & 0x7, code >> 31};
}

List videoFormats(uint32_t formatMask, uint32_t format)
{
    // family holds size and scan, and rate the whole frames, so 29.97 is stored as 0x1D, 29.
    struct Row {
        uint32_t bit, family;
        const char *text;
        uint8_t rate;
    };
    // Row order is display order and also settles ties: "1080P 60fps (1920)" and "1080P@60 3G-A
    // 1920x1080" make the same code, and the earlier one is shown as current.
    static const Row kRows[] = {
        {0x1, 0x112042, TR("NTSC CCIR-601"), 0x1D},
        {0x2, 0x11A042, TR("PAL CCIR-601"), 0x19},
        {0x40, 0x1380B2, TR("1080i 30/60fps (1920)"), 0x1E},
        {0x40, 0x1380B2, TR("1080i 29.97/59.94fps (1920)"), 0x1D},
        {0x40, 0x1380B2, TR("1080i 25/50fps (1920)"), 0x19},
        {0x40, 0x1380B2, TR("1080i 24fps (1920)"), 0x18},
        {0x40, 0x1380B2, TR("1080i 23.98fps (1920)"), 0x17},
        {0x40, 0x4380B2, TR("1080PsF 30/60fps (1920)"), 0x1E},
        {0x40, 0x4380B2, TR("1080PsF 29.97/59.94fps (1920)"), 0x1D},
        {0x40, 0x4380B2, TR("1080PsF 25/50fps (1920)"), 0x19},
        {0x40, 0x4380B2, TR("1080PsF 24 (1920)"), 0x18},
        {0x40, 0x4380B2, TR("1080PsF 23.98 (1920)"), 0x17},
        {0x40, 0x2380B2, TR("1080P 60fps (1920)"), 0x3C},
        {0x40, 0x2380B2, TR("1080P 59.94fps (1920)"), 0x3B},
        {0x40, 0x2380B2, TR("1080P 50fps (1920)"), 0x32},
        {0x40, 0x2380B2, TR("1080P 48fps (1920)"), 0x30},
        {0x40, 0x2380B2, TR("1080P@60 3G-A 1920x1080"), 0x3C},
        {0x40, 0x2380B2, TR("1080P@59.94 3G-A 1920x1080"), 0x3B},
        {0x40, 0x2380B2, TR("1080P@50 3G-A 1920x1080"), 0x32},
        {0x40, 0x1380B2, TR("1080P@30 3G-B Dual Link 1920x1080"), 0x3C},
        {0x40, 0x1380B2, TR("1080P@29.97 3G-B Dual Link 1920x1080"), 0x3B},
        {0x40, 0x1380B2, TR("1080P@25 3G-B Dual Link 1920x1080"), 0x32},
        {0x40, 0x2380B2, TR("1080P@48 Dual 1920x1080"), 0x30},
        {0x40, 0x2380B2, TR("1080P@47.95 Dual 1920x1080"), 0x2F},
        {0x40, 0x2380B2, TR("1080P 30fps (1920)"), 0x1E},
        {0x40, 0x2380B2, TR("1080P 29.97fps (1920)"), 0x1D},
        {0x40, 0x2380B2, TR("1080P 25fps (1920)"), 0x19},
        {0x40, 0x2380B2, TR("1080P 24fps (1920)"), 0x18},
        {0x40, 0x2380B2, TR("1080P 23.98fps (1920)"), 0x17},
        {0x10, 0x221090, TR("720P 50fps (1280)"), 0x32},
        {0x10, 0x221090, TR("720P 60fps (1280)"), 0x3C},
        {0x10, 0x221090, TR("720P 59.94fps (1280)"), 0x3B},
        {0x10, 0x221090, TR("720P 25fps (1280)"), 0x19},
        {0x10, 0x221090, TR("720P 30fps (1280)"), 0x1E},
        {0x10, 0x221090, TR("720P 29.97fps (1280)"), 0x1D},
        {0x200, 0x2510C0, TR("FILM 2048x1556P 23.98fps"), 0x17},
        {0x200, 0x2510C0, TR("FILM 2048x1556P 24fps"), 0x18},
        {0x400, 0x2380C0, TR("DCIN 2048x1080P 23.98fps"), 0x17},
        {0x400, 0x2380C0, TR("DCIN 2048x1080P 24fps"), 0x18},
        {0x400, 0x2380C0, TR("DCIN 2048x1080P 25fps"), 0x19},
        {0x400, 0x2380C0, TR("DCIN 2048x1080P 29.97fps"), 0x1D},
        {0x400, 0x2380C0, TR("DCIN 2048x1080P 30fps"), 0x1E},
        {0x400, 0x2380C0, TR("DCIN 2048x1080P 50fps"), 0x32},
        {0x400, 0x2380C0, TR("DCIN 2048x1080P 59.94fps"), 0x3B},
        {0x400, 0x2380C0, TR("DCIN 2048x1080P 60fps"), 0x3C},
        {0x1000, 0x4640F0, TR("Quad HD 3840x2160 PsF 23.98fps"), 0x17},
        {0x1000, 0x4640F0, TR("Quad HD 3840x2160 PsF 24fps"), 0x18},
        {0x1000, 0x4640F0, TR("Quad HD 3840x2160 PsF 25fps"), 0x19},
        {0x1000, 0x2640F0, TR("Quad HD 3840x2160 23.98fps"), 0x17},
        {0x1000, 0x2640F0, TR("Quad HD 3840x2160 24fps"), 0x18},
        {0x1000, 0x2640F0, TR("Quad HD 3840x2160 25fps"), 0x19},
        {0x1000, 0x2640F0, TR("Quad HD 3840x2160 29.97fps"), 0x1D},
        {0x1000, 0x2640F0, TR("Quad HD 3840x2160 30fps"), 0x1E},
        {0x1000, 0x2640F0, TR("Quad HD 3840x2160 48fps"), 0x30},
        {0x1000, 0x2640F0, TR("Quad HD 3840x2160 50fps"), 0x32},
        {0x1000, 0x2640F0, TR("Quad HD 3840x2160 59.94fps"), 0x3B},
        {0x1000, 0x2640F0, TR("Quad HD 3840x2160 60fps"), 0x3C},
        {0x2000, 0x464100, TR("4K 4096x2160 PsF 23.98fps"), 0x17},
        {0x2000, 0x464100, TR("4K 4096x2160 PsF 24fps"), 0x18},
        {0x2000, 0x464100, TR("4K 4096x2160 PsF 25fps"), 0x19},
        {0x2000, 0x264100, TR("4K 4096x2160 23.98fps"), 0x17},
        {0x2000, 0x264100, TR("4K 4096x2160 24fps"), 0x18},
        {0x2000, 0x264100, TR("4K 4096x2160 25fps"), 0x19},
        {0x2000, 0x264100, TR("4K 4096x2160 29.97fps"), 0x1D},
        {0x2000, 0x264100, TR("4K 4096x2160 30fps"), 0x1E},
        {0x2000, 0x264100, TR("4K 4096x2160 48fps"), 0x30},
        {0x2000, 0x264100, TR("4K 4096x2160 50fps"), 0x32},
        {0x2000, 0x264100, TR("4K 4096x2160 59.94fps"), 0x3B},
        {0x2000, 0x264100, TR("4K 4096x2160 60fps"), 0x3C},
        {0x4000, 0x2650B6, TR("UHDTV 7680x4320 23.98fps"), 0x17},
        {0x4000, 0x2650B6, TR("UHDTV 7680x4320 24fps"), 0x18},
        {0x4000, 0x2650B6, TR("UHDTV 7680x4320 25fps"), 0x19},
        {0x4000, 0x2650B6, TR("UHDTV 7680x4320 29.97fps"), 0x1D},
        {0x4000, 0x2650B6, TR("UHDTV 7680x4320 30fps"), 0x1E},
        {0x4000, 0x2650B6, TR("UHDTV 7680x4320 50fps"), 0x32},
        {0x4000, 0x2650B6, TR("UHDTV 7680x4320 59.94fps"), 0x3B},
        {0x4000, 0x2650B6, TR("UHDTV 7680x4320 60fps"), 0x3C},
        {0x8000, 0x2650B8, TR("8K 8192x4320 23.98fps"), 0x17},
        {0x8000, 0x2650B8, TR("8K 8192x4320 24fps"), 0x18},
        {0x8000, 0x2650B8, TR("8K 8192x4320 25fps"), 0x19},
        {0x8000, 0x2650B8, TR("8K 8192x4320 29.97fps"), 0x1D},
        {0x8000, 0x2650B8, TR("8K 8192x4320 30fps"), 0x1E},
        {0x8000, 0x2650B8, TR("8K 8192x4320 50fps"), 0x32},
        {0x8000, 0x2650B8, TR("8K 8192x4320 59.94fps"), 0x3B},
        {0x8000, 0x2650B8, TR("8K 8192x4320 60fps"), 0x3C},
    };
    std::vector<Entry> e;
    // One mask bit admits a whole group of rows. The code is the family moved up a byte with the
    // rate below: 0x1380B2 and 0x1D give 0x1380B21D, the form sdp::signalFormatValues() looks up.
    for (const Row &r : kRows)
        if (formatMask & r.bit)
            e.push_back({r.text, r.family << 8 | r.rate});
    // Without a match the first entry added ("NTSC CCIR-601" when offered)
    // stays current.
    return firstUnlessFound(std::move(e), format);
}

// Square division is always offered, so the list is never empty; a stored type 1 without mask bit
// 0 shows it while chosen stays 1.
List twelveGTypes(uint32_t type, uint32_t mask)
{
    std::vector<Entry> e{{TR("Square division (SQD)"), 0}};
    if (mask & 0x1)
        e.push_back({TR("Two sample interleave (2SI)"), 1});
    return firstUnlessFound(std::move(e), type);
}

// The one compression that stands for both the 8 and the 10 bit format; for others
// currentColourFormat() ignores the depth.
bool colourFormatNeedsBitDepth(uint32_t compression)
{
    return compression == 0x1000000;
}

// Finds the list code for the stored settings. These compressions are list codes in themselves,
// 0x1000000 is split by bit depth, and anything else defers to extra1.
uint32_t currentColourFormat(uint32_t compression, uint32_t extra1, uint32_t bitDepth)
{
    switch (compression) {
    case 0x2000:
    case 0x40000:
    case 0x800000:
    case 0x4000000:
    case 0x40000000:
        return compression;
    case 0x1000000:
        // The 10 bit format is stored as 0x1000000 with depth 10 but listed as 0x2000;
        // colourChoice() makes the opposite step.
        return bitDepth == 10 ? 0x2000 : 0x1000000;
    default:
        return extra1;
    }
}

// A current code without a row, such as 0x4000000, shows the first entry offered.
List colourFormats(uint32_t formatMask, uint32_t current)
{
    static const MaskedEntry kRows[] = {
        {0x1000000, {TR("YCbCr 4:2:2 8 Bit"), 0x1000000}},
        {0x2000, {TR("YCbCr 4:2:2 10 Bit"), 0x2000}},
        {0x80000000, {TR("YCbCr Alternate"), 0x80000000}},
        {0x800000, {TR("RGBA 4:4:4:X 8 Bit"), 0x800000}},
        {0x40000000, {TR("RGB 4:4:4 10 Bit"), 0x40000000}},
        {0x40000, {TR("RGB 4:4:4 12 Bit"), 0x40000}},
    };
    std::vector<Entry> e;
    addMasked(e, kRows, formatMask);
    return firstUnlessFound(std::move(e), current);
}

// Turns a picked list code into a depth and a compression. For RGB the depth counts the whole
// pixel: 30 for three times 10 bits, 36 for three times 12.
ColourChoice colourChoice(uint32_t code)
{
    switch (code) {
    case 0x20:
    case 0x4000:
        return {24, code};
    // Passing this pair to currentColourFormat() yields 0x2000 again.
    case 0x2000:
        return {10, 0x1000000};
    case 0x40000:
    case 0x4000000:
        return {36, code};
    case 0x100000:
    case 0x200000:
    case 0x400000:
    case 0x800000:
        return {32, code};
    case 0x40000000:
        return {30, code};
    case 0x80000000:
        return {8, code};
    // An unknown code becomes the 8 bit YCbCr format instead of being passed on.
    default:
        return {8, 0x1000000};
    }
}

// The full RGB entries are the SMPTE range values with 0x40000000 added: Rec 709 is 8 and
// 0x40000008. A value outside the table leaves nothing selected.
List primaries(uint32_t space)
{
    return withCurrent({{TR("Auto 2020 709 601"), 0},
                        {TR("CCIR 601 - SMPTE Range"), 2},
                        {TR("Rec 709 - SMPTE Range"), 8},
                        {TR("BT 2020 - SMPTE Range"), 16},
                        {TR("CCIR 601 - Full RGB"), 0x40000002},
                        {TR("Rec 709 - Full RGB"), 0x40000008},
                        {TR("BT 2020 - Full RGB"), 0x40000010},
                        {TR("DCI P3 (in 2020)"), 64},
                        {TR("Display P3 (in 2020)"), 128}},
                       space);
}

List transfers(uint32_t transfer)
{
    return withCurrent({{TR("SDR 709/601"), 0}, {TR("PQ/HDR10"), uint32_t(colourchoice::kTransferPq)}, {TR("HLG"), 0x4000}}, transfer);
}

// Auto is there whatever the mask says. A stored 512 without mask bit 0x200 selects nothing and
// does not fall back to Auto.
List scanTypes(uint32_t scan, uint32_t mask)
{
    std::vector<Entry> e{{TR("Auto"), 0}};
    if (mask & 0x100)
        e.push_back({TR("Interlaced (i)"), 256});
    if (mask & 0x200)
        e.push_back({TR("Segmented (PsF)"), 512});
    return withCurrent(std::move(e), scan);
}

List conversions(uint32_t conversion, uint32_t mask)
{
    // All ones means there is no monitor set-up; the list is then one placeholder, and chosen
    // becomes 1 in place of the marker.
    if (conversion == 0xFFFFFFFF)
        return withCurrent({{TR("No Monitor Setup"), 1}}, 1);
    static const MaskedEntry kRows[] = {
        {0x1, {TR("Direct"), 1}},
        {0x2, {TR("to SD (NTSC/PAL)"), 2}},
        {0x4, {TR("to HD 720"), 4}},
        {0x8, {TR("to HD 1080"), 8}},
        {0x10, {TR("to HD 720 Flip"), 16}},
        {0x20, {TR("to HD 1080 Flip"), 32}},
        {0x40, {TR("to HSDL 2048"), 64}},
    };
    // An empty mask gives an empty list with no current entry.
    std::vector<Entry> e;
    addMasked(e, kRows, mask);
    return firstUnlessFound(std::move(e), conversion);
}

// Sorts the conversions for pictureModes(): 310 for those to HD or 2048, 311 for the one to SD, 0
// where no picture mode applies.
uint32_t pictureModeSource(uint32_t conversion)
{
    switch (conversion) {
    case 4:
    case 8:
    case 16:
    case 32:
    case 64:
        return 310;
    case 2:
        return 311;
    default:
        return 0;
    }
}

// The same mode value means different things up and down: 1 is anamorphic going up but letterbox
// going down. The conversion therefore picks the table before mode is looked at.
List pictureModes(uint32_t conversion, uint32_t mode, uint32_t mask)
{
    static const MaskedEntry kUp[] = {
        {0x1, {TR("Up Convert Anamorphic"), 1}},
        {0x2, {TR("Up Convert Pillarbox"), 2}},
        {0x4, {TR("Up Convert 14x9"), 4}},
        {0x8, {TR("Up Convert Letterbox"), 8}},
        {0x10, {TR("Up Convert Zoom Wide"), 16}},
    };
    static const MaskedEntry kDown[] = {
        {0x1, {TR("Down Convert Letterbox"), 1}},
        {0x2, {TR("Down Convert Crop"), 2}},
        {0x4, {TR("Down Convert Anamorphic"), 4}},
        {0x8, {TR("Down Convert 14x9"), 8}},
    };
    // Direct output has nothing to convert, so mode and mask are ignored and 0 is chosen.
    if (conversion == 1)
        return withCurrent({{TR("No Conversion"), 0}}, 0);
    std::vector<Entry> e;
    const uint32_t source = pictureModeSource(conversion);
    if (source == 310)
        addMasked(e, kUp, mask);
    else if (source == 311)
        addMasked(e, kDown, mask);
    // Reached for an unknown conversion as well as for a mask that allows no mode of the right
    // table.
    if (e.empty())
        return withCurrent({{TR("No Up/Down Converter"), 1}}, 1);
    return firstUnlessFound(std::move(e), mode);
}

List outputs(uint32_t output)
{
    // An SDI-only board gets this single entry in place of the analogue list.
    if (output == 256)
        return withCurrent({{TR("SDI Output Only"), 256}}, 256);
    // Starts with Composite as current and the given value as chosen; the lookup below can only
    // move the index.
    List list{{{TR("Composite"), 1},
               {TR("Component RGB"), 128},
               {TR("Component YUV"), 16},
               {TR("Component YUV M2"), 32},
               {TR("Component YUV SMPTE"), 64}},
              0,
              output};
    // A value with several of these bits passes the mask but matches no entry, so Composite stays
    // current.
    if (output != 0xFFFFFFFF && (output & 0x1F1)) {
        const int found = indexOf(list.entries, output);
        if (found >= 0)
            list.current = found;
    }
    return list;
}

// An unknown type shows "Disable". The 708 values run 0x1001, 0x1004, 0x1008, 0x1010, so they
// cannot be computed from the service number by a plain shift.
List captions(int ccType)
{
    return firstUnlessFound({{TR("Disable"), 0},
                             {TR("CC1/Subtitle (608)"), 1},
                             {TR("CC2 (608)"), 2},
                             {TR("CC3 (608)"), 4},
                             {TR("CC4 (608)"), 8},
                             {TR("Service1 (708)"), 0x1001},
                             {TR("Service2 (708)"), 0x1004},
                             {TR("Service3 (708)"), 0x1008},
                             {TR("Service4 (708)"), 0x1010},
                             {TR("OP-47"), 0x2000}},
                            uint32_t(ccType));
}

List audioInputs(uint32_t input, uint32_t mask)
{
    if (input == 0xFFFFFFFF)
        return withCurrent({{TR("No Audio Input"), 0}}, 0);
    // Silence stands last although its bit is 0x40, because table order is what the user sees.
    static const MaskedEntry kRows[] = {
        {0x1, {TR("Unbalanced -10db (RCA)"), 1}},
        {0x2, {TR("Unbalanced +4db (RCA)"), 2}},
        {0x10, {TR("Balanced -10db (XLR)"), 16}},
        {0x20, {TR("Balanced +4db (XLR)"), 32}},
        {0x100, {TR("AES/EBU BNC"), 256}},
        {0x200, {TR("AES/EBU (Digital Balanced)"), 512}},
        {0x400, {TR("Embedded SDI or HDMI"), 1024}},
        {0x800, {TR("AES/EBU Pro (Digital Balanced)"), 2048}},
        {0x1000, {TR("Embedded HDMI"), 4096}},
        {0x40, {TR("Silence"), 64}},
    };
    std::vector<Entry> e;
    addMasked(e, kRows, mask);
    // Added after the masked entries whatever the mask, so an input of 0 always finds its entry;
    // an unlisted input selects nothing.
    e.push_back({TR("No Audio Input"), 0});
    return withCurrent(std::move(e), input);
}

// An unknown scale selects nothing, unlike captions(), which falls back to its first entry.
List audioScales(int scaleType)
{
    return withCurrent({{TR("dBFS RMS"), 0},
                        {TR("dBu SMPTE RP155 (+24)"), 0x10000},
                        {TR("dBu EBU R68 (+18)"), 0x20000},
                        {TR("dBu EBU R68 (0)"), 0x40000},
                        {TR("dBu EBU PPM"), 0x80000},
                        {TR("dBu BBC PPM"), 0x100000},
                        {TR("LUFS -23 EBU 9"), 256},
                        {TR("LKFS -24 US 9"), 512}},
                       uint32_t(scaleType));
}

// Walks a block of names that follow each other, each ended by a zero byte, and numbers them from
// first up to but not including last. With "Cam", "Deck", first 2 and last 4, the results have
// lengths 3 and 4 and numbers 2 and 3. A null block or a negative first gives no devices.
std::vector<Device> deviceNames(const char *text, size_t textBytes, int32_t first, int32_t last)
{
    std::vector<Device> out;
    if (!text || first < 0)
        return out;
    size_t at = 0;
    for (int32_t n = first; n < last && at < textBytes; ++n) {
        // The search is limited to the bytes left in the block; the loop condition keeps that
        // count above zero.
        const void *end = std::memchr(text + at, '\0', textBytes - at);
        // A name that runs to the end of the block unterminated is cut there.
        const size_t length = end ? size_t(static_cast<const char *>(end) - (text + at)) : textBytes - at;
        // An empty name is kept with length 0, so that the names after it keep their numbers.
        out.push_back({text + at, length, uint32_t(n)});
        // Steps over the zero byte too; after an unterminated name this goes past textBytes and
        // ends the loop.
        at += length + 1;
    }
    return out;
}

// Entries count from 0; a negative or too large device shows the first one.
List defaultDevices(int32_t device)
{
    return firstUnlessFound({{TR("First Device/Screen"), 0},
                             {TR("Second Device/Screen"), 1},
                             {TR("Third Device/Screen"), 2},
                             {TR("Fourth Device/Screen"), 3},
                             {TR("Fifth Device/Screen"), 4},
                             {TR("Sixth Device/Screen"), 5},
                             {TR("Seventh Device/Screen"), 6},
                             {TR("Eighth Device/Screen"), 7},
                             {TR("Ninth Device/Screen"), 8},
                             {TR("Tenth Device/Screen"), 9}},
                            uint32_t(device));
}

// A flag is 0 where the board type matches the switch and 1 elsewhere; type 2 clears index 0 and
// leaves the others at 1, apart from index 14, which follows its own rule.
BackEndSwitches backEndSwitches(uint32_t boardType)
{
    // The board type that enables each switch's back end besides type 0
    // (-1: only type 0). Switch 15 is the slave switch, set only by type 3.
    static const int kOwnType[21] = {2, -1, -1, 4, 5, 6, 7, -1, 1, 11, 10,
                                     12, -1, 18, -1, 19, 20, 21, 22, 23, 24};
    BackEndSwitches flags{};
    // Handled apart because the cast to int below would turn 0xFFFFFFFF into -1, which matches the
    // -1 entries of the table.
    if (boardType > 24) {
        flags.fill(1);
        flags[14] = 0;
        return flags;
    }
    for (size_t i = 0; i < flags.size(); ++i)
        flags[i] = (boardType == 0 || int(boardType) == kOwnType[i]) ? 0 : 1;
    // Overrides what the loop stored for switch 15, index 14, so it must come after it.
    flags[14] = boardType == 3 ? 1 : 0;
    return flags;
}

// Limits each coordinate by itself: a start beyond its end stays so, and x has no lower bound.
// With minOffset 20 and 1080 lines, y is held to 20 to 1100.
Region clampRegion(Region r, int32_t width, int32_t lines, int32_t minOffset)
{
    // A board that does not answer (-1) sets no bound: the typed value stays.
    const int64_t bottom = int64_t(minOffset) + lines;
    auto clampY = [&](int32_t y) {
        // The lower bound holds even when lines is negative; only the upper one is then dropped.
        // Working in 64 bits keeps minOffset plus lines from overflowing.
        int64_t v = std::max<int64_t>(y, minOffset);
        if (lines >= 0)
            v = std::min<int64_t>(v, bottom);
        return int32_t(v);
    };
    // A width of 0 is a real bound and pulls both x values down to 0 or less.
    if (width >= 0) {
        r.x1 = std::min(r.x1, width);
        r.x2 = std::min(r.x2, width);
    }
    r.y1 = clampY(r.y1);
    r.y2 = clampY(r.y2);
    return r;
}

// Whole days since the start of 1970 in UTC: 86399 gives 0 and 86400 gives 1. Negative times, such
// as the -1 of a failed time call, give 0 and not the huge number the unsigned cast would make of
// them.
uint64_t dayNumber(std::time_t seconds)
{
    return seconds < 0 ? 0 : uint64_t(seconds) / 86400;
}

} // namespace setuplists
