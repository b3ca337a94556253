// Signal format codes: a raster family in the upper 24 bits and a rate byte
// in the low 8. The tables name each part; the simulator also takes its
// raster from them.
#include "zedarezadu_sim.h"

#include <cstdio>

namespace {

struct Family {
    uint32_t code;
    const char *name;
    uint32_t width, height;
    // Selects field or frame rate text. 1080PsF is marked true and shows field rates; the 2160PsF
    // rows are false and show frame rates.
    bool interlaced;
    // The two are equal in the rows that are not interlaced.
    int32_t fieldLine1, fieldLine2;
};

const Family kFamilies[] = {
    {0x112042, "NTSC", 720, 486, true, 21, 283},
    {0x11A042, "PAL", 720, 576, true, 23, 336},
    {0x1380B2, "1080i", 1920, 1080, true, 21, 584},
    {0x4380B2, "1080PsF", 1920, 1080, true, 21, 584},
    {0x2380B2, "1080p", 1920, 1080, false, 42, 42},
    {0x221090, "720p", 1280, 720, false, 26, 26},
    {0x2510C0, "2K 1556p", 2048, 1556, false, 1, 1},
    {0x2380C0, "DCI 1080p", 2048, 1080, false, 42, 42},
    {0x4640F0, "UHD 2160PsF", 3840, 2160, false, 42, 42},
    {0x2640F0, "UHD 2160p", 3840, 2160, false, 42, 42},
    {0x464100, "4K 2160PsF", 4096, 2160, false, 42, 42},
    {0x264100, "4K 2160p", 4096, 2160, false, 42, 42},
    {0x2650B6, "8K UHD 4320p", 7680, 4320, false, 42, 42},
    {0x2650B8, "8K 4320p", 8192, 4320, false, 42, 42},
};

struct Rate {
    uint8_t code;
    // Frames per second as a fraction, for interlaced rasters too: 30000/1001 is 29.97.
    uint32_t rate, scale;
    const char *frameText;   // frames per second
    const char *fieldText;   // fields per second of an interlaced raster
    // tcDayFrames counts timecode labels in a day, not elapsed frames: 23.98 has 24 * 86400 =
    // 2073600, while 29.97 has 2592000 less 108 dropped labels in each of 24 hours, 2589408.
    uint32_t tcType, tcDayFrames;
};

const Rate kRates[] = {
    {0x17, 24000, 1001, "23.98", "47.95", 128, 2073600},
    {0x18, 24, 1, "24", "48", 1, 2073600},
    {0x19, 25, 1, "25", "50", 8, 2160000},
    {0x1D, 30000, 1001, "29.97", "59.94", 4, 2589408},
    {0x1E, 30, 1, "30", "60", 2, 2592000},
    {0x2F, 48000, 1001, "47.95", "47.95", 128, 2073600},
    {0x30, 48, 1, "48", "48", 1, 2073600},
    {0x32, 50, 1, "50", "50", 16, 4320000},
    {0x3B, 60000, 1001, "59.94", "59.94", 32, 5178816},
    {0x3C, 60, 1, "60", "60", 64, 5184000},
};

const Family *findFamily(uint32_t format)
{
    for (const Family &f : kFamilies)
        if (f.code == format >> 8)
            return &f;
    return nullptr;
}

const Rate *findRate(uint32_t format)
{
    for (const Rate &r : kRates)
        if (r.code == (format & 0xFF))
            return &r;
    return nullptr;
}

} // namespace

extern "C" {

char *vidSignalFormatToStr20(uint32_t format, char *text)
{
    if (!text)
        return text;
    // The caller's buffer must hold this many bytes; snprintf cuts a longer text and still ends it
    // with a zero.
    const size_t bytes = VID_SIGNAL_FORMAT_TEXT_CHARS + 1;
    const Family *family = findFamily(format);
    const Rate *rate = findRate(format);
    // Both parts must be known, or the whole code is shown in hexadecimal. 0x1380B21D gives "1080i
    // 59.94" and 0x2380B21D gives "1080p 29.97".
    if (family && rate)
        std::snprintf(text, bytes, "%s %s", family->name,
                      family->interlaced ? rate->fieldText : rate->frameText);
    else
        std::snprintf(text, bytes, "Format %08X", format);
    return text;
}

int vidSignalFormatRaster(uint32_t format, VIDSIGNALRASTER *raster)
{
    const Family *family = findFamily(format);
    const Rate *rate = findRate(format);
    // Tested before the first write, so a failure leaves the raster untouched. The parts are
    // looked up separately, so any listed family is accepted with any listed rate.
    if (!raster || !family || !rate)
        return -1;
    raster->width = family->width;
    raster->height = family->height;
    raster->rate = rate->rate;
    raster->scale = rate->scale;
    raster->interlaced = family->interlaced;
    raster->fieldLine1 = family->fieldLine1;
    raster->fieldLine2 = family->fieldLine2;
    raster->tcType = rate->tcType;
    raster->tcDayFrames = rate->tcDayFrames;
    return 0;
}

} // extern "C"
