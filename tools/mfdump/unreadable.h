// What a file no plug-in takes holds, or what is wrong with it, where its
// first bytes tell, so that the refusal can name it.
#pragma once

#include <string>

// e.g. "RF64 wave", "wave with A-law samples", "AIFF"; "" when unknown.
std::string unreadableFormat(const std::string &path);
// Why a wave file's header does not add up, e.g. "its block align of 5
// bytes does not fit 2 channels of 24 bits"; "" when it does or is no wave.
std::string waveHeaderFault(const std::string &path);
