#pragma once

// The set-up window's lists as pure functions of the board layer's answers:
// which entries a list holds, the code each carries and which is current.
// The texts are the untranslated source texts; the window translates them.

#include <array>
#include <cstdint>
#include <ctime>
#include <vector>

namespace setuplists {

struct Entry {
    const char *text;
    uint32_t value;
};

struct List {
    std::vector<Entry> entries;
    int current = -1; // index of the current entry, -1 for none
    // The value the window keeps for the list after loading.
    uint32_t chosen = 0;
};

// The index of the first entry carrying value, -1 when none does.
int indexOf(const std::vector<Entry> &entries, uint32_t value);

// "Video Input": masks of MCV_VIDEO_INPUT, MCV_ALPHA_CHROMA_SOURCE and
// MCV_12G_TYPE, and the packed current code (12G bit 31, alpha 28-30, input).
List videoInputs(uint32_t inputMask, uint32_t alphaMask, uint32_t twelveGMask, uint32_t currentCode);
// The input code of a "Video Input" entry split into what is sent.
struct InputParts {
    uint32_t input, alphaSource, twelveG;
};
InputParts splitInputCode(uint32_t code);

// "Video Format" from MCV_SIGNAL_FORMAT's mask and value.
List videoFormats(uint32_t formatMask, uint32_t format);
// "12G Type" from MCV_12G_TYPE's value and mask.
List twelveGTypes(uint32_t type, uint32_t mask);

// The current colour format of MCV_COMPRESSION_TYPE's answer: compression C,
// the answer's extra1, and the bit depth (asked only when C is 8-bit YCbCr).
bool colourFormatNeedsBitDepth(uint32_t compression);
uint32_t currentColourFormat(uint32_t compression, uint32_t extra1, uint32_t bitDepth);
List colourFormats(uint32_t formatMask, uint32_t current);
// What choosing colour format code E sends: bit depth D, compression K.
struct ColourChoice {
    uint32_t bitDepth, compression;
};
ColourChoice colourChoice(uint32_t code);

// The fixed "Primaries" and "Transfer" lists, current by value.
List primaries(uint32_t space);
List transfers(uint32_t transfer);

// "Preferred Scan" from MCV_SCAN_TYPE's value and mask.
List scanTypes(uint32_t scan, uint32_t mask);
// "Down Convert" from MCV_CONVERSION's value and mask.
List conversions(uint32_t conversion, uint32_t mask);
// The value identifier whose answer fills "Picture Mode" for a conversion:
// the up-convert mode, the picture mode, or 0 for neither.
uint32_t pictureModeSource(uint32_t conversion);
// "Picture Mode" for a conversion from the source's value and mask; chosen
// is the window's picture mode.
List pictureModes(uint32_t conversion, uint32_t mode, uint32_t mask);
// "Output" from MCV_OUTPUT_SELECT's value.
List outputs(uint32_t output);
// "Closed Caption" for the setting "ccType".
List captions(int ccType);
// "Audio Input" from MCV_AUDIO_INPUT's value and mask.
List audioInputs(uint32_t input, uint32_t mask);
// "Audio Scale" for the setting "audioScaleType".
List audioScales(int scaleType);

// "Board Select" from a device answer: names packed in text (at most
// textBytes of it are read), numbered from first up to, not including, last;
// current the entry numbered skip. Names come back as byte ranges of text.
struct Device {
    const char *name;
    size_t length;
    uint32_t number;
};
std::vector<Device> deviceNames(const char *text, size_t textBytes, int32_t first, int32_t last);
// The ten fixed device entries, current the one numbered device (first when
// none is).
List defaultDevices(int32_t device);

// The 21 back-end switches sent for a board type.
using BackEndSwitches = std::array<uint32_t, 21>;
BackEndSwitches backEndSwitches(uint32_t boardType);

// The active region after the clamps of the region edits: x against the
// width, y between the first active line M and M + lines; a negative width
// or line count (no answer) sets no bound.
struct Region {
    int32_t x1, y1, x2, y2;
};
Region clampRegion(Region r, int32_t width, int32_t lines, int32_t minOffset);

// Whole days since 1970-01-01 00:00 UTC.
uint64_t dayNumber(std::time_t seconds);

} // namespace setuplists
