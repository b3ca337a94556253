/*
 * Mirrors the board's binary answers as plain structs, so that one byte copy turns an answer into
 * named arrays, counts and boxes. readStructure fills a struct from whatever bytes arrived, and
 * graticulepaint.cpp hands that copy to the class's painter. An array is meant to be read together
 * with its count: capacityOf gives the array's length and boundedCount keeps the count inside it.
 * Field order and the reserved members hold the offsets in place, and the static_asserts stop the
 * build when a size or a listed offset changes.
 */
#pragma once

// The board layer's scope structures: the graticule of a panel's draw type
// as lines, boxes, counts and short texts in panel pixels. Offsets are the
// board's (little-endian, bytes from the start); every layout is checked
// below so that a change of a field moves nothing silently. The structures
// are board answers: read them only through readStructure, and clamp every
// count to its array with boundedCount.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// A box of 32-bit integers; right and bottom lie one past the box.
struct RECT {
    // The width is right - left without a + 1, as placed() in graticulepaint.cpp takes it; QRect's
    // right() is one less for the same box.
    int32_t left, top, right, bottom;
};

// A box of doubles; right and bottom lie one past the box.
struct tagRECTF {
    double left, top, right, bottom;
};

// A line of signed 64-bit integers.
struct KVVS_LINE {
    // As large as KVVS_LINEF, so swapping the two types in a struct passes every size and offset
    // check and only garbles the coordinates.
    int64_t x1, y1, x2, y2;
};

// A line of doubles.
struct KVVS_LINEF {
    double x1, y1, x2, y2;
};

struct KVVS_POINT {
    int64_t x, y;
};

// One colour target of the vectorscope: 14 lines drawn in order.
struct KVVS_COLOR {
    // No count goes with the 14 lines. Six targets take 6 x 448 = 2688 bytes, which puts boxes100
    // at 752 + 2688 = 3440.
    KVVS_LINE lines[14];
};

// Unlike the structs of the other graticules it carries no line counts, so an all-zero copy holds
// zero-length lines at the origin, not an empty list.
struct KVVS_VECTOR {
    uint8_t reserved0[56];
    int64_t radius;
    // Y stands before X, the reverse of KVVS_POINT. Both have the same type, so only the offset
    // check (64 and 72) notices a swap.
    int64_t centreY;
    int64_t centreX;
    uint8_t reserved1[320];
    KVVS_LINE axes[4];
    KVVS_LINE angleMarkers[4];
    KVVS_LINE centreLines[2];
    KVVS_LINE skinTone;
    KVVS_COLOR targets100[6];
    RECT boxes100[6];
    KVVS_COLOR targets75[6];
    RECT boxes75[6];
    // A row holds two characters and a terminator. readStructure adds no terminator, so a reader
    // has to stop at the row's end by itself.
    char labels[6][3];
    uint8_t reserved2[2];
    uint32_t colours[6];
    uint8_t reserved3[9508];
    KVVS_POINT stick[4];       // A, B, C, D
    KVVS_POINT stickTicks[5][2];
    // Comes after all the geometry, at 15936 + 10 x 16 = 16096: an answer that ends before it
    // reads as 0 here.
    int32_t hasLumaStick;
    uint8_t reserved4[12];
};

// Copied for both GRAT_WAVEFORM and GRAT_PLOT, so a change of layout or meaning reaches two
// painters.
struct KVVS_WAVEFORM {
    int32_t header[4];          // h0..h3: caption geometry
    uint8_t reserved0[16];
    double refWidth, refHeight; // the panel size the structure was made for
    KVVS_LINEF edges[2];
    KVVS_LINEF luma[50];
    KVVS_LINEF chroma[50];
    KVVS_LINEF common[50];
    uint32_t lumaCount, chromaCount, commonCount;
    // Three counts from 4912 end at 4924; these 4 bytes bring the doubles of dashLuma to the
    // 8-byte boundary at 4928.
    uint8_t reserved1[4];
    KVVS_LINEF dashLuma[50];
    KVVS_LINEF dashChroma[50];
    uint32_t dashLumaCount, dashChromaCount;
    KVVS_LINEF scale[50];       // the first 20 are drawn
    uint32_t scaleOn;
    uint8_t reserved2[4];
    KVVS_LINEF extraLuma[15];   // luma and RGB passes
    KVVS_LINEF extraChroma[15]; // Cb and Cr passes
    // One count follows both extra arrays. Their capacity is 15, not the 50 of the arrays above,
    // so bound it with the array that is read.
    int32_t extraCount;
    uint8_t reserved3[4];
    KVVS_LINEF six[6];
    uint32_t sixOn;
    // A text of 12 characters fills its row and leaves no terminator; read as a C string it would
    // run on into the next row.
    char lumaText1[50][12];
    char chromaText1[50][12];
    RECT lumaBox1[50];
    RECT chromaBox1[50];
    uint32_t lumaCount1, chromaCount1;
    char lumaText2[50][12];
    char chromaText2[50][12];
    RECT lumaBox2[50];
    RECT chromaBox2[50];
    uint32_t lumaCount2, chromaCount2;
    uint8_t caption;
    uint8_t reserved4[11];
    int32_t passStep;
    uint8_t reserved5[4];
};

struct KVVS_HISTOGRAM {
    int32_t header[4];
    uint8_t reserved0[32];
    KVVS_LINEF edges[2];
    KVVS_LINEF scaleA[50];
    KVVS_LINEF scaleB[50];
    // Follows two arrays of equal length, so the capacity of either one bounds it.
    uint32_t pairCount;
    uint8_t reserved1[4];
    KVVS_LINEF linesA[10];
    uint32_t linesACount;
    uint8_t reserved2[4];
    KVVS_LINEF linesB[6];
    uint32_t linesBCount;
    char tickText[50][9];
    // The texts take 50 x 9 = 450 bytes and end at 4294; two more bytes align tickColour at 4296.
    uint8_t reserved3[2];
    uint32_t tickColour[50];
    // The tick arrays for text, colour and box all have 50 entries. They must stay equally long
    // for one bounded count to serve all three.
    uint32_t tickCount;
    uint8_t reserved4[4];
    RECT tickBox[50];
    uint8_t reserved5[8];
    int32_t passStep;
    uint8_t reserved6[68];
};

struct KVVS_CIE {
    tagRECTF area;
    uint8_t reserved0[32];
    KVVS_LINEF gridA[50];
    KVVS_LINEF gridB[50];
    int32_t gridCount;
    uint8_t reserved1[4];
    KVVS_LINEF triangleA[11];
    KVVS_LINEF triangleB[11];
    // No padding follows, because char rows need no alignment: textA starts right behind, at 3980.
    int32_t triangleCount;
    char textA[50][9];
    char textB[50][9];
    int32_t labelCount;
    uint8_t reserved2[4];
    tagRECTF boxA[50];
    tagRECTF boxB[50];
    uint8_t reserved3[8];
};

struct KVVS_AUDIOSCOPE {
    RECT area;
    uint8_t reserved0[40];
    int32_t lineCount;
    uint8_t reserved1[4];
    KVVS_LINE lines[70];
    // Bounded by 16, the length of boxes and texts, and not by the 70 of lines.
    int32_t labelCount;
    RECT boxes[16];
    char texts[16][9];
    uint8_t reserved2[4];
};

// Each count stands before its array, as in KVVS_AUDMETER; in KVVS_WAVEFORM the counts come after
// theirs.
struct KVVS_BARGAMUT {
    uint8_t reserved0[16];
    uint32_t firstCount;
    uint8_t reserved1[4];
    KVVS_LINEF first[12];
    uint32_t secondCount;
    uint8_t reserved2[4];
    KVVS_LINEF second[60];
    int32_t redCount;
    uint8_t reserved3[4];
    KVVS_LINEF red[36];
    int32_t textCount;
    char texts[60][6];
    RECT boxes[60];
    uint8_t reserved4[28];
};

// Serves the audio, surround and loudness meters. At 117544 bytes it is large for a stack
// variable; copyOf makes it on the heap.
struct KVVS_AUDMETER {
    uint8_t reserved0[16];
    int32_t firstCount;
    uint8_t reserved1[4];
    KVVS_LINEF first[64];
    int32_t secondCount;
    uint8_t reserved2[4];
    KVVS_LINEF second[1440];
    int32_t yellowCount;
    uint8_t reserved3[4];
    KVVS_LINEF yellow[16];
    int32_t redCount;
    uint8_t reserved4[4];
    KVVS_LINEF red[16];
    // Lies ahead of the texts and boxes, so an answer cut off inside boxes keeps its full label
    // count while the labels past the cut have all-zero boxes.
    int32_t labelCount;
    char texts[1472][13];
    // The texts take 1472 x 13 = 19136 bytes and end at 68340; the doubles of boxes need 68344.
    uint8_t reserved5[4];
    tagRECTF boxes[1472];
    int32_t thirdCount;
    uint8_t reserved6[4];
    KVVS_LINEF third[65];
    uint8_t reserved7[8];
};

// One crosshair: type (0 plus marker, 1 line, 2 rectangle, 3 ellipse) and
// two points in panel pixels.
struct kvVector2 {
    int32_t type;
    int32_t x1, y1, x2, y2;
};

// Every offset below is a sum of these element sizes, so a wrong one shows here first.
static_assert(sizeof(RECT) == 16 && sizeof(tagRECTF) == 32 && sizeof(KVVS_LINE) == 32 &&
              sizeof(KVVS_LINEF) == 32 && sizeof(KVVS_POINT) == 16 && sizeof(KVVS_COLOR) == 448 &&
              sizeof(kvVector2) == 20);

// The total also covers the tail that no offset check sees: 16096 + 4 for hasLumaStick + 12
// reserved = 16112.
static_assert(sizeof(KVVS_VECTOR) == 16112);
static_assert(offsetof(KVVS_VECTOR, radius) == 56 && offsetof(KVVS_VECTOR, centreY) == 64 &&
              offsetof(KVVS_VECTOR, centreX) == 72 && offsetof(KVVS_VECTOR, axes) == 400 &&
              offsetof(KVVS_VECTOR, angleMarkers) == 528 && offsetof(KVVS_VECTOR, centreLines) == 656 &&
              offsetof(KVVS_VECTOR, skinTone) == 720 && offsetof(KVVS_VECTOR, targets100) == 752 &&
              offsetof(KVVS_VECTOR, boxes100) == 3440 && offsetof(KVVS_VECTOR, targets75) == 3536 &&
              offsetof(KVVS_VECTOR, boxes75) == 6224 && offsetof(KVVS_VECTOR, labels) == 6320 &&
              offsetof(KVVS_VECTOR, colours) == 6340 && offsetof(KVVS_VECTOR, stick) == 15872 &&
              offsetof(KVVS_VECTOR, stickTicks) == 15936 && offsetof(KVVS_VECTOR, hasLumaStick) == 16096);

static_assert(sizeof(KVVS_WAVEFORM) == 16544);
// Fields missing from the list are held by their neighbours: chromaCount has to fill 4916 to 4920,
// between lumaCount and commonCount.
static_assert(offsetof(KVVS_WAVEFORM, refWidth) == 32 && offsetof(KVVS_WAVEFORM, edges) == 48 &&
              offsetof(KVVS_WAVEFORM, luma) == 112 && offsetof(KVVS_WAVEFORM, chroma) == 1712 &&
              offsetof(KVVS_WAVEFORM, common) == 3312 && offsetof(KVVS_WAVEFORM, lumaCount) == 4912 &&
              offsetof(KVVS_WAVEFORM, commonCount) == 4920 && offsetof(KVVS_WAVEFORM, dashLuma) == 4928 &&
              offsetof(KVVS_WAVEFORM, dashChroma) == 6528 && offsetof(KVVS_WAVEFORM, dashLumaCount) == 8128 &&
              offsetof(KVVS_WAVEFORM, scale) == 8136 && offsetof(KVVS_WAVEFORM, scaleOn) == 9736 &&
              offsetof(KVVS_WAVEFORM, extraLuma) == 9744 && offsetof(KVVS_WAVEFORM, extraChroma) == 10224 &&
              offsetof(KVVS_WAVEFORM, extraCount) == 10704 && offsetof(KVVS_WAVEFORM, six) == 10712 &&
              offsetof(KVVS_WAVEFORM, sixOn) == 10904 && offsetof(KVVS_WAVEFORM, lumaText1) == 10908 &&
              offsetof(KVVS_WAVEFORM, chromaText1) == 11508 && offsetof(KVVS_WAVEFORM, lumaBox1) == 12108 &&
              offsetof(KVVS_WAVEFORM, chromaBox1) == 12908 && offsetof(KVVS_WAVEFORM, lumaCount1) == 13708 &&
              offsetof(KVVS_WAVEFORM, lumaText2) == 13716 && offsetof(KVVS_WAVEFORM, chromaText2) == 14316 &&
              offsetof(KVVS_WAVEFORM, lumaBox2) == 14916 && offsetof(KVVS_WAVEFORM, chromaBox2) == 15716 &&
              offsetof(KVVS_WAVEFORM, lumaCount2) == 16516 && offsetof(KVVS_WAVEFORM, caption) == 16524 &&
              offsetof(KVVS_WAVEFORM, passStep) == 16536);

static_assert(sizeof(KVVS_HISTOGRAM) == 5384);
static_assert(offsetof(KVVS_HISTOGRAM, edges) == 48 && offsetof(KVVS_HISTOGRAM, scaleA) == 112 &&
              offsetof(KVVS_HISTOGRAM, scaleB) == 1712 && offsetof(KVVS_HISTOGRAM, pairCount) == 3312 &&
              offsetof(KVVS_HISTOGRAM, linesA) == 3320 && offsetof(KVVS_HISTOGRAM, linesACount) == 3640 &&
              offsetof(KVVS_HISTOGRAM, linesB) == 3648 && offsetof(KVVS_HISTOGRAM, linesBCount) == 3840 &&
              offsetof(KVVS_HISTOGRAM, tickText) == 3844 && offsetof(KVVS_HISTOGRAM, tickColour) == 4296 &&
              offsetof(KVVS_HISTOGRAM, tickCount) == 4496 && offsetof(KVVS_HISTOGRAM, tickBox) == 4504 &&
              offsetof(KVVS_HISTOGRAM, passStep) == 5312);

static_assert(sizeof(KVVS_CIE) == 8096);
static_assert(offsetof(KVVS_CIE, gridA) == 64 && offsetof(KVVS_CIE, gridB) == 1664 &&
              offsetof(KVVS_CIE, gridCount) == 3264 && offsetof(KVVS_CIE, triangleA) == 3272 &&
              offsetof(KVVS_CIE, triangleB) == 3624 && offsetof(KVVS_CIE, triangleCount) == 3976 &&
              offsetof(KVVS_CIE, textA) == 3980 && offsetof(KVVS_CIE, textB) == 4430 &&
              offsetof(KVVS_CIE, labelCount) == 4880 && offsetof(KVVS_CIE, boxA) == 4888 &&
              offsetof(KVVS_CIE, boxB) == 6488);

static_assert(sizeof(KVVS_AUDIOSCOPE) == 2712);
static_assert(offsetof(KVVS_AUDIOSCOPE, lineCount) == 56 && offsetof(KVVS_AUDIOSCOPE, lines) == 64 &&
              offsetof(KVVS_AUDIOSCOPE, labelCount) == 2304 && offsetof(KVVS_AUDIOSCOPE, boxes) == 2308 &&
              offsetof(KVVS_AUDIOSCOPE, texts) == 2564);

static_assert(sizeof(KVVS_BARGAMUT) == 4848);
static_assert(offsetof(KVVS_BARGAMUT, firstCount) == 16 && offsetof(KVVS_BARGAMUT, first) == 24 &&
              offsetof(KVVS_BARGAMUT, secondCount) == 408 && offsetof(KVVS_BARGAMUT, second) == 416 &&
              offsetof(KVVS_BARGAMUT, redCount) == 2336 && offsetof(KVVS_BARGAMUT, red) == 2344 &&
              offsetof(KVVS_BARGAMUT, textCount) == 3496 && offsetof(KVVS_BARGAMUT, texts) == 3500 &&
              offsetof(KVVS_BARGAMUT, boxes) == 3860);

static_assert(sizeof(KVVS_AUDMETER) == 117544);
static_assert(offsetof(KVVS_AUDMETER, firstCount) == 16 && offsetof(KVVS_AUDMETER, first) == 24 &&
              offsetof(KVVS_AUDMETER, secondCount) == 2072 && offsetof(KVVS_AUDMETER, second) == 2080 &&
              offsetof(KVVS_AUDMETER, yellowCount) == 48160 && offsetof(KVVS_AUDMETER, yellow) == 48168 &&
              offsetof(KVVS_AUDMETER, redCount) == 48680 && offsetof(KVVS_AUDMETER, red) == 48688 &&
              offsetof(KVVS_AUDMETER, labelCount) == 49200 && offsetof(KVVS_AUDMETER, texts) == 49204 &&
              offsetof(KVVS_AUDMETER, boxes) == 68344 && offsetof(KVVS_AUDMETER, thirdCount) == 115448 &&
              offsetof(KVVS_AUDMETER, third) == 115456);

// The one reader of board bytes: a structure of the bytes that are there,
// zeros for the rest (a short answer reads as zero counts).
template <class T>
void readStructure(T &out, const void *bytes, size_t size)
{
    // memcpy into an object is defined only for such types; a member like std::string stops the
    // build here.
    static_assert(std::is_trivially_copyable_v<T>);
    // The zeros go in first because the copy may end early: 100 bytes for a KVVS_CIE leave the
    // other 7996 zero, gridCount among them.
    std::memset(&out, 0, sizeof out);
    // Null leaves the struct all zero. An answer longer than the struct loses its tail.
    if (bytes)
        std::memcpy(&out, bytes, size < sizeof out ? size : sizeof out);
}

// A count the board sent, clamped to its array's capacity; negative is 0.
template <class Count>
size_t boundedCount(Count count, size_t capacity)
{
    // A signed -1 cast to size_t would be huge and come out as the full capacity, so it is caught
    // before the cast. An unsigned count has no such test: 4294967295 in lumaCount gives 50.
    if constexpr (std::is_signed_v<Count>) {
        if (count <= 0)
            return 0;
    }
    return size_t(count) < capacity ? size_t(count) : capacity;
}

// N is deduced from the array itself, so a plain pointer does not compile. For rows of text it is
// the number of rows: 6 for char labels[6][3].
template <class T, size_t N>
constexpr size_t capacityOf(const T (&)[N])
{
    return N;
}
