// Reloading the current scope type's controls from the owner's stored
// options, and handing values back to its option slots so that store, panel
// and display agree. Only an owner window (QControlGroupOwner) is read and
// called; the main window's hidden panel has none and skips the reload.
#include "controlgroup.h"

#include "controlgroupowner.h"
#include "customslider.h"
#include "optioncatalogue.h"
#include "radiogroup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using CG = QControlGroup;
using Owner = QControlGroupOwner;

struct OptionRow {
    CG::Check box;
    const char *key;
    void (Owner::*slot)(bool);
};

const OptionRow kChromaticityRows[] = {
#define VIREMO_OPTION(slot, key, label, control, ...) {CG::control, key, &Owner::slot},
    VIREMO_CHROMATICITY_OPTIONS(VIREMO_OPTION)
#undef VIREMO_OPTION
};

// The catalogue row of a check box or drop-down, one specialisation per row:
// reloading a control that no row names does not compile.
template <auto Control> struct RowOf;
// The slot is a template so that a row whose slot the owner lacks compiles.
#define VIREMO_ROW(rowSlot, rowKey, control) \
    template <> struct RowOf<CG::control> { \
        static constexpr const char *key = rowKey; \
        template <typename O = Owner> static constexpr auto slot() { return &O::rowSlot; } \
    };
#define VIREMO_BOX(slot, key, label, control, ...) VIREMO_ROW(slot, key, control)
#define VIREMO_VIEW(slot, signal, key, label, control, ...) VIREMO_ROW(slot, key, control)
#define VIREMO_DROPDOWN(slot, key, kind, control, ...) VIREMO_ROW(slot, key, control)
#define VIREMO_CHOICE(slot, key, control, ...) VIREMO_ROW(slot, key, control)
VIREMO_GRATICULE_OPTION(VIREMO_BOX)
VIREMO_VIEW_OPTIONS(VIREMO_VIEW)
VIREMO_VECTOR_OPTIONS(VIREMO_BOX)
VIREMO_CHROMATICITY_OPTIONS(VIREMO_BOX)
VIREMO_SHARED_OPTIONS(VIREMO_BOX)
VIREMO_OWN_BOX_OPTIONS(VIREMO_BOX)
VIREMO_FIELD_OPTIONS(VIREMO_DROPDOWN)
VIREMO_MARKS_OPTIONS(VIREMO_CHOICE)
VIREMO_TYPE_OPTIONS(VIREMO_CHOICE)
#undef VIREMO_CHOICE
#undef VIREMO_DROPDOWN
#undef VIREMO_VIEW
#undef VIREMO_BOX
#undef VIREMO_ROW

template <auto Control> QString keyOf()
{
    return QString::fromLatin1(RowOf<Control>::key);
}

// The lookups below run while compiling (they initialise constants): a name
// no row has reaches this function, which no constant expression may call,
// and stops the build.
void noCatalogueRow() {}

// A radio group's member: a radio button (button null) or a group's button.
struct MemberRow {
    int control;
    const char *button;
    const char *key;
};
constexpr MemberRow kMemberRows[] = {
#define VIREMO_MEMBER(slot, key, group, bit, type, control, button, ...) {CG::control, button, key},
    VIREMO_GROUP_OPTIONS(VIREMO_MEMBER)
#undef VIREMO_MEMBER
};

// Both null (a radio button has no button text), or the same text.
constexpr bool sameButton(const char *a, const char *b)
{
    return a && b ? sameOptionKey(a, b) : a == b;
}

// The row of a control: the numbers of groups and radio buttons overlap, the
// button text tells them apart.
constexpr const MemberRow &memberRow(int control, const char *button)
{
    for (const MemberRow &row : kMemberRows)
        if (row.control == control && sameButton(row.button, button))
            return row;
    return noCatalogueRow(), kMemberRows[0];
}

// A group's button by its text, with its row's key.
struct ButtonRow {
    CG::Group group;
    const char *text;
    const char *key;
};
constexpr ButtonRow buttonRow(CG::Group group, const char *text)
{
    return {group, memberRow(group, text).button, memberRow(group, text).key};
}

// A radio button with its row's key, and the panel's own slot that follows
// its state.
struct RadioRow {
    CG::Radio radio;
    const char *key;
    void (CG::*follow)(bool);
};
constexpr RadioRow radioRow(CG::Radio radio, void (CG::*follow)(bool))
{
    return {radio, memberRow(radio, nullptr).key, follow};
}

// A flag without a control of its own, by its slot.
struct UnboxedRow {
    const char *slot;
    const char *key;
};
constexpr UnboxedRow kUnboxedRows[] = {
#define VIREMO_FLAG(slot, key, ...) {#slot, key},
    VIREMO_UNBOXED_OPTIONS(VIREMO_FLAG)
#undef VIREMO_FLAG
};
constexpr const char *unboxedKey(const char *slot)
{
    for (const UnboxedRow &row : kUnboxedRows)
        if (sameOptionKey(row.slot, slot))
            return row.key;
    return noCatalogueRow(), nullptr;
}

// A value of a quadrant's that is no option, by its key.
constexpr const char *kValueKeys[] = {
#define VIREMO_VALUE(key, ...) key,
    VIREMO_STORED_VALUES(VIREMO_VALUE)
#undef VIREMO_VALUE
};
constexpr const char *valueKey(const char *key)
{
    for (const char *row : kValueKeys)
        if (sameOptionKey(row, key))
            return row;
    return noCatalogueRow(), nullptr;
}

// The Show Parade box's key of a waveform type.
constexpr const char *paradeKey(int type)
{
#define VIREMO_PARADE(rowType, key) \
    if (type == (rowType)) \
        return key;
    VIREMO_PARADE_KEYS(VIREMO_PARADE)
#undef VIREMO_PARADE
    return noCatalogueRow(), nullptr;
}

// The keys the reload reads beside those of its controls' rows.
constexpr const char *kHsvKey = unboxedKey("toggleHsv");
constexpr const char *kRgbHistogramKey = unboxedKey("toggleRgbHistogram");
constexpr const char *kShowCurveKey = unboxedKey("toggleHSShowCurve");
constexpr const char *kPositionTypeKey = unboxedKey("toggleSyncPosType");
constexpr const char *kWaveParadeKey = paradeKey(DT_WAVE);
constexpr const char *kWaveRgbParadeKey = paradeKey(DT_WAVE_RGB);
constexpr const char *kIntensityKey = valueKey("intensity");
constexpr const char *kQualityKey = valueKey("quality");
constexpr const char *kGratBrightnessKey = valueKey("gratBrightness");
constexpr const char *kClockSourceKey = valueKey("syncsrcclock");
constexpr const char *kPositionXKey = valueKey("syncposx");
constexpr const char *kPositionYKey = valueKey("syncposy");
constexpr const char *kCaptureDistanceKey = valueKey("synccapturevalue");

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

void QControlGroup::processPendingEvents()
{
    QApplication::processEvents();
}

void QControlGroup::setBox(Check id, bool state)
{
    if (QCheckBox *box = m_checks[id])
        box->setChecked(state);
}

void QControlGroup::setBoxAndCall(Check id, QControlGroupOwner *owner, const char *name,
                                  void (QControlGroupOwner::*slot)(bool))
{
    const bool state = owner->getInitialValueBool(key(name));
    setBox(id, state);
    (owner->*slot)(state);
}

template <QControlGroup::Check Box> void QControlGroup::reloadBox(QControlGroupOwner *owner)
{
    setBoxAndCall(Box, owner, RowOf<Box>::key, RowOf<Box>::slot());
}

template <QControlGroup::Check Box> void QControlGroup::callAndSetBox(QControlGroupOwner *owner)
{
    const bool state = owner->getInitialValueBool(keyOf<Box>());
    (owner->*RowOf<Box>::slot())(state);
    setBox(Box, state);
}

void QControlGroup::setDefaults()
{
    auto *owner = dynamic_cast<QControlGroupOwner *>(m_parentWindow);
    if (!owner)
        return;
    const unsigned selection = m_selection;
    emit toggleUpdateAVHal(false);
    processPendingEvents();
    // A selection that ran meanwhile has reloaded its own type: stop here.
    if (selection != m_selection)
        return;
    reloadCommon(owner);
    reloadTypePart(owner);
    emit toggleUpdateAVHal(true);
    processPendingEvents();
}

// The order of each part is the reload's own rule: it decides the order of
// the owner's calls and, among group buttons, which of two stored members
// that are both on wins (the later).
void QControlGroup::reloadCommon(QControlGroupOwner *owner)
{
    reloadBox<ChkGraticule>(owner);
    m_sliders[SldIntensity]->setValue(owner->getIntialValueInt(key(kIntensityKey)));
    m_sliders[SldQuality]->setValue(owner->getIntialValueInt(key(kQualityKey)));
    m_sliders[SldGratBrightness]->setValue(owner->getIntialValueInt(key(kGratBrightnessKey)));
    owner->toggle8BitProcessing(true);
    reloadBox<ChkActiveRegion>(owner);
    reloadBox<ChkGraphicSafe>(owner);
    reloadBox<ChkPictureFrame>(owner);
    // Read before the box is cleared: clearing it reaches the owner's slot,
    // which would overwrite the stored value.
    const bool actionSafe = owner->getInitialValueBool(keyOf<ChkActionSafe>());
    setBox(ChkActionSafe, false);
    (owner->*RowOf<ChkActionSafe>::slot())(actionSafe);
    reloadBox<ChkTitleSafe>(owner);
}

void QControlGroup::reloadColourBlock(QControlGroupOwner *owner)
{
    reloadBox<ChkFullScale>(owner);
    callAndSetBox<ChkColor>(owner);
    reloadBox<ChkLowPass>(owner);
    owner->toggleHsv(owner->getInitialValueBool(key(kHsvKey)));
    callAndSetBox<ChkLightSpectra>(owner);
    callAndSetBox<ChkOverlap>(owner);
    setBox(ChkOverlay, false);
}

void QControlGroup::reloadTypePart(QControlGroupOwner *owner)
{
    switch (m_type) {
    case Wave:
        if (m_checks[ChkOnlyLuma])
            reloadBox<ChkOnlyLuma>(owner);
        setBoxAndCall(ChkShowParade, owner, kWaveParadeKey, RowOf<ChkShowParade>::slot());
        setBox(ChkScopeWhite, owner->getInitialValueBool(keyOf<ChkScopeWhite>()));
        setBox(ChkST2084, owner->getInitialValueBool(keyOf<ChkST2084>()));
        reloadColourBlock(owner);
        break;
    case WaveRGB:
        setBoxAndCall(ChkShowParade, owner, kWaveRgbParadeKey, RowOf<ChkShowParade>::slot());
        setBox(ChkScopeWhite, owner->getInitialValueBool(keyOf<ChkScopeWhite>()));
        reloadColourBlock(owner);
        break;
    case Histogram:
        if (m_checks[ChkColor])
            m_checks[ChkColor]->hide();
        reloadBox<ChkLowPass>(owner);
        owner->toggleRgbHistogram(owner->getInitialValueBool(key(kRgbHistogramKey)));
        if (m_checks[ChkOnlyLuma])
            reloadBox<ChkOnlyLuma>(owner);
        reloadBox<ChkFullScale>(owner);
        setBox(ChkShowParade, owner->getInitialValueBool(keyOf<ChkShowParade>()));
        callAndSetBox<ChkColor>(owner);
        owner->toggleHsv(owner->getInitialValueBool(key(kHsvKey)));
        callAndSetBox<ChkLightSpectra>(owner);
        callAndSetBox<ChkOverlap>(owner);
        setBox(ChkOverlay, false);
        // By position: the entries 0 to 4 carry the data 0 to 4; any other
        // position leaves no entry current.
        if (QComboBox *type = m_dropDowns[DdHistoType]) {
            const int position = owner->getIntialValueInt(keyOf<DdHistoType>());
            type->setCurrentIndex(position >= 0 && position < type->count() ? position : -1);
        }
        if (m_checks[ChkShowCurve])
            setBox(ChkShowCurve, owner->getInitialValueBool(key(kShowCurveKey)));
        break;
    case Chromaticity:
        reloadChromaticity(owner);
        break;
    case AudioMeters:
        setBox(ChkTransient, owner->getInitialValueBool(keyOf<ChkTransient>()));
        break;
    case SurroundMeters:
    case LoudnessMeters:
        break;
    case YCbCrVector:
        if (QComboBox *marks = m_dropDowns[DdMarks]) {
            const int index = owner->getInitialValueBool(keyOf<DdMarks>()) ? 0 : 1;
            marks->setCurrentIndex(index);
            onMarksChanged(index);
        }
        callAndSetBox<ChkColor>(owner);
        break;
    case AVSync:
        reloadSync(owner);
        break;
    case AudioSpectrum:
        reloadSpectrum(owner);
        break;
    case AudioVector:
        reloadAudioVector(owner);
        break;
    case AudioHistogram:
        reloadAudioHistogram(owner);
        break;
    default:
        reloadMarksAndLines(owner);
        break;
    }
}

void QControlGroup::reloadChromaticity(QControlGroupOwner *owner)
{
    for (const OptionRow &row : kChromaticityRows)
        if (m_checks[row.box])
            setBoxAndCall(row.box, owner, row.key, row.slot);
    reloadColourBlock(owner);
}

void QControlGroup::reloadMarksAndLines(QControlGroupOwner *owner)
{
    reloadBox<ChkMarks100>(owner);
    reloadBox<ChkMarks75>(owner);
    reloadBox<ChkAngleMarker>(owner);
    reloadBox<ChkSkinTone>(owner);
    setBox(ChkConnect, false);
    (owner->*RowOf<ChkConnect>::slot())(false);
    reloadBox<ChkFullScale>(owner);
    callAndSetBox<ChkColor>(owner);
    callAndSetBox<ChkLowPass>(owner);
    if (m_checks[ChkOverlay])
        setBox(ChkOverlay, owner->getInitialValueBool(keyOf<ChkOverlay>()));
    owner->toggleHsv(false);
    callAndSetBox<ChkLightSpectra>(owner);
    callAndSetBox<ChkOverlap>(owner);
}

void QControlGroup::reloadSync(QControlGroupOwner *owner)
{
    selectDropDownData(DdSyncPattern, owner->getIntialValueInt(keyOf<DdSyncPattern>()), false);
    selectDropDownData(DdSyncTone, owner->getIntialValueInt(keyOf<DdSyncTone>()), false);
    selectDropDownData(DdSyncClock, owner->getIntialValueInt(keyOf<DdSyncClock>()), false);
    m_edits[EdClockSource]->setText(owner->getInitialValueString(key(kClockSourceKey)));
    m_edits[EdPosX]->setText(QString::number(owner->getIntialValueInt(key(kPositionXKey))));
    m_edits[EdPosY]->setText(QString::number(owner->getIntialValueInt(key(kPositionYKey))));
    const bool percent = owner->getInitialValueBool(key(kPositionTypeKey));
    m_groups[GrpSyncPosType]->setButtonState(QStringLiteral("Percent"), percent);
    m_groups[GrpSyncPosType]->setButtonState(QStringLiteral("Absolute"), !percent);
    setBox(ChkShowPosition, owner->getInitialValueBool(keyOf<ChkShowPosition>()));
    setBox(ChkReadQr, owner->getInitialValueBool(keyOf<ChkReadQr>()));
    selectDropDownData(DdCaptureUnit, owner->getIntialValueInt(keyOf<DdCaptureUnit>()), false);
    m_edits[EdCaptureDistance]->setText(
        QString::number(double(owner->getInitialValueFloat(key(kCaptureDistanceKey))), 'g', 6));
}

template <typename Rows> void QControlGroup::reloadButtons(QControlGroupOwner *owner, const Rows &rows)
{
    for (const ButtonRow &row : rows)
        m_groups[row.group]->setButtonState(QString::fromLatin1(row.text),
                                            owner->getInitialValueBool(key(row.key)));
}

template <typename Rows> void QControlGroup::reloadRadios(QControlGroupOwner *owner, const Rows &rows)
{
    for (const RadioRow &row : rows) {
        const bool state = owner->getInitialValueBool(key(row.key));
        m_radios[row.radio]->setChecked(state);
        (this->*row.follow)(state);
    }
}

void QControlGroup::reloadSpectrum(QControlGroupOwner *owner)
{
    static constexpr ButtonRow kChannels[] = {buttonRow(GrpSpecChannels, "Mono"),
                                              buttonRow(GrpSpecChannels, "Stereo")};
    static constexpr RadioRow kAmplitude[] = {radioRow(RadSpecAmpLin, &QControlGroup::onToggleAudSpecAmpLin),
                                              radioRow(RadSpecAmpLog, &QControlGroup::onToggleAudSpecAmpLog)};
    reloadButtons(owner, kChannels);
    reloadRadios(owner, kAmplitude);
    selectDropDownData(DdSpecFunction, owner->getIntialValueInt(keyOf<DdSpecFunction>()), false);
    selectDropDownData(DdSpecWindow, owner->getIntialValueInt(keyOf<DdSpecWindow>()), false);
    const bool showResolution = owner->getInitialValueBool(keyOf<ChkShowResolution>());
    setBox(ChkShowResolution, showResolution);
    onToggleAudSpecShowRes(showResolution);
    selectDropDownData(DdSpecScale, owner->getIntialValueInt(keyOf<DdSpecScale>()), false);
    selectDropDownData(DdSpecChannel, owner->getIntialValueInt(keyOf<DdSpecChannel>()), false);
}

void QControlGroup::reloadAudioVector(QControlGroupOwner *owner)
{
    static constexpr RadioRow kModes[] = {radioRow(RadLissajousxy, &QControlGroup::onToggleLissajousxy),
                                          radioRow(RadLissajous, &QControlGroup::onToggleLissajous),
                                          radioRow(RadPolar, &QControlGroup::onTogglePolar)};
    reloadRadios(owner, kModes);
    reloadBox<ChkFullScale>(owner);
}

void QControlGroup::reloadAudioHistogram(QControlGroupOwner *owner)
{
    // Log before Linear, and the scales in this order.
    static constexpr ButtonRow kButtons[] = {
        buttonRow(GrpAmplitude, "Amp Log"),     buttonRow(GrpAmplitude, "Amp Linear"),
        buttonRow(GrpScale, "Scale Sqrt"),      buttonRow(GrpScale, "Scale Cbrt"),
        buttonRow(GrpScale, "Scale Log"),       buttonRow(GrpScale, "Scale RLog"),
        buttonRow(GrpScale, "Scale Linear"),
    };
    reloadButtons(owner, kButtons);
    reloadBox<ChkFullScale>(owner);
}
