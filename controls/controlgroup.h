#pragma once
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

#include <mediacmd.h>

#include "controlgrouplayout.h"
#include "hsscopefiles.h"
#include "scopetypes.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QCustomSlider;
class QFontButton;
class QLineEdit;
class QLoudnessMeterConfig;
class QPaintLabel;
class QRadioButton;
class QRadioGroup;
class QControlGroupOwner;

// The unsigned 32-bit word the sync-pattern signal and its slots carry.
using DWORD = uint32_t;

// The scope option panel: for the scope type of one display panel it shows
// every display option of that type as a control and reports each change as
// a signal, and it carries one selector button per scope type.
//
// Two exist: the scope configuration window's (config flag true), which the
// user sees, and the main window's, built hidden. Signals, selector buttons
// and (config flag only) check boxes reach the parent window's slots of the
// same name; a slot the parent does not declare is simply not connected.
// The parent is read and called back by the defaults reload only when it
// implements QControlGroupOwner.
//
// Everything runs on the GUI thread. The panel's own slots act only once
// construction has finished (the built flag). Selecting a type reloads its
// values; that reload lets pending events run twice, so a queued selection
// may run in the middle of it: the later selection then wins and the outer
// one stops.
class QControlGroup : public QWidget
{
    Q_OBJECT
public:
    // The scope types of the one scope-type table, and the panel's others.
    enum Control : int32_t {
        Picture = scopetype::Picture,
        Vector = scopetype::Vector,
        Wave = scopetype::Wave,
        WaveRGB = scopetype::WaveRGB,
        Histogram = scopetype::Histogram,
        Chromaticity = scopetype::Chromaticity,
        Data = scopetype::Data,
        Status = scopetype::Status,
        IPTiming = scopetype::IPTiming,
        IPTimingAlt = scopetype::IPTimingAlt,
        AncMonitor = scopetype::AncMonitor,
        AudioMeters = scopetype::AudioMeters,
        SurroundMeters = scopetype::SurroundMeters,
        LoudnessMeters = scopetype::LoudnessMeters,
        YCbCrVector = scopetype::YCbCrVector,
        ChannelPlot = scopetype::ChannelPlot,
        YCPeak = scopetype::YCPeak,
        LumaQVector = scopetype::LumaQVector,
        ColorCube = scopetype::ColorCube,
        LumaPeak = scopetype::LumaPeak,
        BarGamut = scopetype::BarGamut,
        AVSync = scopetype::AVSync,
        StreamInfo = scopetype::StreamInfo,
        AudioSpectrum = scopetype::AudioSpectrum,
        AudioVector = scopetype::AudioVector,
        AudioPhase = scopetype::AudioPhase,
        AudioHistogram = scopetype::AudioHistogram,
        AudioWave = scopetype::AudioWave,
        NoButton = 1000,
        Scale = 1001
    };

    // The option check boxes, in build order.
    enum Check {
        ChkGraticule, ChkActionSafe, ChkTitleSafe, ChkPictureFrame, ChkGraphicSafe, ChkActiveRegion,
        ChkLockPanZoom, ChkMarks100, ChkMarks75, ChkAngleMarker, ChkSkinTone, ChkLumaStick, ChkConnect,
        ChkTri601, ChkTri709, ChkTri2020, ChkTriP3, ChkAcesAp0, ChkAcesAp1, ChkArriWideGamut3,
        ChkBmdWideGamut5, ChkDavinciWideGamut, ChkCanonCinemaGamut, ChkVGamut, ChkRedWideGamutRgb,
        ChkSGamut, ChkProPhotoRgb, ChkAdobeRgb, ChkInvert, ChkBlack, ChkShowParade, ChkOnlyLuma,
        ChkFullScale, ChkLightSpectra, ChkOverlap, ChkTransient, ChkColor, ChkLowPass, ChkOverlay,
        ChkScopeWhite, ChkST2084, ChkShowCurve, ChkShowResolution, ChkShowPosition, ChkReadQr, CheckCount
    };
    enum DropDown {
        DdHistoType, DdScaleType, DdSurroundDisplay, DdMeterScale, DdSurroundConfig, DdSurroundOffset,
        DdMaxHdr, DdHighLow, DdMarks, DdSpecWindow, DdSpecChannel, DdSpecScale, DdSpecFunction,
        DdSyncPattern, DdSyncTone, DdSyncClock, DdCaptureUnit, DropDownCount
    };
    enum Caption {
        CapHistoType, CapCalibration, CapEmulation, CapScaleType, CapSurroundDisplay, CapMeterScale,
        CapSurroundConfig, CapSurroundOffset, CapMaxHdr, CapHighLow, CapMarks, CapSpecWindow,
        CapSpecChannel, CapSpecScale, CapSpecFunction, CapSyncPattern, CapSyncTone, CapSyncClock,
        CapPixelPosition, CapX, CapY, CapCaptureDistance, CapIntensity, CapQuality, CapGratBrightness,
        CaptionCount
    };
    enum PushButton {
        BtnCalibSet, BtnCalibReset, BtnCalibLoad, BtnCalibSave, BtnEmuReset, BtnEmuLoad, BtnCurveSet,
        BtnCurveClr, BtnCurveLoad, BtnCurveSave, BtnLoudnessConfig, PushButtonCount
    };
    enum Edit { EdClockSource, EdPosX, EdPosY, EdCaptureDistance, EditCount };
    enum Group { GrpZoom, GrpAmplitude, GrpScale, GrpSpecChannels, GrpSyncPosType, GroupCount };
    enum Radio { RadLissajousxy, RadLissajous, RadPolar, RadSpecAmpLin, RadSpecAmpLog, RadioCount };
    enum Slider { SldIntensity, SldQuality, SldGratBrightness, SliderCount };
    // The selector buttons, in build order ("Setup" has no code).
    enum Selector {
        SelPicture, SelVector, SelWave, SelWaveRGB, SelHistogram, SelGamut, SelStatus, SelLipSync, SelData,
        SelSetup, SelScale, SelYCbCrVector, SelChannelPlot, SelYCPeak, SelLumaPeak, SelBarGamut, SelS2Timing,
        SelStreamInfo, SelAudVector, SelAudPhase, SelAudHisto, SelAudWave, SelAudSpectrum, SelAudMeterL,
        SelAudMeterT, SelAudMeterV, SelAncMonitor, SelectorCount,
        // The scope-type table's rows without a button of their own.
        NoSelector = SelectorCount, NotOffered
    };

    // The file dialog of the H/S scope commands: parent, save (else open),
    // caption, folder, filter; returns the chosen path, empty when cancelled.
    using FileDialog = HSScopeFiles::FileDialog;
    // Replaces the toolkit's modal dialog (tests); an empty function restores it.
    static void setFileDialog(FileDialog dialog);

    QControlGroup(bool config, QWidget *parent);
    ~QControlGroup() override;

    // Construction helpers (construction only).
    void ctrlInit(QWidget *parent);
    void initCheck(QCheckBox **box, QString label, QWidget *target, char const *slot);
    void initRadio(QRadioButton **button, QString text, bool checked, char const *slot, QWidget *parent);
    void initButton(QFontButton **button, QString text, QWidget *target, char const *slot);

    // Scope selection, visible controls and placement.
    bool setSelected(Control type, bool unused = false);
    void setSelected(QFontButton *button);
    void showRelevent();
    void hideDataAndSetup();
    void reposition();
    int currentType() const { return m_type; }

    QRect rcPicture();
    QRect rcVector();
    QRect rcWave();
    QRect rcWaveRGB();
    QRect rcHistogram();
    QRect rcGamut();
    QRect rcSetup();
    QRect rcScale();
    QRect rcYCbCrVector();
    QRect rcChannelPlot();
    QRect rcYCPeak();
    QRect rcLumaPeak();
    QRect rcBarGamut();
    QRect rcData();
    QRect rcStreamInfo();
    QRect rcLumaQVectorScope();
    QRect rcColourCube();
    QRect rcAudVector();
    QRect rcAudPhase();
    QRect rcAudHisto();
    QRect rcAudWave();
    QRect rcAudSpectrum();
    QRect rcAudMeterT();
    QRect rcAudMeterL();
    QRect rcAudMeterV();
    QRect rcLipSync();
    QRect rcStatus();
    QRect rcAncMonitor();
    QRect rcS2Timing();

    // Levels pushed in without the parent hearing of them.
    void setIntesity(long value);
    void setQuality(long value);
    void setGratBrightness(long value);

    void setChannel(void *channel);
    // The panel's gateway to the board layer (same contract as SetMode).
    int64_t SetMode(MEDIACMD *cmd);

    // Option values by key.
    void setToggleValue(QString key, bool state);
    void setDropDownValue(QString key, int value);
    void setFloatValue(QString key, float value);
    void setStringValue(QString key, QString text);
    bool toggleValue(QString key);
    void setZoomLevel(double zoom);

    // Style sheets for the current dim level.
    QString comboStyle(int minListWidth);
    QString lineeditStyle(int minListWidth);
    void updateDimness();

    // Reloads the current type's controls from the owner's stored options.
    void setDefaults();

    // The controls, for the owner window and tests.
    QCheckBox *checkBox(Check id) const { return m_checks[id]; }
    QComboBox *dropDown(DropDown id) const { return m_dropDowns[id]; }
    QPaintLabel *caption(Caption id) const { return m_captions[id]; }
    QFontButton *pushButton(PushButton id) const { return m_pushButtons[id]; }
    QLineEdit *edit(Edit id) const { return m_edits[id]; }
    QRadioGroup *radioGroup(Group id) const { return m_groups[id]; }
    QRadioButton *radio(Radio id) const { return m_radios[id]; }
    QCustomSlider *slider(Slider id) const { return m_sliders[id]; }
    QFontButton *selector(Selector id) const { return m_selectors[id]; }
    QLoudnessMeterConfig *loudnessConfig() const { return m_loudnessConfig; }

signals:
    void intensity(int value);
    void quality(int value);
    void gratBrightness(int value);
    void toggleLissajousxy(bool on);
    void toggleLissajous(bool on);
    void togglePolar(bool on);
    void toggleAmpLinear(bool on);
    void toggleAmpLog(bool on);
    void toggleScaleLinear(bool on);
    void toggleScaleSqrt(bool on);
    void toggleScaleCbrt(bool on);
    void toggleScaleLog(bool on);
    void toggleScaleRLog(bool on);
    void toggleUpdateAVHal(bool on);
    void toggleZoom(float zoom);
    void toggleOnlyLuma(bool on);
    void toggleRgbHistogram(bool on);
    void toggleHsv(bool on);
    void toggleHistoType(int type);
    void toggleHistoTarget(int target);
    void toggleHSShowCurve(bool on);
    void toggleWaveMvScope(int scale);
    void toggleWaveNITSScope(int scale);
    void toggleWaveHiLoX2(int zoom);
    void toggleAudMeterVType(int type);
    void toggleAudMeterConfig(int config);
    void toggleAudMeterOffset(int offset);
    void toggleAudMeterTScale(int scale);
    void toggleAudSpecWindow(int window);
    void toggleAudSpecChan(int channel);
    void toggleAudSpecMono(bool on);
    void toggleAudSpecStereo(bool on);
    void toggleAudSpecShowRes(bool on);
    void toggleAudSpecAmpLin(bool on);
    void toggleAudSpecAmpLog(bool on);
    void toggleAudSpecScale(int scale);
    void toggleAudSpecFunc(int function);
    void toggleYCbMarks100(bool on);
    void toggleSyncPattern(DWORD pattern);
    void toggleSyncTone(int tone);
    void toggleSyncPos(int x, int y);
    void toggleSyncPosType(bool percent);
    void toggleSyncShowPos(bool on);
    void toggleSyncReadQr(bool on);
    void toggleSyncUseClock(int clock);
    void toggleSyncCaptureValue(float distance);
    void toggleSyncCaptureUnit(int unit);
    void toggleSyncSrcClock(QString source);

public slots:
    void onIntestityValueChanged(int value);
    void onQualityValueChanged(int value);
    void onGratBrightnessValueChanged(int value);
    void SetIntesitySlider(long value);
    void SetQualitySlider(long value);
    void SetGratBrightnessSlider(long value);

    void onScopeTypeSelected(int index);
    void onScopeTargetSelected(int index);
    void onWaveMvScaleChanged(int index);
    void onWaveNITSScaleChanged(int index);
    void onWaveHiLoX2Changed(int index);

    void onToggleLissajousxy(bool checked);
    void onToggleLissajous(bool checked);
    void onTogglePolar(bool checked);
    void onToggleAmpLinear(bool checked);
    void onToggleAmpLog(bool checked);
    void onToggleScaleLinear(bool checked);
    void onToggleScaleSqrt(bool checked);
    void onToggleScaleCbrt(bool checked);
    void onToggleScaleLog(bool checked);
    void onToggleScaleRLog(bool checked);

    void onToggleZoomX1();
    void onToggleZoomX2();
    void onToggleZoomCustom();
    void onEditZoomCustom();

    void onHSCalibSet();
    void onHSCalibReset();
    void onHSCalibLoad();
    void onHSCalibSave();
    void onHSCurveSet();
    void onHSCurveReset();
    void onHSCurveLoad();
    void onHSCurveSave();
    void onHSEmuReset();
    void onHSEmuLoad();
    void onToggleHSShowCurve(bool on);

    void onAudMeterVTypeChanged(int index);
    void onAudMeterConfigChanged(int index);
    void onAudMeterOffsetChanged(int index);
    void onAudMeterTScaleChanged(int index);
    void onLoudnessCfg();

    void onAudSpecWindowChanged(int index);
    void onAudSpecChanChanged(int index);
    void onToggleAudSpecMono();
    void onToggleAudSpecStereo();
    void onToggleAudSpecShowRes(bool on);
    void onToggleAudSpecAmpLin(bool checked);
    void onToggleAudSpecAmpLog(bool checked);
    void onAudSpecScaleChanged(int index);
    void onAudSpecFuncChanged(int index);

    void onMarksChanged(int index);

    void onSyncPatternChanged(int index);
    void onSyncToneChanged(int index);
    void onSyncPosChanged();
    void onSyncPosTypePrc();
    void onSyncPosTypeAbs();
    void onSyncShowPos(bool on);
    void onSyncReadQr(bool on);
    void onSyncClockChanged(int index);
    void onSyncCaptureValueChanged();
    void onSyncCaptureUnitChanged(int index);
    void onSyncSrcClockChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Construction steps.
    void buildCheckBoxes();
    void buildHistogramControls();
    void buildWaveScaleTypeControl();
    void buildAudioMeterControls();
    void buildWaveHdrControls();
    void buildAudioVectorAndHistogramControls();
    void buildZoomGroup();
    void uncheckInitialBoxes();
    void buildMarksControl();
    void buildSpectrumControls();
    void buildSyncControls();
    void connectSignalsToParent();
    void buildSelectorButtons();
    void buildLevelSliders();
    QComboBox *newDropDown(DropDown id, Caption caption, QString captionText,
                           std::initializer_list<std::pair<const char *, QVariant>> items);
    QPaintLabel *newCaption(Caption id, QString text);
    QLineEdit *newEdit(Edit id, QString text);
    QFontButton *newHSButton(PushButton id, QString text, char const *slot);
    // A by-name connection to the parent window, made only when the parent
    // declares the slot; true when made.
    bool connectToParent(QObject *sender, char const *signal, char const *slot);

    // Drop-downs and the value interface.
    void emitDropDownData(DropDown id, void (QControlGroup::*signal)(int));
    void selectDropDownData(DropDown id, int value, bool lastMatch);
    void emitIfChecked(bool checked, void (QControlGroup::*signal)(bool));
    void setPositionControlsVisible(bool visible);
    void setHSControlsVisible(bool visible);
    void setPositionValidators(int top);
    void sendHSCommand(int32_t value);
    void runHSFileCommand(int32_t queryValue, bool save, const QString &caption, int32_t sendValue);
    void customZoom();

    // Levels.
    void setLevel(Slider id, long value);
    void showLevel(Slider id, int value);

    // Defaults reload parts.
    void reloadCommon(QControlGroupOwner *owner);
    void reloadTypePart(QControlGroupOwner *owner);
    void reloadColourBlock(QControlGroupOwner *owner);
    void reloadChromaticity(QControlGroupOwner *owner);
    void reloadMarksAndLines(QControlGroupOwner *owner);
    void reloadSync(QControlGroupOwner *owner);
    void reloadSpectrum(QControlGroupOwner *owner);
    void reloadAudioVector(QControlGroupOwner *owner);
    void reloadAudioHistogram(QControlGroupOwner *owner);
    void setBox(Check id, bool state);
    void setBoxAndCall(Check id, QControlGroupOwner *owner, const char *key,
                       void (QControlGroupOwner::*slot)(bool));
    // By the box's option row: box then the row's owner slot (reloadBox), or
    // the slot then the box (callAndSetBox), with the stored value.
    template <Check Box> void reloadBox(QControlGroupOwner *owner);
    template <Check Box> void callAndSetBox(QControlGroupOwner *owner);
    // Group buttons and radio buttons from their rows' stored values, in the
    // rows' order.
    template <typename Rows> void reloadButtons(QControlGroupOwner *owner, const Rows &rows);
    template <typename Rows> void reloadRadios(QControlGroupOwner *owner, const Rows &rows);
    void processPendingEvents();

    QFontButton *selectorFor(int type) const;

    bool m_config = false;
    bool m_built = false;
    int m_type = -1;
    int m_styleFontSize = 10;
    QWidget *m_parentWindow = nullptr;
    // Counts selections, so that a reload can tell when a selection run
    // from its event processing has taken over.
    unsigned m_selection = 0;
    int m_loudnessConfigHeight = 0;

    QFontButton *m_selectors[SelectorCount] = {};
    QCheckBox *m_checks[CheckCount] = {};
    QRadioButton *m_radios[RadioCount] = {};
    // The single radio buttons' one exclusive set. The toolkit's automatic
    // exclusivity would also take in the buttons of the radio groups, which
    // are grandchildren of the panel.
    QButtonGroup *m_radioSet = nullptr;
    QRadioGroup *m_groups[GroupCount] = {};
    QComboBox *m_dropDowns[DropDownCount] = {};
    QLineEdit *m_edits[EditCount] = {};
    QFontButton *m_pushButtons[PushButtonCount] = {};
    QPaintLabel *m_captions[CaptionCount] = {};
    QCustomSlider *m_sliders[SliderCount] = {};
    QLoudnessMeterConfig *m_loudnessConfig = nullptr;
    HSScopeFiles m_hsFiles{this, [this](MEDIACMD *cmd) { return SetMode(cmd); }};
    ControlGroupLayout m_layout{
        {m_checks, m_dropDowns, m_captions, m_pushButtons, m_edits, m_groups, m_radios, m_sliders}};
};
