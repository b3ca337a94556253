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

void QControlGroup::reloadCommon(QControlGroupOwner *owner)
{
    setBoxAndCall(ChkGraticule, owner, "graticule", &Owner::toggleGraticule);
    m_sliders[SldIntensity]->setValue(owner->getIntialValueInt(key("intensity")));
    m_sliders[SldQuality]->setValue(owner->getIntialValueInt(key("quality")));
    m_sliders[SldGratBrightness]->setValue(owner->getIntialValueInt(key("gratBrightness")));
    owner->toggle8BitProcessing(true);
    setBoxAndCall(ChkActiveRegion, owner, "activeregion", &Owner::toggleActiveRegion);
    setBoxAndCall(ChkGraphicSafe, owner, "graphicsafe", &Owner::toggleGraphicSafe);
    setBoxAndCall(ChkPictureFrame, owner, "pictureframe", &Owner::togglePictureFrame);
    // Read before the box is cleared: clearing it reaches the owner's slot,
    // which would overwrite the stored value.
    const bool actionSafe = owner->getInitialValueBool(key("actionsafe"));
    setBox(ChkActionSafe, false);
    owner->toggleActionSafe(actionSafe);
    setBoxAndCall(ChkTitleSafe, owner, "titlesafe", &Owner::toggleTitleSafe);
}

void QControlGroup::reloadColourBlock(QControlGroupOwner *owner)
{
    setBoxAndCall(ChkFullScale, owner, "fullscale", &Owner::toggleFullScale);
    const bool color = owner->getInitialValueBool(key("color"));
    owner->toggleColor(color);
    setBox(ChkColor, color);
    setBoxAndCall(ChkLowPass, owner, "lowpass", &Owner::toggleLowpass);
    owner->toggleHsv(owner->getInitialValueBool(key("hsv")));
    const bool spectra = owner->getInitialValueBool(key("spectra"));
    owner->toggleSpectra(spectra);
    setBox(ChkLightSpectra, spectra);
    const bool overlap = owner->getInitialValueBool(key("overlap"));
    owner->toggleOverlap(overlap);
    setBox(ChkOverlap, overlap);
    setBox(ChkOverlay, false);
}

void QControlGroup::reloadTypePart(QControlGroupOwner *owner)
{
    switch (m_type) {
    case Wave:
        if (m_checks[ChkOnlyLuma])
            setBoxAndCall(ChkOnlyLuma, owner, "onlyluma", &Owner::toggleOnlyLuma);
        setBoxAndCall(ChkShowParade, owner, "showparadeycbcr", &Owner::toggleParade);
        setBox(ChkScopeWhite, owner->getInitialValueBool(key("scopewhite")));
        reloadColourBlock(owner);
        break;
    case WaveRGB:
        setBoxAndCall(ChkShowParade, owner, "showparadergb", &Owner::toggleParade);
        setBox(ChkScopeWhite, owner->getInitialValueBool(key("scopewhite")));
        reloadColourBlock(owner);
        break;
    case Histogram: {
        if (m_checks[ChkColor])
            m_checks[ChkColor]->hide();
        setBoxAndCall(ChkLowPass, owner, "lowpass", &Owner::toggleLowpass);
        owner->toggleRgbHistogram(owner->getInitialValueBool(key("rgbhistogram")));
        if (m_checks[ChkOnlyLuma])
            setBoxAndCall(ChkOnlyLuma, owner, "onlyluma", &Owner::toggleOnlyLuma);
        setBoxAndCall(ChkFullScale, owner, "fullscale", &Owner::toggleFullScale);
        setBox(ChkShowParade, owner->getInitialValueBool(key("showparade")));
        const bool color = owner->getInitialValueBool(key("color"));
        owner->toggleColor(color);
        setBox(ChkColor, color);
        owner->toggleHsv(owner->getInitialValueBool(key("hsv")));
        const bool spectra = owner->getInitialValueBool(key("spectra"));
        owner->toggleSpectra(spectra);
        setBox(ChkLightSpectra, spectra);
        const bool overlap = owner->getInitialValueBool(key("overlap"));
        owner->toggleOverlap(overlap);
        setBox(ChkOverlap, overlap);
        setBox(ChkOverlay, false);
        // By position: the entries 0 to 4 carry the data 0 to 4; any other
        // position leaves no entry current.
#define VIREMO_TYPE(slot, typekey, control, ...) \
    if (QComboBox *type = m_dropDowns[control]) { \
        const int position = owner->getIntialValueInt(key(typekey)); \
        type->setCurrentIndex(position >= 0 && position < type->count() ? position : -1); \
    }
        VIREMO_TYPE_OPTIONS(VIREMO_TYPE)
#undef VIREMO_TYPE
        if (m_checks[ChkShowCurve])
            setBox(ChkShowCurve, owner->getInitialValueBool(key("showcurve")));
        break;
    }
    case Chromaticity:
        reloadChromaticity(owner);
        break;
    case AudioMeters:
        setBox(ChkTransient, owner->getInitialValueBool(key("transient")));
        break;
    case SurroundMeters:
    case LoudnessMeters:
        break;
    case YCbCrVector: {
#define VIREMO_MARKS(slot, markskey, control, ...) \
    if (QComboBox *marks = m_dropDowns[control]) { \
        const int index = owner->getInitialValueBool(key(markskey)) ? 0 : 1; \
        marks->setCurrentIndex(index); \
        onMarksChanged(index); \
    }
        VIREMO_MARKS_OPTIONS(VIREMO_MARKS)
#undef VIREMO_MARKS
        const bool color = owner->getInitialValueBool(key("color"));
        owner->toggleColor(color);
        setBox(ChkColor, color);
        break;
    }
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
    setBoxAndCall(ChkMarks100, owner, "marks100", &Owner::toggleMarks100);
    setBoxAndCall(ChkMarks75, owner, "marks75", &Owner::toggleMarks75);
    setBoxAndCall(ChkAngleMarker, owner, "anglemarker", &Owner::toggleAngleMarker);
    setBoxAndCall(ChkSkinTone, owner, "skintone", &Owner::toggleSkinTone);
    setBox(ChkConnect, false);
    owner->toggleLines(false);
    setBoxAndCall(ChkFullScale, owner, "fullscale", &Owner::toggleFullScale);
    const bool color = owner->getInitialValueBool(key("color"));
    owner->toggleColor(color);
    setBox(ChkColor, color);
    const bool lowpass = owner->getInitialValueBool(key("lowpass"));
    owner->toggleLowpass(lowpass);
    setBox(ChkLowPass, lowpass);
    if (m_checks[ChkOverlay])
        setBox(ChkOverlay, owner->getInitialValueBool(key("overlay")));
    owner->toggleHsv(false);
    const bool spectra = owner->getInitialValueBool(key("spectra"));
    owner->toggleSpectra(spectra);
    setBox(ChkLightSpectra, spectra);
    const bool overlap = owner->getInitialValueBool(key("overlap"));
    owner->toggleOverlap(overlap);
    setBox(ChkOverlap, overlap);
}

void QControlGroup::reloadSync(QControlGroupOwner *owner)
{
    selectDropDownData(DdSyncPattern, owner->getIntialValueInt(key("syncpattern")), false);
    selectDropDownData(DdSyncTone, owner->getIntialValueInt(key("synctone")), false);
    selectDropDownData(DdSyncClock, owner->getIntialValueInt(key("syncclock")), false);
    m_edits[EdClockSource]->setText(owner->getInitialValueString(key("syncsrcclock")));
    m_edits[EdPosX]->setText(QString::number(owner->getIntialValueInt(key("syncposx"))));
    m_edits[EdPosY]->setText(QString::number(owner->getIntialValueInt(key("syncposy"))));
    const bool percent = owner->getInitialValueBool(key("syncposprc"));
    m_groups[GrpSyncPosType]->setButtonState(QStringLiteral("Percent"), percent);
    m_groups[GrpSyncPosType]->setButtonState(QStringLiteral("Absolute"), !percent);
    setBox(ChkShowPosition, owner->getInitialValueBool(key("syncshowpos")));
    setBox(ChkReadQr, owner->getInitialValueBool(key("syncreadqr")));
    selectDropDownData(DdCaptureUnit, owner->getIntialValueInt(key("synccaptureunit")), false);
    m_edits[EdCaptureDistance]->setText(
        QString::number(double(owner->getInitialValueFloat(key("synccapturevalue"))), 'g', 6));
}

void QControlGroup::reloadSpectrum(QControlGroupOwner *owner)
{
    QRadioGroup *channels = m_groups[GrpSpecChannels];
    channels->setButtonState(QStringLiteral("Mono"), owner->getInitialValueBool(key("audspecmono")));
    channels->setButtonState(QStringLiteral("Stereo"), owner->getInitialValueBool(key("audspecstereo")));
    const bool linear = owner->getInitialValueBool(key("audspecamplin"));
    m_radios[RadSpecAmpLin]->setChecked(linear);
    onToggleAudSpecAmpLin(linear);
    const bool log = owner->getInitialValueBool(key("audspecamplog"));
    m_radios[RadSpecAmpLog]->setChecked(log);
    onToggleAudSpecAmpLog(log);
    selectDropDownData(DdSpecFunction, owner->getIntialValueInt(key("audspecfunc")), false);
    selectDropDownData(DdSpecWindow, owner->getIntialValueInt(key("audspecwindow")), false);
    const bool showResolution = owner->getInitialValueBool(key("audspecshowres"));
    setBox(ChkShowResolution, showResolution);
    onToggleAudSpecShowRes(showResolution);
    selectDropDownData(DdSpecScale, owner->getIntialValueInt(key("audspecscale")), false);
}

void QControlGroup::reloadAudioVector(QControlGroupOwner *owner)
{
    struct Row {
        Radio radio;
        const char *key;
        void (QControlGroup::*slot)(bool);
    };
    static const Row kRows[] = {
        {RadLissajousxy, "lissajousxy", &QControlGroup::onToggleLissajousxy},
        {RadLissajous, "lissajous", &QControlGroup::onToggleLissajous},
        {RadPolar, "polar", &QControlGroup::onTogglePolar},
    };
    for (const Row &row : kRows) {
        const bool state = owner->getInitialValueBool(key(row.key));
        m_radios[row.radio]->setChecked(state);
        (this->*row.slot)(state);
    }
    setBoxAndCall(ChkFullScale, owner, "fullscale", &Owner::toggleFullScale);
}

void QControlGroup::reloadAudioHistogram(QControlGroupOwner *owner)
{
    QRadioGroup *amplitude = m_groups[GrpAmplitude];
    amplitude->setButtonState(QStringLiteral("Amp Log"), owner->getInitialValueBool(key("amplog")));
    amplitude->setButtonState(QStringLiteral("Amp Linear"), owner->getInitialValueBool(key("amplinear")));
    static const std::pair<const char *, const char *> kScales[] = {
        {"Scale Sqrt", "scalesqrt"}, {"Scale Cbrt", "scalecbrt"}, {"Scale Log", "scalelog"},
        {"Scale RLog", "scalerlog"}, {"Scale Linear", "scalelinear"},
    };
    for (const auto &scale : kScales)
        m_groups[GrpScale]->setButtonState(QString::fromLatin1(scale.first),
                                           owner->getInitialValueBool(key(scale.second)));
    setBoxAndCall(ChkFullScale, owner, "fullscale", &Owner::toggleFullScale);
}
