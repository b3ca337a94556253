// Scope selection, the selector buttons' grid, and the option controls each
// scope type shows (placed by ControlGroupLayout).
#include "controlgroup.h"
#include "controlgroup_internal.h"

#include "dim.h"
#include "fontbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>

namespace {

// Selector buttons: two columns at the right edge.
const int kSelectorWidth = 144;
const int kSelectorHeight = 30;
// Leaves a gap of 4 between buttons that are 30 high.
const int kSelectorPitch = 34;
const int kSelectorTop = 8;
// Distances of each column's left edge from the panel's right edge. In a panel 1000 wide the
// columns cover 696 to 840 and 848 to 992, which leaves 8 between them and 8 at the right.
const int kColumn1FromRight = 304;
const int kColumn2FromRight = 152;
// Half of the 152 between the two columns, so a button shifted by it sits centred across both.
const int kDataShift = 76;

using CG = QControlGroup;

// Links a control code to its selector button. NotOffered marks a type that cannot be selected at
// all, while a type with NoSelector can be selected but has no button to highlight.
struct SelectorCode {
    int code;
    CG::Selector selector; // NoSelector: the code has no button
};

// Built from the scope type list, of which only the control and selector columns are used, so a
// type added there gets its row here. Scale is added by hand after it.
const SelectorCode kSelectorCodes[] = {
#define VIREMO_ROW(control, type, drawn, code, slot, http, label, key, otherKey, keyShows, config, selector, ...) \
    {CG::control, CG::selector},
    VIREMO_SCOPE_TYPES(VIREMO_ROW)
#undef VIREMO_ROW
    {CG::Scale, CG::SelScale},
};

// Returns null both for an unknown code and for a type that is not offered, so callers treat the
// two alike. A row with NoSelector is returned, and callers must test for it before indexing
// m_selectors.
const SelectorCode *findCode(int code)
{
    for (const SelectorCode &row : kSelectorCodes)
        if (row.code == code)
            return row.selector == CG::NotOffered ? nullptr : &row;
    return nullptr;
}

// Gives 0 for a missing drop-down or one without a current entry, which is neither a position
// pattern nor the NTP clock.
int dataWord(const QComboBox *combo)
{
    int word = 0;
    controlgroup::currentWord(combo, &word);
    return word;
}

} // namespace

QFontButton *QControlGroup::selectorFor(int type) const
{
    const SelectorCode *row = findCode(type);
    return row && row->selector != NoSelector ? m_selectors[row->selector] : nullptr;
}

// Makes a scope type current: highlights its button, reloads its settings, then shows its
// controls. The bool is ignored and the result is true even for a refused code, which leaves the
// current type as it was.
bool QControlGroup::setSelected(Control type, bool)
{
    const SelectorCode *row = findCode(type);
    if (!row)
        return true;
    if (row->selector != NoSelector && m_selectors[row->selector])
        setSelected(m_selectors[row->selector]);
    m_type = type;
    // Marks this run so that a nested one can be noticed. If this run takes 5 and another
    // selection starts inside setDefaults, the counter reaches 6, and this run stops before
    // showRelevent.
    const unsigned selection = ++m_selection;
    setDefaults();
    // A selection run from the reload's event processing has shown its own
    // type's controls; this one must not overwrite them.
    if (selection != m_selection)
        return true;
    showRelevent();
    return true;
}

// Works as an exclusive choice among the scope buttons; null clears them all. Setup and Scale are
// left out of the clearing, so they keep their state when the scope changes.
void QControlGroup::setSelected(QFontButton *button)
{
    for (int i = 0; i < SelectorCount; ++i)
        if (i != SelSetup && i != SelScale && m_selectors[i])
            m_selectors[i]->setSelected(false);
    if (button)
        button->setSelected(true);
}

// Shows the controls of the current type, using m_type and the drop-downs' present entries, so
// both must be up to date before the call.
void QControlGroup::showRelevent()
{
    // Compares translated text, so this string must stay the same as the drop-down entry and the
    // row in onScopeTypeSelected.
    const bool hsScope = m_type == Histogram && m_dropDowns[DdHistoType]
        && m_dropDowns[DdHistoType]->currentText() == tr("H/S Scope");
    const bool positionPattern = m_type == AVSync && controlgroup::isPositionPattern(dataWord(m_dropDowns[DdSyncPattern]));
    m_layout.show(m_type, hsScope, positionPattern);
    if (m_type == NoButton || m_type == Scale)
        return;

    // Waveform and histogram share this one check box, so its text and place are set anew at each
    // change of type.
    if (QCheckBox *onlyLuma = m_checks[ChkOnlyLuma]) {
        if (m_type == Wave)
            onlyLuma->setText(tr("Only Luma"));
        else if (m_type == Histogram)
            onlyLuma->setText(tr("Luma / Hue Only"));
        onlyLuma->setGeometry(m_layout.checkPlace(ChkOnlyLuma, m_type));
    }
    // Applied here too because a change of scope type need not change the clock entry, and then
    // onSyncClockChanged would not run.
    if (m_type == AVSync && m_edits[EdClockSource])
        m_edits[EdClockSource]->setEnabled(dataWord(m_dropDowns[DdSyncClock]) == controlgroup::kClockNtp);
}

// Expects these five buttons to exist, as it does not test for null. The hidden buttons keep their
// grid places, since reposition sets geometry whether or not a button is shown.
void QControlGroup::hideDataAndSetup()
{
    m_selectors[SelData]->hide();
    m_selectors[SelSetup]->hide();
    m_selectors[SelWave]->setString(tr("Waveform"));
    m_selectors[SelWaveRGB]->setString(tr("Waveform RGB"));
    m_selectors[SelGamut]->setString(tr("Chromaticity"));
}

// Places the selector buttons, skipping those that were not created, and then the current type's
// controls. Rectangles are fetched through member pointers at each call because they depend on the
// panel's present width.
void QControlGroup::reposition()
{
    struct SelectorPlace {
        Selector id;
        QRect (QControlGroup::*rect)();
    };
    static const SelectorPlace kPlaces[] = {
        {SelPicture, &QControlGroup::rcPicture}, {SelVector, &QControlGroup::rcVector},
        {SelWave, &QControlGroup::rcWave}, {SelWaveRGB, &QControlGroup::rcWaveRGB},
        {SelHistogram, &QControlGroup::rcHistogram}, {SelGamut, &QControlGroup::rcGamut},
        {SelYCbCrVector, &QControlGroup::rcYCbCrVector}, {SelChannelPlot, &QControlGroup::rcChannelPlot},
        {SelSetup, &QControlGroup::rcSetup}, {SelYCPeak, &QControlGroup::rcYCPeak},
        {SelScale, &QControlGroup::rcScale}, {SelLumaPeak, &QControlGroup::rcLumaPeak},
        {SelBarGamut, &QControlGroup::rcBarGamut}, {SelData, &QControlGroup::rcData},
        {SelStreamInfo, &QControlGroup::rcStreamInfo}, {SelAudVector, &QControlGroup::rcAudVector},
        {SelAudPhase, &QControlGroup::rcAudPhase}, {SelAudHisto, &QControlGroup::rcAudHisto},
        {SelAudWave, &QControlGroup::rcAudWave}, {SelAudSpectrum, &QControlGroup::rcAudSpectrum},
        {SelAudMeterT, &QControlGroup::rcAudMeterT}, {SelAudMeterL, &QControlGroup::rcAudMeterL},
        {SelAudMeterV, &QControlGroup::rcAudMeterV}, {SelLipSync, &QControlGroup::rcLipSync},
        {SelStatus, &QControlGroup::rcStatus}, {SelAncMonitor, &QControlGroup::rcAncMonitor},
        {SelS2Timing, &QControlGroup::rcS2Timing},
    };
    for (const SelectorPlace &place : kPlaces)
        if (m_selectors[place.id])
            m_selectors[place.id]->setGeometry((this->*place.rect)());

    m_layout.place(m_type, m_loudnessConfigHeight);
}

// Top of the left column. The other left column places are derived from it, so moving it moves
// them all.
QRect QControlGroup::rcPicture()
{
    return QRect(width() - kColumn1FromRight, kSelectorTop, kSelectorWidth, kSelectorHeight);
}

QRect QControlGroup::rcAudVector()
{
    return QRect(width() - kColumn2FromRight, kSelectorTop, kSelectorWidth, kSelectorHeight);
}

namespace {
// The rectangle moved down by count rows, with size and column unchanged.
QRect below(const QRect &rect, int count = 1)
{
    return rect.translated(0, kSelectorPitch * count);
}
} // namespace

// Each place builds on the one above, so a row inserted here shifts everything after it. rcGamut
// is five rows below rcPicture, which puts its top at 8 + 5 * 34 = 178.
QRect QControlGroup::rcVector() { return below(rcPicture()); }
QRect QControlGroup::rcWave() { return below(rcVector()); }
QRect QControlGroup::rcWaveRGB() { return below(rcWave()); }
QRect QControlGroup::rcHistogram() { return below(rcWaveRGB()); }
QRect QControlGroup::rcGamut() { return below(rcHistogram()); }
QRect QControlGroup::rcYCbCrVector() { return below(rcGamut()); }
QRect QControlGroup::rcChannelPlot() { return below(rcYCbCrVector()); }
// Two rows below rcGamut is also where rcChannelPlot lies, with its top at 246, so the two buttons
// share one place.
QRect QControlGroup::rcSetup() { return below(rcGamut(), 2); }
QRect QControlGroup::rcYCPeak() { return below(rcChannelPlot()); }
QRect QControlGroup::rcScale() { return below(rcSetup()); }
QRect QControlGroup::rcLumaPeak() { return below(rcYCPeak()); }
QRect QControlGroup::rcBarGamut() { return below(rcLumaPeak()); }
QRect QControlGroup::rcData() { return rcBarGamut().translated(kDataShift, 0); }
QRect QControlGroup::rcStreamInfo() { return below(rcBarGamut()); }
QRect QControlGroup::rcLumaQVectorScope() { return below(rcBarGamut()); }
QRect QControlGroup::rcColourCube() { return below(rcLumaQVectorScope()); }
// The right column starts here and hangs from rcAudVector in the same way, independent of the left
// one.
QRect QControlGroup::rcAudPhase() { return below(rcAudVector()); }
QRect QControlGroup::rcAudHisto() { return below(rcAudPhase()); }
QRect QControlGroup::rcAudWave() { return below(rcAudHisto()); }
QRect QControlGroup::rcAudSpectrum() { return below(rcAudWave()); }
QRect QControlGroup::rcAudMeterT() { return below(rcAudSpectrum()); }
QRect QControlGroup::rcAudMeterL() { return below(rcAudMeterT()); }
QRect QControlGroup::rcAudMeterV() { return below(rcAudMeterL()); }
QRect QControlGroup::rcLipSync() { return below(rcAudMeterV()); }
QRect QControlGroup::rcStatus() { return below(rcLipSync()); }
QRect QControlGroup::rcAncMonitor() { return below(rcStatus()); }
QRect QControlGroup::rcS2Timing() { return below(rcAncMonitor()); }

void QControlGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The black fill must come first, as it would cover whatever kvDrawDim paints.
    painter.fillRect(rect(), Qt::black);
    kvDrawDim(&painter, rect());
}

// Both columns are measured from the right edge, so a new width moves every button.
void QControlGroup::resizeEvent(QResizeEvent *)
{
    reposition();
}

void QControlGroup::showEvent(QShowEvent *)
{
    reposition();
}
