// Tool-window openers: the windows the main window owns are shown (and
// brought back onto a screen); the set-up dialog is built for each opening.
#include "mainwindow.h"

#include "audiochannelcount.h"
#include "audiometerctrl.h"
#include "audiorouting.h"
#include "boardgateway.h"
#include "connectbyname.h"
#include "controlbar.h"
#include "fontbutton.h"
#include "mediacmdblock.h"
#include "scopeview.h"
#include "settingsvmo.h"
#include "setupwindow.h"

namespace {

// Asks the board layer to open one of its own dialogs.
void openBoardDialog(uint32_t valueId)
{
    // The request is a set-value command with value 0; the value id alone picks the dialog.
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, valueId, 0);
    SetMode(&cmd);
}

// The set-up dialog's connections while it runs: signal, receiver, slot.
struct SetupLink {
    const char *signal;
    // True sends the signal to the scope view, false to the main window itself.
    bool toView;
    const char *slot;
};

// runSetupWindow walks this table twice, once to connect and once to disconnect, so a row added
// here is covered both ways.
const SetupLink kSetupLinks[] = {
    {SIGNAL(resetChannel()), true, SLOT(reinitializeChannel())},
    {SIGNAL(resetChannelAndReopenSetup(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                                       DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                                       DWORD, DWORD, DWORD, DWORD, DWORD)),
     true,
     SLOT(reinitializeChannelAndReopenSetup(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                                            DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                                            DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD))},
    {SIGNAL(audioScaleChanged()), false, SLOT(setAudioScale())},
    {SIGNAL(colorFormatChanged()), false, SLOT(resetFreezeAndLineSel())},
    {SIGNAL(boardTypeChanged()), false, SLOT(onBoardTypeChanged())},
    {SIGNAL(updateGraticules()), true, SLOT(onUpdateGraticules())},
    {SIGNAL(pqScaleChosen(bool)), false, SLOT(choosePqScale(bool))},
};

// Whether the board layer offers its proc-amp dialog for valueId; cmd is
// the caller's block, its value reset first.
bool boardHasDialog(MEDIACMD &cmd, uint32_t valueId)
{
    // onSetup's two button queries share one block. Without this reset, a 1 answered for the video
    // dialog could still stand there and count as the audio dialog's answer.
    cmd.value = -1;
    cmd.valueId = valueId;
    return SetMode(&cmd) != -1 && cmd.value == 1;
}

} // namespace

void MainWindow::onARoute()
{
    if (!m_audioRouting)
        return;
    // The slot works as a toggle: a visible routing window is hidden, a hidden one gets its
    // channel count refreshed before it is shown.
    if (m_audioRouting->isVisible()) {
        m_audioRouting->hide();
        return;
    }
    m_audioRouting->updateChannelCount();
    m_audioRouting->show();
    CheckIsWithinDesktop(m_audioRouting);
}

void MainWindow::onVidDialog()
{
    openBoardDialog(MCV_VIDEO_PROC_AMP);
}

void MainWindow::onAudDialog()
{
    openBoardDialog(MCV_AUDIO_PROC_AMP);
}

void MainWindow::onSetup()
{
    showSetup();
}

void MainWindow::showSetup()
{
    if (m_skipSetup) {
        // The flag is used up here, so it suppresses a single opening and the next call shows the
        // dialog again.
        m_skipSetup = false;
        return;
    }
    // The dialog lives on the stack, and the lambda holds a reference to it; both last until
    // runSetupWindow returns.
    QSetupWindow setup(true, this);
    runSetupWindow(setup, [&setup] { setup.exec(); });
}

void MainWindow::runSetupWindow(QSetupWindow &setup, const std::function<void()> &run)
{
    for (const SetupLink &link : kSetupLinks) {
        const QObject *receiver = link.toView ? static_cast<QObject *>(m_scopeView) : this;
        // Without a scope view its rows are skipped, here and in the disconnecting pass below.
        if (receiver)
            connectByName(&setup, link.signal, receiver, link.slot, Qt::UniqueConnection);
    }
    // run has to return only when the dialog is finished, because the settings are read back and
    // the links cut straight after it.
    run();

    m_autoFollowInput = intViremo("AutoFollowInput", 1);
    if (m_audioMeter)
        m_audioMeter->setAudioChannels(audiochannels::stored());
    m_scopeVBlank = intViremo("ScopeVBlank", 1);

    const int ccType = intViremo("ccType", 0);
    // A ccType of 0 sends value 1 with value3 0, and a ccType of 2 sends value 2 with value3 1. So
    // value3 carries on or off, and value is never 0.
    MEDIACMD cmd = mediaCmdSet(MCV_CAPTION_DECODE, ccType != 0 ? ccType : 1, MCMD_VALID_VALUE | MCMD_VALID_VALUE3);
    cmd.value3 = ccType != 0 ? 1 : 0;
    SetMode(&cmd);

    for (const SetupLink &link : kSetupLinks) {
        const QObject *receiver = link.toView ? static_cast<QObject *>(m_scopeView) : this;
        if (receiver)
            disconnect(&setup, link.signal, receiver, link.slot);
    }
    // This drops whatever else is still connected to the dialog's signals, beyond the rows of the
    // table.
    setup.disconnect();

    if (m_controlBar) {
        // The buttons are set again after each run, since the dialog may have left the board with
        // other proc-amp dialogs to offer.
        MEDIACMD query = mediaCmdGet(0, MCMD_MASK_VALUE);
        m_controlBar->videoProcButton->setVisible(boardHasDialog(query, MCV_VIDEO_PROC_AMP));
        m_controlBar->audioProcButton->setVisible(boardHasDialog(query, MCV_AUDIO_PROC_AMP));
    }
}
