// AC-3 and E-AC-3 frames of the GXF reader decoded by the plug-ins' audio
// codec wrapper.
#ifndef GXFAC3CODEC_H
#define GXFAC3CODEC_H

#include "gxfaudio.h"

// A decoder for one channel pair: 16-bit stereo at 48 kHz. NULL when the
// process offers no AC-3 decoder.
std::unique_ptr<GxfAC3Decoder> gxfMakeAC3Decoder();

#endif
