// What the board answers about its input at one moment, as the status view
// and the IP set-up read it: taken under the board's lock with the engine's
// clock (boardfacts.cpp) and handed to the status, IP and stream pages, so
// that a page and the program's own views never disagree.
#pragma once

#include "video/picturefacts.h"

#include <zedarezadu_sim.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace felmar {

// A timecode answer: frame number (-1: none), user bits and timecode type.
struct TimecodeFacts {
    int32_t frame = -1;
    uint32_t userBits = 0;
    uint32_t type = 0;
};

// One flow of the IP set-up as the board answers it.
struct FlowFacts {
    enum class Kind { Video, Audio, Anc } kind = Kind::Video;
    int number = 0; // audio flows count from 0
    std::string source, destination, interface;
    uint32_t sourcePort = 0, destinationPort = 0, flags = 0;
    uint32_t channels = 0; // audio: channels per flow
};

struct BoardFacts {
    uint32_t nowMs = 0;           // the board's clock
    bool signal = false;
    uint32_t lostForMs = 0;       // without a signal: since it was lost (or the board started)
    int32_t inputFormat = -1;     // MCV_INPUT_SIGNAL
    std::string inputName;
    std::string faultInput, faultReason; // the chosen input that cannot play, and why
    int32_t systemFormat = -1;    // MCV_SIGNAL_FORMAT
    std::string systemName;
    VIDSIGNALRASTER raster{};     // of the input (the system's without one)
    int32_t videoInput = 0;       // MCV_VIDEO_INPUT: 0x100 SDI, 0x4000 second SDI, 0x100000 HDMI
    int32_t bitDepth = 0;         // MCV_BIT_DEPTH
    int32_t vpid = -1;            // MCV_VPID value2, link A (-1: none)
    int32_t vpidB = -1;           // value3, link B
    int32_t referenceCode = 0;    // MCV_REFERENCE_STATUS value2
    bool referenceLocked = false; // its value is not -1
    std::string referenceText;
    TimecodeFacts ltc, vitc, atcLtc, atcVitc;
    int32_t afd = 0, afdCode = 0, afdBar = 0;   // MCV_AFD value, value3, value2
    unsigned audioChannels = 0;   // the channels the input's sound carries
    uint64_t soundGaps = 0;       // takes of a media file's sound that came short
    std::string ancFile;          // the script's file that answers the ancillary data instead of the frame's packets
    // The colour the board is set to show in (the set-up's Primaries and
    // Transfer, MCV_COLOR_SPACE), and a file's picture as it came and was
    // put on the raster (null for the board's own pictures).
    int32_t colourSpace = 0, colourTransfer = 0;
    std::shared_ptr<const PictureFacts> picture;
    // The IP back end.
    bool ipBoard = false;
    std::string ipSource;
    uint32_t clockType = 0, clockDomain = 0;
    uint32_t ipFormat = 0; // the flows' video format ("SignalFormat" of the set-up), 0: the input's
    std::vector<FlowFacts> flows; // receive flows with an address set
};

} // namespace felmar
