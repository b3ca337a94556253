#pragma once

// The open channel's video and audio records, filled by avGetInfo whenever
// the channel is opened or its format re-read. GUI thread only.

#include <hkxrecords.h>

extern HKXVIDEO m_channelVid;
extern HKXAUDIO m_channelAud;

// The input's bit depth (MCV_BIT_DEPTH): 8 or 10, -1 without a channel.
int getBitCount();
