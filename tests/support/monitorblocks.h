#pragma once

// One set of picture-monitor parameters away from the settings dialog's
// starting values, and the block each offered mode sends with it, written
// as the board's journal records a set: what the program's settings dialog
// and scopedump both send for those parameters.

#include <mediacmd.h>

#include <cstdio>
#include <string>

namespace monitorblocks {

// The parameters as scopedump takes them. The dialog's controls hold the
// same: Luma 25.3 %, Chroma 40.1 %, High Luma 0.7, Low Luma 0.1, Smoothing
// 0.25, Opacity 0.75, Intensity 0.3, Brightness 1.5, Contrast 2,
// Saturation 0.5, Warmth 0.2, Gamma 0.8, Hue Diff 0.4, Sat Diff 0.3,
// Lightness 0.2; Interlaced, Flip and Invert checked, Flop and Full Range
// not; Ultimatte; the colour #123456; the file below.
inline const char kFile[] = "/no/such/key.yuv";
inline const char kScopedumpParams[] =
    "--param luma=25.3 --param chroma=40.1 --param highluma=0.7 --param lowluma=0.1 --param smoothing=0.25 "
    "--param opacity=0.75 --param intensity=0.3 --param brightness=1.5 --param contrast=2 --param saturation=0.5 "
    "--param warmth=0.2 --param gamma=0.8 --param huediff=0.4 --param satdiff=0.3 --param lightness=0.2 "
    "--param interlaced=1 --param flip=1 --param flop=0 --param invert=1 --param fullrange=0 "
    "--param keytype=ultimatte --param colour=#123456 --param file=/no/such/key.yuv";

struct Sent {
    int mode;
    const char *line;
};
// clang-format off
inline const Sent kSent[] = {
    {0, "set id=64018 mask=0x10010040 extra1=2147483647 extra2=-1 extra3=-1 index=-1 value=0 value2=-1 value3=-1 text="},
    {1, "set id=64018 mask=0x10010040 extra1=2147483647 extra2=-1 extra3=-1 index=-1 value=1 value2=-1 value3=-1 text="},
    {2, "set id=64018 mask=0x10010040 extra1=2147483647 extra2=-1 extra3=-1 index=-1 value=2 value2=-1 value3=-1 text="},
    {3, "set id=64018 mask=0x10010040 extra1=2147483647 extra2=-1 extra3=-1 index=-1 value=3 value2=-1 value3=-1 text="},
    {4, "set id=64018 mask=0x10010040 extra1=2147483647 extra2=-1 extra3=-1 index=-1 value=4 value2=-1 value3=-1 text="},
    {5, "set id=64018 mask=0x10010140 extra1=2147483647 extra2=-1 extra3=-1 index=-1 value=5 value2=2530 value3=-1 text="},
    {6, "set id=64018 mask=0x10010140 extra1=2147483647 extra2=-1 extra3=-1 index=-1 value=6 value2=4010 value3=-1 text="},
    {7, "set id=64018 mask=0x10010150 extra1=-15584170 extra2=-1 extra3=-1 index=-1 value=7 value2=45875300 value3=-1 text="},
    {9, "set id=64018 mask=0x10010040 extra1=2147483647 extra2=-1 extra3=-1 index=-1 value=9 value2=-1 value3=-1 text="},
    {10, "set id=64018 mask=0x10010140 extra1=2147483647 extra2=-1 extra3=-1 index=-1 value=10 value2=-15584170 value3=-1 text="},
    {13, "set id=64018 mask=0x10010570 extra1=500 extra2=200 extra3=800 index=1 value=13 value2=1500 value3=2000 text="},
    {14, "set id=64018 mask=0x10010560 extra1=2147483647 extra2=-1 extra3=-1 index=-1 value=14 value2=-1 value3=-1 text="},
    {16, "set id=64018 mask=0x10010140 extra1=2147483647 extra2=-1 extra3=-1 index=-1 value=16 value2=1 value3=-1 text="},
    {17, "set id=64018 mask=0x10010040 extra1=2147483647 extra2=-1 extra3=-1 index=-1 value=17 value2=-1 value3=-1 text="},
    {18, "set id=64018 mask=0x10012140 extra1=2147483647 extra2=-1 extra3=-1 index=-1 value=18 value2=750 value3=-1 text=2f6e6f2f737563682f6b65792e797576"},
    {19, "set id=64018 mask=0x10012550 extra1=250 extra2=-1 extra3=-1 index=-1 value=19 value2=700 value3=100 text=2f6e6f2f737563682f6b65792e797576"},
    {20, "set id=64018 mask=0x10012040 extra1=2147483647 extra2=-1 extra3=-1 index=-1 value=20 value2=-1 value3=-1 text=2f6e6f2f737563682f6b65792e797576"},
    {22, "set id=64018 mask=0x10012550 extra1=300 extra2=200 extra3=-1 index=-1 value=22 value2=-15584170 value3=400 text=2f6e6f2f737563682f6b65792e797576"},
    {23, "set id=64018 mask=0x10012540 extra1=2147483647 extra2=-1 extra3=-1 index=-1 value=23 value2=-15584170 value3=2 text=2f6e6f2f737563682f6b65792e797576"},
    {24, "set id=64018 mask=0x10010040 extra1=2147483647 extra2=-1 extra3=-1 index=-1 value=24 value2=-1 value3=-1 text="},
    {40, "set id=64018 mask=0x10010150 extra1=-15584170 extra2=-1 extra3=-1 index=-1 value=40 value2=300 value3=-1 text="},
};
// clang-format on

// A set block as the board's journal writes it (the text up to its last
// non-zero byte, in lower-case hex).
inline std::string journalLine(const MEDIACMD &b)
{
    char head[256];
    std::snprintf(head, sizeof head,
                  "set id=%u mask=0x%x extra1=%d extra2=%d extra3=%d index=%d value=%d value2=%d value3=%d text=",
                  b.valueId, b.validMask, b.extra1, b.extra2, b.extra3, b.index, b.value, b.value2, b.value3);
    std::string line = head;
    size_t end = sizeof b.text;
    while (end > 0 && b.text[end - 1] == 0)
        --end;
    for (size_t i = 0; i < end; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", unsigned(uint8_t(b.text[i])));
        line += hex;
    }
    return line;
}

} // namespace monitorblocks
