// Status polling and input following: the 50 ms frame poll that fills the
// status view, and the 1 s signal check that keeps the title current and
// follows a new input format.
#include "mainwindow.h"

#include "audiometerctrl.h"
#include "boardgateway.h"
#include "mediacmdblock.h"
#include "scopeview.h"
#include "statustexts.h"
#include "statusview.h"
#include "vidsignal.h"

#include <felmar.h>
#include <zedarezadu.h>
#include <zivereraz.h>

#include <QTimer>

#include <cstring>

namespace {

constexpr uint32_t kPollMask = MCMD_VALID_VALUECMD;
constexpr uint32_t kFormatMask = MCMD_MASK_VALUES;
constexpr uint32_t kTextMask = MCMD_MASK_VALUE_TEXT;
constexpr uint32_t kSetFormatMask = MCMD_MASK_VALUE;
constexpr uint32_t kTextValid = 0x2000;
constexpr int kFollowTicks = 5;
constexpr uint32_t kSignalChangedCode = 12;
constexpr uint32_t kVideoInputCode = 14;
constexpr int kDetailMax = 255;
const char kBuild[] = "216";

// One query in the block the frame poll reuses: only these words are set,
// the rest keep what the previous answer left.
void pollQuery(MEDIACMD &cmd, uint32_t valueId)
{
    cmd.command = MCMD_GET_VALUE;
    cmd.validMask = kPollMask;
    cmd.valueId = valueId;
    avSetMode(&g_dChanInt, &cmd);
}

int32_t askFormat(uint32_t valueId)
{
    MEDIACMD cmd = mediaCmdGet(valueId, kFormatMask);
    if (g_dChanInt)
        avSetMode(&g_dChanInt, &cmd);
    return cmd.value;
}

QString hexText(int32_t value)
{
    return QString::number(uint32_t(value), 16).toUpper();
}

QString answerText(const MEDIACMD &cmd)
{
    return QString::fromLatin1(cmd.text, int(strnlen(cmd.text, sizeof cmd.text)));
}

} // namespace

void MainWindow::updateFrameInfo(FRAME_INFO info)
{
    if (m_statusView)
        m_statusView->setFrameInfo(info);
}

void MainWindow::onUpdateFrame()
{
    if (!g_dChanInt || !m_statusView)
        return;
    // An input lost or back reaches the title with this poll, not up to a
    // whole signal-check period later; the check's period starts again
    // so its follow countdown keeps its pace.
    const bool inputPresent = askFormat(MCV_INPUT_SIGNAL) != -1;
    if (inputPresent != m_inputPresent) {
        m_inputPresent = inputPresent;
        if (m_checkSignalTimer) {
            onCheckSignal();
            m_checkSignalTimer->start();
        }
    }
    QStatusView *view = m_statusView;
    const QString na = tr("N/A");
    MEDIACMD cmd = g_mediaCmdDefault;

    pollQuery(cmd, MCV_LTC);
    if (cmd.value == -1) {
        view->setLtcFrame(na);
        view->setLtcUb(na);
    } else {
        view->setLtcTcType(uint32_t(cmd.value3));
        view->setLtcFrame(uint32_t(cmd.value));
        view->setLtcUb(uint32_t(cmd.value2));
    }

    pollQuery(cmd, MCV_VITC);
    if (cmd.value == -1) {
        view->setVitcFrame(na);
        view->setVitcUb(na);
    } else {
        view->setVitcTcType(uint32_t(cmd.value3));
        view->setVitcFrame(uint32_t(cmd.value));
        view->setVitcUb(uint32_t(cmd.value2));
    }

    pollQuery(cmd, MCV_RP188);
    if (cmd.value == -1) {
        if (m_scopeView)
            m_scopeView->setRP188LtcFrame(view->setRP188LtcFrame(na));
        view->setRP188LtcUb(na);
    } else {
        view->setRP188LtcTcType(uint32_t(cmd.value3));
        const QString text = view->setRP188LtcFrame(uint32_t(cmd.value));
        if (m_scopeView)
            m_scopeView->setRP188LtcFrame(text);
        view->setRP188LtcUb(uint32_t(cmd.value2));
    }
    if (cmd.extra2 == -1) {
        if (m_scopeView)
            m_scopeView->setRP188VitcFrame(view->setRP188VitcFrame(na));
        view->setRP188VitcUb(na);
    } else {
        view->setRP188VitcTcType(uint32_t(cmd.index));
        const QString text = view->setRP188VitcFrame(uint32_t(cmd.extra2));
        if (m_scopeView)
            m_scopeView->setRP188VitcFrame(text);
        view->setRP188VitcUb(uint32_t(cmd.extra3));
    }

    pollQuery(cmd, MCV_RP215);
    if (cmd.value == -1) {
        view->setRP215LtcFrame(na);
        view->setRP215LtcUb(na);
    } else {
        view->setRP215LtcTcType(uint32_t(cmd.value3));
        view->setRP215LtcFrame(uint32_t(cmd.value));
        view->setRP215LtcUb(uint32_t(cmd.value2));
    }
    if (cmd.extra2 == -1) {
        view->setRP215VitcFrame(na);
        view->setRP215VitcUb(na);
    } else {
        view->setRP215VitcTcType(uint32_t(cmd.index));
        view->setRP215VitcFrame(uint32_t(cmd.extra2));
        view->setRP215VitcUb(uint32_t(cmd.extra3));
    }
    if (cmd.extra1 == 0)
        view->setRP215KEY(na);

    pollQuery(cmd, MCV_RP215_INK);
    if (cmd.extra1 == 0)
        view->setRP215INK(na);

    pollQuery(cmd, MCV_CAPTION_STATUS);
    view->setCCType(cmd.value == 1 ? tr("CC Detected") : na);
    view->setCCChan(captionChannelText(cmd.value, cmd.value2));

    int row = 0;
    pollQuery(cmd, MCV_AFD);
    if (cmd.value != 0) {
        view->setStatLabel(tr("AFD:"), 0);
        view->setStat(hexText(cmd.value3), 0, 0);
        view->setStat(hexText(cmd.value2), 0, 1);
        row = 1;
    }

    pollQuery(cmd, MCV_VPID);
    if (cmd.value != -1) {
        view->setStatLabel(tr("VPID:"), row);
        view->setStat(hexText(cmd.value2), row, 0);
        if (cmd.validMask & kTextValid)
            view->setStatToolTip(answerText(cmd), row, 0);
        view->setStat(hexText(cmd.value3), row, 1);
        if (row == 1)
            return;
        row = 1;
    }

    pollQuery(cmd, MCV_REFERENCE_STATUS);
    view->setStatLabel(tr("REF:"), row);
    view->setStat(referenceText(cmd.value2), row, 0);
    view->setStat(cmd.value != -1 ? answerText(cmd) : QString(), row, 1);
    // The rows move up when AFD or VPID go away (a lost input): a row this
    // poll did not write would keep what an earlier one showed there.
    if (row == 0) {
        view->setStatLabel(QString(), 1);
        view->setStat(QString(), 1, 0);
        view->setStat(QString(), 1, 1);
        view->setStatToolTip(QString(), 1, 0);
    }
}

namespace {

// The format-change event; once in a row.
void logSignalChange(const char *oldText, const char *newText)
{
    if (kvEventLog_GetLastEventCode() == kSignalChangedCode)
        return;
    QByteArray detail("Signal format has changed from ");
    detail.append(QByteArray(oldText).trimmed()).append(" to ").append(QByteArray(newText).trimmed());
    detail.truncate(kDetailMax);
    kvEventLog_Event(kSignalChangedCode, 12, "SignalChanged", "Video signal has changed",
                     detail.constData(), "n/a");
}

void logLostInput()
{
    if (kvEventLog_GetLastEventCode() == kVideoInputCode)
        return;
    kvEventLog_Event(kVideoInputCode, 13, "VideoInput", "Video input missing",
                     "Unable to detect a valid video input", "n/a");
}

// The input back after a loss: a change from no signal to its format.
void logInputBack(uint32_t format)
{
    char text[32] = {};
    vidSignalFormatToStr20(format, text);
    logSignalChange("No Input Signal", text);
}

} // namespace

void MainWindow::LogSignalChange(unsigned int oldFormat, unsigned int newFormat)
{
    char oldText[32] = {};
    char newText[32] = {};
    vidSignalFormatToStr20(oldFormat, oldText);
    vidSignalFormatToStr20(newFormat, newText);
    logSignalChange(oldText, newText);
}

namespace {

// MCV_ACTIVE_REGION set with every word at its default (the whole frame),
// then read back in the same block.
MEDIACMD askActiveRegion()
{
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_ACTIVE_REGION, kPollMask);
    SetMode(&cmd);
    cmd.command = MCMD_GET_VALUE;
    SetMode(&cmd);
    return cmd;
}

} // namespace

void MainWindow::onCheckSignal()
{
    const QString full = tr("%1 -  Current Input: %2   System Setup: %3     %4 Build %5 / %6")
                             .arg(appname(), signalDesc(), systemDesc(), appDesc(),
                                  QLatin1String(kBuild), QString());
    const int32_t input = askFormat(MCV_INPUT_SIGNAL);
    const int32_t system = askFormat(MCV_SIGNAL_FORMAT);
    const int32_t bitDepth = askFormat(MCV_BIT_DEPTH);

    // A loss is logged when it is seen (the frame poll calls this check at
    // once), not when the follow count-down has run out about six seconds
    // later; once per loss, and so is the input's return.
    if (g_dChanInt && input == -1) {
        if (!m_lossLogged)
            logLostInput();
        m_lossLogged = true;
    } else {
        if (m_lossLogged && g_dChanInt)
            logInputBack(uint32_t(input));
        m_lossLogged = false;
    }

    if (uint32_t(system) == m_lastSystemFormat && input == system) {
        // The input is back at the system's format: a switch that began
        // while it was lost (the count-down ran out, the view shows "Detected
        // New Input Signal") has nothing left to switch, and ends here, or
        // the view would wait on the card until the next loss. A count begun
        // for the loss starts again at the next difference.
        m_followCountdown = 0;
        if (m_formatSwitchPending || (m_scopeView && m_scopeView->isSignalFormatSwitching())) {
            m_formatSwitchPending = false;
            if (m_scopeView)
                m_scopeView->updateFrameSize();
            emit signalFormatSwitched();
        }
        if (windowTitle() != full)
            setWindowTitle(full);
        return;
    }

    const QString brief = tr("%1 -  Current Input: %2   System Setup: %3     %4 Build %5")
                              .arg(appname(), signalDesc(), systemDesc(), appDesc(),
                                   QLatin1String(kBuild));
    if (m_formatSwitchPending) {
        // A loss while the switch is pending was logged when it was seen.
        if (uint32_t(input) != m_lastSystemFormat && input != -1) {
            LogSignalChange(m_lastSystemFormat, uint32_t(input));
            MEDIACMD cmd = mediaCmdSet(MCV_SIGNAL_FORMAT, input, kSetFormatMask);
            SetMode(&cmd);
            if (m_scopeView) {
                m_scopeView->reinitializeChannel();
                m_scopeView->updateFrameSize();
            }
            if (initVidSignalLineOffset() && m_scopeView)
                m_scopeView->updateVidSignalLineStart();
            emit signalFormatSwitched();
            m_lastBitDepth = bitDepth;
        }
        setWindowTitle(brief);
        m_formatSwitchPending = false;
    } else if (m_autoFollowInput == 1) {
        if (m_followCountdown == 0) {
            setWindowTitle(brief);
            if (askFormat(MCV_INPUT_SIGNAL) != askFormat(MCV_SIGNAL_FORMAT)) {
                m_followCountdown = kFollowTicks;
                if (m_scopeView && m_scopeView->isSignalFormatSwitching()) {
                    m_scopeView->updateFrameSize();
                    if (initVidSignalLineOffset())
                        m_scopeView->updateVidSignalLineStart();
                    emit signalFormatSwitched();
                    const MEDIACMD region = askActiveRegion();
                    setActiveRegion(region.extra2, region.extra3, region.value2, region.value3);
                }
            }
        } else if (m_followCountdown > 0) {
            setWindowTitle(brief);
            if (--m_followCountdown == 0) {
                setWindowTitle(tr("New input detected, changing format to match %1").arg(signalDesc()));
                m_formatSwitchPending = true;
                emit signalFormatSwitching();
            }
        }
    } else {
        if (uint32_t(system) != m_lastSystemFormat && m_scopeView) {
            m_scopeView->reinitializeChannel();
            m_scopeView->updateFrameSize();
            if (initVidSignalLineOffset())
                m_scopeView->updateVidSignalLineStart();
            initVidSignalLineOffset();
            emit signalFormatSwitched();
            const MEDIACMD region = askActiveRegion();
            const int m = int(vidSignalMinOffset());
            setActiveRegion(region.extra2, region.extra3, m, region.value3 + m);
        }
        setWindowTitle(brief);
        m_lastBitDepth = bitDepth;
    }
    m_lastSystemFormat = uint32_t(system);
}

void MainWindow::resetFreezeAndLineSel()
{
    if (m_audioMeter)
        m_audioMeter->resetFreezeAndLineSel();
}

QString MainWindow::appname()
{
    return tr("Viremo");
}

namespace {

QString describe(uint32_t valueId, const QString &none)
{
    MEDIACMD cmd = mediaCmdGet(valueId, kTextMask);
    SetMode(&cmd);
    return cmd.value == -1 ? none : answerText(cmd);
}

} // namespace

QString MainWindow::signalDesc()
{
    return describe(MCV_INPUT_SIGNAL, tr("No Input Signal"));
}

QString MainWindow::systemDesc()
{
    return describe(MCV_SIGNAL_FORMAT, tr("No Input Signal"));
}

QString MainWindow::appDesc()
{
    return tr("(Korvane Systems - www.korvane.example)");
}

void MainWindow::onFrameSize(long, long) {}
void MainWindow::onScopeTypeChanged() {}
