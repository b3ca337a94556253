#pragma once

// The option catalogue: one row per scope option, read by every place that
// names an option (the option panel's check boxes, defaults and values, the
// Scope Config window's forwarding, the main window's option slots, the
// replay of stored options, the menu values and the HTTP settings). A reader
// expands the rows it needs with its own row macro, so a new option is added
// here once and reaches all of them.
//
// Columns of X(slot, key, label, control, kind, bits, types, quiet, menus,
//              http, on, preset, config, position):
//   slot     the option slot's name (main window, Scope Config window, and the
//            option panel's owner, each with its own arguments)
//   key      the quadrant store's key
//   label    the option panel's check box text
//   control  the option panel's control (a QControlGroup::Check)
//   kind     how the value changes the panel's draw-flag word (Flag: the bit
//            is set when on; Inverted: the bit is set when off; Parade and
//            Overlay: see OptionKind)
//   bits     the draw-flag bit (drawflags.h)
//   types    the scope types (DT_ codes) whose panels replay the stored value
//            and mirror it into the option panel
//   quiet    the scope types whose panels replay it without the mirror
//   menus    the menu-value items of the front panel and HTTP (the first is
//            the HTTP setting's); none: no item
//   http     the HTTP setting names (Bool settings); none: no setting
//   on       the stored default (OptionDefault: Off, On, Zero: the number 0,
//            or Unstored: the store writes none and a reader takes what it
//            finds)
//   preset   on in a newly chosen panel of the scope type
//   config   the Scope Config window's slot (Forward: stores the value and
//            forwards it to the main window's slot; Own: a body of its own)
//   position the key's place in a quadrant's list of stored values (the
//            store hands a quadrant's values out, and the replay applies them,
//            in this order)
//
// The rows come in groups the option panel builds its boxes in: a reader
// that builds or wires boxes expands the groups in this order.

#include <drawflags.h>

#include <cstdint>

// The kind and default columns' words.
enum class OptionKind {
    Flag,
    Inverted,
    // Parade and Overlay are flags whose slot does more than set the bit: the
    // parade remembers itself per waveform type, and turning the overlay on
    // turns the parade on too (the overlay is drawn over the parade).
    Parade,
    Overlay,
};
enum class OptionDefault { Off, On, Zero, Unstored };
// The field format's kind and load columns' words.
enum class FieldKind { Field, DwordField, AudioPair };
enum class FieldLoad { Pushed, Reloaded };

// A short list of a column's values (types, menu items, HTTP names); zeros
// past the end.
template <typename T, int N> struct OptionList {
    T items[N] = {};
    int size = 0;
    template <typename... A> constexpr OptionList(A... values) : items{T(values)...}, size(int(sizeof...(A)))
    {
        static_assert(sizeof...(A) <= N, "too many values for the column");
    }
    constexpr bool has(T value) const
    {
        for (int i = 0; i < size; ++i)
            if (items[i] == value)
                return true;
        return false;
    }
    constexpr T first() const { return size > 0 ? items[0] : T(); }
    constexpr const T *begin() const { return items; }
    constexpr const T *end() const { return items + size; }
};
using OptionTypes = OptionList<uint32_t, 12>;
using OptionMenus = OptionList<uint32_t, 8>;
using OptionWords = OptionList<const char *, 2>;

// A field's number item: the menu value and its HTTP Int setting (item 0:
// none). Setting the number n puts n << in into the field; with codes, the
// n-th code << in (past the end: 0, or the field as it is); a flag item puts
// its value for any n but 0. The item answers in the numbering it is set in:
// the field's value >> in; with codes, the place of the field's code (-1 for
// none); a flag item 1 or 0.
enum class PastEnd { Clears, Keeps };
// The numbers a setting takes: least to most, or only the listed values
// (a drop-down whose entries carry codes). Any other number is refused.
struct OptionRange {
    int least = 0;
    int most = 1;
    const int *values = nullptr;
    int count = 0;
    constexpr OptionRange() = default;
    constexpr OptionRange(int low, int high) : least(low), most(high) {}
    template <int N> constexpr OptionRange(const int (&list)[N]) : values(list), count(N) {}
    constexpr bool holds(int number) const
    {
        if (!values)
            return number >= least && number <= most;
        for (int i = 0; i < count; ++i)
            if (values[i] == number)
                return true;
        return false;
    }
};
struct FieldItem {
    uint32_t item = 0;
    const char *http = nullptr;
    bool query = true; // as the HTTP setting's query column
    int in = 0;
    const uint32_t *codes = nullptr;
    int codeCount = 0;
    PastEnd pastEnd = PastEnd::Clears;
    uint32_t flag = 0;
    // The numbers the item takes (its drop-down's entries).
    OptionRange range;

    static constexpr FieldItem place(uint32_t item, const char *http, int in, OptionRange range)
    {
        FieldItem f;
        f.item = item;
        f.http = http;
        f.in = in;
        f.range = range;
        return f;
    }
    template <int N>
    static constexpr FieldItem coded(uint32_t item, const char *http, const uint32_t (&codes)[N], int in,
                                     PastEnd pastEnd, bool query = true)
    {
        FieldItem f = place(item, http, in, OptionRange(0, N - 1));
        f.query = query;
        f.codes = codes;
        f.codeCount = N;
        f.pastEnd = pastEnd;
        return f;
    }
    static constexpr FieldItem flagged(uint32_t item, const char *http, uint32_t flag)
    {
        FieldItem f = place(item, http, 0, OptionRange(0, 1));
        f.flag = flag;
        return f;
    }
    // Whether the number changes the field at all.
    constexpr bool changes(int number) const
    {
        return !codes || pastEnd == PastEnd::Clears || (number >= 0 && number < codeCount);
    }
    // The field's value for the number.
    constexpr uint32_t fieldValue(int number) const
    {
        if (flag)
            return number != 0 ? flag : 0;
        if (codes)
            return number >= 0 && number < codeCount ? codes[number] << in : 0;
        return uint32_t(number) << in;
    }
    // The number the item answers for a draw word whose field (the row's
    // mask) holds the value: the number that sets it.
    constexpr int answer(uint32_t word, uint32_t field) const
    {
        if (flag)
            return (word & flag) != 0 ? 1 : 0;
        const uint32_t value = (word & field) >> in;
        if (!codes)
            return int(value);
        for (int i = 0; i < codeCount; ++i)
            if (codes[i] == value)
                return i;
        return -1;
    }
};

// The nits scale's codes by the number item's place.
inline constexpr uint32_t kNitsScaleCodes[] = {0xA00, 0x700, 0x600, 0x500, 0x400, 0x300, 0x100};
// The drop-downs whose entries carry codes rather than places: the meter
// scale, the surround configurations (5.1 and 7.1), the spectrum's window,
// scale and function, and the sync clock.
inline constexpr int kMeterScaleCodes[] = {1, 2, 4};
inline constexpr int kSurroundConfigCodes[] = {3, 4, 5, 6, 100, 101, 102, 103};
inline constexpr int kSpecWindowCodes[] = {0x01000000, 0x02000000, 0x03000000, 0x04000000};
inline constexpr int kSpecScaleCodes[] = {0x1000, 0x2000};
inline constexpr int kSpecFunctionCodes[] = {0, 0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x700, 0x800, 0x900, 0xA00};
inline constexpr int kSyncClockCodes[] = {0, 0x10, 0x08};
// The sync patterns' codes in the option panel's list order (the number
// item's place).
inline constexpr uint32_t kSyncPatternCodes[] = {0x03, 0x02, 0x05, 0x01, 0x23, 0x24, 0x10, 0x11, 0x13, 0x12,
                                                 0x15, 0x20, 0x17, 0x19, 0x14, 0x22, 0x18, 0x21, 0x16};
// Whether a stored "syncpattern" word (the pre-shifted field alone) names
// one of the patterns.
constexpr bool isSyncPatternWord(uint32_t word)
{
    if (word & ~DF_SYNC_PATTERN)
        return false;
    for (uint32_t code : kSyncPatternCodes)
        if (code << DF_SYNC_PATTERN_SHIFT == word)
            return true;
    return false;
}

// The graticule, the first box of every scope type that has one.
#define VIREMO_GRATICULE_OPTION(X) \
    X(toggleGraticule, "graticule", "Graticule", ChkGraticule, Inverted, DF_GRATICULE_OFF, \
      OptionTypes(DT_VECTOR, DT_WAVE, DT_WAVE_RGB, DT_HISTOGRAM, DT_CHROMATICITY, DT_AUDIO_SPECTRUM, DT_AUDIO_VECTOR, \
                  DT_AUDIO_PHASE, DT_AUDIO_HISTOGRAM), \
      OptionTypes(DT_AUDIO_METERS, DT_SURROUND_METERS, DT_LOUDNESS_METERS), \
      OptionMenus(201, 1201, 1202, 1203, 1204, 1205, 1206, 1207), OptionWords("graticule"), On, false, Forward, 1)

// The safe areas and frames the picture view draws over a Picture panel.
// Columns of X(slot, signal, key, label, control, view, menu, http, position):
// signal is the Scope Config window's signal and the main window's slot; view
// names both the ViewSwitch and the replay's Effect; each is stored off by
// default.
#define VIREMO_VIEW_OPTIONS(X) \
    X(toggleActionSafe, toggleActionSafe, "actionsafe", "Action Safe", ChkActionSafe, ActionSafe, 101, "activepicture", 2) \
    X(toggleTitleSafe, toggleTitleSafe, "titlesafe", "Title Safe", ChkTitleSafe, TitleSafe, 102, "titlesafe", 3) \
    X(togglePictureFrame, togglePictureSafe, "pictureframe", "Picture Frame", ChkPictureFrame, PictureFrame, 103, "picturesafe", 5) \
    X(toggleGraphicSafe, toggleGraphicSafe, "graphicsafe", "Graphic Safe", ChkGraphicSafe, GraphicSafe, 104, "graphicsafe", 4) \
    X(toggleActiveRegion, toggleActiveRegion, "activeregion", "Active Region", ChkActiveRegion, ActiveRegion, 105, "activeregion", 6)

// Lock pan/zoom: a view switch with a box among the Picture panel's (the
// columns of the view options), but never stored: the Scope Config window
// forwards it without storing it, and no HTTP setting names it.
#define VIREMO_UNSTORED_VIEW_OPTIONS(X) \
    X(toggleLockPanZoom, toggleLockPanZoom, "lockpanzoom", "Lock pan/zoom", ChkLockPanZoom, LockPanZoom, 109, \
      nullptr, -1)

// Every view switch, the stored ones first.
#define VIREMO_VIEW_SWITCHES(X) \
    VIREMO_VIEW_OPTIONS(X) \
    VIREMO_UNSTORED_VIEW_OPTIONS(X)

// The vectorscope's marks and lines. The 100 % marks also answer menu item
// 202, an older item of the same box.
#define VIREMO_VECTOR_OPTIONS(X) \
    X(toggleMarks100, "marks100", "100% Marks", ChkMarks100, Inverted, DF_MARKS100_OFF, OptionTypes(DT_VECTOR), OptionTypes(), OptionMenus(203, 202), OptionWords("100marks"), On, false, Forward, 8) \
    X(toggleMarks75, "marks75", "75% Marks", ChkMarks75, Inverted, DF_MARKS75_OFF, OptionTypes(DT_VECTOR), OptionTypes(), OptionMenus(204), OptionWords("75marks"), On, false, Forward, 9) \
    X(toggleAngleMarker, "anglemarker", "Angle Marker", ChkAngleMarker, Inverted, DF_ANGLE_MARKER_OFF, OptionTypes(DT_VECTOR), OptionTypes(), OptionMenus(205), OptionWords("anglemarker"), On, false, Forward, 29) \
    X(toggleSkinTone, "skintone", "Skin Tone Line", ChkSkinTone, Inverted, DF_SKIN_TONE_OFF, OptionTypes(DT_VECTOR), OptionTypes(), OptionMenus(206), OptionWords("skintoneline"), On, false, Forward, 30) \
    X(toggleLumaStick, "lumastick", "Luma Stick", ChkLumaStick, Inverted, DF_LUMA_STICK_OFF, OptionTypes(DT_VECTOR), OptionTypes(), OptionMenus(), OptionWords(), Off, false, Forward, 31) \
    X(toggleLines, "connect", "Connect", ChkConnect, Flag, DF_LINES, OptionTypes(DT_VECTOR), OptionTypes(), OptionMenus(), OptionWords(), Off, false, Forward, 11)

// The colour-space triangles of the chromaticity scope.
#define VIREMO_TRIANGLE_OPTIONS(X) \
    X(toggleTri601, "triangle601", "Triangle 601", ChkTri601, Flag, DF_TRI_601, OptionTypes(DT_CHROMATICITY), OptionTypes(), OptionMenus(601), OptionWords("triangle601"), Off, false, Forward, 12) \
    X(toggleTri709, "triangle709", "Triangle 709", ChkTri709, Flag, DF_TRI_709, OptionTypes(DT_CHROMATICITY), OptionTypes(), OptionMenus(602), OptionWords("triangle709"), Off, true, Forward, 13) \
    X(toggleTri2020, "triangle2020", "Triangle 2020", ChkTri2020, Flag, DF_TRI_2020, OptionTypes(DT_CHROMATICITY), OptionTypes(), OptionMenus(603), OptionWords("triangle2020"), Off, false, Forward, 14) \
    X(toggleTriP3, "trianglep3", "Triangle P3", ChkTriP3, Flag, DF_TRI_P3, OptionTypes(DT_CHROMATICITY), OptionTypes(), OptionMenus(604), OptionWords("trianglep3"), Off, false, Forward, 15) \
    X(toggleTriACESAP0, "triangle_ACESAP0", "ACES AP0", ChkAcesAp0, Flag, DF_TRI_ACES_AP0, OptionTypes(DT_CHROMATICITY), OptionTypes(), OptionMenus(605), OptionWords("triangleACESAP0"), Off, false, Forward, 16) \
    X(toggleTriACESAP1, "triangle_ACESAP1", "ACES AP1", ChkAcesAp1, Flag, DF_TRI_ACES_AP1, OptionTypes(DT_CHROMATICITY), OptionTypes(), OptionMenus(606), OptionWords("triangleACESAP1"), Off, false, Forward, 17) \
    X(toggleTriARRIWIDEGAMUT3, "triangle_ARRIWIDEGAMUT3", "Arri Wide Gamut 3", ChkArriWideGamut3, Flag, DF_TRI_ARRI_WG3, OptionTypes(DT_CHROMATICITY), OptionTypes(), OptionMenus(607), OptionWords("triangleARRIWIDEGAMUT3"), Off, false, Forward, 18) \
    X(toggleTriBMDWIDEGAMUT5, "triangle_BMDWIDEGAMUT5", "BMD Wide Gamut 5", ChkBmdWideGamut5, Flag, DF_TRI_BMD_WG5, OptionTypes(DT_CHROMATICITY), OptionTypes(), OptionMenus(608), OptionWords("triangleBMDWIDEGAMUT5"), Off, false, Forward, 19) \
    X(toggleTriDAVINCIWIDEGAMUT, "triangle_DAVINCIWIDEGAMUT", "DaVinci Wide Gamut", ChkDavinciWideGamut, Flag, DF_TRI_DAVINCI_WG, OptionTypes(DT_CHROMATICITY), OptionTypes(), OptionMenus(609), OptionWords("triangleDAVINCIWIDEGAMUT"), Off, false, Forward, 20) \
    X(toggleTriCANONCINEMAGAMUT, "triangle_CANONCINEMAGAMUT", "Canon Cinema Gamut", ChkCanonCinemaGamut, Flag, DF_TRI_CANON_CG, OptionTypes(DT_CHROMATICITY), OptionTypes(), OptionMenus(610), OptionWords("triangleCANONCINEMAGAMUT"), Off, false, Forward, 21) \
    X(toggleTriVGAMUT, "triangle_VGAMUT", "V Gamut", ChkVGamut, Flag, DF_TRI_VGAMUT, OptionTypes(DT_CHROMATICITY), OptionTypes(), OptionMenus(611), OptionWords("triangleVGAMUT"), Off, false, Forward, 22) \
    X(toggleTriREDWIDEGAMUTRGB, "triangle_REDWIDEGAMUTRGB", "RED Wide Gamut RGB", ChkRedWideGamutRgb, Flag, DF_TRI_RED_WG, OptionTypes(DT_CHROMATICITY), OptionTypes(), OptionMenus(612), OptionWords("triangleREDWIDEGAMUTRGB"), Off, false, Forward, 23) \
    X(toggleTriSGAMUT, "triangle_SGAMUT", "S-Gamut", ChkSGamut, Flag, DF_TRI_SGAMUT, OptionTypes(DT_CHROMATICITY), OptionTypes(), OptionMenus(613), OptionWords("triangleSGAMUT"), Off, false, Forward, 24) \
    X(toggleTriPROPHOTORGB, "triangle_PROPHOTORGB", "ProPhoto RGB", ChkProPhotoRgb, Flag, DF_TRI_PROPHOTO, OptionTypes(DT_CHROMATICITY), OptionTypes(), OptionMenus(614), OptionWords("trianglePROPHOTORGB"), Off, false, Forward, 25) \
    X(toggleTriADOBERGB, "triangle_ADOBERGB", "Adobe RGB", ChkAdobeRgb, Flag, DF_TRI_ADOBE_RGB, OptionTypes(DT_CHROMATICITY), OptionTypes(), OptionMenus(615), OptionWords("triangleADOBERGB"), Off, false, Forward, 26)

// The chromaticity scope's options: the triangles, then Invert and Black.
// Invert and Black exclude each other; the Scope Config window keeps that in
// its own two slots (config Own).
#define VIREMO_CHROMATICITY_OPTIONS(X) \
    VIREMO_TRIANGLE_OPTIONS(X) \
    X(toggleChromaticityInvert, "invertchromacity", "Invert", ChkInvert, Flag, DF_CHROMA_INVERT, OptionTypes(DT_CHROMATICITY), OptionTypes(), OptionMenus(616), OptionWords("invert"), Off, true, Own, 27) \
    X(toggleChromaticityBlack, "blackchromacity", "Black", ChkBlack, Inverted, DF_CHROMA_NOT_BLACK, OptionTypes(DT_CHROMATICITY), OptionTypes(), OptionMenus(617), OptionWords("black"), Unstored, false, Own, 28)


// The boxes several scope types share, in the order the option panel builds
// them. The Show Parade box stores "showparade" and, per waveform type, the
// type's key of VIREMO_PARADE_KEYS (the Scope Config window's own slot);
// the transience alert belongs to the Audio Meters type alone (its own slot
// checks that) and is stored as a number.
#define VIREMO_SHARED_OPTIONS(X) \
    X(toggleParade, "showparade", "Show Parade", ChkShowParade, Parade, DF_PARADE, OptionTypes(DT_WAVE, DT_WAVE_RGB), \
      OptionTypes(), OptionMenus(302), OptionWords("showparade"), Off, false, Own, 32) \
    X(toggleOnlyLuma, "onlyluma", "Only Luma", ChkOnlyLuma, Flag, DF_ONLY_LUMA, OptionTypes(DT_WAVE, DT_HISTOGRAM), \
      OptionTypes(), OptionMenus(305, 304), OptionWords("onlyluma"), Off, false, Forward, 34) \
    X(toggleFullScale, "fullscale", "Full Scale", ChkFullScale, Flag, DF_FULL_SCALE, OptionTypes(DT_WAVE, DT_WAVE_RGB), \
      OptionTypes(), OptionMenus(7, 6, 207), OptionWords("fullscale"), Off, false, Forward, 52) \
    X(toggleSpectra, "spectra", "Light Spectra", ChkLightSpectra, Flag, DF_SPECTRA, OptionTypes(DT_HISTOGRAM), \
      OptionTypes(), OptionMenus(), OptionWords(), Off, false, Forward, 57) \
    X(toggleOverlap, "overlap", "Overlay", ChkOverlap, Flag, DF_OVERLAP, OptionTypes(DT_HISTOGRAM), OptionTypes(), \
      OptionMenus(), OptionWords(), Off, false, Forward, 58) \
    X(toggleAudMeterTTrans, "transient", "Show Transience alert", ChkTransient, Flag, DF_METER_TRANSIENT, \
      OptionTypes(), OptionTypes(DT_AUDIO_METERS), OptionMenus(), OptionWords(), Zero, false, Own, 89) \
    X(toggleColor, "color", "Color", ChkColor, Flag, DF_COLOR, OptionTypes(DT_VECTOR, DT_HISTOGRAM), \
      OptionTypes(DT_YCBCR_VECTOR), OptionMenus(505, 502, 503, 504), OptionWords("color", "ycbcrvectorcolor"), Off, \
      false, Forward, 60) \
    X(toggleLowpass, "lowpass", "Low Pass", ChkLowPass, Flag, DF_LOWPASS, OptionTypes(DT_VECTOR, DT_WAVE, DT_WAVE_RGB), \
      OptionTypes(), OptionMenus(307), OptionWords("lowpass"), Unstored, false, Forward, 63) \
    X(toggleOverlay, "overlay", "Overlay", ChkOverlay, Overlay, DF_OVERLAY, OptionTypes(DT_WAVE, DT_WAVE_RGB), \
      OptionTypes(), OptionMenus(308), OptionWords("overlay"), Unstored, false, Forward, 59) \
    X(toggleScopeWhite, "scopewhite", "Scope White", ChkScopeWhite, Flag, DF_SCOPE_WHITE, OptionTypes(DT_WAVE, DT_WAVE_RGB), \
      OptionTypes(), OptionMenus(303), OptionWords("scopewhite"), Off, false, Forward, 51) \
    X(toggleST2084, "st2084", "ST 2084", ChkST2084, Flag, DF_ST2084, OptionTypes(DT_WAVE), OptionTypes(), \
      OptionMenus(310), OptionWords("st2084"), Off, false, Forward, 50)

// Flags without a box of their own on the option panel (no label, control
// none). The 8-bit processing is on in every panel.
// The histogram's RGB flag is the type drop-down's (VIREMO_TYPE_OPTIONS),
// and the H/S curve's HTTP setting is a number item (VIREMO_OPTION_NUMBERS).
// The A/V sync position's type (on: percent) has the option panel's
// Percent/Absolute buttons.
#define VIREMO_UNBOXED_OPTIONS(X) \
    X(toggle8BitProcessing, "8bitprocessing", nullptr, none, Flag, DF_8BIT_PROCESSING, \
      OptionTypes(DT_VECTOR, DT_WAVE, DT_WAVE_RGB, DT_HISTOGRAM), OptionTypes(), OptionMenus(), OptionWords(), On, \
      false, Forward, 7) \
    X(toggleRgbHistogram, "rgbhistogram", nullptr, none, Flag, DF_RGB_HISTOGRAM, OptionTypes(DT_HISTOGRAM), \
      OptionTypes(), OptionMenus(501), OptionWords(), Off, false, Forward, 53) \
    X(toggleHsv, "hsv", nullptr, none, Flag, DF_HSV, OptionTypes(DT_HISTOGRAM), OptionTypes(), OptionMenus(), \
      OptionWords(), Off, false, Forward, 56) \
    X(toggleHSShowCurve, "showcurve", nullptr, none, Flag, DF_HS_CURVE, OptionTypes(DT_HISTOGRAM), OptionTypes(), \
      OptionMenus(), OptionWords(), Unstored, false, Forward, 55) \
    X(toggleSyncPosType, "syncposprc", nullptr, none, Inverted, DF_SYNC_POS_ABSOLUTE, OptionTypes(), \
      OptionTypes(DT_AV_SYNC), OptionMenus(), OptionWords(), On, false, Forward, 83)

// The Show Parade box's keys of the waveform types: beside "showparade", the
// Scope Config window's slot stores the box's value under the current
// type's key, and the option panel reloads the box of that type from it. Not
// among a quadrant's listed keys. Columns of X(type, key): the scope type (DT_
// code).
#define VIREMO_PARADE_KEYS(X) \
    X(DT_WAVE, "showparadeycbcr") \
    X(DT_WAVE_RGB, "showparadergb")

// The members of the radio groups: one of a group is on at a time. Setting a
// member puts its bit in the group's field (the audio histogram's linear
// scale is the field with no bit set); the store writes the other members
// off. Columns of X(slot, key, group, bit, type, control, button, menus, http,
//                   on, position):
//   group    the group's field (drawflags.h); with the type, it names the group
//   type     the one scope type (DT_ code) whose panels replay the member
//   control  the option panel's control: a radio button (button nullptr) or a
//            radio group whose button has the text button
//   menus, http, position as in the main format (the HTTP settings are Bool)
//   on       the stored default: true, false, or NoDefault (none written)
#define VIREMO_GROUP_OPTIONS(X) \
    X(toggleLissajousxy, "lissajousxy", DF_VECTOR_MODE, DF_LISSAJOUS_XY, DT_AUDIO_VECTOR, RadLissajousxy, nullptr, \
      OptionMenus(1, 1101), OptionWords(), true, 35) \
    X(toggleLissajous, "lissajous", DF_VECTOR_MODE, DF_LISSAJOUS, DT_AUDIO_VECTOR, RadLissajous, nullptr, \
      OptionMenus(1102), OptionWords(), NoDefault, 36) \
    X(togglePolar, "polar", DF_VECTOR_MODE, DF_POLAR, DT_AUDIO_VECTOR, RadPolar, nullptr, OptionMenus(1103), \
      OptionWords(), NoDefault, 37) \
    X(toggleAmpLinear, "amplinear", DF_AMP, DF_AMP_LINEAR, DT_AUDIO_HISTOGRAM, GrpAmplitude, "Amp Linear", \
      OptionMenus(), OptionWords(), true, 38) \
    X(toggleAmpLog, "amplog", DF_AMP, DF_AMP_LOG, DT_AUDIO_HISTOGRAM, GrpAmplitude, "Amp Log", OptionMenus(), \
      OptionWords(), NoDefault, 39) \
    X(toggleScaleLinear, "scalelinear", DF_SCALE, 0, DT_AUDIO_HISTOGRAM, GrpScale, "Scale Linear", OptionMenus(), \
      OptionWords(), true, 40) \
    X(toggleScaleSqrt, "scalesqrt", DF_SCALE, DF_SCALE_SQRT, DT_AUDIO_HISTOGRAM, GrpScale, "Scale Sqrt", \
      OptionMenus(), OptionWords(), NoDefault, 41) \
    X(toggleScaleCbrt, "scalecbrt", DF_SCALE, DF_SCALE_CBRT, DT_AUDIO_HISTOGRAM, GrpScale, "Scale Cbrt", \
      OptionMenus(), OptionWords(), NoDefault, 42) \
    X(toggleScaleLog, "scalelog", DF_SCALE, DF_SCALE_LOG, DT_AUDIO_HISTOGRAM, GrpScale, "Scale Log", OptionMenus(), \
      OptionWords(), NoDefault, 43) \
    X(toggleScaleRLog, "scalerlog", DF_SCALE, DF_SCALE_RLOG, DT_AUDIO_HISTOGRAM, GrpScale, "Scale RLog", \
      OptionMenus(), OptionWords(), NoDefault, 44) \
    X(toggleAudSpecMono, "audspecmono", DF_SPEC_CHANNELS, DF_SPEC_MONO, DT_AUDIO_SPECTRUM, GrpSpecChannels, "Mono", \
      OptionMenus(1303), OptionWords("audspecmono"), true, 71) \
    X(toggleAudSpecStereo, "audspecstereo", DF_SPEC_CHANNELS, DF_SPEC_STEREO, DT_AUDIO_SPECTRUM, GrpSpecChannels, \
      "Stereo", OptionMenus(1304), OptionWords("audspecstereo"), false, 72) \
    X(toggleAudSpecAmpLin, "audspecamplin", DF_SPEC_AMP, DF_SPEC_AMP_LIN, DT_AUDIO_SPECTRUM, RadSpecAmpLin, nullptr, \
      OptionMenus(1306), OptionWords("audspeclin"), true, 75) \
    X(toggleAudSpecAmpLog, "audspecamplog", DF_SPEC_AMP, DF_SPEC_AMP_LOG, DT_AUDIO_SPECTRUM, RadSpecAmpLog, nullptr, \
      OptionMenus(1307), OptionWords("audspeclog"), false, 76)

// The radio groups a number item chooses a member of, by the member's place
// in the group (0 the first). Columns of X(type, group, menu, http): the
// group's scope type and field (as its members name them), the menu-value
// item and its HTTP setting (an Int setting).
#define VIREMO_OPTION_GROUPS(X) \
    X(DT_AUDIO_VECTOR, DF_VECTOR_MODE, 1001, "audvectortype") \
    X(DT_AUDIO_HISTOGRAM, DF_AMP, 1002, "audhistlog") \
    X(DT_AUDIO_HISTOGRAM, DF_SCALE, 1003, "audhistscale")

// Options a number item reaches as well (an Int setting): a number other
// than 0 sets the option on; the item answers the option's state as 1 or 0. Columns of X(key, menu, http): the main
// format's store key, the menu-value item and its HTTP setting.
#define VIREMO_OPTION_NUMBERS(X) \
    X("showcurve", 503, "showcurve") \
    X("syncposprc", 2105, "syncpostype") \
    X("syncshowpos", 2106, "syncshowpos") \
    X("syncreadqr", 2107, "syncreadqr")

// Boxes the option panel builds in their scope type's own place (not in the
// shared lists above). The A/V sync display replays its two without the
// mirror; their HTTP settings are number items (VIREMO_OPTION_NUMBERS).
#define VIREMO_OWN_BOX_OPTIONS(X) \
    X(toggleAudSpecShowRes, "audspecshowres", "Show Resolution", ChkShowResolution, Flag, DF_SPEC_SHOW_RES, \
      OptionTypes(DT_AUDIO_SPECTRUM), OptionTypes(), OptionMenus(1305), OptionWords("audspecshowres"), On, false, \
      Forward, 74) \
    X(toggleSyncShowPos, "syncshowpos", "Show Position", ChkShowPosition, Inverted, DF_SYNC_HIDE_POS, OptionTypes(), \
      OptionTypes(DT_AV_SYNC), OptionMenus(), OptionWords(), On, false, Forward, 84) \
    X(toggleSyncReadQr, "syncreadqr", "Read QR Code", ChkReadQr, Flag, DF_SYNC_READ_QR, OptionTypes(), \
      OptionTypes(DT_AV_SYNC), OptionMenus(), OptionWords(), Off, false, Forward, 85)

// The fields: options whose value is a number, coded into a field of the
// panel's draw word (or, for the audio pair, kept by the view). Columns of
// X(slot, key, kind, control, field, shift, graticule, types, quiet, load,
//   config, number, on, position):
//   slot     the option slot's name (an int value: the drop-down's data)
//   kind     Field: the value goes into the draw word's field; DwordField:
//            the same, the slot's value a DWORD; AudioPair: the view's
//            monitored audio pair, no draw word
//   control  the option panel's drop-down (a QControlGroup::DropDown)
//   field    the draw-word field's mask
//   shift    how far the stored (and the slot's) value is shifted into the
//            field
//   graticule the panel redraws its graticule when the field changes
//   types, quiet as in the main format (the mirror sets the drop-down)
//   load     how the option panel gets the stored value when the Scope
//            Config window shows a quadrant (Pushed: the window pushes it;
//            Reloaded: the panel reads it when it reloads its scope type)
//   config   the Scope Config window's slot (Forward or Own, as above)
//   number   the number item (menu value and HTTP Int setting), FieldItem
//   on       the stored default (a number)
//   position as in the main format
#define VIREMO_FIELD_OPTIONS(X) \
    X(toggleWaveMvScope, "mvscale", Field, DdScaleType, DF_MV_SCALE, 0, false, OptionTypes(), OptionTypes(DT_WAVE), \
      Pushed, Forward, FieldItem::place(301, "scaletype", 27, OptionRange(0, 2)), 0, 61) \
    X(toggleWaveHiLoX2, "hilox2", Field, DdHighLow, DF_HILO_X2, 0, false, OptionTypes(), OptionTypes(DT_WAVE), \
      Pushed, Forward, FieldItem::place(306, "wavehilo", 25, OptionRange(0, 2)), 0, 62) \
    X(toggleWaveNITSScope, "nitsscale", Field, DdMaxHdr, DF_NITS_SCALE, 0, false, OptionTypes(), \
      OptionTypes(DT_WAVE), Pushed, Forward, \
      FieldItem::coded(309, "maxhdr", kNitsScaleCodes, 0, PastEnd::Clears, false), 0, 65) \
    X(toggleAudMeterVType, "audvtype", Field, DdSurroundDisplay, DF_METER_VTYPE, 0, true, \
      OptionTypes(DT_SURROUND_METERS), OptionTypes(), Pushed, Forward, \
      FieldItem::place(1601, "audsurrdisplay", 28, OptionRange(1, 2)), 0x10000000, 66) \
    X(toggleAudMeterConfig, "audmeterconfig", Field, DdSurroundConfig, DF_METER_CONFIG, 0, true, \
      OptionTypes(DT_SURROUND_METERS), OptionTypes(), Pushed, Forward, \
      FieldItem::place(1602, "audsurrconfig", 0, kSurroundConfigCodes), 3, 67) \
    X(toggleAudMeterOffset, "audmeteroffset", Field, DdSurroundOffset, DF_METER_OFFSET, DF_METER_OFFSET_SHIFT, \
      false, OptionTypes(DT_SURROUND_METERS), OptionTypes(), Pushed, Forward, \
      FieldItem::place(1603, "audsurroffset", DF_METER_OFFSET_SHIFT, OptionRange(0, 10)), 0, 68) \
    X(toggleAudMeterTScale, "audtscale", Field, DdMeterScale, DF_METER_TSCALE, 0, true, \
      OptionTypes(DT_AUDIO_METERS), OptionTypes(), Pushed, Own, \
      FieldItem::place(1501, "audmetersscale", 0, kMeterScaleCodes), 1, 69) \
    X(toggleAudSpecWindow, "audspecwindow", Field, DdSpecWindow, DF_SPEC_WINDOW, 0, false, \
      OptionTypes(DT_AUDIO_SPECTRUM), OptionTypes(), Reloaded, Forward, \
      FieldItem::place(1301, "audspecwindow", 0, kSpecWindowCodes), 0x3000000, 70) \
    X(toggleAudSpecChan, "audspecchan", AudioPair, DdSpecChannel, 0, 0, false, OptionTypes(), OptionTypes(), \
      Reloaded, Forward, FieldItem::place(1302, "audspecchan", 0, OptionRange(0, 15)), 0, 73) \
    X(toggleAudSpecScale, "audspecscale", Field, DdSpecScale, DF_SPEC_SCALE, 0, false, OptionTypes(), \
      OptionTypes(DT_AUDIO_SPECTRUM), Reloaded, Forward, FieldItem::place(1308, "audspecscale", 0, kSpecScaleCodes), \
      0x1000, 77) \
    X(toggleAudSpecFunc, "audspecfunc", Field, DdSpecFunction, DF_SPEC_FUNC, 0, false, \
      OptionTypes(DT_AUDIO_SPECTRUM), OptionTypes(), Reloaded, Forward, \
      FieldItem::place(1309, "audspecfunction", 0, kSpecFunctionCodes), 0, 78) \
    X(toggleSyncPattern, "syncpattern", DwordField, DdSyncPattern, DF_SYNC_PATTERN, 0, false, OptionTypes(DT_AV_SYNC), \
      OptionTypes(), Pushed, Own, \
      FieldItem::coded(2101, "syncpattern", kSyncPatternCodes, DF_SYNC_PATTERN_SHIFT, PastEnd::Keeps), \
      0x3000000, 79) \
    X(toggleSyncTone, "synctone", Field, DdSyncTone, DF_SYNC_TONE, 0, false, OptionTypes(DT_AV_SYNC), OptionTypes(), \
      Pushed, Forward, FieldItem::flagged(2102, "synctone", DF_SYNC_TONE_SILENCE), 0, 80) \
    X(toggleSyncUseClock, "syncclock", Field, DdSyncClock, DF_SYNC_CLOCK, 0, false, OptionTypes(DT_AV_SYNC), \
      OptionTypes(), Pushed, Forward, FieldItem::place(2108, "syncclock", 0, kSyncClockCodes), 0, 86) \
    X(toggleSyncCaptureUnit, "synccaptureunit", Field, DdCaptureUnit, DF_SYNC_CAPTURE_UNIT, 0, false, \
      OptionTypes(DT_AV_SYNC), OptionTypes(), Pushed, Forward, FieldItem(), 0, 87)

// The YCbCr vectorscope's marks: one drop-down chooses the 100 % marks (on)
// or the 75 % ones, so the value sets two bits at once: on clears the first
// bit and sets the second, off the other way round. Its number item answers
// a word with both marks shown (a new panel's) as on. Columns of
// X(slot, key, control, type, hundredOff, otherOff, menus, http, on, position):
//   control  the option panel's drop-down (entry 0: on, entry 1: off)
//   type     the one scope type (DT_ code) whose panels replay it, without
//            the mirror
//   hundredOff, otherOff the bits of the marks the value hides when on
//            (otherOff) and when off (hundredOff)
//   menus, http, on, position as in the main format (the HTTP setting is a
//            Bool setting; on is the stored default)
#define VIREMO_MARKS_OPTIONS(X) \
    X(toggleYCbMarks100, "marksYCb100", DdMarks, DT_YCBCR_VECTOR, DF_MARKS100_OFF, DF_MARKS75_OFF, OptionMenus(1401), \
      OptionWords("ycbcrvectormarks"), true, 10)

// The histogram's type: a drop-down whose entries carry the type's number
// (0 to 4, kHistogramTypes); the number sets the histogram's RGB, luma, H/S and spectra flags
// together (withHistogramType, the one place that knows them). The store
// writes no default; a new Histogram panel is type 1 (RGB) with the RGB flag
// on. Columns of X(slot, key, control, type, menu, http, preset, position):
//   control  the option panel's drop-down, pushed by the Scope Config window
//   type     the one scope type (DT_ code) whose panels replay it, with the
//            drop-down's mirror
//   menu, http the number item and its HTTP Int setting
//   preset   the number of a newly chosen panel of the scope type
//   position as in the main format
inline constexpr OptionRange kHistogramTypes(0, 4);
#define VIREMO_TYPE_OPTIONS(X) \
    X(toggleHistoType, "histotype", DdHistoType, DT_HISTOGRAM, 501, "histogramtype", 1, 54)

// Flags only the Scope Config window's slot reaches: it stores the value
// under the key (not among a quadrant's listed keys, so never replayed) and
// forwards it to the main window's slot of the same name. No box, menu item
// or HTTP setting. Columns of X(slot, key, bits): bits the draw-flag bit.
#define VIREMO_SLOT_OPTIONS(X) \
    X(toggleShowIllegal, "showillegal", DF_SHOW_ILLEGAL)

// A held-bit rule of a target field: when the board holds the bit held in
// the panel's word, a change of the field first clears the bits clears.
struct HeldRule {
    uint32_t held = 0;
    uint32_t clears = 0;
    constexpr HeldRule() = default;
    constexpr HeldRule(uint32_t heldBit, uint32_t clearedBits) : held(heldBit), clears(clearedBits) {}
};
using HeldRules = OptionList<HeldRule, 4>;

// The bits a change of a target field clears, by the word the board holds:
// those of the first rule whose bit it holds; with none, the whole field.
constexpr uint32_t targetClears(const HeldRules &rules, uint32_t field, uint32_t held)
{
    for (const HeldRule &rule : rules)
        if (held & rule.held)
            return rule.clears;
    return field;
}

// The histogram's target lines: a field only the Scope Config window's slot
// reaches, as the flags above (stored under the key, never replayed,
// forwarded to the main window's slot of the same name; no box, menu item or
// HTTP setting). The main window's slot asks the board for the panel's word
// as it holds it, clears target bits by the rules, then ORs the value in.
// Columns of X(slot, key, field, rules):
//   field  the draw-word field's mask (cleared whole when no rule matches)
//   rules  HeldRules, tried in order: the first whose held bit the board
//          holds decides the bits cleared
#define VIREMO_TARGET_OPTIONS(X) \
    X(toggleHistoTarget, "histotarget", DF_HISTO_TARGET, \
      HeldRules(HeldRule(DF_HISTO_TARGET_BLACK, DF_HISTO_TARGET_BLACK), \
                HeldRule(DF_HISTO_TARGET_WHITE, DF_HISTO_TARGET_BLACK | DF_HISTO_TARGET_WHITE), \
                HeldRule(DF_HISTO_TARGET_GREY, DF_HISTO_TARGET_GREY)))

// Every row of the main format, in the catalogue's order.
#define VIREMO_ALL_OPTIONS(X) \
    VIREMO_GRATICULE_OPTION(X) \
    VIREMO_VECTOR_OPTIONS(X) \
    VIREMO_CHROMATICITY_OPTIONS(X) \
    VIREMO_SHARED_OPTIONS(X) \
    VIREMO_OWN_BOX_OPTIONS(X) \
    VIREMO_UNBOXED_OPTIONS(X)

// The other values a quadrant stores: the type, numbers, the A/V sync
// display's position, capture distance and time source (values of their
// own, each sent to the board in a command of its own), and "composite", a
// listed key no control, slot or replay sets (a stored file may hold it; the
// store hands it out in its place). Their controls,
// slots and replay keep tables of their own; the store takes their keys,
// places and defaults from here. Columns of X(key, position, default); NoDefault: the
// store writes none.
struct NoDefaultValue {};
inline constexpr NoDefaultValue NoDefault{};

#define VIREMO_STORED_VALUES(X) \
    X("type", 0, NoDefault) \
    X("mag", 33, 1.0) \
    X("intensity", 45, 50) \
    X("quality", 46, 100) \
    X("gratBrightness", 47, 50) \
    X("panx", 48, 0.5) \
    X("pany", 49, 0.5) \
    X("composite", 64, NoDefault) \
    X("syncposx", 81, 50) \
    X("syncposy", 82, 50) \
    X("synccapturevalue", 88, 0.0f) \
    X("syncsrcclock", 90, "pool.ntp.org")

// The first menu item of an option by its store key; 0 for none. For a
// reader that lists items of its own choosing (the front panel's menus).
struct OptionItem {
    const char *key;
    uint32_t item;
};
inline constexpr OptionItem kOptionItems[] = {
#define VIREMO_VIEW(slot, signal, key, label, control, view, menu, ...) {key, menu},
    VIREMO_VIEW_OPTIONS(VIREMO_VIEW)
#undef VIREMO_VIEW
#define VIREMO_ITEM(slot, key, label, control, kind, bits, types, quiet, menus, ...) {key, (menus).first()},
    VIREMO_ALL_OPTIONS(VIREMO_ITEM)
#undef VIREMO_ITEM
#define VIREMO_MEMBER(slot, key, group, bit, type, control, button, menus, ...) {key, (menus).first()},
    VIREMO_GROUP_OPTIONS(VIREMO_MEMBER)
#undef VIREMO_MEMBER
#define VIREMO_FIELD(slot, key, kind, control, field, shift, graticule, types, quiet, load, config, number, ...) \
    {key, (number).item},
    VIREMO_FIELD_OPTIONS(VIREMO_FIELD)
#undef VIREMO_FIELD
#define VIREMO_MARKS(slot, key, control, type, hundredOff, otherOff, menus, ...) {key, (menus).first()},
    VIREMO_MARKS_OPTIONS(VIREMO_MARKS)
#undef VIREMO_MARKS
#define VIREMO_TYPE(slot, key, control, type, menu, ...) {key, menu},
    VIREMO_TYPE_OPTIONS(VIREMO_TYPE)
#undef VIREMO_TYPE
};

constexpr bool sameOptionKey(const char *a, const char *b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

constexpr uint32_t optionMenuItem(const char *key)
{
    for (const OptionItem &option : kOptionItems)
        if (sameOptionKey(option.key, key))
            return option.item;
    return 0;
}

// A main-format option's bit and kind by its store key; bits 0 for none.
struct OptionFlag {
    const char *key;
    uint32_t bits;
    OptionKind kind;
};
inline constexpr OptionFlag kOptionFlags[] = {
#define VIREMO_FLAG(slot, key, label, control, kind, bits, ...) {key, bits, OptionKind::kind},
    VIREMO_ALL_OPTIONS(VIREMO_FLAG)
#undef VIREMO_FLAG
};

constexpr OptionFlag optionFlag(const char *key)
{
    for (const OptionFlag &option : kOptionFlags)
        if (sameOptionKey(option.key, key))
            return option;
    return {key, 0, OptionKind::Flag};
}

#define VIREMO_NUMBER(key, menu, http) static_assert(optionFlag(key).bits != 0, "a number item names an option");
VIREMO_OPTION_NUMBERS(VIREMO_NUMBER)
#undef VIREMO_NUMBER
