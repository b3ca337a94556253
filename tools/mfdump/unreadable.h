// What a file no plug-in takes holds, where its first bytes tell, so that
// the refusal can name it.
#pragma once

#include <string>

// e.g. "RF64 wave", "wave with A-law samples", "AIFF"; "" when unknown.
std::string unreadableFormat(const std::string &path);
