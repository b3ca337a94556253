// The panel's own slots: each turns a control's state into the value its
// signal carries. Drop-down items carry their value already shifted into
// its draw-flag field; the slots pass the low 32 bits through unchanged.
// A drop-down without a current entry (index -1) reports nothing, so a
// value that no entry carries never reaches the owner as 0.
#include "controlgroup.h"
#include "controlgroup_internal.h"

#include "boardgateway.h"
#include "fontbutton.h"
#include "loudnessmeterconfig.h"
#include "paintlabel.h"
#include "radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Upper limit for a percent position; onSyncPosChanged writes it back into the edit when the typed
// value lies outside 0 to 100.
const int kPercentTop = 100;
// Wider than kPercentTop, so the edit accepts a value such as 250, and onSyncPosChanged then
// brings it down to 100.
const int kPercentValidatorTop = 999;
const int kAbsoluteValidatorTop = 9999;
const int kMarks75 = 0x2000000;
// These two words of the surround display drop-down have a channel order list of their own; with
// another display the config list stays empty.
const int kSurround51 = 0x10000000;
const int kSurround71 = 0x20000000;
const int kSurround51ListWidth = 200;
const int kSurround71ListWidth = 250;

// One entry of the surround config drop-down: the text shown and the code stored as item data,
// which toggleAudMeterConfig carries.
struct ConfigItem {
    const char *text;
    int code;
};

// The order matters: the first row becomes the current entry when onAudMeterVTypeChanged refills
// the list. No code appears in both tables, so a change between 5.1 and 7.1 cannot keep the
// earlier choice.
const ConfigItem kSurround51Items[] = {
    {"5.1-Smpte - L R C Lfe Ls Rs", 3},
    {"5.1-Protools - L C R Ls Rs Lfe", 4},
    {"5.1-AAC - C L R Ls Rs Lfe", 5},
    {"5.1-DTS - L R Ls Rs C Lfe", 6},
};

const ConfigItem kSurround71Items[] = {
    {"7.1-Smpte - L R C Lfe Lss Rss Lsr Rsr", 102},
    {"7.1-Protools - L C R Lss Rss Lsr Rsr Lfe", 100},
    {"7.1-EXT - L R C Lfe Lsr Rsr Lss Rss", 101},
    {"7.1-Dolby - L C R Ls Rs Lfe Bsl Bsr", 103},
};

} // namespace

using controlgroup::currentWord;
using controlgroup::isPositionPattern;
using controlgroup::kClockNtp;

// Common path of the drop-down slots. The signal comes as a member pointer, so one guard serves
// them all: nothing goes out before m_built is set or while the drop-down has no current entry.
// The word may be negative as an int, since bit 31 of the item data passes through as the sign.
void QControlGroup::emitDropDownData(DropDown id, void (QControlGroup::*signal)(int))
{
    int word = 0;
    if (m_built && currentWord(m_dropDowns[id], &word))
        emit(this->*signal)(word);
}

// Switching radio buttons toggles two of them, one off and one on. Only the one going on is
// reported, so the owner gets one signal for each switch and its argument is always true.
void QControlGroup::emitIfChecked(bool checked, void (QControlGroup::*signal)(bool))
{
    if (m_built && checked)
        emit(this->*signal)(true);
}

// The index argument is ignored in these slots, because the value comes from the current item's
// data. Entries can therefore be reordered without changing what the owner receives.
void QControlGroup::onWaveMvScaleChanged(int) { emitDropDownData(DdScaleType, &QControlGroup::toggleWaveMvScope); }
void QControlGroup::onWaveNITSScaleChanged(int) { emitDropDownData(DdMaxHdr, &QControlGroup::toggleWaveNITSScope); }
void QControlGroup::onWaveHiLoX2Changed(int) { emitDropDownData(DdHighLow, &QControlGroup::toggleWaveHiLoX2); }
void QControlGroup::onAudMeterConfigChanged(int)
{
    emitDropDownData(DdSurroundConfig, &QControlGroup::toggleAudMeterConfig);
}
void QControlGroup::onAudMeterOffsetChanged(int)
{
    emitDropDownData(DdSurroundOffset, &QControlGroup::toggleAudMeterOffset);
}
void QControlGroup::onAudMeterTScaleChanged(int)
{
    emitDropDownData(DdMeterScale, &QControlGroup::toggleAudMeterTScale);
}
void QControlGroup::onAudSpecWindowChanged(int)
{
    emitDropDownData(DdSpecWindow, &QControlGroup::toggleAudSpecWindow);
}
void QControlGroup::onAudSpecChanChanged(int) { emitDropDownData(DdSpecChannel, &QControlGroup::toggleAudSpecChan); }
void QControlGroup::onAudSpecScaleChanged(int) { emitDropDownData(DdSpecScale, &QControlGroup::toggleAudSpecScale); }
void QControlGroup::onAudSpecFuncChanged(int) { emitDropDownData(DdSpecFunction, &QControlGroup::toggleAudSpecFunc); }
void QControlGroup::onSyncToneChanged(int) { emitDropDownData(DdSyncTone, &QControlGroup::toggleSyncTone); }

void QControlGroup::onScopeTargetSelected(int)
{
    // The histogram target drop-down is not built, so there is nothing to report.
}

void QControlGroup::onToggleLissajousxy(bool checked) { emitIfChecked(checked, &QControlGroup::toggleLissajousxy); }
void QControlGroup::onToggleLissajous(bool checked) { emitIfChecked(checked, &QControlGroup::toggleLissajous); }
void QControlGroup::onTogglePolar(bool checked) { emitIfChecked(checked, &QControlGroup::togglePolar); }
void QControlGroup::onToggleAmpLinear(bool checked) { emitIfChecked(checked, &QControlGroup::toggleAmpLinear); }
void QControlGroup::onToggleAmpLog(bool checked) { emitIfChecked(checked, &QControlGroup::toggleAmpLog); }
void QControlGroup::onToggleScaleLinear(bool checked) { emitIfChecked(checked, &QControlGroup::toggleScaleLinear); }
void QControlGroup::onToggleScaleSqrt(bool checked) { emitIfChecked(checked, &QControlGroup::toggleScaleSqrt); }
void QControlGroup::onToggleScaleCbrt(bool checked) { emitIfChecked(checked, &QControlGroup::toggleScaleCbrt); }
void QControlGroup::onToggleScaleLog(bool checked) { emitIfChecked(checked, &QControlGroup::toggleScaleLog); }
void QControlGroup::onToggleScaleRLog(bool checked) { emitIfChecked(checked, &QControlGroup::toggleScaleRLog); }

// The other button is cleared here by hand. If that brings onToggleAudSpecAmpLog in with false,
// its checked test ends the call, so the two slots cannot keep calling each other.
void QControlGroup::onToggleAudSpecAmpLin(bool checked)
{
    if (!m_built || !checked)
        return;
    m_radios[RadSpecAmpLog]->setChecked(false);
    emit toggleAudSpecAmpLin(true);
}

void QControlGroup::onToggleAudSpecAmpLog(bool checked)
{
    if (!m_built || !checked)
        return;
    m_radios[RadSpecAmpLin]->setChecked(false);
    emit toggleAudSpecAmpLog(true);
}

// Mono and stereo take no state and send true on each call, so the owner learns of a choice but
// never of its withdrawal.
void QControlGroup::onToggleAudSpecMono()
{
    if (m_built)
        emit toggleAudSpecMono(true);
}

void QControlGroup::onToggleAudSpecStereo()
{
    if (m_built)
        emit toggleAudSpecStereo(true);
}

// Unlike the radio slots, the check box slots from here on pass both states, because switching off
// is a choice the owner must hear about as well.
void QControlGroup::onToggleAudSpecShowRes(bool on)
{
    if (m_built)
        emit toggleAudSpecShowRes(on);
}

void QControlGroup::onToggleHSShowCurve(bool on)
{
    if (m_built)
        emit toggleHSShowCurve(on);
}

void QControlGroup::onSyncShowPos(bool on)
{
    if (m_built)
        emit toggleSyncShowPos(on);
}

void QControlGroup::onSyncReadQr(bool on)
{
    if (m_built)
        emit toggleSyncReadQr(on);
}

// The panel's own zoom level is set before the signal goes out, so a receiver that reads it back
// during the signal finds the new value.
void QControlGroup::onToggleZoomX1()
{
    if (!m_built)
        return;
    setZoomLevel(1.0);
    emit toggleZoom(1.0f);
}

void QControlGroup::onToggleZoomX2()
{
    if (!m_built)
        return;
    setZoomLevel(2.0);
    emit toggleZoom(2.0f);
}

void QControlGroup::setHSControlsVisible(bool visible)
{
    for (Caption id : {CapCalibration, CapEmulation})
        m_captions[id]->setVisible(visible);
    // Relies on the button enumerators from BtnCalibSet to BtnCurveSave being contiguous; a button
    // added between them is shown and hidden along with the rest.
    for (int id = BtnCalibSet; id <= BtnCurveSave; ++id)
        m_pushButtons[id]->setVisible(visible);
    m_checks[ChkShowCurve]->setVisible(visible);
}

// Turns the chosen histogram type into several signals, with the flags taken from a table row. It
// acts only while the histogram is the selected scope, so a change made under another type sends
// nothing.
void QControlGroup::onScopeTypeSelected(int)
{
    QComboBox *type = m_dropDowns[DdHistoType];
    if (!type || m_type != Histogram)
        return;
    struct Row {
        const char *text;
        bool rgb, hsv, onlyLuma, rgbFirst, hsScope;
    };
    // HSV reports the RGB choice first, the others the HSV choice first.
    static const Row kRows[] = {
        {QT_TR_NOOP("HSV"), false, true, false, true, false},
        {QT_TR_NOOP("RGB"), true, false, false, false, false},
        {QT_TR_NOOP("Luma"), false, false, true, false, false},
        {QT_TR_NOOP("YCbCr"), false, false, false, false, false},
        {QT_TR_NOOP("H/S Scope"), false, true, true, false, true},
    };
    // Rows are matched by translated text, so the drop-down's entries must be translated from the
    // same source strings in the same context. A text without a row changes nothing and sends
    // nothing.
    const QString text = type->currentText();
    for (const Row &row : kRows) {
        if (text != tr(row.text))
            continue;
        if (row.rgbFirst) {
            emit toggleRgbHistogram(row.rgb);
            emit toggleHsv(row.hsv);
        } else {
            emit toggleHsv(row.hsv);
            emit toggleRgbHistogram(row.rgb);
        }
        emit toggleOnlyLuma(row.onlyLuma);
        setHSControlsVisible(row.hsScope);
        update();
        // The type word goes last, after the flags. For "H/S Scope" the order is toggleHsv(true),
        // toggleRgbHistogram(false), toggleOnlyLuma(true), then toggleHistoType.
        int word = 0;
        if (currentWord(type, &word))
            emit toggleHistoType(word);
        return;
    }
}

// Refills the channel order list for the chosen surround display, then reports the display. If the
// earlier order is not in the new list, the new current order is reported first, so the owner gets
// the config before the display type.
void QControlGroup::onAudMeterVTypeChanged(int)
{
    int display = 0;
    if (!m_built || !currentWord(m_dropDowns[DdSurroundDisplay], &display))
        return;
    QComboBox *config = m_dropDowns[DdSurroundConfig];
    // Clearing the list and inserting its first item both change the current index. With the slot
    // still connected, the refill would report an entry before the code below has compared it with
    // the earlier choice.
    disconnect(config, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &QControlGroup::onAudMeterConfigChanged);
    // Stays 0 when the list had no current entry, which the test after the refill takes as no
    // earlier choice to replace.
    int previous = 0;
    currentWord(config, &previous);
    config->clear();

    const ConfigItem *begin = nullptr, *end = nullptr;
    if (display == kSurround51) {
        begin = std::begin(kSurround51Items);
        end = std::end(kSurround51Items);
        config->setStyleSheet(comboStyle(kSurround51ListWidth));
    } else if (display == kSurround71) {
        begin = std::begin(kSurround71Items);
        end = std::end(kSurround71Items);
        config->setStyleSheet(comboStyle(kSurround71ListWidth));
    }
    bool previousKept = false;
    for (const ConfigItem *item = begin; item != end; ++item) {
        // Inserting at count() appends, and the first item put into an empty combo box becomes
        // current by itself.
        config->insertItem(config->count(), QString::fromUtf8(item->text), item->code);
        previousKept = previousKept || item->code == previous;
    }
    // Example: code 4 was chosen and the display changes to 7.1. No 7.1 row has code 4, so the
    // slot is called directly and reports 102, the first row. With an empty new list the index is
    // -1 and nothing is sent.
    if (previous != 0 && !previousKept)
        onAudMeterConfigChanged(config->currentIndex());
    connect(config, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QControlGroup::onAudMeterConfigChanged);
    emit toggleAudMeterVType(display);
}

// The drop-down's word is reduced to a bool: kMarks75 sends false and any other entry sends true.
void QControlGroup::onMarksChanged(int)
{
    int marks = 0;
    if (m_built && currentWord(m_dropDowns[DdMarks], &marks))
        emit toggleYCbMarks100(marks != kMarks75);
}

void QControlGroup::setPositionControlsVisible(bool visible)
{
    for (Caption id : {CapPixelPosition, CapX, CapY})
        m_captions[id]->setVisible(visible);
    m_groups[GrpSyncPosType]->setVisible(visible);
    m_edits[EdPosX]->setVisible(visible);
    m_edits[EdPosY]->setVisible(visible);
    m_checks[ChkShowPosition]->setVisible(visible);
}

// Shows the position controls only for patterns measured at a position, such as 0x2000000 or
// 0x3000000, which differ only in the bit that isPositionPattern masks out. Outside AVSync the
// controls are hidden and pattern 0 is sent.
void QControlGroup::onSyncPatternChanged(int)
{
    int pattern = 0;
    if (!m_built || !currentWord(m_dropDowns[DdSyncPattern], &pattern))
        return;
    const bool positioned = m_type == AVSync && isPositionPattern(pattern);
    setPositionControlsVisible(positioned);
    emit toggleSyncPattern(DWORD(m_type == AVSync ? pattern : 0));
}

// The source edit is usable only with the clock that needs a server address. showRelevent applies
// the same rule, so the two must change together.
void QControlGroup::onSyncClockChanged(int)
{
    int clock = 0;
    if (!m_built || !currentWord(m_dropDowns[DdSyncClock], &clock))
        return;
    m_edits[EdClockSource]->setEnabled(clock == kClockNtp);
    emit toggleSyncUseClock(clock);
}

void QControlGroup::onSyncSrcClockChanged()
{
    if (m_built)
        emit toggleSyncSrcClock(m_edits[EdClockSource]->text());
}

// The first entry takes no distance, so its edit is disabled. That test uses the index, while the
// signal carries the item's data; moving the first entry would break the link between them.
void QControlGroup::onSyncCaptureUnitChanged(int index)
{
    QComboBox *unit = m_dropDowns[DdCaptureUnit];
    if (!m_built || !unit || index < 0)
        return;
    m_edits[EdCaptureDistance]->setEnabled(index != 0);
    emit toggleSyncCaptureUnit(unit->currentData().toInt());
}

// Text that is not a number, including an empty edit, is sent as 0.
void QControlGroup::onSyncCaptureValueChanged()
{
    if (!m_built)
        return;
    bool ok = false;
    const float distance = m_edits[EdCaptureDistance]->text().toFloat(&ok);
    emit toggleSyncCaptureValue(ok ? distance : 0.0f);
}

// Reads both edits and sends them as one pair. Text that does not parse counts as 0. In percent
// mode each value is limited and written back, so the edit shows what was sent: 250 becomes 100,
// and so does -5, which is 4294967291 as unsigned.
void QControlGroup::onSyncPosChanged()
{
    QLineEdit *xEdit = m_edits[EdPosX];
    QLineEdit *yEdit = m_edits[EdPosY];
    if (!m_built || !xEdit || !yEdit)
        return;
    int x = xEdit->text().toInt(nullptr, 10);
    int y = yEdit->text().toInt(nullptr, 10);
    if (m_groups[GrpSyncPosType]->getEnabled().contains(QLatin1String("Percent"))) {
        // Unsigned, so that a negative position counts as above 100 too.
        if (unsigned(x) > unsigned(kPercentTop)) {
            x = kPercentTop;
            xEdit->setText(QString::number(kPercentTop));
        }
        if (unsigned(y) > unsigned(kPercentTop)) {
            y = kPercentTop;
            yEdit->setText(QString::number(kPercentTop));
        }
    }
    emit toggleSyncPos(x, y);
}

// The edit does not own its validator; the panel does, as parent. The old one is therefore deleted
// by hand, after the new one is in place so that the edit never points to a deleted object.
void QControlGroup::setPositionValidators(int top)
{
    for (Edit id : {EdPosX, EdPosY}) {
        QLineEdit *edit = m_edits[id];
        const QValidator *old = edit->validator();
        edit->setValidator(new QIntValidator(0, top, this));
        // The replaced validator goes now, not when the panel dies.
        delete old;
    }
}

// Sends the position again before the type, since a value valid as a pixel position may exceed
// 100. The limit applies only if the position type group already reports "Percent" as enabled.
void QControlGroup::onSyncPosTypePrc()
{
    if (!m_built)
        return;
    setPositionValidators(kPercentValidatorTop);
    onSyncPosChanged();
    emit toggleSyncPosType(true);
}

// A percent value also fits the wider absolute range, so the edits stay as they are and only the
// type is sent.
void QControlGroup::onSyncPosTypeAbs()
{
    if (!m_built)
        return;
    setPositionValidators(kAbsoluteValidatorTop);
    emit toggleSyncPosType(false);
}

// The dialog is created on first use and kept as a child of the panel. It is reloaded before each
// showing, so edits left from an earlier showing are not relied on.
void QControlGroup::onLoudnessCfg()
{
    if (!m_loudnessConfig)
        m_loudnessConfig = new QLoudnessMeterConfig(this);
    m_loudnessConfig->reload();
    m_loudnessConfig->show();
}

void QControlGroup::setFileDialog(FileDialog dialog)
{
    HSScopeFiles::setFileDialog(std::move(dialog));
}

int64_t QControlGroup::SetMode(MEDIACMD *cmd)
{
    return ::SetMode(cmd);
}

void QControlGroup::sendHSCommand(int32_t value) { m_hsFiles.command(value); }
void QControlGroup::runHSFileCommand(int32_t queryValue, bool save, const QString &caption, int32_t sendValue)
{
    m_hsFiles.runFile(queryValue, save, caption, sendValue);
}
void QControlGroup::onHSCalibSet() { m_hsFiles.calibSet(); }
void QControlGroup::onHSCalibReset() { m_hsFiles.calibReset(); }
void QControlGroup::onHSCalibLoad() { m_hsFiles.calibLoad(); }
void QControlGroup::onHSCalibSave() { m_hsFiles.calibSave(); }
void QControlGroup::onHSEmuReset() { m_hsFiles.emuReset(); }
void QControlGroup::onHSEmuLoad() { m_hsFiles.emuLoad(); }
void QControlGroup::onHSCurveSet() { m_hsFiles.curveSet(); }
void QControlGroup::onHSCurveReset() { m_hsFiles.curveReset(); }
void QControlGroup::onHSCurveLoad() { m_hsFiles.curveLoad(); }
void QControlGroup::onHSCurveSave() { m_hsFiles.curveSave(); }
