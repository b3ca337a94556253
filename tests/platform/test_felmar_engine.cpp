// The board's scope engine on synthetic frames, its structures and the
// board values around it (still frames, board select, freeze, line data).
#include "boardfixture.h"
#include "engine/beam.h"
#include "engine/density.h"
#include "engine/engine.h"
#include "engine/monitormodes.h"
#include "engine/plots.h"
#include "engine/scopeoptions.h"
#include "engine/scopes.h"
#include "engine/shownpicture.h"
#include "engine/structures.h"
#include "felmar_frames.h"
#include "loadedlibraries.h"
#include "input/stillfile.h"
#include "input/testsignal.h"
#include "simstate.h"

#include <felmar_sim.h>
#include <mcblock.h>
#include <pontel_sim.h>
#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <thread>

using namespace felmar;
using namespace felmartest;

namespace {

// A frame of 10-bit noise from a fixed seed: every level and chroma point
// turns up somewhere, the same on every run.
Frame noiseFrame(int width, int height, uint32_t seed)
{
    Frame f;
    f.allocate(width, height);
    for (std::vector<uint16_t> *plane : {&f.y, &f.cb, &f.cr})
        for (uint16_t &v : *plane)
            v = uint16_t((seed = seed * 1664525u + 1013904223u) >> 22);
    return f;
}

TEST(FelmarScopes, SolidColourLightsOneLevelAndOneChromaPoint)
{
    struct Case {
        uint16_t y, cb, cr;
    };
    const Case cases[] = {{64, 512, 512}, {940, 512, 512}, {500, 200, 800}, {0, 0, 1023}, {1023, 1023, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "/" << c.cb << "/" << c.cr);
        const Frame f = solidFrame(192, 108, c.y, c.cb, c.cr);
        const ScopeSource src = ScopeSource::whole(f);
        Plane wave;
        wave.resize(96, 1024, true);
        drawWaveform(src, pool(), Component::Y, &wave);
        EXPECT_EQ(litRows(wave), std::vector<int>{1023 - c.y});
        Plane cb;
        cb.resize(48, 1024, true);
        drawWaveform(src, pool(), Component::Cb, &cb);
        EXPECT_EQ(litRows(cb), std::vector<int>{1023 - c.cb});

        ScopeScratch scratch;
        Plane vec;
        vec.resize(256, 256, true);
        drawVector(src, pool(), scratch, &vec);
        const std::vector<Point> pts = litPoints(vec);
        ASSERT_EQ(pts.size(), 1u);
        EXPECT_EQ(pts[0].x, c.cb * 256 / 1024);
        EXPECT_EQ(pts[0].y, 255 - c.cr * 256 / 1024);
    }
}

// A row of an odd width: its last pixel has no chroma sample of its own,
// so the row's count ends at its last chroma sample and does not take the
// next row's first one (another colour here).
TEST(FelmarScopes, AnOddWidthRowCountsOnlyItsOwnChromaSamples)
{
    Frame f = solidFrame(193, 2, 512, 512, 512);
    std::fill(f.cb.begin() + f.chromaWidth(), f.cb.end(), 900);
    std::fill(f.cr.begin() + f.chromaWidth(), f.cr.end(), 900);
    ScopeSource src = ScopeSource::whole(f);
    src.bottom = 1;
    ScopeScratch scratch;
    Plane vec;
    vec.resize(256, 256, true);
    drawVector(src, pool(), scratch, &vec);
    const std::vector<Point> pts = litPoints(vec);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0].x, 128);
    EXPECT_EQ(pts[0].y, 127);
    // A region of that last pixel alone has no chroma to count.
    src.left = f.width - 1;
    drawVector(src, pool(), scratch, &vec);
    EXPECT_TRUE(litPoints(vec).empty());
    // The chromaticity diagram shows that pixel with its row's last chroma
    // sample: grey, where the even-width row's pixels land.
    Frame even = solidFrame(192, 2, 512, 512, 512);
    ScopeSource evenRow = ScopeSource::whole(even);
    evenRow.bottom = 1;
    src.left = 0;
    Plane diagram, evenDiagram;
    drawChromaticity(src, pool(), scratch, &diagram);
    drawChromaticity(evenRow, pool(), scratch, &evenDiagram);
    auto where = [](const Plane &p) {
        std::vector<std::pair<int, int>> at;
        for (const Point &q : litPoints(p))
            at.emplace_back(q.x, q.y);
        return at;
    };
    ASSERT_FALSE(where(evenDiagram).empty());
    EXPECT_EQ(where(diagram), where(evenDiagram));
}

// The picture and the histogram take an odd width's last pixel with its
// row's last chroma sample: not the next row's first (another colour
// here), nor left unconverted.
TEST(FelmarScopes, AnOddWidthsLastPixelTakesItsRowsLastChromaSample)
{
    Frame f = solidFrame(193, 2, 600, 700, 300);
    std::fill(f.cb.begin() + f.chromaWidth(), f.cb.end(), 900);
    std::fill(f.cr.begin() + f.chromaWidth(), f.cr.end(), 900);
    ScopeSource src = ScopeSource::whole(f);
    std::vector<uint32_t> row(size_t(f.width), 0);
    pictureRow(src, 0, row.data());
    EXPECT_EQ(std::count(row.begin(), row.end(), row[0]), f.width) << std::hex << row[0] << " " << row.back();
    src.bottom = 1;
    ScopeScratch scratch;
    HistogramCounts counts;
    for (int mode = 0; mode < 3; ++mode) {
        histogramCounts(src, pool(), scratch, mode, &counts);
        for (int band = 0; band < 3; ++band) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", band " << band);
            const auto &b = counts[size_t(band)];
            const int samples = mode == 0 && band > 0 ? f.chromaWidth() : f.width;
            EXPECT_EQ(std::accumulate(b.begin(), b.end(), 0), samples);
            EXPECT_EQ(int(*std::max_element(b.begin(), b.end())), samples) << "every sample at one code";
        }
    }
    // One pixel wide: no chroma sample at all, a grey pixel of its luma.
    const Frame one = solidFrame(1, 1, 600, 700, 300);
    uint32_t px = 0;
    pictureRow(ScopeSource::whole(one), 0, &px);
    EXPECT_EQ(px & 0xFF, px >> 8 & 0xFF);
    EXPECT_EQ(px & 0xFF, px >> 16 & 0xFF);
    EXPECT_GT(px & 0xFF, 100u);
}

TEST(FelmarScopes, BarsLandOnTheVectorTargets)
{
    for (const char *name : {"bars75", "bars100"}) {
        SCOPED_TRACE(name);
        Pattern pattern;
        ASSERT_TRUE(patternOf(name, &pattern));
        Frame f;
        f.allocate(1920, 1080);
        drawPattern(pattern, 0, &f);
        const Layout l = layoutFor(DT_VECTOR, 0, 800, 600, 1920, 1080);
        const std::vector<uint8_t> bytes = buildStructure(l, kSpace709);
        const DecodedStructure d = decodeStructure(DT_VECTOR, 0, bytes.data(), bytes.size());
        ASSERT_EQ(d.targets100.size(), 6u);
        EXPECT_EQ(d.targets100[0].text, "R");
        EXPECT_EQ(d.targets75[5].text, "Yl");

        ScopeScratch scratch;
        Plane vec;
        vec.resize(l.vectorSize, l.vectorSize, true);
        drawVector(ScopeSource::whole(f), pool(), scratch, &vec);
        const auto &targets = std::string(name) == "bars75" ? d.targets75 : d.targets100;
        // Every lit point (but the centre of white and black) lies in a target box.
        const double scale = double(l.rectR - l.rectL) / l.vectorSize;
        int inTargets = 0, lit = 0;
        for (const Point &p : litPoints(vec)) {
            const double px = l.rectL + (p.x + 0.5) * scale, py = l.rectT + (p.y + 0.5) * scale;
            if (std::abs(px - (l.rectL + l.rectR) / 2.0) < 4 && std::abs(py - (l.rectT + l.rectB) / 2.0) < 4)
                continue;
            ++lit;
            for (const StructureLabel &t : targets)
                if (px >= t.box[0] && px <= t.box[2] && py >= t.box[1] && py <= t.box[3]) {
                    ++inTargets;
                    break;
                }
        }
        EXPECT_EQ(lit, 6);
        EXPECT_EQ(inTargets, lit);
    }
}

TEST(FelmarScopes, RampDrawsADiagonal)
{
    Frame f;
    f.allocate(1024, 64);
    drawPattern(Pattern::Ramp, 0, &f);
    Plane wave;
    wave.resize(64, 1024, true);
    drawWaveform(ScopeSource::whole(f), pool(), Component::Y, &wave);
    // Each column holds one short run of levels, rising to the right.
    int previous = 1024;
    for (int x = 0; x < 64; x += 8) {
        const std::vector<int> rows = litRows(wave, x, x + 1);
        ASSERT_FALSE(rows.empty());
        EXPECT_LT(rows.back() - rows.front(), 20);
        EXPECT_LT(rows.front(), previous);
        previous = rows.front();
    }
    EXPECT_EQ(litRows(wave, 0, 1).back(), 1023 - 64);
    EXPECT_EQ(litRows(wave, 63, 64).front(), 1023 - 940);
}

TEST(FelmarScopes, ActiveRegionLimitsWhatTheScopesSee)
{
    Frame f = solidFrame(64, 64, 100, 512, 512);
    for (int r = 32; r < 64; ++r)
        std::fill_n(f.y.begin() + r * 64, 64, 900);
    ScopeSource src = ScopeSource::whole(f);
    src.top = 32;
    Plane wave;
    wave.resize(32, 1024, true);
    drawWaveform(src, pool(), Component::Y, &wave);
    EXPECT_EQ(litRows(wave), std::vector<int>{1023 - 900});
}

TEST(FelmarScopes, HistogramColumnsAddTheirCodes)
{
    Frame f = solidFrame(64, 8, 64, 512, 512);
    std::fill_n(f.y.begin(), 64 * 2, 940); // a quarter of the rows at 940
    HistogramCounts counts;
    ScopeScratch scratch;
    histogramCounts(ScopeSource::whole(f), pool(), scratch, 0, &counts);
    EXPECT_EQ(counts[0][64], 64u * 6);
    EXPECT_EQ(counts[0][940], 64u * 2);
    EXPECT_EQ(counts[1][512], 32u * 8);
    Plane img;
    drawHistogram(counts, 3, 128, 100, 0, &img);
    // Column of code 940 (940 / 8) is a third as high as that of 64.
    auto height = [&](int x) {
        int h = 0;
        for (int r = 0; r < 100; ++r)
            h += (img.bgraData()[size_t(r) * 128 + x] & 0xFFFFFF) != 0;
        return h;
    };
    EXPECT_EQ(height(64 / 8), 100);
    EXPECT_EQ(height(940 / 8), 34);
}

TEST(FelmarScopes, ChromaticityOfPrimariesAndWhite)
{
    struct Case {
        double r, g, b, x, y;
    };
    const Case cases[] = {{1, 1, 1, 0.3127, 0.3290}, {1, 0, 0, 0.64, 0.33}, {0, 1, 0, 0.30, 0.60}, {0, 0, 1, 0.15, 0.06}};
    for (const Case &c : cases) {
        const double rgb[3] = {c.r, c.g, c.b};
        int y, cb, cr;
        rgbToYcbcr(Matrix::Bt709, rgb, &y, &cb, &cr);
        const Frame f = solidFrame(32, 32, uint16_t(y), uint16_t(cb), uint16_t(cr));
        ScopeSource src = ScopeSource::whole(f);
        src.matrix = Matrix::Bt709;
        ScopeScratch scratch;
        Plane img;
        drawChromaticity(src, pool(), scratch, &img);
        const std::vector<Point> pts = litPoints(img);
        ASSERT_FALSE(pts.empty());
        const double px = (pts.front().x + 1.0) / kCieSize * kCieXRange;
        const double py = (1 - (pts.front().y + 1.0) / kCieSize) * kCieYRange;
        EXPECT_NEAR(px, c.x, 0.005);
        EXPECT_NEAR(py, c.y, 0.005);
    }
}

TEST(FelmarScopes, ImagesDoNotDependOnHowManyThreadsShareTheWork)
{
    // Noise over an odd-sized region: every strip, range and per-thread
    // counter boundary falls somewhere awkward.
    const Frame f = noiseFrame(333, 77, 12345);
    ScopeSource src = ScopeSource::whole(f);
    src.left = 3;
    src.right = 301;
    src.top = 1;
    src.bottom = 76;
    auto images = [&](ThreadPool &pool) {
        std::vector<std::vector<uint8_t>> out;
        ScopeScratch scratch;
        Plane p[3];
        for (Component c : {Component::Y, Component::Cr, Component::G}) {
            p[0].resize(101, 300, true);
            drawWaveform(src, pool, c, &p[0]);
            out.push_back(p[0].data);
        }
        for (Plane &plane : p)
            plane.resize(640, 37, true);
        Plane *rgb[3] = {&p[0], &p[1], &p[2]};
        drawRgbWaveforms(src, pool, rgb);
        for (const Plane &plane : p)
            out.push_back(plane.data);
        // Y, Cb and Cr counted in one run of the pool.
        p[0].resize(101, 300, true);
        p[1].resize(50, 300, true);
        p[2].resize(50, 300, true);
        const Component ycbcr[3] = {Component::Y, Component::Cb, Component::Cr};
        drawWaveforms(src, pool, ycbcr, rgb, 3);
        for (const Plane &plane : p)
            out.push_back(plane.data);
        p[0].resize(300, 300, true);
        drawVector(src, pool, scratch, &p[0]);
        out.push_back(p[0].data);
        HistogramCounts counts;
        for (int mode = 0; mode < 3; ++mode) {
            histogramCounts(src, pool, scratch, mode, &counts);
            const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&counts);
            out.emplace_back(bytes, bytes + sizeof counts);
        }
        drawChromaticity(src, pool, scratch, &p[0]);
        out.push_back(p[0].data);
        // The plot family and the gamut bars.
        p[0].resize(333, 41, true);
        p[1].resize(333, 41, true);
        drawYcbcrPlot(src, pool, scratch, &p[0], &p[1]);
        out.push_back(p[0].data);
        out.push_back(p[1].data);
        for (bool chroma : {true, false}) {
            p[0].resize(97, 60, chroma);
            drawPeak(src, pool, scratch, chroma, &p[0]);
            out.push_back(p[0].data);
        }
        std::vector<Plane> channels;
        drawChannelPlot(src, layoutFor(DT_CHANNEL_PLOT, 0, 640, 360, f.width, f.height), pool, 150, 90, &channels);
        for (const Plane &plane : channels)
            out.push_back(plane.data);
        double share[6];
        gamutShares(src, pool, scratch, share);
        const uint8_t *shares = reinterpret_cast<const uint8_t *>(share);
        out.emplace_back(shares, shares + sizeof share);
        // The picture shrunk for a panel, plain and with marks over it.
        MonitorSettings focus;
        focus.mode = MDM_FOCUS;
        const MonitorSettings *const modes[] = {nullptr, &focus};
        for (const MonitorSettings *m : modes) {
            ScopeSource shown = ScopeSource::whole(f);
            shown.monitor = m;
            drawShownPicture(shown, 100, 23, pool, &p[0]);
            out.push_back(p[0].data);
        }
        return out;
    };
    ThreadPool one(1), five(5);
    const auto single = images(one);
    EXPECT_EQ(images(five), single);
    EXPECT_EQ(images(pool()), single);
}

TEST(FelmarScopes, TheShownPictureIsTheWholePictureShrunk)
{
    // Odd sizes and shrinks that are not whole: output rows share input
    // rows, and each range of the pool starts mid-way through the taps.
    const Frame f = noiseFrame(333, 77, 4242);
    const ScopeSource src = ScopeSource::whole(f);
    Plane whole;
    drawPicture(src, pool(), &whole);
    const struct {
        int w, h;
    } sizes[] = {{100, 23}, {332, 76}, {111, 26}, {7, 2}, {1, 1}, {332, 1}};
    ThreadPool one(1);
    for (const auto &size : sizes) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
        std::vector<uint8_t> want(size_t(size.w) * size.h * 4);
        shrinkBytes(whole.data.data(), f.width, f.height, 4, one, want.data(), size.w, size.h);
        for (ThreadPool *p : {&one, &pool()}) {
            Plane shown;
            drawShownPicture(src, size.w, size.h, *p, &shown);
            ASSERT_EQ(shown.width, size.w);
            ASSERT_EQ(shown.height, size.h);
            EXPECT_EQ(shown.data, want);
        }
    }
}

TEST(FelmarPool, EveryItemIsTakenOnceInContiguousRangesLoopAfterLoop)
{
    const struct {
        unsigned threads;
        int count;
        unsigned parts;
    } cases[] = {{1, 10, 4}, {5, 0, 8}, {5, 1, 8}, {5, 3, 1}, {5, 7, 2}, {5, 1000, 20}, {8, 37, 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.count << " items, " << c.parts << " parts");
        ThreadPool pool(c.threads);
        // Many short loops back to back: a thread that comes late to one
        // must take no part of it, nor of the next with the last one's work.
        for (int loop = 0; loop < 300; ++loop) {
            std::vector<std::atomic<int>> taken(size_t(c.count));
            std::atomic<int> calls{0}, badWorker{0}, empty{0};
            pool.run(c.count, c.parts, [&](unsigned worker, int a, int b) {
                ++calls;
                badWorker += worker >= pool.size();
                empty += a >= b && c.count > 0;
                for (int i = a; i < b; ++i)
                    ++taken[size_t(i)];
            });
            ASSERT_EQ(badWorker, 0);
            ASSERT_EQ(empty, 0);
            ASSERT_EQ(calls, int(std::max(1u, std::min(c.parts, unsigned(std::max(c.count, 1))))));
            for (int i = 0; i < c.count; ++i)
                ASSERT_EQ(taken[size_t(i)], 1) << "item " << i << " in loop " << loop;
        }
    }
}

TEST(FelmarPool, ALoopOfOnePartOrOfFewCheapItemsRunsOnTheCallingThread)
{
    ThreadPool pool(6);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    pool.run(100, 1, [&](unsigned worker, int, int) { elsewhere += worker != 0 || std::this_thread::get_id() != caller; });
    pool.runAtLeast(63, 64, [&](unsigned worker, int a, int b) {
        elsewhere += worker != 0 || std::this_thread::get_id() != caller;
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 63);
    });
    EXPECT_EQ(elsewhere, 0);
    // Longer loops: ranges of at least the least, at most the plain run's parts.
    const struct {
        int count, least;
        unsigned parts;
    } cases[] = {{128, 64, 2}, {1000, 64, 15}, {100000, 64, pool.size() * ThreadPool::kPartsPerThread}, {5, 0, 5}};
    for (const auto &c : cases) {
        std::atomic<unsigned> calls{0};
        std::atomic<int> shortest{c.count};
        pool.runAtLeast(c.count, c.least, [&](unsigned, int a, int b) {
            ++calls;
            int s = shortest;
            while (b - a < s && !shortest.compare_exchange_weak(s, b - a)) {
            }
        });
        EXPECT_EQ(calls, c.parts) << c.count << " items";
        EXPECT_GE(shortest, std::max(c.least, 1)) << c.count << " items";
    }
}

TEST(FelmarScopes, ScratchKeptBetweenFramesAndScopesGivesTheImagesOfAFreshOne)
{
    // The counters of one pass are what the next finds: noise lights most
    // cells, a solid colour one, a region part of them, in turn through
    // every scope that counts into the scratch. Each image must equal the
    // same scope's on a scratch never used before.
    const Frame noise = noiseFrame(333, 77, 4242), solid = solidFrame(64, 8, 700, 300, 600);
    ScopeSource region = ScopeSource::whole(noise);
    region.left = 5;
    region.right = 201; // an odd edge: the last pair is one pixel
    region.top = 3;
    region.bottom = 70;
    const ScopeSource sources[] = {ScopeSource::whole(noise), ScopeSource::whole(solid), region,
                                   ScopeSource::whole(solid)};
    using Draw = std::function<void(ScopeSource, ScopeScratch &, Plane *)>;
    const std::pair<const char *, Draw> scopes[] = {
        {"chromaticity", [](ScopeSource s, ScopeScratch &k, Plane *p) { drawChromaticity(s, pool(), k, p); }},
        {"inverted chromaticity",
         [](ScopeSource s, ScopeScratch &k, Plane *p) {
             s.type = DT_CHROMATICITY;
             s.flags = DF_CHROMA_INVERT | DF_CHROMA_NOT_BLACK;
             drawChromaticity(s, pool(), k, p, 7);
         }},
        {"YCbCr vector",
         [](ScopeSource s, ScopeScratch &k, Plane *p) {
             p[0].resize(333, 41, true);
             p[1].resize(333, 41, true);
             drawYcbcrPlot(s, pool(), k, &p[0], &p[1]);
         }},
        {"wide YCbCr vector",
         [](ScopeSource s, ScopeScratch &k, Plane *p) {
             p[0].resize(1500, 20, true);
             p[1].resize(1500, 20, true);
             drawYcbcrPlot(s, pool(), k, &p[0], &p[1]);
         }},
        {"vector",
         [](ScopeSource s, ScopeScratch &k, Plane *p) {
             p[0].resize(300, 300, true);
             drawVector(s, pool(), k, &p[0]);
         }},
    };
    ScopeScratch kept;
    for (const ScopeSource &src : sources)
        for (const auto &[name, draw] : scopes) {
            SCOPED_TRACE(testing::Message() << name << " of " << src.frame->width << "x" << src.frame->height
                                            << " from " << src.left << "," << src.top);
            Plane again[2], fresh[2];
            draw(src, kept, again);
            ScopeScratch unused;
            draw(src, unused, fresh);
            ASSERT_EQ(again[0].data, fresh[0].data);
            ASSERT_EQ(again[1].data, fresh[1].data);
        }
}

TEST(FelmarScopes, WaveformsDrawnTogetherEqualWaveformsDrawnAlone)
{
    const Frame f = noiseFrame(200, 50, 777);
    ScopeSource src = ScopeSource::whole(f);
    src.type = DT_WAVE;
    src.flags = DF_LOWPASS;
    const Component c[4] = {Component::Cr, Component::Y, Component::G, Component::Cb};
    Plane together[4], alone[4];
    Plane *out[4];
    for (int i = 0; i < 4; ++i) {
        together[i].resize(i == 1 ? 100 : 61, 120, true);
        alone[i].resize(together[i].width, 120, true);
        out[i] = &together[i];
        drawWaveform(src, pool(), c[i], &alone[i]);
    }
    drawWaveforms(src, pool(), c, out, 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(litRows(alone[i]).empty());
        EXPECT_EQ(together[i].data, alone[i].data);
    }
}

// A frame whose rows mix what the scopes count fastest and slowest: flat
// runs, bars whose edges repeat on row after row, and noise.
Frame mixedFrame(int width, int height, uint32_t seed)
{
    Frame f = noiseFrame(width, height, seed);
    for (int r = 0; r < height; ++r) {
        if (r % 3 == 2)
            continue; // noise
        uint16_t *y = f.y.data() + size_t(r) * width;
        uint16_t *cb = f.cb.data() + size_t(r) * f.chromaWidth();
        uint16_t *cr = f.cr.data() + size_t(r) * f.chromaWidth();
        for (int x = 0; x < width; ++x) {
            const int bar = x * 7 / width;
            y[x] = uint16_t(r % 3 ? 64 + 120 * bar : 100 + (x / 5) % 3);
            if (x % 2 == 0) {
                cb[x / 2] = uint16_t(r % 3 ? 90 + 140 * bar : 512);
                cr[x / 2] = uint16_t(r % 3 ? 950 - 130 * bar : 512);
            }
        }
    }
    return f;
}

TEST(FelmarScopes, CountsMatchCountingEverySampleOnItsOwn)
{
    // Odd region edges and plane widths that do not divide the region: the
    // pairs of samples counted together straddle columns and edges. Every
    // cell's count must be exact (a crowded cell's shown level saturates,
    // so only the count tells one sample too many or too few), and the
    // drawn plane the gain of those counts.
    const Frame f = mixedFrame(1000, 60, 4242);
    ScopeSource src = ScopeSource::whole(f);
    src.left = 3;
    src.right = 997;
    // Neutral chroma makes R, G and B the luma: each parade plane counts as the Y plane.
    Frame grey = f;
    std::fill(grey.cb.begin(), grey.cb.end(), 512);
    std::fill(grey.cr.begin(), grey.cr.end(), 512);
    ScopeSource g = src;
    g.frame = &grey;
    const int sw = src.right - src.left, rows = f.height;
    for (int ow : {497, 333, 1000}) {
        SCOPED_TRACE(ow);
        const int oh = 256;
        const std::vector<int> level = levelRows(0, 0, oh, oh);
        std::vector<uint32_t> expected(size_t(ow) * oh, 0);
        for (int r = 0; r < rows; ++r)
            for (int x = src.left; x < src.right; ++x) {
                const int row = level[f.row(r)[x] & 1023];
                if (row < oh)
                    ++expected[size_t(row) * ow + size_t(int64_t(x - src.left) * ow / sw)];
            }
        CellCounts y;
        y.resize(ow, oh);
        const Component luma = Component::Y;
        CellCounts *yOut = &y;
        countWaveforms(src, pool(), &luma, &yOut, 1);
        EXPECT_EQ(firstDifference(y.n, expected, ow), "") << "Y";
        CellCounts p[3];
        for (CellCounts &c : p)
            c.resize(ow, oh);
        CellCounts *rgb[3] = {&p[0], &p[1], &p[2]};
        countRgbWaveforms(g, pool(), rgb);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(firstDifference(p[k].n, expected, ow), "") << "parade plane " << k;

        for (int intensity : {1, 50, 100}) {
            SCOPED_TRACE(intensity);
            src.intensity = g.intensity = intensity;
            const Gain gain(double(rows) * sw / ow, intensity);
            Plane drawn;
            drawn.resize(ow, oh, true);
            drawWaveform(src, pool(), Component::Y, &drawn);
            EXPECT_EQ(firstDifference(levelsOf(drawn), shownLevels(y, gain), ow), "") << "Y";
            Plane parade[3];
            for (Plane &plane : parade)
                plane.resize(ow, oh, true);
            Plane *out[3] = {&parade[0], &parade[1], &parade[2]};
            drawRgbWaveforms(g, pool(), out);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(firstDifference(levelsOf(parade[k]), shownLevels(p[k], gain), ow), "") << "parade plane " << k;
        }
    }
}

TEST(FelmarScopes, ConnectedVectorCountsEveryLineCellOnce)
{
    // Bars give the same long lines on row after row, noise more different
    // long lines than are kept counted at a time. Every cell's count must
    // be exact, and the drawn plane the gain of those counts.
    const Frame f = mixedFrame(1200, 90, 99);
    for (int size : {256, 1024})
        for (uint32_t flags : {uint32_t(0), DF_LINES}) {
            SCOPED_TRACE(testing::Message() << size << " " << flags);
            ScopeSource src = ScopeSource::whole(f);
            src.left = 1;
            src.right = 1199;
            src.type = DT_VECTOR;
            src.flags = flags;
            const int x0 = src.left / 2, x1 = (src.right + 1) / 2;
            std::vector<uint32_t> expected(size_t(size) * size, 0);
            auto cellOf = [&](int code) { return code * size / 1024; };
            for (int r = 0; r < f.height; ++r) {
                const uint16_t *cb = f.cbRow(r), *cr = f.crRow(r);
                int px = -1, py = -1;
                for (int x = x0; x < x1; ++x) {
                    const int nx = cellOf(cb[x] & 1023), ny = size - 1 - cellOf(cr[x] & 1023);
                    // Every cell of a line from the cell before, one at a
                    // time in 16.16 fixed point (the steps the image has
                    // always been drawn with).
                    const int steps =
                        px < 0 || !(flags & DF_LINES) ? 0 : std::max(std::abs(nx - px), std::abs(ny - py));
                    const int32_t dx = steps ? (nx - px) * 65536 / steps : 0, dy = steps ? (ny - py) * 65536 / steps : 0;
                    int32_t fx = px * 65536 + 32768, fy = py * 65536 + 32768;
                    for (int k = 1; k < steps; ++k) {
                        fx += dx;
                        fy += dy;
                        ++expected[size_t(std::clamp(fy >> 16, 0, size - 1)) * size +
                                   size_t(std::clamp(fx >> 16, 0, size - 1))];
                    }
                    ++expected[size_t(ny) * size + nx];
                    px = nx;
                    py = ny;
                }
            }
            ScopeScratch scratch;
            CellCounts counts;
            counts.resize(size, size);
            countVector(src, pool(), scratch, &counts);
            EXPECT_EQ(firstDifference(counts.n, expected, size), "");
            EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](uint32_t n) { return n; }), size)
                << "lines across the plane";
            for (int intensity : {1, 50, 100}) {
                SCOPED_TRACE(intensity);
                src.intensity = intensity;
                Plane v;
                v.resize(size, size, true);
                drawVector(src, pool(), scratch, &v);
                const Gain gain(double(f.height) * (x1 - x0) / (size / 8.0), intensity);
                EXPECT_EQ(firstDifference(levelsOf(v), shownLevels(counts, gain), size), "");
            }
        }
}

TEST(FelmarScopes, AColumnOfMoreSamplesThanSixteenBitsHoldStaysAtItsIntensity)
{
    // A flat frame puts every sample of a column in one cell: on a plane
    // this narrow that is 120 x 1080 samples, past what a 16-bit counter
    // holds, where a wide plane's cells get 2 x 1080 each. The counts must
    // be exact, the drawn planes their gain, and the cell's intensity, its
    // share of the column, the wide plane's.
    const Frame f = solidFrame(1920, 1080, 502, 512, 512);
    const ScopeSource src = ScopeSource::whole(f);
    const int row = 1023 - 502;
    const Component luma = Component::Y;
    std::vector<uint16_t> shown[2];
    const int widths[2] = {16, 960};
    for (int i = 0; i < 2; ++i) {
        const int w = widths[i];
        SCOPED_TRACE(w);
        CellCounts counts;
        counts.resize(w, 1024);
        CellCounts *out = &counts;
        countWaveforms(src, pool(), &luma, &out, 1);
        std::vector<uint32_t> expected(size_t(w) * 1024, 0);
        std::fill_n(expected.begin() + ptrdiff_t(row) * w, w, uint32_t(1080 * (1920 / w)));
        EXPECT_EQ(firstDifference(counts.n, expected, w), "");
        Plane drawn;
        drawn.resize(w, 1024, true);
        drawWaveform(src, pool(), Component::Y, &drawn);
        shown[i] = levelsOf(drawn);
        EXPECT_EQ(firstDifference(shown[i], shownLevels(counts, Gain(1080.0 * 1920 / w, src.intensity)), w), "");
    }
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(shown[0][size_t(row) * 16 + x], shown[1][size_t(row) * 960]) << x;
}

TEST(FelmarScopes, GamutSharesCountOutOfRangePixels)
{
    Frame f = solidFrame(10, 10, 940, 512, 512);
    std::fill_n(f.cr.begin(), 5 * 5, 1023); // red beyond 100 % in the first five rows
    std::fill_n(f.y.begin() + 50, 10, 0);   // and a line below black in all three
    ScopeScratch scratch;
    double share[6];
    gamutShares(ScopeSource::whole(f), pool(), scratch, share);
    // Red above range in the first five rows (green and blue stay in range
    // at white's luma); all three below range in the sixth row.
    const double expected[6] = {0.5, 0.1, 0, 0.1, 0, 0.1};
    for (int b = 0; b < 6; ++b)
        EXPECT_NEAR(share[b], expected[b], 1e-9) << b;
}

TEST(FelmarScopes, GamutSharesEqualAPixelByPixelCount)
{
    // Noise over regions that start and end on either pixel of a pair, on
    // rows of an odd length whose last pixel has no chroma sample of its own
    // (it takes the last one's): each pixel's R', G' and B' against 100 %
    // and 0 % with the half percent that rounding of legal colours may take.
    // A wide frame's rows are longer than the counting's chunks and hold
    // codes past 10 bits, which count as 1023.
    Frame wide = noiseFrame(1201, 4, 99);
    for (std::vector<uint16_t> *plane : {&wide.y, &wide.cb, &wide.cr})
        for (size_t i = 0; i < plane->size(); i += 7)
            (*plane)[i] = i % 2 ? 65535 : 1024 + uint16_t(i % 3000);
    const Frame narrow = noiseFrame(121, 9, 4242);
    const struct {
        const Frame &f;
        int left, right;
    } regions[] = {{narrow, 0, 121}, {narrow, 1, 120}, {narrow, 3, 118}, {narrow, 2, 3}, {narrow, 5, 7},
                   {wide, 0, 1201},  {wide, 1, 1200},  {wide, 7, 1190}};
    for (Matrix m : {Matrix::Bt601, Matrix::Bt709, Matrix::Bt2020})
        for (const auto &region : regions) {
            const Frame &f = region.f;
            SCOPED_TRACE(testing::Message() << int(m) << ": " << f.width << " wide, " << region.left << ".."
                                            << region.right);
            ScopeSource src = ScopeSource::whole(f);
            src.matrix = m;
            src.left = region.left;
            src.right = region.right;
            RgbTables t;
            t.build(m);
            uint32_t expected[6] = {};
            for (int r = 0; r < f.height; ++r)
                for (int x = src.left; x < src.right; ++x) {
                    const int c = std::min(x / 2, f.chromaWidth() - 1);
                    const int y = std::min<int>(f.row(r)[x], 1023), cb = std::min<int>(f.cbRow(r)[c], 1023),
                              cr = std::min<int>(f.crRow(r)[c], 1023);
                    const int32_t rgb[3] = {t.y[y] + t.rCr[cr], t.y[y] + t.gCb[cb] + t.gCr[cr], t.y[y] + t.bCb[cb]};
                    for (int c = 0; c < 3; ++c) {
                        expected[2 * c] += rgb[c] > 4096 + 20;
                        expected[2 * c + 1] += rgb[c] < -20;
                    }
                }
            ScopeScratch scratch;
            double share[6];
            gamutShares(src, pool(), scratch, share);
            const double pixels = double(f.height) * (src.right - src.left);
            for (int b = 0; b < 6; ++b)
                EXPECT_EQ(std::lround(share[b] * pixels), expected[b]) << b;
        }
}

TEST(FelmarStructures, WaveformLabelsSitAtTheirCodes)
{
    // Each scale type names black (64) and white (940) in its own unit.
    struct Scale {
        uint32_t field;
        size_t count;
        const char *black, *white;
    };
    const Scale scales[] = {{0, 11, "64", "940"}, {DF_SCALE_IRE, 11, "0", "100"}, {DF_SCALE_MV, 8, "0", "700"}};
    for (const Scale &scale : scales)
        for (uint32_t only : {uint32_t(DF_ONLY_LUMA), 0u}) {
            const uint32_t flags = scale.field | only;
            SCOPED_TRACE(testing::Message() << std::hex << flags);
            const Layout l = layoutFor(DT_WAVE, flags, 640, 360, 1920, 1080);
            const std::vector<uint8_t> bytes = buildStructure(l, kSpace709);
            ASSERT_EQ(bytes.size(), kWaveformBytes);
            const DecodedStructure d = decodeStructure(DT_WAVE, flags, bytes.data(), bytes.size());
            ASSERT_EQ(d.labels.size(), scale.count);
            EXPECT_EQ(d.labels.front().text, scale.black);
            EXPECT_EQ(d.labels.back().text, scale.white);
            const int passH = only ? l.rectB - l.rectT : l.passStep;
            const double y0 = l.rectT + (1023.5 - 64) * passH / 1024, y100 = l.rectT + (1023.5 - 940) * passH / 1024;
            EXPECT_NEAR((d.labels.front().box[1] + d.labels.front().box[3]) / 2.0, y0, 1.0);
            EXPECT_NEAR((d.labels.back().box[1] + d.labels.back().box[3]) / 2.0, y100, 1.0);
            int32_t step;
            std::memcpy(&step, bytes.data() + 16536, 4);
            EXPECT_EQ(step, l.passStep);
        }
}

TEST(FelmarStructures, SizesAndAnswersPerDrawType)
{
    struct Case {
        int32_t type;
        size_t bytes;
        int answerW, answerH;
    };
    const Case cases[] = {{DT_PICTURE_VIEW, 0, 1920, 1080}, {DT_VECTOR, kVectorBytes, 2 * 324, 324},
                          {DT_WAVE, kWaveformBytes, 640, 360},  {DT_HISTOGRAM, kHistogramBytes, 640, 360},
                          {DT_CHROMATICITY, kCieBytes, 640, 360}, {DT_BAR_GAMUT, kBarGamutBytes, 640, 360},
                          {DT_AUDIO_METERS, kAudMeterBytes, 640, 360}, {DT_AUDIO_WAVE, kAudioScopeBytes, 640, 360},
                          {DT_IP_TIMING, kTimingBytes, 640, 360}, {DT_STATUS, 0, 640, 360}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const Layout l = layoutFor(c.type, 0, 640, 360, 1920, 1080);
        EXPECT_EQ(buildStructure(l, kSpace709).size(), c.bytes);
        EXPECT_EQ(l.answerW, c.answerW);
        EXPECT_EQ(l.answerH, c.answerH);
    }
}

// The whole board through its entry points, on an injected clock.
class FelmarBoard : public BoardChannelTest {
protected:
    FelmarBoard() : BoardChannelTest(5000000) {}
    int64_t setRecord(int panel, int32_t type, uint32_t flags)
    {
        MEDIACMD r = mediaCmdValue(MCMD_SET_VALUE, MCV_DRAW_RECORD, MCMD_MASK_FULL);
        r.index = panel;
        r.value = type;
        r.value2 = int32_t(flags | 0x800000);
        r.value3 = 50;
        r.extra3 = 640 << 16 | 360;
        return avSetMode(&handle, &r);
    }
    uint32_t frameTime()
    {
        MEDIACMD t = mediaCmdValue(MCMD_GET_VALUE, MCV_FRAME_TIME, MCMD_MASK_VALUE);
        avSetMode(&handle, &t);
        return uint32_t(t.value);
    }
    std::string home() const { return std::getenv("HOME"); }

};

// A board whose input goes away serves a black picture that says "NO
// SIGNAL", empty scopes and silence (the meters fall to their floor) until
// the signal returns.
TEST_F(FelmarBoard, LostInputServesBlackEmptyScopesAndSilence)
{
    ASSERT_GT(setRecord(0, DT_PICTURE_VIEW, 0), 0);
    ASSERT_GT(setRecord(1, DT_WAVE, DF_ONLY_LUMA), 0);
    auto planeBytes = [](int panel) {
        FELMAR_SIM_PLANE info{};
        std::vector<uint8_t> data(size_t(felmarSimPanelPlane(panel, 0, &info, nullptr, 0)));
        felmarSimPanelPlane(panel, 0, &info, data.data(), data.size());
        return data;
    };
    // Bright picture pixels (any colour byte above 128) but the red of the
    // NO SIGNAL mark, the mark's pixels and the rows they lie on, and lit
    // trace samples.
    constexpr uint8_t kMarkRed = 0xFF, kMarkOther = 0x30;
    auto isMark = [&](const uint8_t *p) { return p[2] == kMarkRed && p[1] == kMarkOther && p[0] == kMarkOther; };
    auto brightPixels = [&] {
        const std::vector<uint8_t> d = planeBytes(0);
        size_t n = 0;
        for (size_t i = 0; i + 3 < d.size(); i += 4)
            n += (d[i] > 128 || d[i + 1] > 128 || d[i + 2] > 128) && !isMark(&d[i]);
        return n;
    };
    auto markRows = [&](size_t *pixels) {
        FELMAR_SIM_PLANE info{};
        felmarSimPanelPlane(0, 0, &info, nullptr, 0);
        const std::vector<uint8_t> d = planeBytes(0);
        int first = -1, last = -1;
        *pixels = 0;
        for (size_t i = 0; i + 3 < d.size(); i += 4)
            if (isMark(&d[i])) {
                const int row = int(i / 4 / size_t(std::max(1, info.width)));
                first = first < 0 ? row : first;
                last = row;
                ++*pixels;
            }
        return std::pair{first * 2 < info.height && last * 2 > info.height, info.height};
    };
    auto litTrace = [&] {
        const std::vector<uint8_t> d = planeBytes(1);
        return size_t(std::count_if(d.begin(), d.end(), [](uint8_t b) { return b != 0; }));
    };
    auto level = [&] {
        MEDIACMD cmd = mediaCmdValue(MCMD_GET_VALUE, MCV_AUDIO_LEVELS, (MCMD_VALID_VALUECMD | MCMD_VALID_INDEX));
        cmd.extra2 = 0;
        cmd.extra3 = 0x3;
        cmd.index = 0;
        avSetMode(&handle, &cmd);
        return uint32_t(cmd.value2);
    };
    auto run = [&](uint32_t frames) {
        for (uint32_t k = 0; k < frames; ++k) {
            felmarSimAdvanceFrames(1);
            felmarSimSettle();
        }
    };
    run(30);
    EXPECT_GT(brightPixels(), 1000u);
    EXPECT_GT(litTrace(), 100u);
    EXPECT_NE(level(), 0u);

    size_t mark = 0;
    EXPECT_FALSE(markRows(&mark).first);
    EXPECT_EQ(mark, 0u) << "the live bars carry no mark";

    felmarSimSetInputFormat(FELMAR_SIM_NO_SIGNAL);
    run(90);
    EXPECT_EQ(brightPixels(), 0u) << "a black picture";
    EXPECT_TRUE(markRows(&mark).first) << "NO SIGNAL across the middle";
    EXPECT_GT(mark, 200u) << "NO SIGNAL in red";
    EXPECT_EQ(litTrace(), 0u) << "an empty waveform";
    // No reading at all (the meter panel's floor), never the last tone level.
    EXPECT_EQ(level(), 0xFFFFFFFFu) << "meters at their floor";

    felmarSimSetInputFormat(FELMAR_SIM_DEFAULT_FORMAT);
    run(30);
    EXPECT_GT(brightPixels(), 1000u);
    markRows(&mark);
    EXPECT_EQ(mark, 0u) << "the mark goes with the loss";
    EXPECT_GT(litTrace(), 100u);
    EXPECT_NE(level(), 0u);
}

TEST_F(FelmarBoard, DrawStateAnswersPixelTypeOfTheImage)
{
    struct Case {
        int32_t type;
        uint32_t flags;
        int32_t pixelType;
        int planes;
    };
    const Case cases[] = {{DT_PICTURE_VIEW, 0, 0x1401, 1}, {DT_VECTOR, 0, 0x1403, 1}, {DT_WAVE, 0, 0x1403, 3},
                          {DT_WAVE, DF_ONLY_LUMA, 0x1403, 1}, {DT_WAVE, DF_OVERLAY, 0x1403, 1},
                          {DT_WAVE_RGB, DF_PARADE, 0x1403, 3}, {DT_HISTOGRAM, 0, 0x1401, 1},
                          {DT_CHROMATICITY, 0, 0x1401, 1}, {DT_AUDIO_METERS, 0, 0x1401, 1},
                          // Options that colour a trace make BGRA planes.
                          {DT_WAVE, DF_SHOW_ILLEGAL, 0x1401, 1}, {DT_WAVE_RGB, DF_SHOW_ILLEGAL, 0x1401, 3},
                          {DT_VECTOR, DF_COLOR, 0x1401, 1}, {DT_HISTOGRAM, DF_OVERLAP, 0x1401, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " flags " << c.flags);
        ASSERT_GT(setRecord(0, c.type, c.flags), 0);
        felmarSimSettle();
        MEDIACMD poll = mediaCmdValue(MCMD_GET_VALUE, MCV_DRAW_TYPE, MCMD_MASK_DRAW_STATE);
        poll.value = 0;
        poll.value2 = 640;
        poll.value3 = 360;
        avSetMode(&handle, &poll);
        EXPECT_EQ(poll.value, c.type);
        EXPECT_EQ(uint32_t(poll.value2), c.flags | 0x800000);
        EXPECT_EQ(poll.extra2, c.pixelType);
        FELMAR_SIM_PLANE info{};
        ASSERT_GT(felmarSimPanelPlane(0, 0, &info, nullptr, 0), 0);
        EXPECT_EQ(info.planes, c.planes);
    }
}

TEST_F(FelmarBoard, ScopeStructureStaysWithinTheBlock)
{
    ASSERT_GT(setRecord(1, DT_WAVE, 0), 0);
    std::vector<uint8_t> big(MEDIACMD_HEAD_BYTES + 2 * 117544, 0);
    MEDIACMD head = mediaCmdValue(MCMD_GET_VALUE, MCV_DRAW_TYPE, MCMD_MASK_STRUCTURE);
    head.size = uint32_t(big.size());
    head.value = 1;
    head.value2 = 640;
    head.value3 = 360;
    std::memcpy(big.data(), &head, MEDIACMD_HEAD_BYTES);
    auto *cmd = reinterpret_cast<MEDIACMD *>(big.data());
    ASSERT_GT(avSetMode(&handle, cmd), 0);
    EXPECT_EQ(cmd->value, DT_WAVE);
    EXPECT_EQ(cmd->size, MEDIACMD_HEAD_BYTES + kWaveformBytes);
    const DecodedStructure d = decodeStructure(DT_WAVE, 0, big.data() + MEDIACMD_HEAD_BYTES, kWaveformBytes);
    EXPECT_EQ(d.labels.size(), 11u);
}

TEST_F(FelmarBoard, ScopeWhiteAndHsFilesReachTheScopes)
{
    for (auto [flags, colour] : {std::pair{uint32_t(DF_ONLY_LUMA), 0x60FF60u},
                                 std::pair{uint32_t(DF_ONLY_LUMA | DF_SCOPE_WHITE), 0xFFFFFFu}}) {
        ASSERT_GT(setRecord(0, DT_WAVE, flags), 0);
        felmarSimSettle();
        FELMAR_SIM_PLANE info{};
        ASSERT_GT(felmarSimPanelPlane(0, 0, &info, nullptr, 0), 0);
        EXPECT_EQ(info.colour, colour);
    }
    // "Save Last Light" writes the curve "Set" took; "Load" of a damaged file keeps it.
    auto hs = [&](int32_t value, const std::string &path) {
        MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_HS_FILE, 0);
        cmd.value = value;
        std::strncpy(cmd.text, path.c_str(), sizeof cmd.text - 1);
        return avSetMode(&handle, &cmd);
    };
    const std::string saved = home() + "/curve.hssc", damaged = home() + "/damaged.hssc";
    hs(0x40000001, "");
    hs(0x40000003, saved);
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.rfind("HSSC 1\ncurve\n", 0), 0u);
    EXPECT_NE(text.find("1.000000"), std::string::npos) << "the bars' hues were measured";
    std::ofstream(damaged) << "HSSC 1\ncurve\n0.5\n";
    hs(0x40000002, damaged);
    hs(0x40000003, saved + ".again");
    std::ifstream again(saved + ".again");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), text);
}

TEST_F(FelmarBoard, InputFollowsTheStoreAndTheBoardSelectList)
{
    char text[64] = {};
    uint32_t size = sizeof text;
    ASSERT_EQ(kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", text, &size, 0), 0);
    EXPECT_STREQ(text, "bars75") << "written when missing";

    MEDIACMD list = mediaCmdValue(MCMD_GET_VALUE, MCV_BOARD_SELECT, MCMD_MASK_VALUE);
    ASSERT_GT(avSetMode(&handle, &list), 0);
    EXPECT_EQ(list.value, 0);
    EXPECT_EQ(list.value2, 0);
    ASSERT_EQ(list.value3, 4);
    const char *names = list.text;
    for (const char *expected : {"bars75", "bars100", "ramp", "moving"}) {
        EXPECT_STREQ(names, expected);
        names += std::strlen(names) + 1;
    }

    MEDIACMD select = mediaCmdValue(MCMD_SET_VALUE, MCV_BOARD_SELECT, MCMD_MASK_VALUE);
    select.value = 2;
    ASSERT_GT(avSetMode(&handle, &select), 0);
    select.value = 9;
    EXPECT_EQ(avSetMode(&handle, &select), -1);
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    size = sizeof text;
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", text, &size, 0);
    EXPECT_STREQ(text, "ramp");
    std::vector<uint8_t> line(MEDIACMD_HEAD_BYTES + 8);
    MEDIACMD head = mediaCmdValue(MCMD_GET_VALUE, MCV_LINE_DATA, MCMD_MASK_VALUES);
    head.size = uint32_t(line.size());
    head.index = 4;
    head.value = 0;
    head.value2 = 0;
    head.value3 = 1;
    std::memcpy(line.data(), &head, MEDIACMD_HEAD_BYTES);
    ASSERT_GT(avSetMode(&handle, reinterpret_cast<MEDIACMD *>(line.data())), 0);
    uint16_t words[4];
    std::memcpy(words, line.data() + MEDIACMD_HEAD_BYTES, sizeof words);
    EXPECT_EQ(words[1], 64) << "the ramp starts at black";
    EXPECT_EQ(reinterpret_cast<MEDIACMD *>(line.data())->extra3, 1) << "Cb Y Cr Y";
    // The list answers the input that runs: the one chosen, none of them
    // for an input it does not list.
    const auto running = [&] {
        MEDIACMD ask = mediaCmdValue(MCMD_GET_VALUE, MCV_BOARD_SELECT, MCMD_MASK_VALUE);
        avSetMode(&handle, &ask);
        return ask.value;
    };
    EXPECT_EQ(running(), 2);

    // An unreadable file is no signal, never the input that ran before it.
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>("file:/no/such.mov"), nullptr, 1);
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    EXPECT_EQ(avSetMode(&handle, reinterpret_cast<MEDIACMD *>(line.data())), 0);
    EXPECT_EQ(reinterpret_cast<MEDIACMD *>(line.data())->value, -1) << "no picture to read a line of";
    EXPECT_EQ(running(), -1);
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>("ramp"), nullptr, 1);
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    EXPECT_EQ(running(), 2) << "the next choice plays";

    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>("avsync:40"), nullptr, 1);
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    EXPECT_EQ(running(), -1);
    // The store outlives the board: the tests after this one in the same
    // process start from the test signal again.
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>("bars75"), nullptr, 1);
}

TEST_F(FelmarBoard, AncillaryPacketsOfTheTestSignal)
{
    std::vector<uint8_t> buffer(MEDIACMD_BYTES);
    MEDIACMD head = mediaCmdValue(MCMD_GET_VALUE, MCV_LINE_DATA, MCMD_MASK_VALUES | MCMD_VALID_ANCDATA);
    std::memcpy(buffer.data(), &head, MEDIACMD_HEAD_BYTES);
    auto *cmd = reinterpret_cast<MEDIACMD *>(buffer.data());
    ASSERT_GT(avSetMode(&handle, cmd), 0);
    ASSERT_EQ(cmd->value2, 0x20000);
    const size_t n = size_t(cmd->value3);
    ASSERT_GT(n, 8u);
    std::vector<uint16_t> p(n);
    std::memcpy(p.data(), buffer.data() + MEDIACMD_HEAD_BYTES, n * 2);
    const uint16_t *b = p.data() + 6;
    const size_t length = size_t(p[4]) << 8 | p[5];
    ASSERT_EQ(size_t(b[0]) << 8 | b[1], 3u);
    EXPECT_EQ(length + 6, n);
    struct Seen {
        uint16_t did, sdid;
    };
    std::vector<Seen> seen;
    for (size_t i = 0, k = 0; k < 3; ++k) {
        ASSERT_LT(i + 18, length);
        const size_t payload = size_t(b[i + 6]) << 8 | b[i + 7];
        const uint16_t dc = b[i + 18];
        ASSERT_EQ(payload, size_t(dc) + 4u);
        seen.push_back({b[i + 16], b[i + 17]});
        if (b[i + 16] == 0x61) {
            // The caption packet's own checksum makes its bytes sum to zero.
            unsigned sum = 0;
            for (size_t w = 0; w < dc; ++w)
                sum += b[i + 19 + w];
            EXPECT_EQ(sum % 256, 0u);
            EXPECT_EQ(b[i + 19], 0x96);
            EXPECT_EQ(b[i + 20], 0x69);
        }
        i += 14 + (payload + 3) / 4 * 4;
    }
    EXPECT_EQ(seen[0].did, 0x61);
    EXPECT_EQ(seen[0].sdid, 0x01);
    EXPECT_EQ(seen[1].did, 0x41);
    EXPECT_EQ(seen[1].sdid, 0x05);
    EXPECT_EQ(seen[2].did, 0x60);
    EXPECT_EQ(seen[2].sdid, 0x60);
}

// The simulator's script: the input carries another format, and the
// ancillary-data answer is the words of a file, bounded by the block.
TEST_F(FelmarBoard, ScriptedFormatAndAncillaryWordsFromAFile)
{
    const std::string odd = home() + "/odd.anc"; // three words and a stray byte
    std::ofstream(odd, std::ios::binary) << std::string("\x01\x02\x03\x04\x05\x06\x07", 7);
    const std::string big = home() + "/big.anc"; // more than any block holds
    std::ofstream(big, std::ios::binary) << std::string(MEDIACMD_TEXT_BYTES * 3, '\x11');
    const std::string pipe = home() + "/pipe.anc";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string script = "100:format=0x1380B219;200:none;300:black;300:anc=" + odd + ",0x20000,0x1000;400:anc=" +
                               big + ",1,2;500:anc=" + home() + "/missing.anc,1,2;600:anc=" + pipe +
                               ",1,2;700:anc=built";
    zivTestReset();
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Script", const_cast<char *>(script.c_str()), nullptr,
                     KVCFG_WRITE);
    const auto at = [&](uint32_t ms) {
        pontelSimSetTime(5000000 + ms + 50);
        felmarSimSettle();
    };
    const auto input = [&] {
        MEDIACMD cmd = mediaCmdValue(MCMD_GET_VALUE, MCV_INPUT_SIGNAL, MCMD_MASK_VALUE_TEXT);
        avSetMode(&handle, &cmd);
        return cmd;
    };

    at(100);
    EXPECT_EQ(uint32_t(input().value), 0x1380B219u);
    EXPECT_STREQ(input().text, "1080i 50");
    MEDIACMD tcType = mediaCmdValue(MCMD_GET_VALUE, MCV_TC_TYPE, MCMD_VALID_VALUECMD);
    avSetMode(&handle, &tcType);
    EXPECT_EQ(tcType.value, 8) << "the clock runs at the input's 25 frames";
    MEDIACMD system = mediaCmdValue(MCMD_GET_VALUE, MCV_SIGNAL_FORMAT, MCMD_MASK_VALUES);
    avSetMode(&handle, &system);
    EXPECT_EQ(uint32_t(system.value), FELMAR_SIM_DEFAULT_FORMAT) << "the system format is the program's to set";
    at(200);
    EXPECT_EQ(input().value, -1);
    EXPECT_EQ(input().text[0], '\0');

    // A small block with guard bytes after it.
    constexpr size_t kRoomWords = 32, kGuard = 16;
    std::vector<uint8_t> buffer(MEDIACMD_HEAD_BYTES + kRoomWords * 2 + kGuard, 0xEE);
    auto *cmd = reinterpret_cast<MEDIACMD *>(buffer.data());
    const auto ask = [&] {
        MEDIACMD head = mediaCmdValue(MCMD_GET_VALUE, MCV_LINE_DATA, MCMD_MASK_VALUES | MCMD_VALID_ANCDATA);
        head.size = uint32_t(buffer.size() - kGuard);
        std::memcpy(buffer.data(), &head, MEDIACMD_HEAD_BYTES);
        EXPECT_GT(avSetMode(&handle, cmd), 0);
        std::vector<uint16_t> words(size_t(std::clamp<int32_t>(cmd->value3, 0, int32_t(kRoomWords))));
        if (!words.empty())
            std::memcpy(words.data(), buffer.data() + MEDIACMD_HEAD_BYTES, words.size() * 2);
        for (size_t k = buffer.size() - kGuard; k < buffer.size(); ++k)
            EXPECT_EQ(buffer[k], 0xEE) << "written past the block at " << k;
        return words;
    };
    at(300);
    EXPECT_EQ(uint32_t(input().value), 0x1380B219u) << "the format stays when the signal returns";
    EXPECT_EQ(ask(), (std::vector<uint16_t>{0x0201, 0x0403, 0x0605}));
    EXPECT_EQ(cmd->value2, 0x20000);
    EXPECT_EQ(cmd->extra3, 0x1000);
    at(400);
    EXPECT_EQ(ask(), std::vector<uint16_t>(kRoomWords, 0x1111));
    EXPECT_EQ(cmd->value3, int32_t(kRoomWords));
    EXPECT_EQ(cmd->value2, 1);
    EXPECT_EQ(cmd->extra3, 2);
    for (uint32_t ms : {500u, 600u}) { // missing, and a pipe nobody writes (never waited for)
        at(ms);
        EXPECT_TRUE(ask().empty()) << ms;
        EXPECT_EQ(cmd->value3, 0) << ms;
    }
    at(700);
    const std::vector<uint16_t> built = ask();
    EXPECT_EQ(cmd->value2, 0x20000);
    ASSERT_EQ(built.size(), 8u) << "the built packets: only their header fits";
    zivTestReset();
}

TEST_F(FelmarBoard, FrameTimeStopsForAFrozenUnchangedInput)
{
    ASSERT_GT(setRecord(0, DT_WAVE, 0), 0);
    felmarSimSettle();
    const uint32_t live0 = frameTime();
    felmarSimAdvanceFrames(2);
    felmarSimSettle();
    const uint32_t live1 = frameTime();
    EXPECT_GT(live1, live0);
    EXPECT_EQ(live1, vsyncGetCurMs());

    MEDIACMD freeze = mediaCmdValue(MCMD_SET_VALUE, MCV_FREEZE_MODE, MCMD_MASK_VALUE_TEXT);
    freeze.value2 = 3;
    ASSERT_GT(avSetMode(&handle, &freeze), 0);
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    const uint32_t frozen = frameTime();
    felmarSimAdvanceFrames(3);
    felmarSimSettle();
    EXPECT_EQ(frameTime(), frozen) << "nothing new while frozen";

    setRecord(0, DT_VECTOR, 0); // a change of what is drawn is new
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    EXPECT_GT(frameTime(), frozen);

    freeze.value2 = 8;
    avSetMode(&handle, &freeze);
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    const uint32_t again = frameTime();
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    EXPECT_GT(frameTime(), again) << "live again";
}

TEST_F(FelmarBoard, PanelImagesAreComputedWhenAskedOncePerFrame)
{
    // The moving box: every frame is a new picture (a still one keeps its images).
    MEDIACMD select = mediaCmdValue(MCMD_SET_VALUE, MCV_BOARD_SELECT, MCMD_MASK_VALUE);
    select.value = 3;
    ASSERT_GT(avSetMode(&handle, &select), 0);
    ASSERT_GT(setRecord(0, DT_WAVE, 0), 0);
    ASSERT_GT(setRecord(1, DT_VECTOR, 0), 0);
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    const uint64_t before = engine().computedImages();
    felmarSimAdvanceFrames(3);
    felmarSimSettle();
    EXPECT_EQ(engine().computedImages(), before) << "no panel asked";
    FELMAR_SIM_PLANE info{};
    for (int plane = 0; plane < 3; ++plane)
        ASSERT_GT(felmarSimPanelPlane(0, plane, &info, nullptr, 0), 0);
    EXPECT_EQ(engine().computedImages(), before + 1) << "one image for the frame, whatever its planes";
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    ASSERT_GT(felmarSimPanelPlane(1, 0, &info, nullptr, 0), 0);
    ASSERT_GT(felmarSimPanelPlane(0, 0, &info, nullptr, 0), 0);
    EXPECT_EQ(engine().computedImages(), before + 3);
    // Panels that stopped asking (hidden) are computed no more.
    for (int frame = 0; frame < 4; ++frame) {
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
    }
    const uint64_t stopped = engine().computedImages();
    felmarSimAdvanceFrames(3);
    felmarSimSettle();
    EXPECT_EQ(engine().computedImages(), stopped);
}

// The planes of one paint show one image: a frame that comes between the
// fill of the first plane and the next (and whose image is computed ahead)
// does not give the later planes another frame's image.
TEST_F(FelmarBoard, LaterPlanesOfAPaintTakeTheFirstPlanesImage)
{
    MEDIACMD select = mediaCmdValue(MCMD_SET_VALUE, MCV_BOARD_SELECT, MCMD_MASK_VALUE);
    select.value = 3; // moving box
    ASSERT_GT(avSetMode(&handle, &select), 0);
    ASSERT_GT(setRecord(0, DT_WAVE_RGB, DF_PARADE), 0);
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    uint64_t first = 0, later = 0, next = 0;
    const PanelImagePtr a = engine().image(0, &first);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->planes.size(), 3u);
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    for (int plane = 1; plane < 3; ++plane) {
        EXPECT_EQ(engine().image(0, &later, true), a) << plane;
        EXPECT_EQ(later, first);
    }
    const PanelImagePtr b = engine().image(0, &next);
    ASSERT_TRUE(b);
    EXPECT_NE(b, a) << "the next paint's first plane takes the new frame's image";
    EXPECT_NE(next, first);
    EXPECT_EQ(engine().image(0, &later, true), b);
}

// A panel slower than the input: its refresh tick polls each frame's time,
// but its paint comes after the next frames, so the image computed ahead
// for one frame is not taken before the next. Each frame's image is still
// computed ahead (before the frame is announced): its next paint takes the
// newest one and no paint computes an image on the painting thread.
TEST_F(FelmarBoard, APanelBehindTheInputTakesTheNewestImageComputedAhead)
{
    MEDIACMD select = mediaCmdValue(MCMD_SET_VALUE, MCV_BOARD_SELECT, MCMD_MASK_VALUE);
    select.value = 3; // moving box
    ASSERT_GT(avSetMode(&handle, &select), 0);
    const int32_t types[] = {DT_VECTOR, DT_WAVE_RGB, DT_PICTURE_VIEW};
    for (int32_t type : types) {
        SCOPED_TRACE(type);
        ASSERT_GT(setRecord(0, type, 0), 0);
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
        uint64_t serial = 0;
        ASSERT_TRUE(engine().image(0, &serial)); // the panel is drawn
        for (int frame = 0; frame < 2; ++frame) {
            felmarSimAdvanceFrames(1);
            felmarSimSettle();
            engine().imageSerial(0); // the tick's poll, no paint
        }
        const uint64_t newest = engine().imageSerial(0);
        const uint64_t before = engine().computedImages();
        for (int paint = 0; paint < 2; ++paint) {
            ASSERT_TRUE(engine().image(0, &serial));
            EXPECT_EQ(serial, newest) << paint;
        }
        EXPECT_EQ(engine().computedImages(), before) << "computed ahead, not by the paints";
    }
}

// A panel whose polls were held up for frames (its GUI thread inside a long
// compose) counts as stopped, and its image is not computed ahead; its next
// paints take the image held (made with the same settings) instead of
// computing one on the painting thread, and the worker computes the newest
// for the paint after.
TEST_F(FelmarBoard, APaintAfterMissedPollsTakesTheHeldImageAndHasTheNewestComputed)
{
    MEDIACMD select = mediaCmdValue(MCMD_SET_VALUE, MCV_BOARD_SELECT, MCMD_MASK_VALUE);
    select.value = 3; // moving box
    ASSERT_GT(avSetMode(&handle, &select), 0);
    ASSERT_GT(setRecord(0, DT_WAVE_RGB, 0), 0);
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    uint64_t serial = 0;
    ASSERT_TRUE(engine().image(0, &serial, false, true));
    for (int frame = 0; frame < 3; ++frame) {
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
    }
    const uint64_t newest = engine().imageSerial(0);
    for (int paint = 0; paint < 2; ++paint) {
        ASSERT_TRUE(engine().image(0, &serial, false, true));
        EXPECT_NE(serial, newest) << paint << ": the paint computed the image itself";
    }
    // The worker's compute, asked for by the paint (the frame-time request
    // names the newest image once it is ready).
    for (int wait = 0; wait < 1000 && engine().imageSerial(0) != newest; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const uint64_t computed = engine().computedImages();
    ASSERT_TRUE(engine().image(0, &serial, false, true));
    EXPECT_EQ(serial, newest);
    EXPECT_EQ(engine().computedImages(), computed) << "computed ahead, not by the paint";
}

// The input's frames and the pictures are drawn over once nobody holds them
// any more: one still held (by a panel, a grab) keeps its pixels while the
// moving input goes on.
TEST_F(FelmarBoard, HeldFramesAndPicturesAreNotDrawnOver)
{
    MEDIACMD select = mediaCmdValue(MCMD_SET_VALUE, MCV_BOARD_SELECT, MCMD_MASK_VALUE);
    select.value = 3; // moving box
    ASSERT_GT(avSetMode(&handle, &select), 0);
    ASSERT_GT(setRecord(0, DT_PICTURE_VIEW, 0), 0);
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    const InputFrame held = engine().currentFrame();
    ASSERT_TRUE(held.picture);
    const Frame frameCopy = *held.picture;
    const PanelImagePtr picture = engine().image(0);
    ASSERT_TRUE(picture);
    const std::vector<uint8_t> pictureCopy = picture->planes.at(0).data;
    PanelImagePtr last;
    for (int frame = 0; frame < 8; ++frame) {
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
        last = engine().image(0);
    }
    ASSERT_TRUE(last);
    EXPECT_NE(last->planes.at(0).data, pictureCopy) << "the box moved on";
    EXPECT_EQ(held.picture->y, frameCopy.y);
    EXPECT_EQ(held.picture->cb, frameCopy.cb);
    EXPECT_EQ(held.picture->contentId, frameCopy.contentId);
    EXPECT_EQ(picture->planes.at(0).data, pictureCopy);
}

// A setting within a frame computes again only the images it alters: a
// panel whose record and source stay as they were keeps its image (a probe
// moved on a panel that is no A/V sync display alters none).
TEST_F(FelmarBoard, ASettingComputesAgainOnlyThePanelsItAlters)
{
    for (int32_t input : {0, 3}) { // the still bars, the moving box
        SCOPED_TRACE(input);
        MEDIACMD select = mediaCmdValue(MCMD_SET_VALUE, MCV_BOARD_SELECT, MCMD_MASK_VALUE);
        select.value = input;
        ASSERT_GT(avSetMode(&handle, &select), 0);
        ASSERT_GT(setRecord(0, DT_WAVE, 0), 0);
        ASSERT_GT(setRecord(1, DT_VECTOR, 0), 0);
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
        // The first request may take an image computed ahead for an
        // earlier frame; the second has the current frame's.
        FELMAR_SIM_PLANE info{};
        for (int ask = 0; ask < 2; ++ask) {
            ASSERT_GT(felmarSimPanelPlane(0, 0, &info, nullptr, 0), 0);
            ASSERT_GT(felmarSimPanelPlane(1, 0, &info, nullptr, 0), 0);
        }
        const uint64_t before = engine().computedImages();

        MEDIACMD probe = mediaCmdValue(MCMD_SET_VALUE, MCV_AVSYNC_POS, MCMD_MASK_VALUES);
        probe.index = 0;
        probe.value2 = 10;
        probe.value3 = 20;
        ASSERT_GT(avSetMode(&handle, &probe), 0);
        felmarSimSettle();
        ASSERT_GT(felmarSimPanelPlane(0, 0, &info, nullptr, 0), 0);
        EXPECT_EQ(engine().computedImages(), before) << "a probe on a waveform";

        ASSERT_GT(setRecord(1, DT_VECTOR, DF_COLOR), 0);
        felmarSimSettle();
        ASSERT_GT(felmarSimPanelPlane(0, 0, &info, nullptr, 0), 0);
        ASSERT_GT(felmarSimPanelPlane(1, 0, &info, nullptr, 0), 0);
        EXPECT_EQ(engine().computedImages(), before + 1) << "the vectorscope's new word, the waveform kept";
    }
}

// A still source hands out a new frame of the same picture: the images that
// follow only the picture and the settings are kept (the frame-time request
// for a panel names the same image). Pages and meters are computed for each
// frame; one that comes out as before (the meters of the steady test tone)
// keeps its name. A moving source and a setting change make new images.
TEST_F(FelmarBoard, AStillSourceKeepsThePictureImagesAndComputesTheMeters)
{
    const auto imageOf = [&](int panel) {
        MEDIACMD t = mediaCmdValue(MCMD_GET_VALUE, MCV_FRAME_TIME, MCMD_MASK_VALUE | MCMD_VALID_VALUE3);
        t.value3 = panel;
        EXPECT_GT(avSetMode(&handle, &t), 0);
        EXPECT_TRUE(t.validMask & MCMD_VALID_VALUE2);
        return t.value2;
    };
    constexpr int kWave = 0, kStatus = 1, kMeters = 2;
    const auto nextFrame = [] {
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
        FELMAR_SIM_PLANE info{};
        for (int panel : {kWave, kStatus, kMeters})
            ASSERT_GT(felmarSimPanelPlane(panel, 0, &info, nullptr, 0), 0);
    };
    const struct { int32_t input; bool moving; } cases[] = {{0, false}, {3, true}}; // bars, the moving box
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        MEDIACMD select = mediaCmdValue(MCMD_SET_VALUE, MCV_BOARD_SELECT, MCMD_MASK_VALUE);
        select.value = c.input;
        ASSERT_GT(avSetMode(&handle, &select), 0);
        ASSERT_GT(setRecord(kWave, DT_WAVE_RGB, DF_PARADE), 0);
        ASSERT_GT(setRecord(kStatus, DT_STATUS, 0), 0);
        ASSERT_GT(setRecord(kMeters, DT_AUDIO_METERS, 0), 0);
        for (int frame = 0; frame < 40; ++frame) // the meters' ballistics settle on the tone
            nextFrame();
        const uint64_t before = engine().computedImages();
        const int32_t wave = imageOf(kWave), status = imageOf(kStatus), meters = imageOf(kMeters);
        constexpr int kFrames = 3;
        for (int frame = 0; frame < kFrames; ++frame)
            nextFrame();
        EXPECT_EQ(engine().computedImages() - before, uint64_t((c.moving ? 3 : 2) * kFrames));
        EXPECT_EQ(imageOf(kWave) == wave, !c.moving);
        EXPECT_NE(imageOf(kStatus), status) << "the frame number moves on";
        EXPECT_EQ(imageOf(kMeters), meters) << "the steady tone";

        const int32_t kept = imageOf(kWave);
        const uint64_t beforeChange = engine().computedImages();
        ASSERT_GT(setRecord(kWave, DT_WAVE_RGB, 0), 0); // stacked in place of the parade
        felmarSimSettle();
        EXPECT_NE(imageOf(kWave), kept) << "a setting makes a new image";
        FELMAR_SIM_PLANE info{};
        ASSERT_GT(felmarSimPanelPlane(kWave, 0, &info, nullptr, 0), 0);
        EXPECT_EQ(engine().computedImages(), beforeChange + 1);
    }
    MEDIACMD bad = mediaCmdValue(MCMD_GET_VALUE, MCV_FRAME_TIME, MCMD_MASK_VALUE | MCMD_VALID_VALUE3);
    bad.value3 = 6;
    ASSERT_GT(avSetMode(&handle, &bad), 0);
    EXPECT_FALSE(bad.validMask & MCMD_VALID_VALUE2) << "no panel 6";
}

// A board that plays only its test signals never loads FFmpeg's decoding
// libraries (the spectrum's FFT is libavutil's): they come with the media
// module at the first media file, here a JPEG still.
TEST_F(FelmarBoard, TestSignalsRunWithoutLoadingFFmpeg)
{
    const char *const decoding[] = {"libavcodec", "libavformat", "libswscale", "libswresample"};
    EXPECT_FALSE(avcodecAtStart) << "a program that links the board";
    if (libraryLoaded("libavcodec"))
        GTEST_SKIP() << "an earlier case of this process opened a media file (ctest runs each case alone)";
    const int32_t types[] = {DT_PICTURE_VIEW, DT_WAVE, DT_VECTOR, DT_AUDIO_SPECTRUM, DT_AUDIO_METERS, DT_STATUS};
    for (int panel = 0; panel < 6; ++panel)
        ASSERT_GT(setRecord(panel, types[panel], 0), 0);
    for (int32_t input : {0, 3}) { // the bars, the moving box
        MEDIACMD select = mediaCmdValue(MCMD_SET_VALUE, MCV_BOARD_SELECT, MCMD_MASK_VALUE);
        select.value = input;
        ASSERT_GT(avSetMode(&handle, &select), 0);
        for (int frame = 0; frame < 5; ++frame) {
            felmarSimAdvanceFrames(1);
            felmarSimSettle();
            FELMAR_SIM_PLANE info{};
            for (int panel = 0; panel < 6; ++panel)
                ASSERT_GT(felmarSimPanelPlane(panel, 0, &info, nullptr, 0), 0);
        }
    }
    for (const char *library : decoding)
        EXPECT_FALSE(libraryLoaded(library)) << library;

    Frame picture = solidFrame(64, 64, 512, 512, 512);
    const std::string jpeg = home() + "/still.jpg";
    ASSERT_TRUE(writeJpeg(picture, jpeg, 90));
    ASSERT_TRUE(loadStill(jpeg, 1920, 1080, &picture));
    for (const char *library : decoding)
        EXPECT_TRUE(libraryLoaded(library)) << library << " with the first media file";
}

TEST(FelmarBeam, ALoneSampleLightsASpotAtItsValue)
{
    Plane p;
    p.resize(9, 9, true);
    p.r16Data()[4 * 9 + 4] = 40000;
    p.r16Data()[0] = 1000;
    std::vector<uint16_t> scratch;
    spreadBeam(&p, 3, 5, pool(), &scratch);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool spot = std::abs(x - 4) <= 1 && std::abs(y - 4) <= 2;
            const bool corner = x <= 1 && y <= 2;
            EXPECT_EQ(p.r16Data()[y * 9 + x], spot ? 40000 : corner ? 1000 : 0) << x << "," << y;
        }
    // A spot covers three screen pixels each way where the panel shows the plane.
    const struct { int32_t type; uint32_t flags; int count, spotW, spotH; } cases[] = {
        {DT_VECTOR, 0, 1, 3, 3},         // 324 samples on 324 pixels
        {DT_WAVE, 0, 3, 3, 9},           // 640 on 592 pixels, 360 rows on 119
        {DT_WAVE, DF_ONLY_LUMA, 1, 3, 3},   // 360 rows on 352
        {DT_WAVE_RGB, DF_PARADE, 3, 11, 3}, // a third of 592 pixels each
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " flags " << c.flags);
        const Layout l = layoutFor(c.type, c.flags, 640, 360, 1920, 1080);
        Plane plane;
        plane.width = c.type == DT_VECTOR ? l.vectorSize : l.answerW;
        plane.height = c.type == DT_VECTOR ? l.vectorSize : l.answerH;
        int w = 0, h = 0;
        beamSpot(l, c.count, plane, &w, &h);
        EXPECT_EQ(w, c.spotW);
        EXPECT_EQ(h, c.spotH);
    }
}

TEST(FelmarBeam, KernelsThatDrawTheirOwnSpotMatchTheSpreadPlane)
{
    // Spots as the panels give them, one wider and one higher than the
    // planes below, and none.
    const int spots[][2] = {{1, 1}, {3, 3}, {3, 7}, {5, 3}, {15, 15}, {3, 31}};
    // A small block spread on one thread, as the channel plot's strips do:
    // sparse levels, so that every spot's edges show.
    const int blocks[][2] = {{1, 1}, {5, 3}, {62, 40}, {2, 9}, {17, 1}};
    uint32_t seed = 99;
    for (const auto &b : blocks)
        for (const auto &spot : spots) {
            SCOPED_TRACE(testing::Message() << b[0] << "x" << b[1] << " spot " << spot[0] << "x" << spot[1]);
            Plane p;
            p.resize(b[0], b[1], true);
            for (size_t i = 0; i < size_t(b[0]) * b[1]; ++i) {
                seed = seed * 1664525u + 1013904223u;
                p.r16Data()[i] = (seed >> 28) == 0 ? uint16_t(seed >> 8) : 0;
            }
            p.r16Data()[0] = 7 << 8; // a lit corner
            // The block spreads bytes (the high bytes of the levels).
            std::vector<uint8_t> in(p.data.size() / 2), across(in.size()), block(in.size());
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = uint8_t(p.r16Data()[i] >>= 8);
            std::vector<uint16_t> scratch;
            spreadBlock(in.data(), b[0], b[1], spot[0], spot[1], across.data(), block.data());
            spreadBeam(&p, spot[0], spot[1], pool(), &scratch);
            EXPECT_EQ(std::vector<uint16_t>(block.begin(), block.end()),
                      std::vector<uint16_t>(p.r16Data(), p.r16Data() + block.size()));
        }
    // The Y/C peak's envelope drawn with the spot equals the envelope drawn
    // without it and spread: columns of different levels and chroma, so
    // that the envelope's edges step from column to column.
    Frame f;
    f.allocate(90, 6);
    for (int r = 0; r < 6; ++r)
        for (int x = 0; x < 90; ++x) {
            f.y[size_t(r) * 90 + x] = uint16_t(64 + (x * 53 % 9) * 100 + r * 7);
            if (x % 2 == 0) {
                f.cb[size_t(r) * 45 + x / 2] = uint16_t(512 + (x * 31 % 11 - 5) * 40);
                f.cr[size_t(r) * 45 + x / 2] = uint16_t(512 - (x * 17 % 7 - 3) * 60);
            }
        }
    const int planes[][2] = {{40, 60}, {7, 9}, {200, 30}};
    for (const auto &size : planes)
        for (const auto &spot : spots) {
            SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " spot " << spot[0] << "x" << spot[1]);
            ScopeScratch scratch;
            Plane spread, drawn;
            spread.resize(size[0], size[1], true);
            drawn.resize(size[0], size[1], true);
            drawPeak(ScopeSource::whole(f), pool(), scratch, true, &spread);
            std::vector<uint16_t> beamScratch;
            spreadBeam(&spread, spot[0], spot[1], pool(), &beamScratch);
            drawPeak(ScopeSource::whole(f), pool(), scratch, true, &drawn, spot[0], spot[1]);
            EXPECT_EQ(drawn.data, spread.data);
            const uint16_t *px = drawn.r16Data();
            EXPECT_TRUE(std::count(px, px + size[0] * size[1], uint16_t(0xFFFF)) > 0) << "the edges are lit";
            if (spot[0] == 1 && spot[1] == 1) {
                EXPECT_TRUE(std::count(px, px + size[0] * size[1], uint16_t(0)) > 0) << "outside the envelope is dark";
            }
        }
}

TEST_F(FelmarBoard, PanelFreezeKeepsThatPanelsImage)
{
    setRecord(0, DT_PICTURE_VIEW, 0);
    MEDIACMD select = mediaCmdValue(MCMD_SET_VALUE, MCV_BOARD_SELECT, MCMD_MASK_VALUE);
    select.value = 3; // moving box
    avSetMode(&handle, &select);
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    FELMAR_SIM_PLANE info{};
    const int64_t bytes = felmarSimPanelPlane(0, 0, &info, nullptr, 0);
    ASSERT_GT(bytes, 0);
    std::vector<uint8_t> a(static_cast<size_t>(bytes)), b(static_cast<size_t>(bytes));
    MEDIACMD freeze = mediaCmdValue(MCMD_SET_VALUE, MCV_FREEZE, (MCMD_MASK_VALUE | MCMD_VALID_INDEX));
    freeze.index = 0;
    freeze.value = 1;
    ASSERT_GT(avSetMode(&handle, &freeze), 0);
    felmarSimSettle();
    felmarSimPanelPlane(0, 0, &info, a.data(), a.size());
    felmarSimAdvanceFrames(5);
    felmarSimSettle();
    felmarSimPanelPlane(0, 0, &info, b.data(), b.size());
    EXPECT_EQ(a, b);
    freeze.value = 0;
    avSetMode(&handle, &freeze);
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    felmarSimPanelPlane(0, 0, &info, b.data(), b.size());
    EXPECT_NE(a, b) << "the box moved on";
}

TEST_F(FelmarBoard, BadStillsAndGrabPathsAreRefused)
{
    const std::string wrong = home() + "/small.v210";
    std::ofstream(wrong, std::ios::binary) << std::string(1000, '\0');
    const std::string broken = home() + "/broken.jpg";
    std::ofstream(broken, std::ios::binary) << "not a jpeg";
    for (const std::string &path : {wrong, broken, home() + "/missing.yuv"}) {
        SCOPED_TRACE(path);
        MEDIACMD load = mediaCmdValue(MCMD_SET_VALUE, MCV_FRAME_FILE, MCMD_MASK_VALUE_TEXT);
        std::strcpy(load.text, path.c_str());
        EXPECT_EQ(avSetMode(&handle, &load), -1);
        EXPECT_EQ(load.value, -1);
    }
    MEDIACMD unterminated = mediaCmdValue(MCMD_SET_VALUE, MCV_FRAME_FILE, MCMD_MASK_VALUE_TEXT);
    std::memset(unterminated.text, 'a', sizeof unterminated.text);
    EXPECT_EQ(avSetMode(&handle, &unterminated), -1);
    MEDIACMD grab = mediaCmdValue(MCMD_GET_VALUE, MCV_FRAME_FILE, MCMD_MASK_VALUE_TEXT);
    grab.value = 90;
    std::memcpy(grab.text, "JPG", 4);
    std::memset(grab.text + 9, 'b', sizeof grab.text - 9);
    EXPECT_EQ(avSetMode(&handle, &grab), -1);

    // A good raw still (made here from the bars) replaces the input.
    Frame ramp;
    ramp.allocate(1920, 1080);
    drawPattern(Pattern::Ramp, 0, &ramp);
    const std::string good = home() + "/ramp.v210";
    ASSERT_TRUE(writeV210(ramp, good));
    MEDIACMD load = mediaCmdValue(MCMD_SET_VALUE, MCV_FRAME_FILE, MCMD_MASK_VALUE_TEXT);
    std::strcpy(load.text, good.c_str());
    ASSERT_GT(avSetMode(&handle, &load), 0);
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    const std::string out = home() + "/grab.v210";
    std::memcpy(grab.text, "v210", 4);
    std::memset(grab.text + 4, 0, sizeof grab.text - 4);
    std::strcpy(grab.text + 9, out.c_str());
    grab.value = 101;
    ASSERT_GT(avSetMode(&handle, &grab), 0);
    std::ifstream a(good, std::ios::binary), b(out, std::ios::binary);
    const std::string bytesA((std::istreambuf_iterator<char>(a)), {}), bytesB((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(bytesA, bytesB);
}

TEST_F(FelmarBoard, FillWithoutAContextAnswersTheSizesAndFillsNothing)
{
    setRecord(2, DT_VECTOR, 0);
    felmarSimSettle();
    MEDIACMD fill = mediaCmdValue(MCMD_SET_VALUE, MCV_FILL_TEXTURE, MCMD_MASK_VALUES);
    fill.extra1 = 1000;
    fill.extra2 = 0;
    fill.value = 7;
    fill.value2 = 1;
    fill.value3 = 2;
    ASSERT_GT(avSetMode(&handle, &fill), 0);
    EXPECT_EQ(fill.value, 0);
    EXPECT_EQ(fill.value2, 2 * 324);
    EXPECT_EQ(fill.value3, 324);
    fill.validMask = MCMD_MASK_VALUE | MCMD_VALID_VALUE2; // the single view: the input's raster
    fill.value = 7;
    ASSERT_GT(avSetMode(&handle, &fill), 0);
    EXPECT_EQ(fill.value2, 1920);
    EXPECT_EQ(fill.value3, 1080);
}

} // namespace
