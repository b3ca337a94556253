// QScopeView: the frame and state polls, timecode texts, format switches,
// and the channel re-open after a set-up change.
#include "scopeview.h"

#include "GLVideo.h"
#include "GLVideoContainer.h"
#include "appglobals.h"
#include "boardgateway.h"
#include "channelrecords.h"
#include "framedataview.h"
#include "mediacmdblock.h"
#include "renderthread.h"
#include "timecode.h"

#include <felmar.h>

#include <QApplication>
#include <QTimer>

#include <cstring>

namespace {

constexpr uint32_t kTimecodeType = 0x32102;
constexpr int kStateStopped = AV_STATE_STOP;
constexpr int kReopenSetupMs = 100;

// The integer handle is widened through uintptr_t to pointer size first; a handle of 0 becomes a
// null pointer.
void *channelHandle()
{
    return reinterpret_cast<void *>(uintptr_t(g_dChanInt));
}

} // namespace

void QScopeView::onFrameTimeout()
{
    FRAME_INFO info;
    // The whole struct is cleared because the comparison below is bytewise: padding or fields that
    // avFrame leaves alone would otherwise differ at random and signal a change that did not
    // happen.
    std::memset(&info, 0, sizeof info);
    if (g_dChanInt == 0)
        return;
    avFrame(g_dChanInt, 1, 0, &info, 0);
    if (std::memcmp(&info, &m_frameInfo, sizeof info) == 0)
        return;
    // Kept as the base for the next poll, so changeFrameInfo is emitted only when some byte of the
    // info has changed.
    m_frameInfo = info;
    emit changeFrameInfo(info);
}

// Sends a stop when the channel is not stopped and the freeze mode reads 0. The freeze mode is
// asked for first; its answer comes back in cmd and is looked at only after the status check.
void QScopeView::onStateTimeout()
{
    if (!mainWindowInitialised())
        return;
    MEDIACMD cmd = mediaCmdGet(MCV_FREEZE_MODE, MCMD_MASK_VALUE);
    avSetMode(&g_dChanInt, &cmd);
    if (avStatus(g_dChanInt, g_dwVidChan, 1) == kStateStopped)
        return;
    if (cmd.value != 0)
        return;
    stoprec();
}

void QScopeView::stoprec()
{
    MEDIACMD cmd = mediaCmdOf(MCMD_STOP);
    SetMode(&cmd);
}

void QScopeView::pause()
{
    MEDIACMD cmd = mediaCmdOf(MCMD_PAUSE);
    SetMode(&cmd);
}

// The answer is read from the command itself after SetMode. The command is a member, so it holds
// the last query until the next call replaces it.
int QScopeView::value(unsigned int valueId)
{
    std::memset(&m_valueCmd, 0, sizeof m_valueCmd);
    m_valueCmd = mediaCmdGet(valueId, 0);
    SetMode(&m_valueCmd);
    return m_valueCmd.value;
}

void QScopeView::onLtcFrame(QString text) { setLtcFrame(text); }
void QScopeView::onVitcFrame(QString text) { setVitcFrame(text); }

void QScopeView::setLtcFrame(QString text)
{
    m_ltc = text;
    updateTimecode();
}

void QScopeView::setVitcFrame(QString text)
{
    m_vitc = text;
    updateTimecode();
}

void QScopeView::setRP188LtcFrame(QString text)
{
    m_rp188Ltc = text;
    updateTimecode();
}

void QScopeView::setRP188VitcFrame(QString text)
{
    m_rp188Vitc = text;
    updateTimecode();
}

// Turns the frame number into text and passes it to the text overload, which stores it and
// rebuilds the combined line.
void QScopeView::setLtcFrame(unsigned int frame)
{
    char text[64] = {};
    tc2String(frame, kTimecodeType, text);
    setLtcFrame(QString("%1").arg(QString::fromLatin1(text)));
}

void QScopeView::setVitcFrame(unsigned int frame)
{
    char text[64] = {};
    tc2String(frame, kTimecodeType, text);
    setVitcFrame(QString("%1").arg(QString::fromLatin1(text)));
}

void QScopeView::updateTimecode()
{
    // The four texts go in with one arg call, so a percent sign inside one of them is not taken
    // for a place marker. A source that has set no text yet shows as blank.
    m_timecode = QString("LTC: %1, VITC: %2, RP188 LTC: %3, RP188 VITC: %4")
                     .arg(m_ltc, m_vitc, m_rp188Ltc, m_rp188Vitc);
}

void QScopeView::onSignalFormatSwitching()
{
    if (m_formatSwitching)
        return;
    // Besides ignoring repeated signals, the flag stops ensureVideo from showing the container
    // again until onSignalFormatSwitched clears it.
    m_formatSwitching = true;
    if (m_container && !m_container->isHidden())
        m_container->hide();
}

void QScopeView::onSignalFormatSwitched()
{
    // Must be cleared before ensureVideo at the end, which would otherwise leave the container
    // hidden.
    m_formatSwitching = false;
    if (m_container) {
        // The height can be negative, and only its size counts here: -1080 becomes 1080. Without
        // this the unsigned cast would give a huge number.
        const int height = m_channelVid.height < 0 ? -m_channelVid.height : m_channelVid.height;
        m_container->SetVideoSize(uint32_t(m_channelVid.width), uint32_t(height));
        m_container->SetVideoRateScale(m_channelVid.rate, m_channelVid.scale);
    }
    sigInit();
    // The board keeps its colour space across a format switch: sending the
    // stored one here made the same input read differently after a switch.
    ensureVideo(true);
}

// Does nothing while the view is closing, frozen or being sized. The panels are updated only on
// refresh, but a visible hex view gets new data on every call that passes the first check.
void QScopeView::ensureVideo(bool refresh)
{
    if (m_closing || (m_render && m_render->isFrozen()) || m_sizing)
        return;
    if (m_container) {
        if (m_container->isHidden() && !m_formatSwitching)
            m_container->show();
        if (refresh)
            for (int i = 0; i < 6; ++i)
                panel(i)->updateVideo();
    }
    if (!m_frameData->isHidden())
        m_frameData->updateData();
}

void QScopeView::updateFrameSize()
{
    // A non-zero result from avGetInfo counts as failure; the container and the hex view then keep
    // their previous size and range.
    if (g_dChanInt == 0 || avGetInfo(&g_dChanInt, g_dwVidChan, AV_INFO_VIDEO, &m_channelVid) != 0)
        return;
    const int height = m_channelVid.height < 0 ? -m_channelVid.height : m_channelVid.height;
    m_container->SetVideoSize(uint32_t(m_channelVid.width), uint32_t(height));
    m_container->SetVideoRateScale(m_channelVid.rate, m_channelVid.scale);
    m_frameData->setRange(m_channelVid.width, height);
}

long QScopeView::updateScopeSize()
{
    m_render->sizeKVDraw(size());
    updateFrameSize();
    // With no channel open this is the width held from before, since updateFrameSize returns
    // without asking.
    return m_channelVid.width;
}

// Takes the panels off the channel and stops the timers before the channel is reset, so neither
// works with it meanwhile. Each call needs one afterReopen, because Qt stacks override cursors and
// the wait cursor stays until it is restored.
void QScopeView::beforeReopen()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int i = 0; i < 6; ++i)
        panel(i)->setChannel(nullptr);
    MEDIACMD cmd = mediaCmdSet(MCV_RENDER_ENABLE, 0, MCMD_MASK_VALUE);
    SetMode(&cmd);
    StopTimers();
    pause();
}

void QScopeView::afterReopen()
{
    StartTimers();
    QApplication::restoreOverrideCursor();
    sigInit();
    stoprec();
    delayedReposition();
    // Every panel drops its old texture before the first one gets the channel back. The handle is
    // read only now, after the reset, so the panels receive the current one.
    for (int i = 0; i < 6; ++i)
        panel(i)->clearTexture();
    for (int i = 0; i < 6; ++i)
        panel(i)->setChannel(channelHandle());
    emit pushAvSyncPos();
}

void QScopeView::reinitializeChannel()
{
    beforeReopen();
    m_render->resetKVDraw();
    afterReopen();
}

void QScopeView::reinitializeChannelAndReopenSetup(
    DWORD a1, DWORD a2, DWORD a3, DWORD a4, DWORD a5, DWORD a6, DWORD a7, DWORD a8, DWORD a9, DWORD a10,
    DWORD a11, DWORD a12, DWORD a13, DWORD a14, DWORD a15, DWORD a16, DWORD a17, DWORD a18, DWORD a19,
    DWORD a20, DWORD a21)
{
    beforeReopen();
    m_render->resetKVDraw(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18,
                          a19, a20, a21);
    afterReopen();
    // The owner is the timer's context, so nothing runs if it is destroyed within the delay. The
    // slot is looked up by name at run time, so renaming showSetup() there would still compile but
    // no longer open the window.
    if (QObject *owner = parent())
        QTimer::singleShot(kReopenSetupMs, owner, SLOT(showSetup()));
}
