// What the audio scopes, the meters and the A/V sync display read from a
// panel's draw-flag word. A field left at 0 or holding a value outside its
// list takes the default named beside it, so no word can select a length,
// channel or table entry the board does not have.
#pragma once

#include "audio/avsync.h"
#include "audio/levels.h"
#include "audio/spectrum.h"

#include <cstddef>
#include <cstdint>

namespace felmar {

// A field without a value reads as the option panel's first-start choice:
// 1024 points, linear amplitude, linear frequency axis, mono.
struct SpectrumOptions {
    size_t length = 1024;                       // 256..2048; 0: 1024
    audio::Window window = audio::Window::None; // the function field
    bool logAmplitude = false;                  // no amplitude bit: linear
    bool octave = false;                        // no axis code: linear frequency
    bool stereo = false;                        // no channel bit: mono
    bool showResolution = false;
};
SpectrumOptions spectrumOptions(uint32_t flags);

enum class VectorMode { Lissajous, LissajousXY, Polar };
VectorMode vectorMode(uint32_t flags); // no mode bit: Lissajous

enum class HistogramScale { Linear, Sqrt, Cbrt, Log, RLog };
struct HistogramOptions {
    bool logAmplitude = false;                   // no amplitude bit: linear
    HistogramScale scale = HistogramScale::Linear;
};
HistogramOptions histogramOptions(uint32_t flags);

using audio::MeterScaleKind;
struct MeterOptions {
    MeterScaleKind scale = MeterScaleKind::Dbfs; // audio meters: 0 or unknown: dBFS
    bool transient = false;                      // audio meters
    int layoutChannels = 0;                      // surround: 6 (5.1), 8 (7.1), 0 none
    uint32_t config = 0;                         // surround: the channel order code
    unsigned offset = 0;                         // surround: first board channel, 0..10
};
MeterOptions meterOptions(int32_t type, uint32_t flags);

enum class SyncClock { Local, Ntp, Ptp };
enum class CaptureUnit { Direct, Metres, Feet };
struct AvSyncOptions {
    uint32_t patternCode = 0x03;
    audio::SyncPattern pattern = audio::SyncPattern::Black;
    audio::SyncTone tone = audio::SyncTone::Sine;
    SyncClock clock = SyncClock::Local;
    CaptureUnit unit = CaptureUnit::Direct;
    bool readQr = false;
    bool showPosition = true;
    bool absolute = false; // position in pixels, else percent
};
AvSyncOptions avSyncOptions(uint32_t flags);

// The capture distance in metres from the words the program sends (whole
// and hundredths, bounded to 0..999.99) in the unit of the options.
double captureMetres(const AvSyncOptions &o, uint32_t whole, uint32_t hundredths);

} // namespace felmar
