// Where the planes of the line-mesh scopes go and which rows they draw.
#include "linemesh.h"

#include <gtest/gtest.h>

using namespace panel;

namespace {

constexpr float kEps = 1e-5f;

struct Box {
    float left, right, top, bottom;
};

void expectAt(const PlaneQuad &q, Box b, const char *what)
{
    EXPECT_NEAR(q.left, b.left, kEps) << what;
    EXPECT_NEAR(q.right, b.right, kEps) << what;
    EXPECT_NEAR(q.top, b.top, kEps) << what;
    EXPECT_NEAR(q.bottom, b.bottom, kEps) << what;
}

TEST(LineMesh, PlanesTakeTheirPartOfTheTraceArea)
{
    constexpr float third = 1.0f / 3;
    // One plane: the whole area.
    expectAt(buildLineMesh(4, 2, 1, 0, 2).planes[0], {-0.5f, 0.5f, 0.5f, -0.5f}, "single");
    // Three stacked: the last plane on top.
    const LineMesh stacked = buildLineMesh(8, 6, 3, 0, 4);
    expectAt(stacked.planes[2], {-0.5f, 0.5f, 0.5f, 0.5f - third}, "stacked top");
    expectAt(stacked.planes[0], {-0.5f, 0.5f, 0.5f - 2 * third, -0.5f}, "stacked bottom");
    // Parade: the waveforms start from plane 0 on the left, types 25 and 26
    // from the right.
    const LineMesh parade = buildLineMesh(8, 6, 3, 1, 3);
    expectAt(parade.planes[0], {-0.5f, -0.5f + third, 0.5f, -0.5f}, "parade left");
    expectAt(parade.planes[2], {0.5f - third, 0.5f, 0.5f, -0.5f}, "parade right");
    expectAt(buildLineMesh(8, 6, 3, 1, 26).planes[0], {0.5f - third, 0.5f, 0.5f, -0.5f}, "type 26");
    // Overlaid: every plane on the whole area.
    for (const PlaneQuad &q : buildLineMesh(8, 6, 3, 3, 4).planes)
        expectAt(q, {-0.5f, 0.5f, 0.5f, -0.5f}, "overlay");
    // Two planes: halves, plane 1 on top.
    const LineMesh two = buildLineMesh(8, 6, 2, 0, 22);
    expectAt(two.planes[1], {-0.5f, 0.5f, 0.5f, 0.0f}, "two top");
    expectAt(two.planes[0], {-0.5f, 0.5f, 0.0f, -0.5f}, "two bottom");
}

TEST(LineMesh, SamplesHalveAboveNineteenTwentyAndForChromaPlanes)
{
    const struct { unsigned w, h; int rows; unsigned samples; } cases[] = {
        {3840, 2160, 1080, 1920u * 1080}, {1920, 1080, 1080, 1920u * 1080}, {1921, 10, 5, 960u * 5},
    };
    for (const auto &c : cases) {
        const LineMesh m = buildLineMesh(c.w, c.h, 1, 0, 1);
        EXPECT_EQ(m.rows, c.rows) << c.w;
        EXPECT_EQ(m.planes[0].samples, c.samples) << c.w;
    }
    const LineMesh wave = buildLineMesh(64, 8, 3, 0, 3);
    EXPECT_EQ(wave.planes[0].samples, 64u * 8);
    EXPECT_EQ(wave.planes[1].samples, 32u * 8);
    EXPECT_EQ(wave.planes[2].samples, 32u * 8);
    EXPECT_EQ(buildLineMesh(64, 8, 3, 0, 4).planes[2].samples, 64u * 8);
    const LineMesh none = buildLineMesh(16, 9, 0, 0, 3);
    EXPECT_TRUE(none.planes.empty());
    EXPECT_EQ(none.rows, 9);
}

using Spans = std::vector<std::pair<int, int>>;

TEST(LineMesh, RowsTheActiveRegionSelects)
{
    const QRect whole(QPoint(0, 0), QPoint(1920, 400));
    const struct {
        const char *what;
        int type, rows;
        QRect region;
        uint32_t videoHeight;
        int textureWidth, textureHeight;
        Spans spans;
    } cases[] = {
        {"whole picture: every row", 3, 400, whole, 400, 640, 400, {{0, 400}}},
        {"region taller than the mesh: every row", 3, 400, QRect(QPoint(0, 0), QPoint(1920, 800)), 400, 640, 400,
         {{0, 400}}},
        // Ratio 0.5 from line 100: rows 100 .. 250 while j reaches the
        // region's bottom (300), then the row above the bottom.
        {"half the lines", 3, 400, QRect(QPoint(0, 100), QPoint(1920, 300)), 400, 640, 400,
         {{100, 251}, {299, 300}}},
        {"a texture wider than 1920 halves the top", 3, 400, QRect(QPoint(0, 100), QPoint(1920, 300)), 400, 3840,
         400, {{50, 201}, {299, 300}}},
        // The vectorscope draws every row even for the whole picture, and
        // picks its rows through the texture height.
        {"vector, whole", 2, 200, QRect(QPoint(0, 0), QPoint(1920, 200)), 200, 200, 200, {{0, 200}}},
        {"vector, twice the rows in the texture", 2, 200, QRect(QPoint(0, 0), QPoint(1920, 100)), 200, 200, 400,
         {{0, 26}, {49, 50}}},
        {"no video height", 3, 400, QRect(QPoint(0, 100), QPoint(1920, 300)), 0, 640, 400, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(meshRowSpans(c.type, c.rows, c.region, c.videoHeight, c.textureWidth, c.textureHeight), c.spans)
            << c.what;
}

} // namespace
