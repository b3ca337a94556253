#pragma once

// Where the picture lies in the incoming signal: the first active line of
// each field, the interlace flag, the line-data view's pixel offset and the
// active picture region. Plain globals written and read on the GUI thread.

#include <QRect>

#include <cstdint>

extern int32_t g_vidSignalLineOffset;
extern int32_t g_vidSignalIOffset;
extern bool g_vidSignalInterlaced;
extern int64_t m_vidSignalPixelOffset;
extern QRect g_activeRegion;

// Reads the field line offsets of the input from the board layer; true when
// an offset or the interlace flag changed.
bool initVidSignalLineOffset();
long vidSignalLineOffset();
long vidSignalIOffset();
long vidSignalMinOffset();
long vidSignalMaxOffset();
bool vidSignalInterlaced();
void setVidSignalPixelOffset(long offset);
long vidSignalPixelOffset();
// Horizontal bounds first: left, right, top, bottom.
void setActiveRegion(int left, int right, int top, int bottom);
QRect getActiveRegion();
