// What each list and switch of the set-up window sends, writes and tells
// the rest of the program when it changes.
#include "setupwindow.h"

#include "colourchoice.h"
#include "setuplists.h"

#include <boardgateway.h>
#include <kvqlineedit.h>
#include <mediacmdblock.h>
#include <settingsvmo.h>
#include <vidsignal.h>

#include <QCheckBox>
#include <QComboBox>

namespace {

// Mask for the two size queries in setRegion().
constexpr uint32_t kSlotSetMask = MCMD_MASK_VALUE;

// Digits of an edit as a number; text that is no number reads 0.
int32_t editNumber(const KVQLineEdit *edit)
{
    bool ok = false;
    // Spaces around the number are dropped and the base is always 10: " 42 " gives 42, while "4x"
    // or a number too large for an int gives 0.
    const int n = edit->text().trimmed().toInt(&ok, 10);
    return ok ? n : 0;
}

} // namespace

void QSetupWindow::setVideoInput(int index)
{
    m_videoInputValue = itemValue(m_videoInput, index);
    // One list entry carries three settings, packed by loadVideoInputs(). They go out as three
    // commands, each asking for a reopen.
    const setuplists::InputParts parts = setuplists::splitInputCode(m_videoInputValue);
    setValue(MCV_VIDEO_INPUT, parts.input, true);
    setValue(MCV_ALPHA_CHROMA_SOURCE, parts.alphaSource, true);
    setValue(MCV_12G_TYPE, parts.twelveG, true);
}

void QSetupWindow::setSigForm(int index)
{
    m_signalFormat = itemValue(m_videoFormat, index);
    setValue(MCV_SIGNAL_FORMAT, m_signalFormat, true);
    // Raised only after the new format has been sent.
    emit updateGraticules();
}

void QSetupWindow::set12GType(int index)
{
    m_12GTypeValue = itemValue(m_12GType, index);
    setValue(MCV_12G_TYPE, m_12GTypeValue, true);
    emit updateGraticules();
}

void QSetupWindow::setColorFormat(int index)
{
    // The encode format is put right before the new colour format goes out.
    correctEncodeFormat();
    const setuplists::ColourChoice choice = setuplists::colourChoice(itemValue(m_colorFormat, index));
    m_colorFormatValue = choice.compression;
    m_bitDepth = choice.bitDepth;
    // Bit depth goes first and without a reopen; the compression that follows asks for it, so a
    // single resetChannel() covers both.
    setValue(MCV_BIT_DEPTH, choice.bitDepth, false);
    setValue(MCV_COMPRESSION_TYPE, choice.compression, true);
    emit colorFormatChanged();
    emit updateGraticules();
}

void QSetupWindow::setColorSpace(int index)
{
    // Only this half changes; chooseColour() sends it together with the transfer held in its
    // member, which loading took from the board.
    m_colorSpace = itemValue(m_primaries, index);
    chooseColour();
}

void QSetupWindow::setColorTransfer(int index)
{
    m_transferValue = itemValue(m_transfer, index);
    chooseColour();
    // Sent for every choice, so leaving PQ for another transfer switches the scale off again.
    emit pqScaleChosen(int32_t(m_transferValue) == colourchoice::kTransferPq);
}

void QSetupWindow::chooseColour()
{
    // Sent before it is kept; kept for every later start and preset load.
    const colourchoice::Choice choice{int32_t(m_colorSpace), int32_t(m_transferValue)};
    colourchoice::send(choice);
    colourchoice::store(choice);
    emit updateGraticules();
}

void QSetupWindow::setDown(int index)
{
    m_conversion = itemValue(m_downConvert, index);
    // Must precede the refill, since updateMode() asks the board for the current mode and its
    // mask.
    setValue(MCV_CONVERSION, m_conversion, true);
    // The refill would reach setMode once per intermediate index; the board
    // hears only the mode that ends up chosen.
    {
        const QSignalBlocker blocker(m_pictureMode);
        updateMode();
    }
    // The blocked refill signalled nothing, so the slot is called by hand. It sends the mode even
    // when the index is the same as before.
    setMode(m_pictureMode->currentIndex());
}

void QSetupWindow::setMode(int index)
{
    m_pictureModeValue = itemValue(m_pictureMode, index);
    setValue(MCV_PICTURE_MODE, m_pictureModeValue, true);
}

void QSetupWindow::setOutput(int index)
{
    m_outputValue = itemValue(m_output, index);
    setValue(MCV_OUTPUT_SELECT, m_outputValue, true);
}

void QSetupWindow::setCC(int index)
{
    // Only stored: no command goes to the board and no signal is raised here.
    setIntViremo("ccType", int(itemValue(m_closedCaption, index)));
}

void QSetupWindow::setScanType(int index)
{
    m_scan = itemValue(m_preferredScan, index);
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_SCAN_TYPE, MCMD_MASK_VALUE | MCMD_VALID_VALUE2);
    // The scan type is written to all three value fields of its own command, and no resetChannel()
    // follows.
    cmd.value = cmd.value2 = cmd.value3 = int32_t(m_scan);
    SetMode(&cmd);
}

void QSetupWindow::setRegion()
{
    MEDIACMD cmd = mediaCmdGet(MCV_ACTIVE_LINES, kSlotSetMask);
    SetMode(&cmd);
    // Taken out at once, because the same command is reused for the width and its answer lands in
    // value2 as well.
    const int32_t lines = cmd.value2;
    cmd.valueId = MCV_ACTIVE_WIDTH;
    SetMode(&cmd);
    // The width is read from value2, where the board and the scope view
    // take it; the board answers value alike.
    const int32_t width = cmd.value2;

    // The edits run x1, y1, x2, y2; the two arrays below keep that order so that index i always
    // means edit i.
    const setuplists::Region typed{editNumber(m_region[0]), editNumber(m_region[1]), editNumber(m_region[2]),
                                   editNumber(m_region[3])};
    // Limits the typed corners using the width and line count just read and the signal's minimum
    // offset; everything after this uses the result, not the typed numbers.
    const setuplists::Region r =
        setuplists::clampRegion(typed, width, lines, int32_t(vidSignalMinOffset()));
    const int32_t corrected[4] = {r.x1, r.y1, r.x2, r.y2};
    const int32_t before[4] = {typed.x1, typed.y1, typed.x2, typed.y2};
    // Only edits whose number was changed are rewritten: if an x2 of 5000 comes back as 1919, just
    // the third text changes. setText() raises no editingFinished, so this slot is not entered
    // again.
    for (int i = 0; i < 4; ++i)
        if (corrected[i] != before[i])
            m_region[i]->setText(QString::number(corrected[i]));

    // Mind the order: both x values come first here, then both y values, unlike the edits.
    setActiveRegion(r.x1, r.x2, r.y1, r.y2);

    MEDIACMD set = mediaCmdValue(MCMD_SET_VALUE, MCV_ACTIVE_REGION,
                                 MCMD_VALID_VALUECMD | MCMD_VALID_INDEX | MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3);
    // The horizontal edges travel in extra2 and extra3, the vertical ones in value2 and value3.
    set.extra2 = r.x1;
    set.extra3 = r.x2;
    set.value2 = r.y1;
    set.value3 = r.y2;
    SetMode(&set);
}

void QSetupWindow::onAutoFollow(bool on)
{
    // Only the setting is written; the board is sent nothing from here.
    setIntViremo("AutoFollowInput", on ? 1 : 0);
}

void QSetupWindow::onScopeVBlank(bool on)
{
    setIntViremo("ScopeVBlank", on ? 1 : 0);
    // Switching on sends 3 for this value but 1 for the next; off is 0 for both. Neither asks for
    // a reopen.
    setValue(MCV_VBLANK_ENABLE, on ? 3 : 0, false);
    setValue(MCV_SCOPE_VBLANK, on ? 1 : 0, false);
}
