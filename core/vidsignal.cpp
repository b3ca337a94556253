/*
 * Keeps the signal's geometry in globals that start at zero or empty and hold their last value
 * until set again. One board query replaces both line offsets and the interlace flag together,
 * while the pixel offset and active region come from callers. The getters only return or compare
 * what is stored, so they never query the board.
 */
#include "vidsignal.h"

#include "boardgateway.h"
#include "mediacmdblock.h"

#include <algorithm>

int32_t g_vidSignalLineOffset = 0;
int32_t g_vidSignalIOffset = 0;
bool g_vidSignalInterlaced = false;
int64_t m_vidSignalPixelOffset = 0;
QRect g_activeRegion;

namespace {

constexpr int32_t kInterlacedBit = 0x100;

} // namespace

bool initVidSignalLineOffset()
{
    MEDIACMD cmd = mediaCmdGet(MCV_FIELD_LINE_OFFSETS, 0);
    SetMode(&cmd);

    // Without a channel the defaults stay: both offsets -1, interlaced.
    const int32_t first = cmd.value2;
    const int32_t second = cmd.value3;
    const bool interlaced = (cmd.extra2 & kInterlacedBit) != 0;
    // Compared before the globals are overwritten below; afterwards no difference would be left to
    // report.
    const bool changed = first != g_vidSignalLineOffset || second != g_vidSignalIOffset
                         || interlaced != g_vidSignalInterlaced;
    g_vidSignalLineOffset = first;
    g_vidSignalIOffset = second;
    g_vidSignalInterlaced = interlaced;
    return changed;
}

long vidSignalLineOffset()
{
    return g_vidSignalLineOffset;
}

long vidSignalIOffset()
{
    return g_vidSignalIOffset;
}

long vidSignalMinOffset()
{
    return std::min(g_vidSignalLineOffset, g_vidSignalIOffset);
}

long vidSignalMaxOffset()
{
    return std::max(g_vidSignalLineOffset, g_vidSignalIOffset);
}

bool vidSignalInterlaced()
{
    return g_vidSignalInterlaced;
}

void setVidSignalPixelOffset(long offset)
{
    m_vidSignalPixelOffset = offset;
}

long vidSignalPixelOffset()
{
    return long(m_vidSignalPixelOffset);
}

void setActiveRegion(int left, int right, int top, int bottom)
{
    // QRect counts both corners as inside: left 0 and right 1919 give a width of 1920.
    g_activeRegion = QRect(QPoint(left, top), QPoint(right, bottom));
}

QRect getActiveRegion()
{
    return g_activeRegion;
}
