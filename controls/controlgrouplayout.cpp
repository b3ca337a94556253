/*
 * Shows, hides and positions the panel's option controls for a scope type, driven by one static
 * table of rows. A row names a control by kind and id, and that pair is looked up in the pointer
 * arrays the panel supplies, so a control that is still null is passed over. Visibility and
 * geometry are separate passes over the table: show() never moves a control and place() never
 * reveals one. Rows for different types may share a rectangle, so the layout is readable only when
 * show() has hidden the other types' controls. A new type needs place() again as well, because one
 * check box changes position with the type.
 */
#include "controlgrouplayout.h"

#include "controlgroup.h"
#include "customslider.h"
#include "fontbutton.h"
#include "paintlabel.h"
#include "radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <vector>

namespace {

// Option controls: rows at the left edge.
const int kControlLeft = 8;
// From the left edge at 8 the default width ends at x = 152, five pixels short of the second
// column at 157.
const int kControlWidth = 144;
// Rows placed 25 pixels apart, such as y = 8 and y = 33, have 7 pixels free between them at this
// height.
const int kControlHeight = 18;
const int kLoudnessConfigWidth = 144;
// Everything left of the selector columns ends by x = 324 of the group's
// 632 pixels: the second column of check boxes, the chromaticity page's
// narrow first column and its gamut column, and the rows that take the
// whole width.
const int kColumn2Width = 160;
// Starting at x = 8 this ends at 130, two pixels before the gamut column. The Graticule box uses
// it too, which leaves room for the histogram's check box on the same row.
const int kNarrowColumnWidth = 122;
// Also the left edge of the histogram's moved check box in placeFor, so a change here shifts both
// pages.
const int kGamutColumnLeft = 132;
// 132 + 190 = 322, which stays inside the limit of 324.
const int kGamutColumnWidth = 190;
// Used by CapGratBrightness alone, which has no control beside it: 8 + 268 ends at x = 276.
const int kWideControlWidth = 268;
// Between a caption and the drop-down beside it.
const int kCaptionGap = 4;
// Drop-downs wide enough for their longest entries ("Direct Sync Pattern",
// the sync patterns' names, "Pulse(Sample accurate)"), within the left
// column.
const int kCaptureUnitWidth = 186;
// The sync drop-downs start at x = 87, so they end at 283.
const int kSyncDropDownWidth = 196;

using CG = QControlGroup;

// Selects the array that an id indexes. An id has no meaning without its kind, because each kind
// has an array of its own.
enum class Kind { Check, DropDown, Caption, Button, Edit, Group, Radio, Slider };
// The rule show() applies to a row. ForTypes is the one rule that reads the row's type list, so
// rows under the other rules leave that list empty. Always means that show() leaves the control
// alone, not that it makes it visible.
enum class Shown { ForTypes, HSScope, PositionPattern, Never, Always };

// One control's entry in the layout. The rectangle is the starting point: placeFor may narrow or
// move it, and place() sets the height of one button.
struct Placement {
    Kind kind;
    int id;
    QRect rect;
    Shown shown;
    std::vector<int> types;
};

// Takes a corner and a size, not two corners. box(8, 33) is 144 by 18 pixels and covers x 8 to 151
// and y 33 to 50, since QRect's right() and bottom() are the last pixels inside.
QRect box(int x, int y, int w = kControlWidth, int h = kControlHeight)
{
    return QRect(x, y, w, h);
}

// These lists are copied into the table when it is first built, so changing one means editing it
// here; the rows that use it then follow together.
const std::vector<int> kPictureTypes = {CG::Picture, CG::Data};
// The Graticule box stands at (8, 8), so a type belongs here only if that spot is free. Picture
// and Data are left out because ChkActionSafe is there, and the meter types because their first
// caption or button is.
const std::vector<int> kGraticuleTypes = {CG::Vector, CG::Wave, CG::WaveRGB, CG::Histogram, CG::Chromaticity,
                                          CG::IPTiming, CG::YCbCrVector, CG::ChannelPlot, CG::YCPeak, CG::LumaPeak,
                                          CG::StreamInfo, CG::AudioSpectrum, CG::AudioVector, CG::AudioPhase,
                                          CG::AudioHistogram, CG::AudioWave};
// Types listed here give up the rows at y = 183 and y = 208 to the caption and slider. Histogram
// could not join as things stand: its H/S buttons begin at y = 186 and ChkShowCurve at y = 218.
const std::vector<int> kIntensityTypes = {CG::Vector, CG::Wave, CG::WaveRGB, CG::YCbCrVector,
                                          CG::ChannelPlot, CG::YCPeak, CG::LumaPeak};
// Rows for just one of the two waveform types name it directly instead, as ChkFullScale does with
// WaveRGB.
const std::vector<int> kWaveTypes = {CG::Wave, CG::WaveRGB};

// Every option control with its place and the scope types that show it.
const std::vector<Placement> &placements()
{
    // Two rows may overlap only if they are never visible together: ChkOnlyLuma and ChkFullScale
    // both stand at (8, 58), but one lists Wave and Histogram and the other WaveRGB. Give a
    // control a single row. With two, the later one would decide its visibility and position,
    // while checkPlace would still answer from the first. The table is built on the first call and
    // stays constant, so references to its rows remain valid.
    static const std::vector<Placement> table = {
        {Kind::Check, CG::ChkActionSafe, box(8, 8), Shown::ForTypes, kPictureTypes},
        {Kind::Check, CG::ChkTitleSafe, box(157, 8, kColumn2Width), Shown::ForTypes, kPictureTypes},
        {Kind::Check, CG::ChkGraphicSafe, box(8, 33), Shown::ForTypes, kPictureTypes},
        {Kind::Check, CG::ChkPictureFrame, box(8, 58), Shown::ForTypes, kPictureTypes},
        {Kind::Check, CG::ChkActiveRegion, box(8, 83), Shown::ForTypes, kPictureTypes},
        {Kind::Check, CG::ChkLockPanZoom, box(8, 108), Shown::ForTypes, kPictureTypes},
        {Kind::Check, CG::ChkGraticule, box(8, 8, kNarrowColumnWidth), Shown::ForTypes, kGraticuleTypes},
        {Kind::Check, CG::ChkLowPass, box(157, 8, kColumn2Width), Shown::ForTypes, {CG::Vector, CG::Wave, CG::WaveRGB}},
        {Kind::Check, CG::ChkMarks100, box(8, 33), Shown::ForTypes, {CG::Vector}},
        {Kind::Check, CG::ChkMarks75, box(8, 58), Shown::ForTypes, {CG::Vector}},
        {Kind::Check, CG::ChkAngleMarker, box(8, 83), Shown::ForTypes, {CG::Vector}},
        {Kind::Check, CG::ChkSkinTone, box(8, 108), Shown::ForTypes, {CG::Vector}},
        {Kind::Check, CG::ChkColor, box(8, 133), Shown::ForTypes, {CG::Vector}},
        {Kind::Caption, CG::CapIntensity, box(8, 183), Shown::ForTypes, kIntensityTypes},
        {Kind::Slider, CG::SldIntensity, box(24, 208, 170), Shown::ForTypes, kIntensityTypes},
        {Kind::Check, CG::ChkShowParade, box(8, 33), Shown::ForTypes, kWaveTypes},
        {Kind::Check, CG::ChkOverlay, box(157, 33, kColumn2Width), Shown::ForTypes, kWaveTypes},
        {Kind::Check, CG::ChkScopeWhite, box(8, 83), Shown::ForTypes, kWaveTypes},
        {Kind::Check, CG::ChkOnlyLuma, box(8, 58), Shown::ForTypes, {CG::Wave, CG::Histogram}},
        {Kind::Check, CG::ChkFullScale, box(8, 58), Shown::ForTypes, {CG::WaveRGB}},
        {Kind::Caption, CG::CapScaleType, box(8, 108), Shown::ForTypes, {CG::Wave}},
        {Kind::DropDown, CG::DdScaleType, box(80, 108, 164), Shown::ForTypes, {CG::Wave}},
        {Kind::Caption, CG::CapMaxHdr, box(8, 133), Shown::ForTypes, {CG::Wave}},
        {Kind::DropDown, CG::DdMaxHdr, box(80, 133, 164), Shown::ForTypes, {CG::Wave}},
        // The PQ scale that "Max HDR" tops: right above it, in the second
        // column (the drop-downs reach as far as the selector columns).
        {Kind::Check, CG::ChkST2084, box(157, 83, kColumn2Width), Shown::ForTypes, {CG::Wave}},
        {Kind::Caption, CG::CapHighLow, box(8, 158), Shown::ForTypes, {CG::Wave}},
        {Kind::DropDown, CG::DdHighLow, box(80, 158, 164), Shown::ForTypes, {CG::Wave}},
        {Kind::Caption, CG::CapHistoType, box(8, 33), Shown::ForTypes, {CG::Histogram}},
        {Kind::DropDown, CG::DdHistoType, box(8, 56, 144, 22), Shown::ForTypes, {CG::Histogram}},
        // The H/S scope's rows of 29-pixel buttons sit three pixels apart.
        {Kind::Caption, CG::CapCalibration, box(8, 83), Shown::HSScope, {}},
        {Kind::Button, CG::BtnCalibSet, box(8, 104, 90, 29), Shown::HSScope, {}},
        {Kind::Button, CG::BtnCalibReset, box(157, 104, 90, 29), Shown::HSScope, {}},
        {Kind::Button, CG::BtnCalibLoad, box(8, 135, 90, 29), Shown::HSScope, {}},
        {Kind::Button, CG::BtnCalibSave, box(157, 135, 90, 29), Shown::HSScope, {}},
        {Kind::Caption, CG::CapEmulation, box(8, 166), Shown::HSScope, {}},
        {Kind::Button, CG::BtnEmuReset, box(8, 186, 90, 29), Shown::HSScope, {}},
        {Kind::Button, CG::BtnEmuLoad, box(157, 186, 90, 29), Shown::HSScope, {}},
        {Kind::Check, CG::ChkShowCurve, box(24, 218, 170), Shown::HSScope, {}},
        {Kind::Button, CG::BtnCurveSet, box(8, 243, 59, 29), Shown::HSScope, {}},
        {Kind::Button, CG::BtnCurveClr, box(67, 243, 59, 29), Shown::HSScope, {}},
        {Kind::Button, CG::BtnCurveLoad, box(126, 243, 59, 29), Shown::HSScope, {}},
        {Kind::Button, CG::BtnCurveSave, box(185, 243, 59, 29), Shown::HSScope, {}},
        {Kind::Check, CG::ChkTri601, box(8, 33, kNarrowColumnWidth), Shown::ForTypes, {CG::Chromaticity}},
        {Kind::Check, CG::ChkTri709, box(8, 58, kNarrowColumnWidth), Shown::ForTypes, {CG::Chromaticity}},
        {Kind::Check, CG::ChkTri2020, box(8, 83, kNarrowColumnWidth), Shown::ForTypes, {CG::Chromaticity}},
        {Kind::Check, CG::ChkTriP3, box(8, 108, kNarrowColumnWidth), Shown::ForTypes, {CG::Chromaticity}},
        {Kind::Check, CG::ChkInvert, box(8, 133, kNarrowColumnWidth), Shown::ForTypes, {CG::Chromaticity}},
        {Kind::Check, CG::ChkBlack, box(8, 158, kNarrowColumnWidth), Shown::ForTypes, {CG::Chromaticity}},
        {Kind::Check, CG::ChkAcesAp0, box(kGamutColumnLeft, 8, kGamutColumnWidth), Shown::ForTypes, {CG::Chromaticity}},
        {Kind::Check, CG::ChkAcesAp1, box(kGamutColumnLeft, 33, kGamutColumnWidth), Shown::ForTypes, {CG::Chromaticity}},
        {Kind::Check, CG::ChkArriWideGamut3, box(kGamutColumnLeft, 58, kGamutColumnWidth), Shown::ForTypes, {CG::Chromaticity}},
        {Kind::Check, CG::ChkBmdWideGamut5, box(kGamutColumnLeft, 83, kGamutColumnWidth), Shown::ForTypes, {CG::Chromaticity}},
        {Kind::Check, CG::ChkDavinciWideGamut, box(kGamutColumnLeft, 108, kGamutColumnWidth), Shown::ForTypes, {CG::Chromaticity}},
        {Kind::Check, CG::ChkCanonCinemaGamut, box(kGamutColumnLeft, 133, kGamutColumnWidth), Shown::ForTypes, {CG::Chromaticity}},
        {Kind::Check, CG::ChkVGamut, box(kGamutColumnLeft, 158, kGamutColumnWidth), Shown::ForTypes, {CG::Chromaticity}},
        {Kind::Check, CG::ChkRedWideGamutRgb, box(kGamutColumnLeft, 183, kGamutColumnWidth), Shown::ForTypes, {CG::Chromaticity}},
        {Kind::Check, CG::ChkSGamut, box(kGamutColumnLeft, 208, kGamutColumnWidth), Shown::ForTypes, {CG::Chromaticity}},
        {Kind::Check, CG::ChkProPhotoRgb, box(kGamutColumnLeft, 233, kGamutColumnWidth), Shown::ForTypes, {CG::Chromaticity}},
        {Kind::Check, CG::ChkAdobeRgb, box(kGamutColumnLeft, 258, kGamutColumnWidth), Shown::ForTypes, {CG::Chromaticity}},
        {Kind::Caption, CG::CapMarks, box(8, 33), Shown::ForTypes, {CG::YCbCrVector}},
        {Kind::DropDown, CG::DdMarks, box(8, 56, 144, 22), Shown::ForTypes, {CG::YCbCrVector}},
        {Kind::Caption, CG::CapMeterScale, box(8, 8), Shown::ForTypes, {CG::AudioMeters}},
        {Kind::DropDown, CG::DdMeterScale, box(80, 8, 164), Shown::ForTypes, {CG::AudioMeters}},
        {Kind::Caption, CG::CapSurroundDisplay, box(8, 8), Shown::ForTypes, {CG::SurroundMeters}},
        {Kind::DropDown, CG::DdSurroundDisplay, box(80, 8, 164), Shown::ForTypes, {CG::SurroundMeters}},
        {Kind::Caption, CG::CapSurroundConfig, box(8, 33), Shown::ForTypes, {CG::SurroundMeters}},
        {Kind::DropDown, CG::DdSurroundConfig, box(80, 33, 164), Shown::ForTypes, {CG::SurroundMeters}},
        {Kind::Caption, CG::CapSurroundOffset, box(8, 58), Shown::ForTypes, {CG::SurroundMeters}},
        {Kind::DropDown, CG::DdSurroundOffset, box(80, 58, 164), Shown::ForTypes, {CG::SurroundMeters}},
        // The loudness "Config" button's height is set where it is placed.
        {Kind::Button, CG::BtnLoudnessConfig, box(8, 8, kLoudnessConfigWidth, 0), Shown::ForTypes,
         {CG::LoudnessMeters}},
        {Kind::Caption, CG::CapSpecChannel, box(8, 33), Shown::ForTypes, {CG::AudioSpectrum}},
        {Kind::DropDown, CG::DdSpecChannel, box(80, 33), Shown::ForTypes, {CG::AudioSpectrum}},
        {Kind::Group, CG::GrpSpecChannels, box(8, 58, 180), Shown::ForTypes, {CG::AudioSpectrum}},
        {Kind::Caption, CG::CapSpecWindow, box(8, 83), Shown::ForTypes, {CG::AudioSpectrum}},
        {Kind::DropDown, CG::DdSpecWindow, box(80, 83), Shown::ForTypes, {CG::AudioSpectrum}},
        {Kind::Caption, CG::CapSpecFunction, box(8, 108), Shown::ForTypes, {CG::AudioSpectrum}},
        {Kind::DropDown, CG::DdSpecFunction, box(80, 108), Shown::ForTypes, {CG::AudioSpectrum}},
        {Kind::Check, CG::ChkShowResolution, box(8, 133), Shown::ForTypes, {CG::AudioSpectrum}},
        {Kind::Caption, CG::CapSpecScale, box(8, 158), Shown::ForTypes, {CG::AudioSpectrum}},
        {Kind::DropDown, CG::DdSpecScale, box(80, 158), Shown::ForTypes, {CG::AudioSpectrum}},
        {Kind::Radio, CG::RadSpecAmpLin, box(8, 183), Shown::ForTypes, {CG::AudioSpectrum}},
        {Kind::Radio, CG::RadSpecAmpLog, box(157, 183, kColumn2Width), Shown::ForTypes, {CG::AudioSpectrum}},
        {Kind::Radio, CG::RadLissajousxy, box(8, 33), Shown::ForTypes, {CG::AudioVector}},
        {Kind::Radio, CG::RadLissajous, box(8, 58), Shown::ForTypes, {CG::AudioVector}},
        {Kind::Radio, CG::RadPolar, box(8, 83), Shown::ForTypes, {CG::AudioVector}},
        {Kind::Group, CG::GrpAmplitude, box(8, 33, 250, 43), Shown::ForTypes, {CG::AudioHistogram}},
        {Kind::Group, CG::GrpScale, box(8, 97, 260, 143), Shown::ForTypes, {CG::AudioHistogram}},
        {Kind::Caption, CG::CapSyncPattern, box(8, 33), Shown::ForTypes, {CG::AVSync}},
        {Kind::DropDown, CG::DdSyncPattern, box(87, 33, kSyncDropDownWidth), Shown::ForTypes, {CG::AVSync}},
        {Kind::Caption, CG::CapSyncTone, box(8, 58), Shown::ForTypes, {CG::AVSync}},
        {Kind::DropDown, CG::DdSyncTone, box(87, 58, kSyncDropDownWidth), Shown::ForTypes, {CG::AVSync}},
        {Kind::Caption, CG::CapSyncClock, box(8, 83), Shown::ForTypes, {CG::AVSync}},
        {Kind::DropDown, CG::DdSyncClock, box(87, 83), Shown::ForTypes, {CG::AVSync}},
        {Kind::Edit, CG::EdClockSource, box(87, 103), Shown::ForTypes, {CG::AVSync}},
        {Kind::Check, CG::ChkReadQr, box(8, 183), Shown::ForTypes, {CG::AVSync}},
        {Kind::Caption, CG::CapCaptureDistance, box(8, 233), Shown::ForTypes, {CG::AVSync}},
        {Kind::Edit, CG::EdCaptureDistance, box(8, 258, 61), Shown::ForTypes, {CG::AVSync}},
        {Kind::DropDown, CG::DdCaptureUnit, box(74, 258, kCaptureUnitWidth), Shown::ForTypes, {CG::AVSync}},
        {Kind::Caption, CG::CapPixelPosition, box(8, 133), Shown::PositionPattern, {}},
        {Kind::Group, CG::GrpSyncPosType, box(94, 133, 220), Shown::PositionPattern, {}},
        {Kind::Edit, CG::EdPosX, box(8, 158, 61), Shown::PositionPattern, {}},
        {Kind::Caption, CG::CapX, box(73, 158, 20), Shown::PositionPattern, {}},
        {Kind::Edit, CG::EdPosY, box(121, 158, 61), Shown::PositionPattern, {}},
        {Kind::Caption, CG::CapY, box(189, 158, 31), Shown::PositionPattern, {}},
        {Kind::Check, CG::ChkShowPosition, box(8, 208, 196), Shown::PositionPattern, {}},
        {Kind::Check, CG::ChkOverlap, box(8, 33), Shown::Never, {}},
        {Kind::Check, CG::ChkTransient, box(8, 33), Shown::Never, {}},
        {Kind::Check, CG::ChkLumaStick, box(8, 133), Shown::Never, {}},
        {Kind::Check, CG::ChkLightSpectra, box(8, 133), Shown::Never, {}},
        {Kind::Check, CG::ChkConnect, box(8, 158), Shown::Never, {}},
        {Kind::Caption, CG::CapQuality, box(8, 233), Shown::Never, {}},
        {Kind::Slider, CG::SldQuality, box(24, 258, 170), Shown::Never, {}},
        {Kind::Caption, CG::CapGratBrightness, box(8, 283, kWideControlWidth), Shown::Always, {}},
        {Kind::Slider, CG::SldGratBrightness, box(24, 308, 170), Shown::Always, {}},
        {Kind::Group, CG::GrpZoom, box(8, 333, 196, 98), Shown::Always, {}},
    };
    return table;
}

// Two rows that can be on the page at once.
bool shownTogether(const Placement &a, const Placement &b)
{
    // A caption and the control beside it must carry the same rule, or the caption is not narrowed
    // for it. CapPixelPosition and GrpSyncPosType, for example, are both PositionPattern.
    if (a.shown != b.shown)
        return false;
    // Under a shared rule other than ForTypes the rows count as together at once. Under ForTypes
    // one common type is enough: CapScaleType and DdScaleType share Wave, while ChkMarks100
    // (Vector) and ChkShowParade (Wave, WaveRGB) share none.
    return a.shown != Shown::ForTypes || std::any_of(a.types.begin(), a.types.end(), [&](int type) {
        return std::find(b.types.begin(), b.types.end(), type) != b.types.end();
    });
}

// Gives the rectangle a row really gets. The type matters only for ChkOnlyLuma; a caption is
// narrowed the same way for every type. CapScaleType starts at x = 8 with 144 pixels and
// DdScaleType stands at x = 80 on the same row, so the caption becomes 80 - 4 - 8 = 68 pixels
// wide. The first matching neighbour in table order is used, not the nearest, so a caption should
// have only one control within its width. Both must have exactly the same y to be paired.
QRect placeFor(const Placement &row, int type)
{
    // The histogram's "Luma / Hue Only" is longer than the waveform's "Only
    // Luma" and its row holds the histogram's type list: it stands beside
    // Graticule instead.
    if (row.kind == Kind::Check && row.id == CG::ChkOnlyLuma && type == CG::Histogram)
        return box(kGamutColumnLeft, 8, kGamutColumnWidth);
    // A caption ends a gap before the control beside it (a drop-down, the
    // pixel position's radio group), so that its text never runs under that
    // control (the caption shrinks its text to fit).
    if (row.kind == Kind::Caption)
        for (const Placement &other : placements())
            if (&other != &row && other.rect.y() == row.rect.y() && other.rect.x() > row.rect.x() &&
                other.rect.x() < row.rect.right() && shownTogether(row, other))
                return QRect(row.rect.topLeft(), QSize(other.rect.x() - kCaptionGap - row.rect.x(), row.rect.height()));
    // Captions with no control to their right end up here too: CapHistoType keeps its full 144
    // pixels because its drop-down is on the row below.
    return row.rect;
}

// Hidden at every selection before the type's own controls are shown.
const std::vector<std::pair<Kind, int>> &firstHiddenSet()
{
    // This set matters for NoButton and Scale, where show() stops right after hiding it. For the
    // other types the table pass sets each of these controls again, so an entry here cannot keep a
    // control hidden that its row wants shown.
    static const std::vector<std::pair<Kind, int>> set = {
        {Kind::Caption, CG::CapMeterScale}, {Kind::DropDown, CG::DdMeterScale},
        {Kind::Caption, CG::CapSurroundDisplay}, {Kind::DropDown, CG::DdSurroundDisplay},
        {Kind::Caption, CG::CapSurroundConfig}, {Kind::DropDown, CG::DdSurroundConfig},
        {Kind::Caption, CG::CapSurroundOffset}, {Kind::DropDown, CG::DdSurroundOffset},
        {Kind::Button, CG::BtnLoudnessConfig},
        {Kind::Caption, CG::CapSpecWindow}, {Kind::DropDown, CG::DdSpecWindow},
        {Kind::Caption, CG::CapSpecChannel}, {Kind::DropDown, CG::DdSpecChannel},
        {Kind::Caption, CG::CapSpecScale}, {Kind::DropDown, CG::DdSpecScale},
        {Kind::Caption, CG::CapSpecFunction}, {Kind::DropDown, CG::DdSpecFunction},
        {Kind::Group, CG::GrpSpecChannels}, {Kind::Check, CG::ChkShowResolution},
        {Kind::Radio, CG::RadSpecAmpLin}, {Kind::Radio, CG::RadSpecAmpLog},
        {Kind::Caption, CG::CapMarks}, {Kind::DropDown, CG::DdMarks},
        {Kind::Caption, CG::CapSyncPattern}, {Kind::DropDown, CG::DdSyncPattern},
        {Kind::Caption, CG::CapSyncTone}, {Kind::DropDown, CG::DdSyncTone},
        {Kind::Caption, CG::CapSyncClock}, {Kind::DropDown, CG::DdSyncClock}, {Kind::Edit, CG::EdClockSource},
        {Kind::Caption, CG::CapPixelPosition}, {Kind::Group, CG::GrpSyncPosType},
        {Kind::Caption, CG::CapX}, {Kind::Caption, CG::CapY}, {Kind::Edit, CG::EdPosX}, {Kind::Edit, CG::EdPosY},
        {Kind::Check, CG::ChkShowPosition}, {Kind::Check, CG::ChkReadQr},
        {Kind::Caption, CG::CapCaptureDistance}, {Kind::Edit, CG::EdCaptureDistance},
        {Kind::DropDown, CG::DdCaptureUnit},
        {Kind::Check, CG::ChkLockPanZoom}, {Kind::Check, CG::ChkTransient},
        {Kind::Check, CG::ChkAcesAp0}, {Kind::Check, CG::ChkAcesAp1}, {Kind::Check, CG::ChkArriWideGamut3},
        {Kind::Check, CG::ChkBmdWideGamut5}, {Kind::Check, CG::ChkDavinciWideGamut},
        {Kind::Check, CG::ChkCanonCinemaGamut}, {Kind::Check, CG::ChkVGamut},
        {Kind::Check, CG::ChkRedWideGamutRgb}, {Kind::Check, CG::ChkSGamut}, {Kind::Check, CG::ChkProPhotoRgb},
        {Kind::Check, CG::ChkAdobeRgb},
    };
    return set;
}

// Returns null for a control that has not been built, which callers must expect. The id is used as
// an index without a range check, so it has to come from the panel's enum for that kind. The
// conversion to QWidget needs the full class definitions, hence the widget headers included above;
// the layout's own header only declares the names.
QWidget *widgetOf(const ControlGroupLayout::Controls &c, Kind kind, int id)
{
    // A new kind needs an array in Controls and a case here. There is no default label, so
    // compilers that check enum switches can report a missing one.
    switch (kind) {
    case Kind::Check: return c.checks[id];
    case Kind::DropDown: return c.dropDowns[id];
    case Kind::Caption: return c.captions[id];
    case Kind::Button: return c.buttons[id];
    case Kind::Edit: return c.edits[id];
    case Kind::Group: return c.groups[id];
    case Kind::Radio: return c.radios[id];
    case Kind::Slider: return c.sliders[id];
    }
    // Reached only by a value without a case. The null makes show() and place() skip the control
    // silently.
    return nullptr;
}

// An explicit hide outlasts the parent's: Qt does not bring the control back when the panel itself
// is shown again. Showing a control while the panel is hidden takes effect once the panel appears.
void setShown(QWidget *widget, bool shown)
{
    if (widget)
        widget->setVisible(shown);
}

} // namespace

// The flags are not treated alike. hsScope counts only for Histogram, but positionPattern is
// applied whatever the type, so the caller must pass true only while the page with the
// pixel-position rows is selected.
void ControlGroupLayout::show(int type, bool hsScope, bool positionPattern) const
{
    // Must come before the early return below, which would otherwise leave these controls of the
    // previous type on the page.
    for (const auto &entry : firstHiddenSet())
        setShown(widgetOf(m_controls, entry.first, entry.second), false);
    // For these two types the table is not consulted, so controls outside the first set, such as
    // ChkGraticule, keep the visibility they had.
    if (type == CG::NoButton || type == CG::Scale)
        return;
    for (const Placement &row : placements()) {
        QWidget *widget = widgetOf(m_controls, row.kind, row.id);
        switch (row.shown) {
        // The brightness caption, its slider and the zoom group are left as they are, so code that
        // hides one of them elsewhere must also show it again.
        case Shown::Always:
            break;
        // These controls still exist and have a place that overlaps others: ChkOverlap shares (8,
        // 33) with ChkMarks100. Without the explicit hide they would appear along with the panel.
        case Shown::Never:
            setShown(widget, false);
            break;
        case Shown::ForTypes:
            // Sets the state both ways, so this also clears the previous type's controls. Going
            // from Vector to Wave hides ChkMarks100 and shows ChkShowParade at the same spot in
            // one pass.
            setShown(widget, std::find(row.types.begin(), row.types.end(), type) != row.types.end());
            break;
        case Shown::HSScope:
            // The type outranks the flag: for a type other than Histogram the rows are hidden even
            // when hsScope is true.
            if (type != CG::Histogram)
                setShown(widget, false);
            else if (hsScope)
                setShown(widget, true);
            break;
        case Shown::PositionPattern:
            setShown(widget, positionPattern);
            break;
        }
    }
}

// Hidden controls are positioned as well, so the order of place() and show() does not affect the
// final layout. Both should be given the same type.
void ControlGroupLayout::place(int type, int loudnessConfigHeight) const
{
    for (const Placement &row : placements()) {
        QWidget *widget = widgetOf(m_controls, row.kind, row.id);
        // Controls can be missing while the panel is still being built; call again once they
        // exist, since nothing is remembered for them.
        if (!widget)
            continue;
        // A copy, so the height set below does not alter the shared table.
        QRect rect = placeFor(row, type);
        // The table gives this button a height of 0, so it would be invisible without this step.
        // setHeight keeps the top left corner and the width: a height of 29 gives 144 by 29 pixels
        // at (8, 8).
        if (row.kind == Kind::Button && row.id == CG::BtnLoudnessConfig)
            rect.setHeight(loudnessConfigHeight);
        // The coordinates are relative to the control's parent widget, and Qt still holds the size
        // within the widget's own minimum and maximum.
        widget->setGeometry(rect);
    }
}

// Answers from the table alone, so it works before the check box is built and matches what place()
// would set. ChkOnlyLuma gives (132, 8) at 190 by 18 for Histogram and (8, 58) at 144 by 18 for
// Wave.
QRect ControlGroupLayout::checkPlace(int check, int type) const
{
    for (const Placement &row : placements())
        if (row.kind == Kind::Check && row.id == check)
            return placeFor(row, type);
    // An id without a check box row yields a null rectangle of zero size, which a caller can
    // detect with isNull().
    return QRect();
}
