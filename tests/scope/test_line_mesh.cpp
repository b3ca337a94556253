// Vertex generation of the line-mesh scopes.
#include "linemesh.h"

#include <gtest/gtest.h>

using namespace panel;

namespace {

constexpr float kEps = 1e-5f;

TEST(LineMesh, FourByTwoRasterWalksBackAndForth)
{
    const LineMesh m = buildLineMesh(4, 2, 1, 0, 1);
    ASSERT_EQ(m.planes.size(), 1u);
    ASSERT_EQ(m.rows, 2);
    const MeshPlane &p = m.planes[0];
    ASSERT_EQ(p.vertices.size(), 8u);
    const float e = 1.0f / 960;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(p.vertices[i].x, e - 0.5f + 0.25f * i, kEps) << i;
        EXPECT_NEAR(p.vertices[i].s, e + 0.25f * i, kEps) << i;
        EXPECT_NEAR(p.vertices[i].y, 0.5f - e, kEps);
        EXPECT_NEAR(p.vertices[i].t, e, kEps);
        const MeshVertex &back = p.vertices[4 + i];
        EXPECT_NEAR(back.x, 0.5f - e - 0.25f * i, kEps) << i;
        EXPECT_NEAR(back.s, 0.9989583f - 0.25f * i, kEps) << i;
        EXPECT_NEAR(back.y, 0.5f - e - 0.5f, kEps);
        EXPECT_NEAR(back.t, e + 0.5f, kEps);
    }
    EXPECT_EQ(p.rowFirst, (std::vector<int>{0, 4, -1}));
    EXPECT_EQ(p.rowCount, (std::vector<int>{4, 4, -1}));
}

TEST(LineMesh, HalvesAboveNineteenTwenty)
{
    const struct { unsigned w, h; int rows; size_t vertices; } cases[] = {
        {3840, 2160, 1080, 1920u * 1080}, {1920, 1080, 1080, 1920u * 1080}, {1921, 10, 5, 960u * 5},
    };
    for (const auto &c : cases) {
        const LineMesh m = buildLineMesh(c.w, c.h, 1, 0, 1);
        EXPECT_EQ(m.rows, c.rows) << c.w;
        EXPECT_EQ(m.planes[0].vertices.size(), c.vertices) << c.w;
    }
}

TEST(LineMesh, WaveformChromaPlanesAreHalfWidth)
{
    const LineMesh m = buildLineMesh(64, 8, 3, 0, 3);
    ASSERT_EQ(m.planes.size(), 3u);
    EXPECT_EQ(m.planes[0].vertices.size(), 64u * 8);
    EXPECT_EQ(m.planes[1].vertices.size(), 32u * 8);
    EXPECT_EQ(m.planes[2].vertices.size(), 32u * 8);
    EXPECT_EQ(m.planes[1].rowCount[0], 32);
    // Type 4 keeps full-width planes.
    EXPECT_EQ(buildLineMesh(64, 8, 3, 0, 4).planes[2].vertices.size(), 64u * 8);
}

TEST(LineMesh, StaysInsideTheMargins)
{
    for (unsigned planes : {1u, 2u, 3u}) {
        for (unsigned layout : {0u, 1u, 3u}) {
            const LineMesh m = buildLineMesh(37, 13, planes, layout, 3);
            for (const MeshPlane &p : m.planes)
                for (const MeshVertex &v : p.vertices) {
                    EXPECT_LE(std::abs(v.x), kMeshEdge + kEps);
                    EXPECT_LE(std::abs(v.y), kMeshEdge + 1e-2f);
                    EXPECT_GE(v.s, kMeshMargin - kEps);
                    EXPECT_LE(v.s, kMeshTexEnd + kEps);
                    EXPECT_LE(v.t, kMeshTexEnd + kEps);
                }
        }
    }
}

TEST(LineMesh, StackedPlanesStartLower)
{
    // Three stacked planes: plane 0 is the top third (k = 2 below it).
    const LineMesh m = buildLineMesh(8, 6, 3, 0, 4);
    const float e = 1.0f / 960;
    EXPECT_NEAR(m.planes[0].vertices[0].y, 0.5f - 2.0f / 3 - e, kEps);
    EXPECT_NEAR(m.planes[2].vertices[0].y, 0.5f - e, kEps);
}

TEST(LineMesh, NoPlanesBuildsOnlyTheRowCount)
{
    const LineMesh m = buildLineMesh(16, 9, 0, 0, 3);
    EXPECT_TRUE(m.planes.empty());
    EXPECT_EQ(m.rows, 9);
}

} // namespace
