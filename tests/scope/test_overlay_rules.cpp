// The overlay and gesture rules: picture and safe-area rectangles, the
// active region on the panel, the selection in video pixels, zoom steps and
// the pixel tooltip.
#include "overlayrules.h"

#include <gtest/gtest.h>

using namespace panel;

TEST(SafeAreas, PictureRectangleLetterboxAndPillarbox)
{
    // QRect's second corner is inclusive, so a picture 960 wide from column 0 ends at 959.
    EXPECT_EQ(pictureRect(960, 540, 1920, 1080), QRect(QPoint(0, 0), QPoint(959, 539)));
    EXPECT_EQ(pictureRect(960, 600, 1920, 1080), QRect(QPoint(0, 30), QPoint(959, 569)));
    // The full 540 rows need only 960 of the 1000 columns; the 40 left over split into 20 on each
    // side.
    EXPECT_EQ(pictureRect(1000, 540, 1920, 1080), QRect(QPoint(20, 0), QPoint(979, 539)));
    // With no video size there is no aspect ratio to keep, so the whole panel counts as picture.
    EXPECT_EQ(pictureRect(960, 540, 0, 0), QRect(QPoint(0, 0), QPoint(959, 539)));
    // The pixels the picture is drawn at: 533.33 wide is 533 from 133.
    EXPECT_EQ(pictureRect(800, 300, 1920, 1080), QRect(133, 0, 533, 300));
}

TEST(SafeAreas, ExtraLinesNeverNegative)
{
    // The expected value is in panel rows: 1088 video rows at half scale take 544, 4 more than the
    // 540 that 1080 rows take. A shorter frame such as 1035 gives 0, not a negative count.
    const struct { int w; uint32_t vw, vh; int e; } cases[] = {
        {960, 1920, 1080, 0}, {960, 1920, 1088, 4}, {1280, 1280, 720, 0}, {720, 720, 486, 0},
        {720, 720, 512, 26}, {720, 720, 608, 32}, {960, 1920, 1035, 0}, {720, 720, 540, 0},
        {1000, 1000, 1000, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(extraLines(c.w, c.vw, c.vh), c.e) << c.w << " " << c.vw << "x" << c.vh;
}

TEST(SafeAreas, FractionsFromTheTopAndExtraRowsOutAtTheBottom)
{
    const QRect picture(QPoint(0, 30), QPoint(959, 569));  // 960 x 540
    const QRect a = safeArea(picture, 0, SafeFractions{0.05, 0.05, 0.05, 0.05});
    EXPECT_EQ(a, QRect(QPoint(48, 30 + 27), QPoint(959 - 48, 569 - 27)));
    // The first fraction insets the left edge (0.1 of 960 is 96) and the third the top. With a
    // zero bottom fraction, only the 4 extra rows move the bottom edge.
    const QRect b = safeArea(picture, 4, SafeFractions{0.1, 0.0, 0.2, 0.0});
    EXPECT_EQ(b.top(), 30 + 107);  // 0.2 of 536 rows, from the top
    EXPECT_EQ(b.bottom(), 569 - 4);
    EXPECT_EQ(b.left(), 96);
    EXPECT_EQ(b.right(), 959);
}

TEST(ActiveRegion, MapsOntoThePicture)
{
    const QRect picture(QPoint(0, 30), QPoint(959, 569));
    EXPECT_EQ(regionOnPanel(picture, 1920, 1080, 0, 1920, 0, 1080), picture);
    // Region ends are exclusive but QRect corners inclusive: at half scale, column 1440 becomes
    // 720 and the last column is 719; row 810 becomes 405, plus the 30-row bar, less one, 434.
    EXPECT_EQ(regionOnPanel(picture, 1920, 1080, 480, 1440, 270, 810),
              QRect(QPoint(240, 165), QPoint(719, 434)));
    EXPECT_TRUE(regionOnPanel(picture, 0, 0, 0, 1, 0, 1).isNull());
}

TEST(Selection, MapsToVideoPixelsInsideTheFrame)
{
    // 1920 x 1080 in a 960 x 600 panel: bars of 30 rows above and below.
    const struct { QPoint a, b; VideoRegion r; } cases[] = {
        {{100, 130}, {300, 330}, {200, 600, 200, 600}},
        {{300, 330}, {100, 130}, {200, 600, 200, 600}},  // reversed
        {{900, 500}, {1200, 900}, {1800, 1920, 940, 1080}}, // past right and bottom
        {{100, 10}, {300, 330}, {200, 600, 0, 600}},      // starts in the top bar
        {{-50, -40}, {300, 330}, {0, 600, 0, 600}},       // past left and top
    };
    // Each point loses the bar offset, is doubled and held to the frame: y 500 gives (500 - 30) *
    // 2 = 940, while x 1200 would give 2400 and stops at 1920.
    for (const auto &c : cases) {
        const VideoRegion r = selectionToVideo(c.a, c.b, 1920, 1080, 960, 600);
        EXPECT_EQ(r.left, c.r.left);
        EXPECT_EQ(r.right, c.r.right);
        EXPECT_EQ(r.top, c.r.top);
        EXPECT_EQ(r.bottom, c.r.bottom);
    }
    // Pillarbox: 1000 x 540, 20 columns each side; a drag past the top edge.
    const VideoRegion p = selectionToVideo({10, -20}, {520, 270}, 1920, 1080, 1000, 540);
    // Column 10 lies in the left bar and clamps to 0; column 520 gives (520 - 20) * 2 = 1000.
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.right, 1000);
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(p.bottom, 540);
}

TEST(Zoom, StepsLimitsAndSnap)
{
    // A step adds or takes 0.1 within 0.5 to 10: 0.55 down stops at 0.5, 9.95 up at 10. Ctrl or
    // type 22 limits it to x, Alt to y; Alt with type 23 leaves neither axis to change.
    const struct { float x, y; int delta, mods, type; float ex, ey; } cases[] = {
        {0.9f, 0.9f, 120, Qt::NoModifier, 1, 1.0f, 1.0f},
        {0.95f, 0.95f, 120, Qt::NoModifier, 1, 1.05f, 1.05f},
        {0.55f, 0.55f, -120, Qt::NoModifier, 1, 0.5f, 0.5f},
        {0.5f, 0.5f, -120, Qt::NoModifier, 1, 0.5f, 0.5f},
        {9.95f, 9.95f, 120, Qt::NoModifier, 1, 10.0f, 10.0f},
        {1.0f, 1.0f, 120, Qt::NoModifier, 22, 1.1f, 1.0f},
        {1.0f, 1.0f, 120, Qt::ControlModifier, 1, 1.1f, 1.0f},
        {1.0f, 1.0f, 120, Qt::AltModifier, 1, 1.0f, 1.1f},
        {1.0f, 1.0f, 120, Qt::AltModifier, 23, 1.0f, 1.0f},
        {1.0f, 1.0f, 120, Qt::ShiftModifier, 1, 1.0f, 1.0f},
    };
    for (const auto &c : cases) {
        const Zoom z = zoomStep(Zoom{c.x, c.y}, c.delta, c.mods, c.type);
        EXPECT_FLOAT_EQ(z.x, c.ex) << c.x << " mods " << c.mods;
        EXPECT_FLOAT_EQ(z.y, c.ey) << c.y << " mods " << c.mods;
    }
    // A delta of 1 moves as far as 120 does, and the comparison is exact, unlike EXPECT_FLOAT_EQ
    // above.
    EXPECT_EQ(zoomStep(Zoom{0.9f, 0.9f}, 1, 0, 1).x, 1.0f);
}

TEST(ToolTip, PercentRoundedHalfAwayFromZero)
{
    EXPECT_EQ(pixelToolTip(12, 34, QColor(128, 0, 255)),
              "12 x 34\nr: 50% (128)\ng: 0% (0)\nb: 100% (255)");
    // 254 of 255 is 99.6% and already reads 100%, so the raw value in brackets is what tells it
    // from 255.
    EXPECT_EQ(pixelToolTip(0, 0, QColor(1, 3, 254)), "0 x 0\nr: 0% (1)\ng: 1% (3)\nb: 100% (254)");
}
