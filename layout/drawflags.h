#pragma once

// The panel draw-flag word: one unsigned 32-bit word per scope panel that
// travels beside the panel's draw type to the board layer. One bit position
// means different options on different scope types (bit 31 hides the
// graticule on most types and is the histogram's overlap option), so the
// names below are grouped by the scope type that reads them.
//
// Kinds: a flag is set = on; an inverted flag (names ending in _OFF,
// DF_CHROMA_NOT_BLACK, DF_SYNC_POS_ABSOLUTE, DF_SYNC_HIDE_POS) is set = off;
// a group is a mask of which at most one member bit is set; a field is a
// coded value kept in position inside its mask.

#include <cstdint>

namespace DrawFlags {

// Every type that draws a graticule.
constexpr uint32_t DF_GRATICULE_OFF = 0x80000000u;
// Added by the scope view to every word it sends.
constexpr uint32_t DF_SENT = 0x00800000u;

// Vector (2) and YCbCr Vector (22).
constexpr uint32_t DF_LUMA_STICK_OFF = 0x10000000u;
constexpr uint32_t DF_ANGLE_MARKER_OFF = 0x08000000u;
constexpr uint32_t DF_SKIN_TONE_OFF = 0x04000000u;
constexpr uint32_t DF_MARKS100_OFF = 0x02000000u;
constexpr uint32_t DF_MARKS75_OFF = 0x01000000u;
constexpr uint32_t DF_LINES = 0x00400000u;
constexpr uint32_t DF_LOWPASS = 0x00200000u;
constexpr uint32_t DF_8BIT_PROCESSING = 0x00080000u;
constexpr uint32_t DF_COLOR = 0x00000004u;

// Waveform (3) and Waveform RGB (4).
constexpr uint32_t DF_OVERLAY = 0x40000000u;
constexpr uint32_t DF_PARADE = 0x20000000u;
constexpr uint32_t DF_MV_SCALE = 0x18000000u;
constexpr uint32_t DF_HILO_X2 = 0x06000000u;
constexpr uint32_t DF_FULL_SCALE = 0x01000000u;
constexpr uint32_t DF_ST2084 = 0x00100000u;
constexpr uint32_t DF_NITS_SCALE = 0x00000F00u;
constexpr uint32_t DF_ONLY_LUMA = 0x00000002u;
constexpr uint32_t DF_SCOPE_WHITE = 0x00000001u;
constexpr uint32_t DF_SHOW_ILLEGAL = 0x000000FFu;

// Histogram (6).
constexpr uint32_t DF_OVERLAP = 0x80000000u;
constexpr uint32_t DF_RGB_HISTOGRAM = 0x40000000u;
constexpr uint32_t DF_HSV = 0x10000000u;
constexpr uint32_t DF_SPECTRA = 0x08000000u;
constexpr uint32_t DF_HISTO_TARGET = 0x00070000u;
constexpr uint32_t DF_HS_CURVE = 0x00000010u;
// The bits a histogram type is made of.
constexpr uint32_t DF_HISTO_TYPE_BITS = DF_RGB_HISTOGRAM | DF_HSV | DF_SPECTRA | DF_ONLY_LUMA;

// Chromaticity (7).
constexpr uint32_t DF_TRI_601 = 0x01000000u;
constexpr uint32_t DF_TRI_709 = 0x02000000u;
constexpr uint32_t DF_TRI_2020 = 0x04000000u;
constexpr uint32_t DF_TRI_P3 = 0x08000000u;
constexpr uint32_t DF_TRI_ACES_AP0 = 0x00400000u;
constexpr uint32_t DF_TRI_ACES_AP1 = 0x00000100u;
constexpr uint32_t DF_TRI_ARRI_WG3 = 0x00000200u;
constexpr uint32_t DF_TRI_BMD_WG5 = 0x00001000u;
constexpr uint32_t DF_TRI_DAVINCI_WG = 0x00002000u;
constexpr uint32_t DF_TRI_CANON_CG = 0x00004000u;
constexpr uint32_t DF_TRI_VGAMUT = 0x00008000u;
constexpr uint32_t DF_TRI_RED_WG = 0x00010000u;
constexpr uint32_t DF_TRI_SGAMUT = 0x00020000u;
constexpr uint32_t DF_TRI_PROPHOTO = 0x00040000u;
constexpr uint32_t DF_TRI_ADOBE_RGB = 0x00080000u;
constexpr uint32_t DF_CHROMA_INVERT = 0x00100000u;
constexpr uint32_t DF_CHROMA_NOT_BLACK = 0x00200000u;

// Audio Meters (19), Surround Meters (20).
constexpr uint32_t DF_METER_VTYPE = 0x30000000u;
constexpr uint32_t DF_METER_CONFIG = 0x000000FFu;
constexpr uint32_t DF_METER_OFFSET = 0x00000F00u;
constexpr uint32_t DF_METER_OFFSET_SHIFT = 8;
constexpr uint32_t DF_METER_TSCALE = 0x00000007u;
constexpr uint32_t DF_METER_TRANSIENT = 0x00000008u;

// A/V Sync (31).
constexpr uint32_t DF_SYNC_TONE = 0xC0000000u;
constexpr uint32_t DF_SYNC_PATTERN = 0x3F000000u;
constexpr uint32_t DF_SYNC_CAPTURE_UNIT = 0x00000060u;
constexpr uint32_t DF_SYNC_CLOCK = 0x00000018u;
constexpr uint32_t DF_SYNC_READ_QR = 0x00000004u;
constexpr uint32_t DF_SYNC_HIDE_POS = 0x00000002u;
constexpr uint32_t DF_SYNC_POS_ABSOLUTE = 0x00000001u;
constexpr uint32_t DF_SYNC_PATTERN_SHIFT = 24;

// Audio Spectrum (128).
constexpr uint32_t DF_SPEC_AMP = 0x30000000u;
constexpr uint32_t DF_SPEC_AMP_LIN = 0x10000000u;
constexpr uint32_t DF_SPEC_AMP_LOG = 0x20000000u;
constexpr uint32_t DF_SPEC_WINDOW = 0x0F000000u;
constexpr uint32_t DF_SPEC_CHANNELS = 0x00300000u;
constexpr uint32_t DF_SPEC_MONO = 0x00100000u;
constexpr uint32_t DF_SPEC_STEREO = 0x00200000u;
constexpr uint32_t DF_SPEC_SHOW_RES = 0x00010000u;
constexpr uint32_t DF_SPEC_SCALE = 0x00003000u;
constexpr uint32_t DF_SPEC_FUNC = 0x00000F00u;

// Audio Vector (130).
constexpr uint32_t DF_VECTOR_MODE = 0x07000000u;
constexpr uint32_t DF_LISSAJOUS_XY = 0x01000000u;
constexpr uint32_t DF_LISSAJOUS = 0x02000000u;
constexpr uint32_t DF_POLAR = 0x04000000u;

// Audio Histogram (132); the linear scale is the scale group with no bit.
constexpr uint32_t DF_AMP = 0x30000000u;
constexpr uint32_t DF_AMP_LINEAR = 0x10000000u;
constexpr uint32_t DF_AMP_LOG = 0x20000000u;
constexpr uint32_t DF_SCALE = 0x0F000000u;
constexpr uint32_t DF_SCALE_SQRT = 0x01000000u;
constexpr uint32_t DF_SCALE_CBRT = 0x02000000u;
constexpr uint32_t DF_SCALE_LOG = 0x04000000u;
constexpr uint32_t DF_SCALE_RLOG = 0x08000000u;

// The panel's draw types (scope types) the word is read against.
enum DrawType : uint32_t {
    DT_PICTURE = 1,
    DT_VECTOR = 2,
    DT_WAVE = 3,
    DT_WAVE_RGB = 4,
    DT_HISTOGRAM = 6,
    DT_CHROMATICITY = 7,
    DT_DATA = 8,
    DT_AUDIO_METERS = 19,
    DT_SURROUND_METERS = 20,
    DT_LOUDNESS_METERS = 21,
    DT_YCBCR_VECTOR = 22,
    DT_AVSYNC = 31,
    DT_AUDIO_SPECTRUM = 128,
    DT_AUDIO_VECTOR = 130,
    DT_AUDIO_PHASE = 131,
    DT_AUDIO_HISTOGRAM = 132,
    DT_PICTURE_VIEW = 254,
};

// The low 24 bits of a type word: the scope type; the top byte is kept.
constexpr uint32_t kTypeMask = 0x00FFFFFFu;
constexpr uint32_t kTypeTopByte = 0xFF000000u;

inline uint32_t withFlag(uint32_t word, uint32_t bit, bool on)
{
    return on ? (word | bit) : (word & ~bit);
}

inline uint32_t withInverted(uint32_t word, uint32_t bit, bool on)
{
    return withFlag(word, bit, !on);
}

// Clears the group, then sets the member when on (off leaves it clear).
inline uint32_t withGroupMember(uint32_t word, uint32_t group, uint32_t bit, bool on)
{
    word &= ~group;
    return on ? (word | bit) : word;
}

// A coded value in position. The value is masked with the field, so a stray
// value from a remote caller cannot spill into the neighbouring options.
inline uint32_t withField(uint32_t word, uint32_t field, uint32_t value)
{
    return (word & ~field) | (value & field);
}

// The histogram type 0..4 as its flag combination (YCbCr, RGB, HSV, Luma,
// H/S scope); any other type clears the type bits only.
uint32_t withHistogramType(uint32_t word, int type);
// The histogram type the word shows (the menu value's reading).
int histogramType(uint32_t word);

// The sync-pattern code for menu index 0..18, -1 outside.
int syncPatternCode(int index);

} // namespace DrawFlags
