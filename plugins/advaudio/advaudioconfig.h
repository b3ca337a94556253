// Configuration values of the advanced-audio object.
#ifndef ADVAUDIOCONFIG_H
#define ADVAUDIOCONFIG_H

#include <cstdint>

constexpr char kAdvAudioKey[] = "Orvanta\\PlugIns\\KVAdvAudio";

// Reads a DWORD under a key of the shared tree; when it is missing the
// fallback is returned and, with writeBack, written there.
uint32_t advAudioConfig(const char *key, const char *name, uint32_t fallback, bool writeBack);

#endif
