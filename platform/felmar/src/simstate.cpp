/*
 * Derives what the simulated board reports from one shared State and the millisecond clock. No
 * frame counter is stored: frame number, arrival time and timecode are computed anew from the time
 * since clockOriginMs. The script's current entry and the stored format settle the input format
 * first, and clock rate and timecode follow from it. The engine pulls these values through a
 * callback that takes the state's lock itself, while the other helpers expect the caller to hold
 * it.
 */
#include "simstate.h"

#include "engine/engine.h"
#include "events/script.h"

#include <algorithm>
#include <cstring>

namespace felmar {

State &state()
{
    static State s;
    return s;
}

Engine &engine()
{
    // The callback locks a mutex that is not recursive, so a thread already holding it must not
    // make the engine ask for a tick.
    static Engine e([] {
        State &s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        Tick t;
        t.signal = hasSignal(s);
        t.frame = frameCount(s);
        t.frameTimeMs = frameTimeMs(s, t.frame);
        t.timecode = currentTimecode(s);
        t.raster = systemRaster(s);
        // The raster keeps the system format's size but takes the clock's rate, so that it agrees
        // with the frame number above.
        const VIDSIGNALRASTER clock = clockRaster(s);
        t.raster.rate = clock.rate;
        t.raster.scale = clock.scale;
        t.board = boardFacts(s, t.frame);
        return t;
    });
    return e;
}

// State holds a mutex and cannot be assigned as a whole, so a new field needs its own line here.
// handleCount keeps its value across a reset.
void resetState(State &s)
{
    s.board = 0;
    s.noBoard = false;
    s.inputFormat = FELMAR_SIM_DEFAULT_FORMAT;
    s.systemFormat = FELMAR_SIM_DEFAULT_FORMAT;
    s.clockOriginMs = vsyncGetCurMs();
    s.channels.clear();
    s.stored.clear();
    s.scripted.clear();
    s.region = Region{};
    s.journal.clear();
    s.journalCapacity = FELMAR_SIM_JOURNAL_DEFAULT;
    s.ip = IpBackEnd{};
    s.pageFacts = PageFactsCache{};
}

// The pointer leads into the vector, so it is lost once channels are added, removed or cleared.
Channel *findChannel(State &s, uint64_t handle)
{
    if (handle == 0)
        return nullptr;
    for (Channel &c : s.channels)
        if (c.handle == handle)
            return &c;
    return nullptr;
}

uint32_t inputFormatNow(const State &s)
{
    const script::Now now = script::timeline().now(vsyncGetCurMs());
    const uint32_t format = now.format.value_or(s.inputFormat);
    VIDSIGNALRASTER raster;
    // A format code the raster lookup does not know counts as no signal, just like a script entry
    // without one.
    if (!now.signal || format == FELMAR_SIM_NO_SIGNAL || vidSignalFormatRaster(format, &raster) != 0)
        return FELMAR_SIM_NO_SIGNAL;
    return format;
}

bool hasSignal(const State &s)
{
    // An input the board cannot play (a file it refused) is no signal,
    // never the input that played before.
    return inputFormatNow(s) != FELMAR_SIM_NO_SIGNAL && !engine().input().faulted();
}

VIDSIGNALRASTER rasterOf(uint32_t format)
{
    VIDSIGNALRASTER raster{};
    if (vidSignalFormatRaster(format, &raster) != 0)
        vidSignalFormatRaster(FELMAR_SIM_DEFAULT_FORMAT, &raster);
    return raster;
}

VIDSIGNALRASTER systemRaster(const State &s)
{
    return rasterOf(s.systemFormat);
}

VIDSIGNALRASTER clockRaster(const State &s)
{
    const uint32_t input = inputFormatNow(s);
    return rasterOf(input != FELMAR_SIM_NO_SIGNAL ? input : s.systemFormat);
}

uint32_t frameCount(const State &s)
{
    const VIDSIGNALRASTER r = clockRaster(s);
    // Subtracting in 32 bits stays right when the clock wraps: 5 less 0xFFFFFFFB gives 10.
    const uint64_t elapsedMs = uint32_t(vsyncGetCurMs() - s.clockOriginMs);
    return uint32_t(elapsedMs * r.rate / (uint64_t(r.scale) * 1000u));
}

uint32_t frameTimeMs(const State &s, uint32_t frame)
{
    const VIDSIGNALRASTER r = clockRaster(s);
    // Rounding up makes frameCount agree at the returned moment: at 30000/1001 frame 1 is due
    // after 33.37 ms and gets 34, as 33 would still count as frame 0.
    const uint64_t periodScaled = uint64_t(r.scale) * 1000u;
    // The first millisecond at which the frame counts as arrived.
    const uint64_t ms = (uint64_t(frame) * periodScaled + r.rate - 1) / r.rate;
    return s.clockOriginMs + uint32_t(ms);
}

int32_t currentTimecode(const State &s)
{
    if (!hasSignal(s))
        return -1;
    const VIDSIGNALRASTER r = clockRaster(s);
    // The input's timecode starts at one hour.
    const uint64_t start = r.tcDayFrames / 24;
    // A day of 2160000 frames starts at 90000, and the modulo returns to 0 after the last frame of
    // the day.
    return int32_t((start + frameCount(s)) % r.tcDayFrames);
}

void fillVideoRecord(const State &s, HKXVIDEO *video)
{
    const VIDSIGNALRASTER r = systemRaster(s);
    // Lines are padded to whole groups of 48 pixels in 128 bytes: 1920 pixels give 40 groups or
    // 5120 bytes, 1280 give 27 or 3456.
    const int32_t stride = int32_t((r.width + 47) / 48 * 128); // 10-bit 4:2:2, v210 packing
    std::memset(video, 0, sizeof *video);
    video->headerSize = sizeof *video;
    video->width = int32_t(r.width);
    video->height = int32_t(r.height);
    video->planes = 1;
    video->bitCount = 20;
    video->compression = HKX_FOURCC('v', '2', '1', '0');
    video->imageSize = uint32_t(stride) * r.height;
    video->streamType = HKX_FOURCC('v', 'i', 'd', 's');
    video->handler = video->compression;
    video->scale = r.scale;
    video->rate = r.rate;
    video->bufferSize = video->imageSize;
    video->quality = 0xFFFFFFFFu;
    video->frameRight = int32_t(r.width);
    video->frameBottom = int32_t(r.height);
    video->lineStride = stride;
    video->fieldFlags = r.interlaced ? HKXVIDEO_FIELDS_TWO : 0;
    char name[VID_SIGNAL_FORMAT_TEXT_CHARS + 1];
    std::strncpy(video->name, vidSignalFormatToStr20(s.systemFormat, name), sizeof video->name - 1);
}

void fillAudioRecord(const Channel &channel, uint32_t mask, HKXAUDIO *audio)
{
    constexpr uint32_t kRate = 48000;
    constexpr uint16_t kBytesPerSample = 3;
    // Mask 0x0F on a channel with 0x03 gives 2 channels and 6-byte blocks; no common bit still
    // gives one channel, so blockAlign is never 0.
    const uint32_t used = mask & channel.audioMask;
    const uint16_t channels = uint16_t(std::max(1, __builtin_popcount(used)));
    std::memset(audio, 0, sizeof *audio);
    audio->formatTag = 1;
    audio->channels = channels;
    audio->samplesPerSec = kRate;
    audio->bitsPerSample = kBytesPerSample * 8;
    audio->blockAlign = uint16_t(channels * kBytesPerSample);
    audio->avgBytesPerSec = kRate * audio->blockAlign;
    audio->streamType = HKX_FOURCC('a', 'u', 'd', 's');
    audio->scale = audio->blockAlign;
    audio->rate = audio->avgBytesPerSec;
    audio->bufferSize = audio->avgBytesPerSec;
    audio->quality = 0xFFFFFFFFu;
    audio->sampleSize = audio->blockAlign;
}

} // namespace felmar
