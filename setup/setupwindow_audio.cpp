// The set-up window's audio options: input, meter scale, channel count,
// monitored pair and the computer speakers.
#include "setupwindow.h"

#include "audiochannelcount.h"

#include <boardgateway.h>
#include <mediacmdblock.h>
#include <settingsvmo.h>
#include <zivereraz.h>

#include <QComboBox>

void QSetupWindow::setAudioInput(int index)
{
    m_audioInputValue = itemValue(m_audioInput, index);
    setValue(MCV_AUDIO_INPUT, m_audioInputValue, true);
}

void QSetupWindow::setAudioScale(int index)
{
    setIntViremo("audioScaleType", int(itemValue(m_audioScale, index)));
    emit audioScaleChanged();
}

void QSetupWindow::setAudioChannels(int channels)
{
    const uint32_t mask = audiochannels::mask(channels);
    MEDIACMD cmd = mediaCmdSet(MCV_AUDIO_CHANNELS, int32_t(mask), MCMD_VALID_VALUECMD);
    SetMode(&cmd);
    g_dwAudChan = mask;
    emit resetChannel();
}

void QSetupWindow::setAudioPair(int pair)
{
    MEDIACMD cmd = mediaCmdSet(MCV_AUDIO_MONITOR_PAIR, pair, MCMD_VALID_VALUECMD);
    SetMode(&cmd);
}

void QSetupWindow::onChannelCount(int channels)
{
    // The reopen may run nested events; a second click then does nothing.
    // The count in force again (its radio clicked once more) is no change:
    // a reopen would only make the scopes blink.
    if (m_channelBusy || audiochannels::mask(channels) == g_dwAudChan)
        return;
    m_channelBusy = true;
    setIntViremo("AudioChannels", channels);
    setAudioChannels(channels);
    m_channelBusy = false;
}

void QSetupWindow::onPair(int pair)
{
    if (m_pairBusy)
        return;
    m_pairBusy = true;
    setIntViremo("AudioPair", pair);
    setAudioPair(pair);
    m_pairBusy = false;
}

void QSetupWindow::onAudio8() { onChannelCount(8); }
void QSetupWindow::onAudio16() { onChannelCount(16); }
void QSetupWindow::onAudio12() { onPair(0); }
void QSetupWindow::onAudio34() { onPair(1); }
void QSetupWindow::onAudio56() { onPair(2); }
void QSetupWindow::onAudio78() { onPair(3); }
void QSetupWindow::onAudio9A() { onPair(4); }
void QSetupWindow::onAudioBC() { onPair(5); }
void QSetupWindow::onAudioDE() { onPair(6); }
void QSetupWindow::onAudioFG() { onPair(7); }

void QSetupWindow::onPlayAudioComputerSpeakers(bool on)
{
    uint32_t flag = on ? 1 : 0;
    kvCFGValueDword(KVCFG_SHARED, "HKX\\Advanced\\AvHAL", "PlayAudioComputerSpeakers", &flag, KVCFG_WRITE);
    kvCFGSave(KVCFG_SHARED, nullptr, 0);
    emit resetChannel();
}
