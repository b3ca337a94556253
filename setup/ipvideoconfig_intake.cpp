// The IP video dialog's intake of a channel's session description from the
// NMOS side, and the change notification it gives the I/O service 100 ms
// after the last intake for that channel.
#include "ipvideoconfig.h"

#include "ipclocktext.h"

#include <zivereraz.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTimer>

#include <cstdlib>

namespace {

constexpr int kChannels = 8;
constexpr int kNotifyDelayMs = 100;
constexpr uint32_t kEventAccess = 0xC0000000u;

} // namespace

void QIPVideoConfig::onSendSdp(void *buffer, int size, int channel, bool send)
{
    // The slot owns the buffer: it is copied and released before anything
    // can return early.
    QByteArray text;
    const bool sizeOk = buffer && size > 0 && size <= kMaxSdpBytes;
    if (sizeOk)
        text = QByteArray(static_cast<const char *>(buffer), size);
    std::free(buffer);
    if (!sizeOk) {
        ErrOut("NMOS SDP intake refused: %d bytes (at most %d)\n", size, kMaxSdpBytes);
        return;
    }
    if (channel < 0 || channel >= kChannels || channel >= channelCombo->count()) {
        ErrOut("NMOS SDP intake refused: channel %d is not one of the dialog's channels\n", channel);
        return;
    }

    const int remembered = channelCombo->currentIndex();
    QTimer *timer = nullptr;
    if (!overrideNmosBox->isChecked()) {
        if (!m_nmosTimers[channel]) {
            m_nmosTimers[channel] = new QTimer(this);
            m_nmosTimers[channel]->setSingleShot(true);
            m_nmosTimers[channel]->setInterval(kNotifyDelayMs);
            connect(m_nmosTimers[channel], &QTimer::timeout, this, [this, channel] { nmosEventTimeout(channel); });
        }
        timer = m_nmosTimers[channel];
        timer->stop();
    }
    channelCombo->setCurrentIndex(channel);
    m_nmosDirection[channel] = send ? 't' : 'r';
    applySdp(text);
    loadData();
    if (timer)
        timer->start();
    channelCombo->setCurrentIndex(remembered);
}

void QIPVideoConfig::nmosEventTimeout(int channel)
{
    if (channel < 0 || channel >= kChannels)
        return;
    const QByteArray name = ipclock::nmosEventName(channel, m_nmosDirection[channel] == 't');
    const KVHANDLE event = kvOSOpenEvent(kEventAccess, 0, name.constData());
    if (event == KVOS_INVALID_HANDLE || event == 0)
        return;
    kvOSSetEvent(event);
    kvOSCloseEvent(event);
}
