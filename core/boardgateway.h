#pragma once

// The program's one board channel and its gateway. SetMode and the two short
// forms send nothing while no channel is open; they keep no state and take
// no lock (the board layer serialises the blocks it receives).

#include "boardclient.h"
#include "vmoexport.h"

#include <mediacmd.h>

#include <cstdint>

// Handle of the capture channel, filled by avOpen; 0 while none is open.
extern uint64_t g_dChanInt;
// Channel masks of the open: video, audio and information channels.
extern uint32_t g_dwVidChan;
extern uint32_t g_dwAudChan;
extern uint32_t g_dwInfChan;

extern "C" VIREMO_EXPORT int64_t SetMode(MEDIACMD *cmd);

// The program's board client: its blocks go out through SetMode.
const board::Client &boardClient();

// Sets one value (MCMD_SET_VALUE, value in `value`); 0 without a channel.
int qtValueSet(unsigned int valueId, unsigned int value);
// Reads one value (MCMD_GET_VALUE): the answered `value`, with `value2` and
// `value3` written through the pointers that are not null. Without a channel
// 0, and for an answer of 0xFFFFFFFF that; nothing is written in both cases.
unsigned int qtValueGet(unsigned int valueId, unsigned int *value2, unsigned int *value3);

// The values a newly opened channel starts with besides its video delay.
enum ChannelStartValue : unsigned {
    kStartGenlock = 0x1,  // output genlock source 64
    kStartModeWord = 0x2, // mode word 3
    kStartVBlank = 0x4,   // vertical-blank handling 3
};
// Sends a newly opened channel its starting values through SetMode, in one
// block: the video delay (framesToDelay in `value2`), then the values `which`
// names, in the order of ChannelStartValue. Each later send keeps the words
// of the earlier ones it does not set; nothing goes out without a channel.
void sendChannelStartValues(uint32_t framesToDelay, unsigned which);
