// scopedump --audio: what the board measures of a source's audio, as one
// JSON line per 100 ms of media time, computed as fast as it goes:
//   {"t":0.1,"rms":[16 words],"peak":[16 words],"loudness":[8 words]}
// rms and peak are the 16-bit level readings (65536 = full scale), loudness
// the eight meters' readings (hundredths below zero, 65535 for none, 65534
// for an over: above 0 LUFS) as set up under "HKX\Advanced\AudioMeters" of
// the configuration store; then each meter's figures as measured,
//   "momentary","short_term","integrated" (LUFS),"range" (LU),"true_peak"
// (dBTP): 8 numbers each, null where there is none. With an
// audio-meter scale in `meterFlags` (the draw flags' low three bits: 1
// dBFS, 2 SMPTE dBVU, 4 EBU dBVU) each line also carries
//   "scale":"SMPTE dBVU","rms_db":[16 levels],"peak_db":[16 levels]
// in that scale's units (one decimal; 0 VU is -20 dBFS on SMPTE, -18 dBFS
// on EBU).
#pragma once

#include <cstdint>
#include <cstdio>

// source: "bars75", "bars100", "ramp", "moving" (the test signals' tone), or
// a media file as "file:" + path or the path itself. seconds: media time to
// measure; 0 or less: the whole file, or 10 s of a test signal.
// 0 on success; otherwise one line on stderr names the fault and 1 returns.
int runAudioDump(const char *source, double seconds, FILE *out, uint32_t meterFlags = 0);
