// The meter panel's controls that act on the video input: Freeze with its
// freeze type, and Line Sel, which narrows the board's active region to one
// picture line chosen in the line edit.
#include "audiometerctrl.h"

#include "boardgateway.h"
#include "dim.h"
#include "fontbutton.h"
#include "lineselectedit.h"
#include "mediacmdblock.h"
#include "settingsvmo.h"
#include "vidsignal.h"

#include <QAction>
#include <QMenu>

namespace {

constexpr int kMaxLine = 2160;
constexpr uint32_t kLineRegionMask = MCMD_MASK_VALUES | MCMD_VALID_INDEX;
constexpr uint32_t kResetRegionMask = MCMD_VALID_VALUECMD | MCMD_VALID_INDEX | MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3;
constexpr uint32_t kWholeFrameMask = MCMD_VALID_VALUECMD;
constexpr uint32_t kGeometryQueryMask = MCMD_MASK_VALUE;
// Bit 8 of MCV_FIELD_LINE_OFFSETS' extra2: an interlaced picture.
constexpr int32_t kInterlacedBit = 0x100;

struct FreezeEntry {
    const char *menuText;
    const char *buttonText;
    int type;
};

// Row order matters: the slot table in buildFreezeControls, kFrameEntry and the row numbers passed
// to chooseFreezeType all index this table, and m_freezeEntries has room for exactly these five
// rows.
const FreezeEntry kFreezeEntries[] = {
    {"&Field 0", "Field 0", 1}, {"F&ield 1", "Field 1", 2}, {"F&rame", "Frame", 3},
    {"&Dissolve", "Dissolve", 7}, {"&Live", "Live", 8},
};
constexpr int kFrameEntry = 2;
const char *const kNoFreezeType = "None";

const char *const kEditStyle =
    "QLineEdit { border:2px inset; border-color: rgb(%1, %1, %1); color:rgb(%1, %1, %1); "
    "background-color: rgb(0, 0, 0); } QLineEdit:focus { border:2px inset; border-color: rgb(%1, %1, %1); "
    "color:rgb(%1, %1, %1); background-color: rgb(0, 0, 0); } ";

} // namespace

void QAudioMeterCtrl::buildFreezeControls()
{
    m_lineSel = newPushButton(QStringLiteral("Line Sel"));
    m_freeze = newPushButton(QStringLiteral("Freeze"));
    m_type = newPushButton(QStringLiteral("Type"));
    m_resetLight = newPushButton(QStringLiteral("Reset"));
    connect(m_lineSel, &QFontButton::clicked, this, &QAudioMeterCtrl::cmdPressLineSelect);
    connect(m_freeze, &QFontButton::clicked, this, &QAudioMeterCtrl::cmdPressFreeze);
    connect(m_type, &QFontButton::clicked, this, &QAudioMeterCtrl::cmdPressFreezeType);
    connect(m_resetLight, &QFontButton::clicked, this, &QAudioMeterCtrl::cmdResetMaxFallCLL);

    m_lineEdit = new QLineSelectEdit(this);
    m_lineEdit->setRange(0, kMaxLine);
    m_lineEdit->setValue(1);
    m_lineEdit->setEnabled(false);
    m_lineEdit->setStyleSheet(editStyle());
    // Connected after the first setValue and once m_lineSel exists, because SetLineSelect asks
    // that button whether to apply the line to the board.
    connect(m_lineEdit, &QLineSelectEdit::valueChanged, this, qOverload<int>(&QAudioMeterCtrl::SetLineSelect));

    m_freezeMenu = new QMenu(this);
    using Slot = void (QAudioMeterCtrl::*)();
    const Slot choices[] = {&QAudioMeterCtrl::onFreezeField0, &QAudioMeterCtrl::onFreezeField1,
                          &QAudioMeterCtrl::onFreezeFrame, &QAudioMeterCtrl::onFreezeFrame50,
                          &QAudioMeterCtrl::onFreezeFrameLive};
    for (size_t i = 0; i < m_freezeEntries.size(); ++i) {
        auto *action = new QAction(QString::fromLatin1(kFreezeEntries[i].menuText), this);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, choices[i]);
        m_freezeMenu->addAction(action);
        m_freezeEntries[i] = action;
    }
    // The stored type is only looked up and shown here; going through chooseFreezeType would write
    // the setting back. With 0 no row matches and the label stays None.
    m_freezeType = intViremo(QStringLiteral("freeze_type"), 0);
    m_type->setString(QString::fromLatin1(kNoFreezeType));
    for (size_t i = 0; i < m_freezeEntries.size(); ++i) {
        if (kFreezeEntries[i].type == m_freezeType) {
            m_freezeEntries[i]->setChecked(true);
            m_type->setString(QString::fromLatin1(kFreezeEntries[i].buttonText));
        }
    }
    m_lineEdit->setValue(0);

    const MEDIACMD geometry = activeLinesAndWidth();
    const int first = int(vidSignalMinOffset());
    setActiveRegion(0, geometry.extra3, first, first + geometry.value2);
    // Needs the region set just above, since it sends the board what getActiveRegion returns.
    ResetActiveArea();
}

// Lines in value2 and width in extra3 (the width query's value2).
MEDIACMD QAudioMeterCtrl::activeLinesAndWidth()
{
    MEDIACMD cmd = mediaCmdGet(MCV_ACTIVE_LINES, kGeometryQueryMask);
    SetMode(&cmd);
    // The second query reuses the block and its answer lands in value2 as well, so the line count
    // is copied out first.
    const int32_t lines = cmd.value2;
    cmd.valueId = MCV_ACTIVE_WIDTH;
    SetMode(&cmd);
    const int32_t width = cmd.value2;
    MEDIACMD answer = g_mediaCmdDefault;
    answer.value2 = lines;
    answer.extra3 = width;
    return answer;
}

// The button's selected state is what records a freeze here, so selectFreeze changes this answer
// without any command.
bool QAudioMeterCtrl::frozen() const
{
    return m_freeze->selected();
}

bool QAudioMeterCtrl::lineSelected() const
{
    return m_lineSel->selected();
}

void QAudioMeterCtrl::onFreeze(unsigned int type)
{
    MEDIACMD cmd = meters::freezeCommand(type);
    SetMode(&cmd);
}

// Going on, the caption command precedes the freeze; going off, it follows the release and carries
// the stored ccType.
void QAudioMeterCtrl::cmdPressFreeze()
{
    if (m_freeze->selected()) {
        m_freeze->setSelected(false);
        onFreeze(0);
        MEDIACMD caption = meters::captionCommand(false, intViremo(QStringLiteral("ccType"), 0));
        SetMode(&caption);
        return;
    }
    // Must be set before onFreezeFrame, because chooseFreezeType sends the freeze only while this
    // button is selected. With no type chosen yet, that call also stores Frame, type 3, as the
    // choice.
    m_freeze->setSelected(true);
    MEDIACMD caption = meters::captionCommand(true, 0);
    SetMode(&caption);
    if (m_freezeType == 0)
        onFreezeFrame();
    else
        onFreeze(unsigned(m_freezeType));
}

void QAudioMeterCtrl::cmdPressFreezeType()
{
    m_freezeMenu->popup(m_type->mapToGlobal(m_type->rect().bottomLeft()));
}

void QAudioMeterCtrl::chooseFreezeType(int entry)
{
    m_freezeType = kFreezeEntries[entry].type;
    // The actions share no exclusive group and triggering one flips its own mark, so all marks are
    // set again here; picking the checked entry once more leaves it checked.
    for (size_t i = 0; i < m_freezeEntries.size(); ++i)
        m_freezeEntries[i]->setChecked(int(i) == entry);
    setIntViremo(QStringLiteral("freeze_type"), m_freezeType);
    m_type->setString(QString::fromLatin1(kFreezeEntries[entry].buttonText));
    if (m_freeze->selected())
        onFreeze(unsigned(m_freezeType));
}

void QAudioMeterCtrl::onFreezeField0() { chooseFreezeType(0); }
void QAudioMeterCtrl::onFreezeField1() { chooseFreezeType(1); }
void QAudioMeterCtrl::onFreezeFrame() { chooseFreezeType(kFrameEntry); }
void QAudioMeterCtrl::onFreezeFrame50() { chooseFreezeType(3); }
void QAudioMeterCtrl::onFreezeFrameLive() { chooseFreezeType(4); }

void QAudioMeterCtrl::selectFreeze()
{
    m_freeze->setSelected(true);
}

void QAudioMeterCtrl::resetFreezeAndLineSel()
{
    m_freeze->setSelected(false);
    m_lineSel->setSelected(false);
}

QString QAudioMeterCtrl::editStyle() const
{
    // arg replaces each %1 in the string, so one number makes an even grey: a dim of 55 gives
    // rgb(200, 200, 200).
    return QString::fromLatin1(kEditStyle).arg(255 - getDim());
}

void QAudioMeterCtrl::updateDimness()
{
    m_lineEdit->setStyleSheet(editStyle());
    update();
}

// For values set by code: with signals on, valueChanged would run SetLineSelect from inside
// setValue. Callers that want the line applied call SetLineSelect themselves.
void QAudioMeterCtrl::setEditQuietly(int value)
{
    const QSignalBlocker quiet(m_lineEdit);
    m_lineEdit->setValue(value);
}

// Takes the line from the edit, clamps it to the signal's lines and narrows both the board's
// region and the one kept by setActiveRegion to it. It also selects Line Sel and enables the edit,
// so calling it turns the mode on. The blocker silences the edit alone; audioLineChanged still
// goes out.
void QAudioMeterCtrl::SetActiveLineSelect()
{
    const QSignalBlocker quiet(m_lineEdit);
    const int first = int(vidSignalMinOffset());
    const MEDIACMD geometry = activeLinesAndWidth();
    const int lines = geometry.value2, width = geometry.extra3;
    const int v = meters::clampLine(m_lineEdit->value(), first, lines);
    if (v != m_lineEdit->value())
        m_lineEdit->setValue(v);
    emit audioLineChanged(v - first);

    MEDIACMD offsets = mediaCmdGet(MCV_FIELD_LINE_OFFSETS, 0);
    SetMode(&offsets);
    // -1 has all bits set and would pass the bit test as interlaced, so it is ruled out
    // separately.
    const bool interlaced = (offsets.extra2 & kInterlacedBit) != 0 && offsets.extra2 != -1;
    const meters::LineRows rows = meters::lineRows(v - first, lines, interlaced);
    MEDIACMD region = meters::activeRegionCommand(kLineRegionMask, 0, width, rows.top, rows.bottom);
    SetMode(&region);
    m_lineEdit->setEnabled(true);
    m_lineSel->setSelected(true);
    setActiveRegion(0, width, rows.top, rows.bottom);
}

void QAudioMeterCtrl::cmdPressLineSelect()
{
    if (m_lineSel->selected()) {
        MEDIACMD cmd = meters::activeRegionCommand(kWholeFrameMask, 0, -1, 0, -1);
        const bool answered = SetMode(&cmd) > 0 && cmd.extra3 > 0 && cmd.value3 > 0;
        m_lineSel->setSelected(false);
        if (answered) {
            // The answer holds a size while the region takes last positions: 1920 by 1080 becomes
            // 0 to 1919 and 0 to 1079.
            setActiveRegion(0, cmd.extra3 - 1, 0, cmd.value3 - 1);
        } else {
            // No board answer: keep a whole-frame region from the signal's
            // own geometry rather than an empty one.
            const MEDIACMD geometry = activeLinesAndWidth();
            const int width = geometry.extra3 > 0 ? geometry.extra3 : int(m_frameWidth);
            const int lines = geometry.value2 > 0 ? geometry.value2 : int(m_frameHeight);
            setActiveRegion(0, width - 1, 0, lines - 1);
        }
    } else {
        SetActiveLineSelect();
    }
    emit lineselect(m_lineSel->selected() ? 1 : 0, -1);
}

// For an interlaced signal a line that falls in the gap is replaced before it is applied, with
// m_lastLine telling the direction. The corrected value is written quietly so that this method is
// not entered again. With Line Sel off the line is only remembered.
void QAudioMeterCtrl::SetLineSelect(int line)
{
    if (vidSignalInterlaced()) {
        const meters::FieldGap gap = meters::fieldGap(int(vidSignalLineOffset()), int(vidSignalIOffset()),
                                                      int(m_frameHeight));
        const int moved = meters::stepOverGap(line, int(m_lastLine), gap);
        if (moved != line) {
            setEditQuietly(moved);
            line = moved;
        }
    }
    // Every applied line is remembered, so the gap is crossed in the
    // direction the user is actually stepping.
    m_lastLine = line;
    if (m_lineSel->selected())
        SetActiveLineSelect();
}

// Unlike the int overload, this also switches line select on when it is off, through
// SetActiveLineSelect. toInt yields 0 for text that is not a number.
void QAudioMeterCtrl::SetLineSelect(QString text)
{
    SetLineSelect(text.toInt());
    SetActiveLineSelect();
}

void QAudioMeterCtrl::onDataLineChanged(int line)
{
    if (line != m_lineEdit->value())
        setEditQuietly(line);
    SetLineSelect(m_lineEdit->value());
}

void QAudioMeterCtrl::onDataPixelChanged(QPoint point)
{
    onDataLineChanged(point.y());
}

void QAudioMeterCtrl::onEditingFinished()
{
    const QSignalBlocker quiet(m_lineEdit);
    SetLineSelect(m_lineEdit->value());
}

// Sends the board the region already kept, without changing it, then leaves line select: button
// off, edit disabled, listeners told.
void QAudioMeterCtrl::ResetActiveArea()
{
    const QRect region = getActiveRegion();
    MEDIACMD cmd = meters::activeRegionCommand(kResetRegionMask, region.left(), region.right(), region.top(),
                                               region.bottom());
    SetMode(&cmd);
    m_lineSel->setSelected(false);
    m_lineEdit->setEnabled(false);
    emit lineselect(0, -1);
}

// The edit moves first while m_lastLine still holds the previous line, which lets SetLineSelect
// see which way the step went.
void QAudioMeterCtrl::processLineChange(bool up)
{
    const int value = m_lineEdit->value() + (up ? 1 : -1);
    setEditQuietly(value);
    SetLineSelect(m_lineEdit->value());
}

void QAudioMeterCtrl::updateVidSignalLineStart()
{
    // Set quietly, so the line is applied once, by the explicit call that follows.
    setEditQuietly(int(vidSignalLineOffset()));
    SetLineSelect(m_lineEdit->value());
}
