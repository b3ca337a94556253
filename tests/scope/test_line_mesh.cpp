// Where the planes of the line-mesh scopes go.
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

} // namespace
