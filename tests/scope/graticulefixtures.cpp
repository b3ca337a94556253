/*
 * Builds one filled graticule structure for each scope type, with fixed coordinates that a drawing
 * test can look for. Every builder starts from zeroed memory, fills the first entries of some
 * arrays, sets the counts that go with them and hands ownership to the caller. Entries left alone
 * stay zero, so a count and its array have to be changed together.
 */
#include "graticulefixtures.h"

namespace fixtures {

namespace {

// Clears the padding along with the fields. Overwriting an object with zero bytes like this is
// valid only for plain data, so a structure that gains a member with a constructor can no longer
// use it.
template <class T>
std::unique_ptr<T> zeroed()
{
    auto s = std::make_unique<T>();
    std::memset(s.get(), 0, sizeof(T));
    return s;
}

KVVS_LINE iline(int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    // Braces reject narrowing, so this compiles only while the line's fields can hold a full
    // int64_t.
    return KVVS_LINE{x1, y1, x2, y2};
}

} // namespace

std::unique_ptr<KVVS_VECTOR> vector()
{
    auto s = zeroed<KVVS_VECTOR>();
    // The axes follow from these three values: 160 ± 100 gives 60 to 260 across, and 120 ± 100
    // gives 20 to 220 down.
    s->radius = 100;
    s->centreX = 160;
    s->centreY = 120;
    s->axes[0] = iline(60, 120, 260, 120);
    s->axes[1] = iline(160, 20, 160, 220);
    s->angleMarkers[0] = iline(160, 120, 230, 50);   // up right
    s->skinTone = iline(160, 120, 100, 60);          // up left
    // The four tables share one index: entry 2 is the target at (230, 120) with the label "B".
    // Reordering one means reordering them all.
    static const int kX[6] = {120, 200, 230, 200, 120, 90};
    static const int kY[6] = {60, 60, 120, 180, 180, 120};
    static const char *kNames[6] = {"R", "Mg", "B", "Cy", "G", "Yl"};
    static const uint32_t kColours[6] = {0x010000, 0x010001, 0x000001, 0x000101, 0x000100, 0x010100};
    for (int i = 0; i < 6; ++i) {
        const int x = kX[i], y = kY[i];
        s->targets100[i].lines[0] = iline(x - 6, y - 6, x + 6, y - 6);
        s->targets100[i].lines[1] = iline(x - 6, y + 6, x + 6, y + 6);
        s->targets75[i].lines[0] = iline(x - 3, y - 2, x + 3, y - 2);
        // The two boxes meet at the target's own height. For the first target, at (120, 60), the
        // upper one spans 46 to 60 and the lower one 60 to 74, both from x 128 to 150.
        s->boxes100[i] = RECT{x + 8, y - 14, x + 30, y};
        s->boxes75[i] = RECT{x + 8, y, x + 30, y + 14};
        setText(s->labels[i], kNames[i]);
        s->colours[i] = kColours[i];
    }
    s->hasLumaStick = 1;
    s->stick[0] = KVVS_POINT{280, 30};
    s->stick[1] = KVVS_POINT{300, 30};
    s->stick[2] = KVVS_POINT{280, 210};
    s->stick[3] = KVVS_POINT{300, 210};
    // Five ticks at y 30, 75, 120, 165 and 210 divide the stick evenly from its top to its bottom,
    // each ending at its left edge, x 280.
    for (int i = 0; i < 5; ++i)
        s->stickTicks[i][0] = KVVS_POINT{276, 30 + 45 * i}, s->stickTicks[i][1] = KVVS_POINT{280, 30 + 45 * i};
    return s;
}

std::unique_ptr<KVVS_WAVEFORM> waveform()
{
    auto s = zeroed<KVVS_WAVEFORM>();
    s->header[0] = 40;
    s->header[1] = 40;
    s->header[2] = 310;
    s->header[3] = 4;
    s->refWidth = kWidth;
    s->refHeight = kHeight;
    s->edges[0] = KVVS_LINEF{40, 4, 40, 76};
    s->edges[1] = KVVS_LINEF{310, 4, 310, 76};
    // Each line in this structure has a y of its own, so a line drawn from the wrong group can be
    // told by its row: 10, 30 and 50 here, 20 and 40 for chroma, 60 to 70 for the others.
    s->luma[0] = hline(40, 310, 10);
    s->luma[1] = hline(40, 310, 30);
    s->luma[2] = hline(40, 310, 50);
    s->lumaCount = 3;
    s->chroma[0] = hline(40, 310, 20);
    s->chroma[1] = hline(40, 310, 40);
    s->chromaCount = 2;
    s->common[0] = hline(40, 310, 70);
    s->commonCount = 1;
    s->dashLuma[0] = hline(40, 310, 60);
    s->dashLumaCount = 1;
    s->dashChroma[0] = hline(40, 310, 64);
    s->dashChroma[1] = hline(40, 310, 66);
    s->dashChroma[2] = hline(40, 310, 68);
    s->dashChromaCount = 3;
    setText(s->lumaText1[0], "100");
    s->lumaBox1[0] = RECT{2, 4, 36, 16};
    s->lumaCount1 = 1;
    setText(s->chromaText1[0], "+50");
    s->chromaBox1[0] = RECT{2, 34, 36, 46};
    s->chromaCount1 = 1;
    s->caption = 1;
    s->passStep = 78;
    return s;
}

std::unique_ptr<KVVS_HISTOGRAM> histogram()
{
    auto s = zeroed<KVVS_HISTOGRAM>();
    s->header[0] = 40;
    s->header[1] = 4;
    s->header[2] = 310;
    s->header[3] = 60;
    s->edges[0] = KVVS_LINEF{40, 4, 40, 60};
    s->edges[1] = KVVS_LINEF{310, 4, 310, 60};
    // A single count covers both arrays, so they are filled in pairs: at x 100 the first line runs
    // from 4 to 60 and the second continues it to 64.
    s->scaleA[0] = KVVS_LINEF{100, 4, 100, 60};
    s->scaleB[0] = KVVS_LINEF{100, 60, 100, 64};
    s->scaleA[1] = KVVS_LINEF{200, 4, 200, 60};
    s->scaleB[1] = KVVS_LINEF{200, 60, 200, 64};
    s->pairCount = 2;
    setText(s->tickText[0], "0");
    setText(s->tickText[1], "100");
    s->tickColour[0] = 3;  // Qt::white
    s->tickColour[1] = 7;  // Qt::red
    // Each box is centred on its scale line: 86 to 114 around 100, and 186 to 214 around 200.
    s->tickBox[0] = RECT{86, 62, 114, 76};
    s->tickBox[1] = RECT{186, 62, 214, 76};
    s->tickCount = 2;
    s->passStep = 78;
    return s;
}

std::unique_ptr<KVVS_CIE> cie()
{
    auto s = zeroed<KVVS_CIE>();
    s->area = tagRECTF{40, 10, 270, 230};
    s->gridA[0] = KVVS_LINEF{100, 10, 100, 230};
    s->gridB[0] = KVVS_LINEF{40, 170, 270, 170};
    s->gridCount = 1;
    setText(s->textA[0], "0.1");
    setText(s->textB[0], "");
    s->boxA[0] = tagRECTF{88, 216, 112, 230};
    s->labelCount = 1;
    // The second line starts where the first ends, at (230, 190), and one count covers the pair.
    s->triangleA[0] = KVVS_LINEF{150, 50, 230, 190};
    s->triangleB[0] = KVVS_LINEF{230, 190, 80, 200};
    s->triangleCount = 1;
    return s;
}

std::unique_ptr<KVVS_AUDIOSCOPE> audioScope()
{
    auto s = zeroed<KVVS_AUDIOSCOPE>();
    s->area = RECT{8, 8, 312, 220};
    s->lines[0] = iline(8, 8, 312, 8);
    // Halfway across the area, (8 + 312) / 2 = 160.
    s->lines[1] = iline(160, 8, 160, 220);
    s->lineCount = 2;
    s->boxes[0] = RECT{20, 222, 44, 238};
    setText(s->texts[0], "L");
    s->boxes[1] = RECT{276, 222, 300, 238};
    s->labelCount = 2;  // the second label has no text: drawn as a box
    return s;
}

std::unique_ptr<KVVS_BARGAMUT> barGamut()
{
    auto s = zeroed<KVVS_BARGAMUT>();
    // Each group has its own array and count, and its line sits at a different height, 230, 120 or
    // 200, so the groups stay distinguishable.
    s->first[0] = hline(0, 320, 230);
    s->firstCount = 1;
    s->second[0] = hline(0, 8, 120);
    s->secondCount = 1;
    s->red[0] = hline(0, 320, 200);
    s->redCount = 1;
    setText(s->texts[0], "R");
    s->boxes[0] = RECT{60, 4, 80, 20};
    s->textCount = 1;
    return s;
}

std::unique_ptr<KVVS_AUDMETER> audMeter()
{
    auto s = zeroed<KVVS_AUDMETER>();
    // The three groups differ in x, at 20, 60 and 100, while the yellow and red lines cross all of
    // them at y 60 and 30.
    s->first[0] = KVVS_LINEF{20, 20, 20, 220};
    s->firstCount = 1;
    s->second[0] = KVVS_LINEF{60, 20, 60, 220};
    s->secondCount = 1;
    s->third[0] = KVVS_LINEF{100, 20, 100, 220};
    s->thirdCount = 1;
    s->yellow[0] = hline(10, 300, 60);
    s->yellowCount = 1;
    s->red[0] = hline(10, 300, 30);
    s->redCount = 1;
    setText(s->texts[0], "-20");
    s->boxes[0] = tagRECTF{120, 100, 160, 116};
    s->labelCount = 2;  // the second text is empty: skipped
    return s;
}

} // namespace fixtures
