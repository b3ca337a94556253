// Construction of the option panel: the control builders, the catalogue of
// controls in build order, the wiring to the parent window and the level
// sliders.
#include "controlgroup.h"

#include "VmoStyle.h"
#include "appfont.h"
#include "connectbyname.h"
#include "controlgroupowner.h"
#include "customslider.h"
#include "fontbutton.h"
#include "loudnessmeterconfig.h"
#include "optioncatalogue.h"
#include "paintlabel.h"
#include "radiogroup.h"
#include "settingsvmo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>
#include <QMetaMethod>
#include <QRadioButton>

namespace {

const int kStyleFontSize = 10;
const int kControlPointSize = 12;
const QColor kAltColor(35, 225, 215, 255);
const char *const kRadioObjectName = "radio_button_Vmo";
const int kPositionTop = 999;
const double kCaptureDistanceTop = 999.99;
const int kCaptureDistanceDecimals = 2;
const int kLoudnessConfigGrowth = 5;

// The slot text is the macro's slot name with "(bool)" joined on, so an entry named foo gives
// "foo(bool)". It is matched at run time through a quiet connection, so a text that fits no slot
// of the parent raises neither a compile error nor a log line.
struct CheckRow {
    QControlGroup::Check id;
    const char *label;
    const char *parentSlot;
};

// The option check boxes whose toggled(bool) reaches the parent window.
const CheckRow kParentChecks[] = {
#define VIREMO_CHECK(slot, key, label, control, ...) {QControlGroup::control, label, #slot "(bool)"},
#define VIREMO_VIEW(slot, signal, key, label, control, ...) {QControlGroup::control, label, #slot "(bool)"},
    VIREMO_GRATICULE_OPTION(VIREMO_CHECK)
    VIREMO_VIEW_SWITCHES(VIREMO_VIEW)
    VIREMO_VECTOR_OPTIONS(VIREMO_CHECK)
    VIREMO_CHROMATICITY_OPTIONS(VIREMO_CHECK)
    VIREMO_SHARED_OPTIONS(VIREMO_CHECK)
#undef VIREMO_VIEW
#undef VIREMO_CHECK
};

// Boxes that construction unchecks once every box exists, in this order.
const QControlGroup::Check kUncheckedAtStart[] = {
#define VIREMO_CHECK(slot, key, label, control, ...) QControlGroup::control,
    VIREMO_VECTOR_OPTIONS(VIREMO_CHECK)
    VIREMO_CHROMATICITY_OPTIONS(VIREMO_CHECK)
#undef VIREMO_CHECK
    // The shared boxes in the order construction has always unchecked them.
    QControlGroup::ChkShowParade, QControlGroup::ChkScopeWhite, QControlGroup::ChkOnlyLuma,
    QControlGroup::ChkColor, QControlGroup::ChkLowPass, QControlGroup::ChkOverlay, QControlGroup::ChkFullScale,
    QControlGroup::ChkLightSpectra, QControlGroup::ChkOverlap, QControlGroup::ChkTransient, QControlGroup::ChkST2084,
};

// Hidden once construction is done; the owner shows them per scope type.
const QControlGroup::Check kHiddenAtEnd[] = {
#define VIREMO_VIEW(slot, signal, key, label, control, ...) QControlGroup::control,
    VIREMO_VIEW_SWITCHES(VIREMO_VIEW)
#undef VIREMO_VIEW
};

struct SelectorRow {
    QControlGroup::Selector id;
    const char *text;
    const char *parentSlot; // null: the button reaches nothing
};

// The buttons that show no scope type of their own.
const SelectorRow kOtherSelectors[] = {
    {QControlGroup::SelData, "Data", "showData()"},
    {QControlGroup::SelSetup, "Setup", "showSetup()"},
    {QControlGroup::SelScale, "Scale", nullptr},
};

// The scope types' buttons, each calling its type's show slot of the main
// window without arguments.
const SelectorRow kTypeSelectors[] = {
#define VIREMO_ROW(control, type, drawn, code, slot, http, label, key, otherKey, keyShows, config, selector, \
                   selectorLabel, ...) \
    {QControlGroup::selector, selectorLabel, #slot "()"},
    VIREMO_SCOPE_TYPES(VIREMO_ROW)
#undef VIREMO_ROW
};

// Finds the row a selector button is built from. A type row with a null label is passed over, so
// if rows share an id, the first with a label wins. Null means that no button is made for the id.
const SelectorRow *selectorRow(QControlGroup::Selector id)
{
    for (const SelectorRow &row : kTypeSelectors)
        if (row.id == id && row.text)
            return &row;
    for (const SelectorRow &row : kOtherSelectors)
        if (row.id == id)
            return &row;
    return nullptr;
}

// Signals that the construction wires to the parent at other steps.
const char *const kSignalsWiredApart[] = {
    "intensity(int)", "quality(int)", "gratBrightness(int)", "toggleUpdateAVHal(bool)", "toggleYCbMarks100(bool)",
};

// One level's route: the slider's valueChanged calls panelSlot, which updates the caption and
// emits panelSignal, which reaches parentSlot in the parent window. The texts are resolved by
// name, so renaming a slot or signal needs the same change here.
struct LevelRow {
    QControlGroup::Slider slider;
    QControlGroup::Caption caption;
    const char *buildingText;
    const char *key;
    int defaultValue;
    const char *panelSlot;
    const char *panelSignal;
    const char *parentSlot;
};

// setLevel uses a Slider as the index into this table, so the rows must keep the order of the
// enum's values; a swapped pair would disconnect one level's signal while moving another's slider.
const LevelRow kLevels[] = {
    {QControlGroup::SldIntensity, QControlGroup::CapIntensity, "Intensity : 100 %", "intensity", 50,
     "onIntestityValueChanged(int)", "intensity(int)", "trackIntensity(int)"},
    {QControlGroup::SldQuality, QControlGroup::CapQuality, "Quality : 100 %", "quality", 60,
     "onQualityValueChanged(int)", "quality(int)", "trackQuality(int)"},
    {QControlGroup::SldGratBrightness, QControlGroup::CapGratBrightness, "Graticule Brightness : 100 %",
     "gratBrightness", 50, "onGratBrightnessValueChanged(int)", "gratBrightness(int)", "trackGratBrightness(int)"},
};

void setPointSize(QWidget *widget, int pointSize)
{
    QFont font = widget->font();
    font.setPointSize(validateFontSize(pointSize));
    widget->setFont(font);
}

} // namespace

// Both members must be set before ctrlInit runs: the builders read m_config to decide whether
// check boxes are connected, and m_parentWindow as the target of connections made by name.
QControlGroup::QControlGroup(bool config, QWidget *parent)
    : QWidget(parent)
    , m_config(config)
    , m_parentWindow(parent)
{
    ctrlInit(parent);
}

QControlGroup::~QControlGroup()
{
    // The children go first, with their signals silenced: an edit losing
    // its focus while it is deleted must not reach a half-destroyed panel.
    m_built = false;
    // The list is copied because a child that is deleted takes itself out of its parent's list,
    // which would otherwise change under qDeleteAll.
    const QObjectList kids = children();
    for (QObject *kid : kids)
        kid->blockSignals(true);
    qDeleteAll(kids);
}

bool QControlGroup::connectToParent(QObject *sender, char const *signal, char const *slot)
{
    return connectByName(sender, signal, m_parentWindow, slot, ConnectMissing::Quiet);
}

// Makes a check box whose stored state is read under its label without spaces: "Show Curve" is
// looked up as ShowCurve, with 1 as the default, so a box with no stored value starts checked.
// Changing a label therefore changes the settings key as well.
void QControlGroup::initCheck(QCheckBox **box, QString label, QWidget *target, char const *slot)
{
    auto *check = new QCheckBox(label, this);
    *box = check;
    check->setStyle(g_pVmoStyle);
    QFont font = appFont(this);
    font.setPointSize(validateFontSize(kControlPointSize));
    check->setFont(font);
    check->setFocusPolicy(Qt::NoFocus);
    // Boxes are connected only in a configuration panel. The connection is made before setChecked,
    // so a stored nonzero value already calls the target's slot with true during construction,
    // while 0 leaves the new box as it is and sends nothing.
    if (m_config && target && slot)
        connectByName(check, "toggled(bool)", target, slot, ConnectMissing::Quiet);
    const QString key = label.remove(QLatin1Char(' '));
    check->setChecked(intViremo(key, 1) != 0);
}

void QControlGroup::initRadio(QRadioButton **button, QString text, bool checked, char const *slot, QWidget *parent)
{
    auto *radio = new QRadioButton(parent);
    *button = radio;
    setPointSize(radio, kControlPointSize);
    radio->setStyle(g_pVmoStyle);
    radio->setObjectName(kRadioObjectName);
    radio->setText(text);
    // The first call makes the group that these radio buttons share. A QButtonGroup is exclusive
    // by default, so checking one of its buttons unchecks the one checked before.
    if (!m_radioSet)
        m_radioSet = new QButtonGroup(this);
    m_radioSet->addButton(radio);
    if (checked)
        radio->setChecked(true);
    // clicked is sent for a user's click and not for setChecked, so the initial state above calls
    // no slot.
    connectByName(radio, "clicked(bool)", this, slot, ConnectMissing::Quiet);
}

void QControlGroup::initButton(QFontButton **button, QString text, QWidget *target, char const *slot)
{
    auto *push = new QFontButton(this);
    *button = push;
    push->setString(text);
    push->setStylePush(true);
    push->setAltColor(kAltColor);
    push->setFocusPolicy(Qt::NoFocus);
    if (!target || !slot)
        return;
    // Qt calls slots in the order they were connected, so the reset must be connected before the
    // by-name slot below. The cast leaves it out for a parent that is no QControlGroupOwner, and
    // m_parentWindow as context ends the connection with the window, so the captured owner is not
    // called after that.
    if (target == m_parentWindow) {
        // A scope-type choice in the configuration window first resets the
        // quadrant's options, before the window's show slot runs.
        if (auto *owner = dynamic_cast<QControlGroupOwner *>(m_parentWindow))
            connect(push, &QFontButton::clicked, m_parentWindow, [owner] { owner->setToDefaultValues(); });
    }
    connectByName(push, "clicked()", target, slot, ConnectMissing::Quiet);
}

QPaintLabel *QControlGroup::newCaption(Caption id, QString text)
{
    m_captions[id] = new QPaintLabel(text, this);
    return m_captions[id];
}

// Makes a drop-down with each item's value kept as its data; CaptionCount as the caption means
// none is made. The list is filled before a caller can connect to it, so filling it triggers no
// slot of the panel.
QComboBox *QControlGroup::newDropDown(DropDown id, Caption caption, QString captionText,
                                      std::initializer_list<std::pair<const char *, QVariant>> items)
{
    if (caption != CaptionCount)
        newCaption(caption, captionText);
    auto *combo = new QComboBox(this);
    m_dropDowns[id] = combo;
    combo->setEditable(false);
    combo->setStyleSheet(comboStyle(0));
    for (const auto &item : items)
        combo->insertItem(combo->count(), QString::fromUtf8(item.first), item.second);
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
    return combo;
}

QLineEdit *QControlGroup::newEdit(Edit id, QString text)
{
    auto *edit = new QLineEdit(text, this);
    m_edits[id] = edit;
    edit->setStyleSheet(lineeditStyle(0));
    return edit;
}

QFontButton *QControlGroup::newHSButton(PushButton id, QString text, char const *slot)
{
    initButton(&m_pushButtons[id], text, this, slot);
    return m_pushButtons[id];
}

// Runs the builders in an order that matters: uncheckInitialBoxes needs the boxes and radio
// buttons made before it, and the hiding at the end needs the view boxes and the Scale selector.
// m_built stays false until everything exists, and the destructor clears it again before it takes
// the controls down.
void QControlGroup::ctrlInit(QWidget *)
{
    m_built = false;
    m_styleFontSize = kStyleFontSize;
    buildCheckBoxes();
    buildHistogramControls();
    buildWaveScaleTypeControl();
    buildAudioMeterControls();
    buildWaveHdrControls();
    buildAudioVectorAndHistogramControls();
    buildZoomGroup();
    uncheckInitialBoxes();
    buildMarksControl();
    buildSpectrumControls();
    buildSyncControls();
    connectSignalsToParent();
    buildSelectorButtons();
    buildLevelSliders();
    // This signal is wired last, so the parent does not hear it if it is emitted while the
    // controls are still being built.
    connectToParent(this, "toggleUpdateAVHal(bool)", "toggleUpdateAVHal(bool)");
    for (Check id : kHiddenAtEnd)
        m_checks[id]->hide();
    m_selectors[SelScale]->hide();
    m_built = true;
}

void QControlGroup::buildCheckBoxes()
{
    for (const CheckRow &row : kParentChecks) {
        initCheck(&m_checks[row.id], QString::fromUtf8(row.label), m_parentWindow, row.parentSlot);
        // This box starts unchecked whatever initCheck has just read for it. If it was checked and
        // connected, the target gets toggled(true) and then toggled(false).
        if (row.id == ChkLockPanZoom)
            m_checks[row.id]->setChecked(false);
        // Hidden but still built, since kUncheckedAtStart goes through m_checks to reach it.
        if (row.id == ChkTransient)
            m_checks[row.id]->hide();
    }
}

void QControlGroup::buildHistogramControls()
{
    QComboBox *type = newDropDown(DdHistoType, CapHistoType, tr("Type"),
                                  {{"YCbCr", 0}, {"RGB", 1}, {"HSV", 2}, {"Luma", 3}, {"H/S Scope", 4}});
    connect(type, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QControlGroup::onScopeTypeSelected);

    newCaption(CapCalibration, tr("Calibration:"));
    newHSButton(BtnCalibSet, tr("Set"), "onHSCalibSet()");
    newHSButton(BtnCalibReset, tr("Reset"), "onHSCalibReset()");
    newHSButton(BtnCalibLoad, tr("Load"), "onHSCalibLoad()");
    newHSButton(BtnCalibSave, tr("Save"), "onHSCalibSave()");
    newCaption(CapEmulation, tr("Emulation:"));
    newHSButton(BtnEmuReset, tr("Reset"), "onHSEmuReset()");
    newHSButton(BtnEmuLoad, tr("Load"), "onHSEmuLoad()");
    initCheck(&m_checks[ChkShowCurve], QStringLiteral("Show Curve"), this, "onToggleHSShowCurve(bool)");
    newHSButton(BtnCurveSet, tr("Set"), "onHSCurveSet()");
    newHSButton(BtnCurveClr, tr("Clr"), "onHSCurveReset()");
    newHSButton(BtnCurveLoad, tr("Load"), "onHSCurveLoad()");
    newHSButton(BtnCurveSave, tr("Save"), "onHSCurveSave()");
    // newDropDown has already chosen row 0, so this changes nothing and currentIndexChanged is not
    // sent.
    type->setCurrentIndex(0);
}

void QControlGroup::buildWaveScaleTypeControl()
{
    QComboBox *scale = newDropDown(DdScaleType, CapScaleType, tr("Scale Type"),
                                   {{"DIGITAL", 0}, {"MV", 0x10000000}, {"IRE", 0x08000000}});
    // The signal passes the row, not the data: choosing IRE sends 2, and the value 0x08000000 has
    // to be read from the box.
    connect(scale, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QControlGroup::onWaveMvScaleChanged);
}

void QControlGroup::buildAudioMeterControls()
{
    QComboBox *display = newDropDown(DdSurroundDisplay, CapSurroundDisplay, tr("Display"),
                                     {{"Tessavox 5.1", 0x10000000}, {"Tessavox 7.1", 0x20000000}});
    connect(display, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QControlGroup::onAudMeterVTypeChanged);
    QComboBox *scale = newDropDown(DdMeterScale, CapMeterScale, tr("Scale"),
                                   {{"dbFS DIGITAL", 1}, {"SMPTE dbVU", 2}, {"EBU dbVU", 4}});
    connect(scale, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QControlGroup::onAudMeterTScaleChanged);
    // Starts without items and so at index -1. Because the connection is made at once, adding the
    // first item later moves the index to 0 and calls onAudMeterConfigChanged.
    QComboBox *config = newDropDown(DdSurroundConfig, CapSurroundConfig, tr("Config"), {});
    connect(config, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QControlGroup::onAudMeterConfigChanged);

    newCaption(CapSurroundOffset, tr("Offset"));
    auto *offset = new QComboBox(this);
    m_dropDowns[DdSurroundOffset] = offset;
    offset->setEditable(false);
    offset->setStyleSheet(comboStyle(0));
    for (unsigned step = 0; step <= 10; ++step)
        offset->insertItem(offset->count(), QString::number(step), QVariant(step));
    offset->setCurrentIndex(0);
    connect(offset, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QControlGroup::onAudMeterOffsetChanged);

    auto *loudness = new QFontButton(this);
    m_pushButtons[BtnLoudnessConfig] = loudness;
    loudness->setString(tr("Config"));
    loudness->setStylePush(true);
    loudness->setAltColor(kAltColor);
    loudness->setSelected(false);
    // One height wherever it is placed: its text's height and a margin.
    m_loudnessConfigHeight = loudness->height() + kLoudnessConfigGrowth;
    connect(loudness, &QFontButton::clicked, this, &QControlGroup::onLoudnessCfg);
}

void QControlGroup::buildWaveHdrControls()
{
    // The data do not follow the brightness evenly: 1K to 5K run from 0x300 to 0x700 in steps of
    // 0x100, but 200 is 0x100 and 10K is 0xA00. Row 0, chosen at the start, is the 10K entry.
    QComboBox *nits = newDropDown(DdMaxHdr, CapMaxHdr, tr("Max HDR"),
                                  {{"10K NITS Max", 0xA00}, {"5K NITS Max", 0x700}, {"4K NITS Max", 0x600},
                                   {"3K NITS Max", 0x500}, {"2K NITS Max", 0x400}, {"1K NITS Max", 0x300},
                                   {"200 NITS Max", 0x100}});
    connect(nits, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QControlGroup::onWaveNITSScaleChanged);
    QComboBox *hiLo = newDropDown(DdHighLow, CapHighLow, tr("High/Low"),
                                  {{"Normal", 0}, {"2 times zoom", 0x02000000}, {"3 times zoom", 0x04000000}});
    connect(hiLo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QControlGroup::onWaveHiLoX2Changed);
}

void QControlGroup::buildAudioVectorAndHistogramControls()
{
    initRadio(&m_radios[RadLissajousxy], QStringLiteral("Lissajousxy"), false, "onToggleLissajousxy(bool)", this);
    initRadio(&m_radios[RadLissajous], QStringLiteral("Lissajous"), false, "onToggleLissajous(bool)", this);
    initRadio(&m_radios[RadPolar], QStringLiteral("Polar"), false, "onTogglePolar(bool)", this);

    auto *amplitude = new QRadioGroup(this);
    m_groups[GrpAmplitude] = amplitude;
    amplitude->addButton(QStringLiteral("Amp Linear"), false, "onToggleAmpLinear(bool)", this, false, nullptr);
    amplitude->addButton(QStringLiteral("Amp Log"), false, "onToggleAmpLog(bool)", this, false, nullptr);
    amplitude->setSelectedButton(QString());

    auto *scale = new QRadioGroup(this);
    m_groups[GrpScale] = scale;
    scale->addButton(QStringLiteral("Scale Linear"), false, "onToggleScaleLinear(bool)", this, false, nullptr);
    scale->addButton(QStringLiteral("Scale Sqrt"), false, "onToggleScaleSqrt(bool)", this, false, nullptr);
    scale->addButton(QStringLiteral("Scale Cbrt"), false, "onToggleScaleCbrt(bool)", this, false, nullptr);
    scale->addButton(QStringLiteral("Scale Log"), false, "onToggleScaleLog(bool)", this, false, nullptr);
    scale->addButton(QStringLiteral("Scale RLog"), false, "onToggleScaleRLog(bool)", this, false, nullptr);
    scale->setSelectedButton(QString());
}

void QControlGroup::buildZoomGroup()
{
    auto *zoom = new QRadioGroup(this);
    m_groups[GrpZoom] = zoom;
    zoom->setButtonStyle(true);
    zoom->addButton(QStringLiteral("x1"), false, "onToggleZoomX1()", this, false, nullptr);
    zoom->addButton(QStringLiteral("x2"), false, "onToggleZoomX2()", this, false, nullptr);
    zoom->addButton(QStringLiteral("Custom"), false, "onToggleZoomCustom()", this, true, "onEditZoomCustom()");
}

// Overrides the stored state that initCheck loaded. In a configuration panel the boxes are already
// connected, so each one that was checked now sends toggled(false) to its parent slot, if the
// parent has it; a box that is already unchecked sends nothing.
void QControlGroup::uncheckInitialBoxes()
{
    for (Check id : kUncheckedAtStart)
        m_checks[id]->setChecked(false);
    for (Radio id : {RadLissajousxy, RadLissajous, RadPolar})
        m_radios[id]->setChecked(false);
}

void QControlGroup::buildMarksControl()
{
    QComboBox *marks = newDropDown(DdMarks, CapMarks, tr("Marks"), {{"100%", 0x01000000}, {"75%", 0x02000000}});
    connect(marks, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QControlGroup::onMarksChanged);
    // connectSignalsToParent skips this signal because it is wired here. Connected in both places,
    // it would call the parent's slot twice for each emission.
    connectToParent(this, "toggleYCbMarks100(bool)", "toggleYCbMarks100(bool)");
}

void QControlGroup::buildSpectrumControls()
{
    // The data hold a running number in the top byte, not the window size: 0x03000000 is number 3,
    // and 128 shifted left by 3 gives the 1024 shown.
    QComboBox *window = newDropDown(DdSpecWindow, CapSpecWindow, tr("Window"),
                                    {{"256", 0x01000000}, {"512", 0x02000000}, {"1024", 0x03000000},
                                     {"2048", 0x04000000}});
    newCaption(CapSpecChannel, tr("Channel"));
    auto *channel = new QComboBox(this);
    m_dropDowns[DdSpecChannel] = channel;
    channel->setEditable(false);
    channel->setStyleSheet(comboStyle(0));
    for (int n = 0; n < 16; ++n)
        channel->insertItem(channel->count(), QString::number(n), n);
    channel->setCurrentIndex(0);
    QComboBox *scale = newDropDown(DdSpecScale, CapSpecScale, tr("Scale"), {{"Frequency", 0x1000}, {"Octave", 0x2000}});
    // The function's number sits in bits 8 to 11, from Hann at 1 to Flat Top at 10 (0xA00). The
    // scale uses bits 12 and 13 and the window the top byte, so the three values do not overlap.
    QComboBox *function = newDropDown(DdSpecFunction, CapSpecFunction, tr("Function"),
                                      {{"None", 0}, {"Hann", 0x100}, {"Bartlett", 0x200}, {"Welch", 0x300},
                                       {"Blackman", 0x400}, {"Blackman-Harris", 0x500}, {"Nuttall", 0x600},
                                       {"Gaussian-2.5", 0x700}, {"Gaussian-3.5", 0x800}, {"Gaussian-4.5", 0x900},
                                       {"Flat Top", 0xA00}});

    auto *channels = new QRadioGroup(this, true);
    m_groups[GrpSpecChannels] = channels;
    channels->addButton(QStringLiteral("Mono"), true, "onToggleAudSpecMono()", this, false, nullptr);
    channels->addButton(QStringLiteral("Stereo"), false, "onToggleAudSpecStereo()", this, false, nullptr);
    // The only button made through initRadio that starts checked. It is made after
    // uncheckInitialBoxes, and as setChecked sends no clicked, onToggleAudSpecAmpLin is not
    // called.
    initRadio(&m_radios[RadSpecAmpLin], QStringLiteral("Scale Linear"), true, "onToggleAudSpecAmpLin(bool)", this);
    initRadio(&m_radios[RadSpecAmpLog], QStringLiteral("Scale Log"), false, "onToggleAudSpecAmpLog(bool)", this);
    initCheck(&m_checks[ChkShowResolution], QStringLiteral("Show Resolution"), this, "onToggleAudSpecShowRes(bool)");

    // Connected after the lists are filled and row 0 is chosen, so construction calls none of
    // these four slots.
    connect(channel, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QControlGroup::onAudSpecChanChanged);
    connect(window, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QControlGroup::onAudSpecWindowChanged);
    connect(scale, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QControlGroup::onAudSpecScaleChanged);
    connect(function, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QControlGroup::onAudSpecFuncChanged);
}

void QControlGroup::buildSyncControls()
{
    // Each pattern is a number in the top byte, and the rows do not follow it: Black, in row 0, is
    // 3. The highest number here, 0x24, leaves bits 30 and 31 free, and those are the bits the
    // tones use.
    QComboBox *pattern = newDropDown(
        DdSyncPattern, CapSyncPattern, tr("Pattern"),
        {{"Black", 0x03000000}, {"White", 0x02000000}, {"Change", 0x05000000}, {"Korvane iPhone", 0x01000000},
         {"BBC Seq 1", 0x23000000}, {"BBC Seq 2", 0x24000000}, {"EBU 3305 Seq 1", 0x10000000},
         {"EBU 3305 Seq 2", 0x11000000}, {"Hitomi iPhone", 0x13000000}, {"Hitomi Matchbox", 0x12000000},
         {"Lynx Testor AV", 0x15000000}, {"Quendrix", 0x20000000}, {"Sarnoff Visualizer", 0x17000000},
         {"Sync-It", 0x19000000}, {"Tektronix", 0x14000000}, {"Twitch", 0x22000000}, {"Valid", 0x18000000},
         {"VAL Check", 0x21000000}, {"VB440", 0x16000000}});
    // "Silence" sets bit 31: kept as an unsigned word, never as a negative int.
    QComboBox *tone = newDropDown(DdSyncTone, CapSyncTone, tr("Tone"),
                                  {{"Sine (simple)", 0}, {"Silence", QVariant(0x80000000u)},
                                   {"Pulse(Sample accurate)", 0x40000000}});
    QComboBox *clock = newDropDown(DdSyncClock, CapSyncClock, tr("Clock Source"),
                                   {{"Local Clock", 0}, {"NTP", 0x10}, {"PTP", 0x08}});
    QLineEdit *clockSource = newEdit(EdClockSource, QString());

    newCaption(CapPixelPosition, tr("Pixel Position"));
    QLineEdit *x = newEdit(EdPosX, QStringLiteral("50"));
    // With a validator set, a QLineEdit sends editingFinished only for acceptable text, so leaving
    // the edit empty does not call onSyncPosChanged.
    x->setValidator(new QIntValidator(0, kPositionTop, this));
    QLineEdit *y = newEdit(EdPosY, QStringLiteral("50"));
    y->setValidator(new QIntValidator(0, kPositionTop, this));
    newCaption(CapX, QStringLiteral("X"));
    newCaption(CapY, QStringLiteral("Y"));
    auto *positionType = new QRadioGroup(this, true);
    m_groups[GrpSyncPosType] = positionType;

    newCaption(CapCaptureDistance, tr("Capture Distance"));
    QLineEdit *distance = newEdit(EdCaptureDistance, QStringLiteral("0"));
    auto *distanceValidator = new QDoubleValidator(0, kCaptureDistanceTop, kCaptureDistanceDecimals, this);
    // Standard notation keeps out exponents such as 1e2, which a QDoubleValidator accepts by
    // default.
    distanceValidator->setNotation(QDoubleValidator::StandardNotation);
    distance->setValidator(distanceValidator);
    QComboBox *unit = newDropDown(DdCaptureUnit, CaptionCount, QString(),
                                  {{"Direct Sync Pattern", 0}, {"Meters", 0x40}, {"Feet", 0x20}});
    distance->setEnabled(false);

    positionType->addButton(QStringLiteral("Percent"), true, "onSyncPosTypePrc()", this, false, nullptr);
    positionType->addButton(QStringLiteral("Absolute"), false, "onSyncPosTypeAbs()", this, false, nullptr);
    initCheck(&m_checks[ChkShowPosition], QStringLiteral("Show Position"), this, "onSyncShowPos(bool)");
    initCheck(&m_checks[ChkReadQr], QStringLiteral("Read QR Code"), this, "onSyncReadQr(bool)");

    connect(pattern, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QControlGroup::onSyncPatternChanged);
    connect(tone, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QControlGroup::onSyncToneChanged);
    connect(clock, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QControlGroup::onSyncClockChanged);
    connect(clockSource, &QLineEdit::editingFinished, this, &QControlGroup::onSyncSrcClockChanged);
    connect(x, &QLineEdit::editingFinished, this, &QControlGroup::onSyncPosChanged);
    connect(y, &QLineEdit::editingFinished, this, &QControlGroup::onSyncPosChanged);
    connect(distance, &QLineEdit::editingFinished, this, &QControlGroup::onSyncCaptureValueChanged);
    connect(unit, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QControlGroup::onSyncCaptureUnitChanged);
}

// Connects the signals that QControlGroup itself declares, except those in kSignalsWiredApart, to
// the parent slot of the same signature. methodOffset skips inherited methods such as
// destroyed(QObject*). A signal without such a slot is passed over, so giving the parent a
// matching slot is enough to receive one.
void QControlGroup::connectSignalsToParent()
{
    const QMetaObject &meta = staticMetaObject;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        const QByteArray signature = method.methodSignature();
        // The comparison is with the normalized signature, character by character, so the entries
        // of kSignalsWiredApart must be written without spaces and with exact argument types.
        const bool apart = std::any_of(std::begin(kSignalsWiredApart), std::end(kSignalsWiredApart),
                                       [&](const char *s) { return signature == s; });
        if (!apart)
            connectToParent(this, signature.constData(), signature.constData());
    }
}

// An id without a row gets no button, and its m_selectors entry is left alone. A button with a
// slot, Data and Setup included, aims at the parent window and so also resets the options first
// when that window is a QControlGroupOwner.
void QControlGroup::buildSelectorButtons()
{
    // In the order of the buttons' ids, the order they have always been made in.
    for (int id = 0; id < SelectorCount; ++id)
        if (const SelectorRow *row = selectorRow(Selector(id)))
            initButton(&m_selectors[id], QString::fromUtf8(row->text), row->parentSlot ? m_parentWindow : nullptr,
                       row->parentSlot);
}

// Each slider gets its stored value before it is connected, so loading neither calls the panel
// slot nor reaches the parent; showLevel is therefore called by hand. With nothing stored,
// intensity starts at 50 and its caption reads "Intensity : 50 %".
void QControlGroup::buildLevelSliders()
{
    for (const LevelRow &row : kLevels) {
        newCaption(row.caption, QString::fromUtf8(row.buildingText));
        auto *slider = new QCustomSlider(Qt::Horizontal, this);
        m_sliders[row.slider] = slider;
        // The range has to come before setValue, because a slider limits a new value to the range
        // it has at that moment.
        slider->setRange(0, 100);
        slider->setSingleStep(1);
        slider->setPageStep(1);
        const int value = intViremo(QString::fromUtf8(row.key), row.defaultValue);
        slider->setValue(value);
        showLevel(row.slider, value);
        connectByName(slider, "valueChanged(int)", this, row.panelSlot, ConnectMissing::Quiet);
        connectToParent(this, row.panelSignal, row.parentSlot);
    }
}

// Both tables are indexed by Slider, so a new slider needs an entry in each at the enum's
// position. QT_TR_NOOP only marks the texts for translation and tr looks them up here; arg
// replaces %1 and leaves the last %, as no digit follows it.
void QControlGroup::showLevel(Slider id, int value)
{
    static const char *const kTexts[SliderCount] = {
        QT_TR_NOOP("Intensity : %1 %"), QT_TR_NOOP("Quality : %1 %"), QT_TR_NOOP("Graticule Brightness : %1 %")};
    static const Caption kCaptions[SliderCount] = {CapIntensity, CapQuality, CapGratBrightness};
    if (QPaintLabel *label = m_captions[kCaptions[id]])
        label->setText(tr(kTexts[id]).arg(value));
}

// Moves a slider without telling the parent: the panel's signal is disconnected from the parent's
// slot, setValue runs the usual panel slot, and the connection is then restored. It is restored
// only if it was there, so a parent lacking the slot is left alone.
void QControlGroup::setLevel(Slider id, long value)
{
    const LevelRow &row = kLevels[id];
    const bool wasConnected = disconnectByName(this, row.panelSignal, m_parentWindow, row.parentSlot);
    m_sliders[id]->setValue(int(value));
    // If the slider already had this value it sends no valueChanged, so the caption is set here as
    // well.
    showLevel(id, int(value));
    if (wasConnected)
        connectToParent(this, row.panelSignal, row.parentSlot);
}

void QControlGroup::setIntesity(long value)
{
    setLevel(SldIntensity, value);
}

void QControlGroup::setQuality(long value)
{
    setLevel(SldQuality, value);
}

void QControlGroup::setGratBrightness(long value)
{
    setLevel(SldGratBrightness, value);
}

// Called by name from the slider: the text in kLevels must keep this spelling, and a mismatch
// would pass without a log line. A move to 70 shows "Intensity : 70 %" and then sends
// intensity(70) on to trackIntensity.
void QControlGroup::onIntestityValueChanged(int value)
{
    showLevel(SldIntensity, value);
    emit intensity(value);
}

void QControlGroup::onQualityValueChanged(int value)
{
    showLevel(SldQuality, value);
    emit quality(value);
}

void QControlGroup::onGratBrightnessValueChanged(int value)
{
    showLevel(SldGratBrightness, value);
    emit gratBrightness(value);
}

// Leaves the connection to the parent in place, unlike setIntesity, so a changed value also goes
// out as intensity(int); the present value again sends nothing.
void QControlGroup::SetIntesitySlider(long value)
{
    m_sliders[SldIntensity]->setValue(int(value));
    showLevel(SldIntensity, int(value));
}

void QControlGroup::SetQualitySlider(long value)
{
    m_sliders[SldQuality]->setValue(int(value));
    showLevel(SldQuality, int(value));
}

// A value other than the present one also reaches trackGratBrightness through gratBrightness(int),
// if the parent has that slot.
void QControlGroup::SetGratBrightnessSlider(long value)
{
    m_sliders[SldGratBrightness]->setValue(int(value));
    showLevel(SldGratBrightness, int(value));
}

void QControlGroup::setChannel(void *)
{
    // The panel reaches the board through the program's one gateway.
}
