// What a file no plug-in takes holds, or what is wrong with it, where its
// first bytes tell, so that the refusal can name it.
#pragma once

#include <string>

// e.g. "Wave64", "wave with A-law samples", "AIFF"; "" when unknown.
std::string unreadableFormat(const std::string &path);
// Why the samples of a wave file of PCM or float samples are not read, by
// the rule every reader here shares, e.g. "its fmt chunk names frames of 5
// bytes for 2 channels of 24 bits"; "" when they are or it is no such file.
std::string waveHeaderFault(const std::string &path);
