// What the IP pages share: whether the board has an IP input, the video
// flow and the format its flows carry.
#pragma once

#include "engine/boardfacts.h"

#include <string>

namespace felmar {

// The receive video flow of an IP board with a signal; null when there is
// no IP input, with the reason in *why.
const FlowFacts *ipVideoFlow(const BoardFacts &board, std::string *why);
// The flows' format: the set-up's when it names one, else the input's.
VIDSIGNALRASTER ipRaster(const BoardFacts &board);
std::string ipFormatName(const BoardFacts &board);
std::string addressText(const std::string &address, uint32_t port);

} // namespace felmar
