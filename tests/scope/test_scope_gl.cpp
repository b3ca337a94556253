// The scope panels in a real GL context (Mesa under Xvfb): the texture set
// of each draw type read back from GL, the fill request and its refill at a
// new picture size, the mesh planes, the refresh tick on an injected clock,
// a panel the board stops serving, a change of the panel count, and a
// preview's grab of a panel on the screen and off it.
#include "scopetest.h"

#include "GLVideo.h"
#include "GLVideoContainer.h"
#include "boardfixture.h"
#include "boardgateway.h"
#include "panelsurface.h"
#include "settingsvmo.h"

#include <mcblock.h>
#include <pontel_sim.h>
#include <zedarezadu.h>
#include <zivereraz_test.h>

#include <QDir>
#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QProcess>
#include <QTest>
#include <QWheelEvent>

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

constexpr uint32_t kStartMs = 3000000;
constexpr int32_t kStillBars = 0, kMovingInput = 3; // the simulator's inputs
// Frames of the default input past a graticule's settle time.
constexpr int kSettleFrames = 10;

void selectInput(int32_t input)
{
    MEDIACMD select = mediaCmdSet(MCV_BOARD_SELECT, input, MCMD_MASK_VALUE);
    ASSERT_GT(avSetMode(&g_dChanInt, &select), 0);
}

// How many times the log says a panel had no picture from the board.
int unservedReports()
{
    char path[4096];
    if (zivTestLogPath(path, sizeof path) != 0) {
        ADD_FAILURE() << "no test log";
        return 0;
    }
    QFile log(QString::fromUtf8(path));
    return log.open(QIODevice::ReadOnly) ? log.readAll().count("had no picture from the board") : 0;
}

struct TexInfo {
    int width, height, format;
};

class ScopePanel : public BoardChannelTest {
protected:
    ScopePanel() : BoardChannelTest(SimChannel{kStartMs, 0xFF, 0x700, false, &g_dChanInt}) {}
    void beforeOpen() override { felmarSimSetJournalCapacity(4096); }
    void SetUp() override
    {
        BoardChannelTest::SetUp();
        selectInput(kStillBars); // the input is a stored setting: an earlier test may have left another
        panel = std::make_unique<GLVideo>(2, nullptr);
        panel->resize(800, 600);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        QTRY_VERIFY(panel->context() && panel->context()->isValid());
        panel->SetVideoSize(1920, 1080);
        panel->setChannel(reinterpret_cast<void *>(uintptr_t(g_dChanInt)));
    }
    void TearDown() override
    {
        panel.reset();
        BoardChannelTest::TearDown();
    }
    // A panel of its own, 600x400 inside a shown window of 1000x700 (the
    // fixture's panel leaves the channel), with a context and a 1080-line
    // video size.
    GLVideo *panelInWindow(int index, QWidget *window)
    {
        panel->setChannel(nullptr);
        window->resize(1000, 700);
        auto *shown = new GLVideo(index, window);
        shown->setGeometry(0, 0, 600, 400);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(QTest::qWaitFor([shown] { return shown->context() && shown->context()->isValid(); }));
        shown->SetVideoSize(1920, 1080);
        return shown;
    }
    // The board answers the draw-state request with this type and flags.
    void boardDraws(int type, uint32_t flags = 0, int pixelType = GL_UNSIGNED_SHORT)
    {
        FELMAR_SIM_ANSWER a{};
        a.words = FELMAR_SIM_VALUE | FELMAR_SIM_VALUE2 | FELMAR_SIM_EXTRA1 | FELMAR_SIM_EXTRA2;
        a.value = type;
        a.value2 = int32_t(flags);
        a.extra1 = 50;
        a.extra2 = pixelType;
        a.result = MEDIACMD_BYTES;
        felmarSimSetAnswer(MCV_DRAW_TYPE, &a);
    }
    TexInfo textureInfo(uint32_t name)
    {
        panel->makeCurrent();
        TexInfo t{};
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t.height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &t.format);
        glBindTexture(GL_TEXTURE_2D, 0);
        panel->doneCurrent();
        return t;
    }
    void rebuildTextures()
    {
        panel->clearTexture();
        panel->getTexture();
    }
    // The board's record of a panel as the scope view sends it: its type,
    // flags, intensity and quad (the panel's size unless given).
    static void sendRecord(const GLVideo *p, int type, uint32_t flags = 0, int intensity = 50, QSize quad = QSize())
    {
        if (quad.isEmpty())
            quad = p->size();
        board::PanelRecord record;
        record.panel = p->panelIndex();
        record.type = uint32_t(type);
        record.flags = flags;
        record.intensity = uint32_t(intensity);
        record.extra1 = 500;
        record.size = quad.width() << 16 | quad.height();
        MEDIACMD block = board::panelRecordBlock(record);
        avSetMode(&g_dChanInt, &block);
    }
    // The paints of a panel for one frame of the board's: the clock a frame
    // on, the engine done with it, the panel's tick, then the paint it asked
    // for (posted for the next turn of the event loop, delivered here with
    // the swap it posts in turn).
    static uint64_t paintsOfTick(GLVideo *p)
    {
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
        const uint64_t before = p->paints();
        p->refresh_gl();
        QCoreApplication::sendPostedEvents();
        return p->paints() - before;
    }
    uint64_t paintsOfTick() { return paintsOfTick(panel.get()); }
    // `count` frames, and then until a change's graticule is rebuilt: its
    // settle timer asks for the paint that rebuilds it once the panel's
    // clock has passed the settle time. The paints drawn.
    static uint64_t frames(GLVideo *p, int count)
    {
        uint64_t drawn = 0;
        for (int frame = 0; frame < count; ++frame)
            drawn += paintsOfTick(p);
        if (p->graticuleSettling()) {
            for (int frame = 0; frame < kSettleFrames; ++frame)
                drawn += paintsOfTick(p);
            const uint64_t before = p->paints();
            EXPECT_TRUE(QTest::qWaitFor([p] { return !p->graticuleSettling(); }, 20000)) << "no graticule rebuilt";
            drawn += p->paints() - before;
        }
        return drawn;
    }

    std::unique_ptr<GLVideo> panel;
};

TEST_F(ScopePanel, TextureSetOfEachDrawType)
{
    const struct { int type; uint32_t flags; int count; TexInfo t0, t1; } cases[] = {
        {1, 0, 1, {1920, 1080, GL_RGBA}, {}},
        {2, 0, 1, {960, 2160, GL_R16}, {}},
        {3, 0, 3, {1920, 1080, GL_R16}, {960, 1080, GL_R16}},
        {3, 0x40000000, 3, {1920, 2160, GL_R16}, {960, 1080, GL_R16}},
        {4, 0, 3, {1920, 1080, GL_R16}, {1920, 1080, GL_R16}},
        {6, 0, 1, {0, 0, 0}, {}},
        {7, 0, 1, {1024, 1024, GL_RGBA}, {}},
        {22, 0, 2, {1920, 2160, GL_R16}, {1920, 2160, GL_R16}},
        {23, 0, 2, {1920, 1080, GL_RGB}, {1920, 1080, GL_RGB}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " flags " << c.flags);
        boardDraws(c.type, c.flags);
        panel->onCheckDrawFlags();  // takes the flags word in
        rebuildTextures();
        EXPECT_EQ(panel->drawType(), c.type);
        EXPECT_EQ(panel->pixelType(), uint32_t(GL_UNSIGNED_SHORT));
        int count = 0;
        while (count < GLVideo::kTextures && panel->texture(count) != GLVideo::kNoTexture)
            ++count;
        EXPECT_EQ(count, c.count);
        const TexInfo t0 = textureInfo(panel->texture(0));
        EXPECT_EQ(t0.width, c.t0.width);
        EXPECT_EQ(t0.height, c.t0.height);
        if (c.t0.format) {
            EXPECT_EQ(t0.format, c.t0.format);
        }
        for (int i = 1; i < c.count; ++i) {
            const TexInfo t = textureInfo(panel->texture(i));
            EXPECT_EQ(t.width, c.t1.width) << "plane " << i;
            EXPECT_EQ(t.height, c.t1.height) << "plane " << i;
            EXPECT_EQ(t.format, c.t1.format) << "plane " << i;
        }
    }
}

TEST_F(ScopePanel, UnknownAnswerMakesAPictureWithBytePixels)
{
    boardDraws(-1, 0, GL_FLOAT);
    rebuildTextures();
    EXPECT_EQ(panel->drawType(), 1);
    EXPECT_EQ(panel->graticuleClass(), 0);
    EXPECT_EQ(panel->pixelType(), uint32_t(GL_UNSIGNED_BYTE));
}

TEST_F(ScopePanel, FillAtANewSizeRecreatesTheSetAndFillsAgain)
{
    boardDraws(1);
    rebuildTextures();
    FELMAR_SIM_ANSWER a{};
    a.words = FELMAR_SIM_VALUE2 | FELMAR_SIM_VALUE3;
    a.value2 = 3840;
    a.value3 = 2160;
    a.result = MEDIACMD_BYTES;
    felmarSimSetAnswer(MCV_FILL_TEXTURE, &a);
    felmarSimJournalClear();
    panel->setZoomLevel(2.0);
    panel->makeCurrent();
    EXPECT_EQ(panel->fillTexture(0), 1);
    panel->doneCurrent();
    const auto fills = setsReceived(MCV_FILL_TEXTURE);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].extra1, 2000);
    EXPECT_EQ(fills[0].value2, 0x1001);
    EXPECT_EQ(fills[0].validMask, 0x10550u);
    EXPECT_EQ(fills[0].value3, 2);
    EXPECT_EQ(fills[1].validMask, 0x540u);
    EXPECT_EQ(fills[1].value, int32_t(panel->texture(0)));
    EXPECT_EQ(panel->videoSize(), QSize(3840, 2160));
    const TexInfo t = textureInfo(panel->texture(0));
    EXPECT_EQ(t.width, 3840);
    EXPECT_EQ(t.height, 2160);

    // A small answer never resizes (on the next frame: the texture holds
    // this one's image already).
    a.value2 = 64;
    a.value3 = 64;
    felmarSimSetAnswer(MCV_FILL_TEXTURE, &a);
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    panel->makeCurrent();
    panel->fillTexture(0);
    panel->doneCurrent();
    EXPECT_EQ(panel->videoSize(), QSize(3840, 2160));
}

TEST_F(ScopePanel, APlaneIsUploadedOncePerBoardImage)
{
    boardDraws(1);
    rebuildTextures();
    const auto fills = [] { return setsReceived(MCV_FILL_TEXTURE).size(); };
    const auto nextFrame = [] {
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
    };
    panel->makeCurrent();
    // The board takes the panel in with its first fill.
    EXPECT_EQ(panel->fillTexture(0), 1);
    felmarSimSettle();
    felmarSimJournalClear();
    EXPECT_EQ(panel->fillTexture(0), 1);
    EXPECT_EQ(panel->fillTexture(0), 1);
    EXPECT_EQ(fills(), 1u) << "the same frame again";
    nextFrame();
    EXPECT_EQ(panel->fillTexture(0), 1);
    EXPECT_EQ(fills(), 1u) << "a new frame of the still bars: the same image";
    selectInput(kMovingInput);
    nextFrame();
    EXPECT_EQ(panel->fillTexture(0), 1);
    EXPECT_EQ(fills(), 2u) << "a new picture";
    nextFrame();
    EXPECT_EQ(panel->fillTexture(0), 1);
    EXPECT_EQ(fills(), 3u) << "the moving picture's next frame";
    panel->setZoomLevel(2.0);
    panel->fillTexture(0);
    EXPECT_EQ(fills(), 4u) << "a new zoom";
    panel->doneCurrent();
    rebuildTextures();
    panel->makeCurrent();
    panel->fillTexture(0);
    EXPECT_EQ(fills(), 5u) << "a new texture set";
    panel->doneCurrent();
}

// The tick repaints a panel for a new frame only when the board has a new
// image for it: a still source leaves the panel as it is, a moving one or a
// change of the draw state repaints it at the next frame.
TEST_F(ScopePanel, TheTickRepaintsOnlyForANewImage)
{
    boardDraws(1);
    rebuildTextures();
    const auto tick = [&] { return paintsOfTick(); };
    // The first frames take the draw state in and build the graticule.
    for (int settle = 0, quiet = 0; settle < 100 && (quiet < 2 || panel->graticuleSettling()); ++settle)
        quiet = tick() == 0 ? quiet + 1 : 0;
    EXPECT_EQ(tick(), 0u) << "the still bars' next frame";
    EXPECT_EQ(tick(), 0u);
    FELMAR_SIM_ANSWER brighter{};
    brighter.words = FELMAR_SIM_VALUE | FELMAR_SIM_VALUE2 | FELMAR_SIM_EXTRA1 | FELMAR_SIM_EXTRA2;
    brighter.value = 1;
    brighter.value2 = 0;
    brighter.extra1 = 80;
    brighter.extra2 = GL_UNSIGNED_SHORT;
    brighter.result = MEDIACMD_BYTES;
    felmarSimSetAnswer(MCV_DRAW_TYPE, &brighter);
    EXPECT_GT(tick(), 0u) << "a new graticule brightness";
    while (panel->graticuleSettling()) // rebuilt once the time is over
        tick();
    EXPECT_EQ(tick(), 0u);
    selectInput(kMovingInput);
    EXPECT_GT(tick(), 0u) << "a new source";
    EXPECT_GT(tick(), 0u) << "the moving picture's next frame";
}

// A panel of a minimised main window draws nothing for the moving input's
// frames and asks the board for no image (the board computes a panel's
// image only for a panel that asks, with a fill or a frame-time request
// naming it): unmapped, as a window manager minimises a window, or
// minimised and left mapped and exposed, as a compositing one keeps it for
// its previews. Shown again, it draws.
TEST_F(ScopePanel, APanelOfAMinimisedWindowDrawsAndAsksForNothingUntilShownAgain)
{
    boardDraws(1);
    rebuildTextures();
    selectInput(kMovingInput);
    QWindow *top = panel->windowHandle();
    const struct {
        const char *how;
        std::function<void()> minimise, restore;
    } cases[] = {
        {"unmapped",
         [&] {
             top->hide();
             EXPECT_TRUE(QTest::qWaitFor([&] { return !top->isExposed(); }));
         },
         [&] {
             top->show();
             EXPECT_TRUE(QTest::qWaitFor([&] { return top->isExposed(); }));
         }},
        {"minimised, still mapped", [&] { panel->setWindowState(Qt::WindowMinimized); },
         [&] { panel->setWindowState(Qt::WindowNoState); }},
    };
    // The board's blocks that have it compute an image for the panel.
    const auto asks = [&] {
        int n = 0;
        for (const MEDIACMD &b : blocksReceived())
            n += b.valueId == MCV_FILL_TEXTURE ||
                 (b.valueId == MCV_FRAME_TIME && (b.validMask & MCMD_VALID_VALUE3) && b.value3 == panel->panelIndex());
        return n;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        EXPECT_GT(paintsOfTick(), 0u);
        c.minimise();
        felmarSimJournalClear();
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(paintsOfTick(), 0u) << "frame " << frame << " of the minimised window";
        EXPECT_EQ(asks(), 0) << "the panel of the minimised window asked the board for images";
        c.restore();
        uint64_t shown = 0;
        for (int frame = 0; frame < 3; ++frame)
            shown += paintsOfTick();
        EXPECT_GT(shown, 0u);
        EXPECT_GT(asks(), 0) << "the panel shown again asked for no image: the check above proves nothing";
    }
}

// A panel showing a still source's image is served although the board
// uploads nothing new and the panel repaints nothing: eight seconds of still frames neither rebuild it nor reach the
// log as a panel the board stopped serving.
TEST_F(ScopePanel, AStillPanelAtRestIsNotTakenForAnUnservedOne)
{
    const int before = unservedReports();
    boardDraws(1);
    rebuildTextures();
    const auto tick = [&] {
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
        panel->refresh_gl();
        QCoreApplication::processEvents();
    };
    for (int settle = 0; settle < 100 && panel->graticuleSettling(); ++settle)
        tick();
    const uint64_t paints = panel->paints();
    for (int frame = 0; frame < 480; ++frame)
        tick();
    EXPECT_TRUE(panel->hasTexture()) << "the panel was rebuilt";
    EXPECT_EQ(unservedReports() - before, 0);
    EXPECT_LT(panel->paints() - paints, 10u) << "the still panel kept repainting";
}

// What the panel's framebuffer holds now, read without painting.
QImage framebufferOf(GLVideo *panel)
{
    panel->makeCurrent();
    const int w = panel->width(), h = panel->height();
    QImage image(w, h, QImage::Format_RGBA8888);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    panel->doneCurrent();
    return image.mirrored();
}

// Pixels lit in any colour.
int litInAnyColour(const QImage &image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            lit += std::max({qRed(p), qGreen(p), qBlue(p)}) > 40;
        }
    return lit;
}

int litPixels(const QImage &image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += qGray(image.pixel(x, y)) > 40 ? 1 : 0;
    return lit;
}

// A still panel is left as it is only while its framebuffer holds the
// board's image drawn with the panel's state of now. After each change
// below (what a layout switch or a new scope does to a panel: the board's
// draw record, the panel's texture set, size and visibility) and a few
// still frames, the framebuffer as it stands equals a fresh paint; the
// still frames after that paint nothing.
TEST_F(ScopePanel, AStillPanelShowsWhatAFreshPaintDraws)
{
    QWidget window;
    GLVideo *shown = panelInWindow(3, &window);
    ASSERT_TRUE(shown->context() && shown->context()->isValid());
    const auto draws = [&](int type) { sendRecord(shown, type); };
    draws(1);
    shown->setChannel(reinterpret_cast<void *>(uintptr_t(g_dChanInt)));
    const auto frames = [&](int count) { return ScopePanel::frames(shown, count); };
    frames(20);
    {
        // Shown again by a layout switch, the panel paints at its window's
        // next update request, before any tick: the paint its resize gets
        // on the way comes before it counts as visible and draws nothing.
        SCOPED_TRACE("shown again, before any tick");
        shown->setHidden();
        shown->setGeometry(0, 0, 640, 480);
        shown->setShown();
        const uint64_t before = shown->paints();
        QCoreApplication::sendPostedEvents();
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(shown->surface(), &request);
        EXPECT_GT(shown->paints(), before) << "the compose showed the panel unpainted";
        EXPECT_GT(litPixels(framebufferOf(shown)), 100) << "the panel is empty until the next frame";
        frames(20);
    }
    const struct {
        const char *change;
        std::function<void()> apply;
    } changes[] = {
        {"a layout switch: hidden, moved and resized, shown",
         [&] {
             shown->setHidden();
             shown->setGeometry(400, 300, 500, 350);
             draws(1);
             shown->setShown();
         }},
        {"hidden and shown in place",
         [&] {
             shown->setHidden();
             shown->setShown();
         }},
        {"a new scope", [&] { draws(6); }},
        {"a new scope found by the paint itself",
         [&] {
             draws(3);
             shown->repaint();
         }},
        {"a layout switch to a new scope",
         [&] {
             shown->setHidden();
             shown->setGeometry(0, 0, 640, 480);
             draws(4);
             shown->setShown();
         }},
        {"the first scope again", [&] { draws(1); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.change);
        c.apply();
        frames(20);
        const QImage onScreen = framebufferOf(shown);
        shown->repaint();
        const QImage fresh = framebufferOf(shown);
        EXPECT_GT(litPixels(fresh), 100) << "the board drew nothing to compare";
        EXPECT_TRUE(onScreen == fresh) << "the screen shows " << litPixels(onScreen) << " lit pixels, a paint "
                                       << litPixels(fresh);
        EXPECT_EQ(frames(10), 0u) << "the still panel kept repainting";
    }
}

// What the screen shows of a panel, as ImageMagick's import reads it off
// the X server (null when it could not).
QImage screenOf(GLVideo *panel)
{
    const QString path = QDir(QDir::tempPath()).filePath("screen.png");
    if (QProcess::execute("import", {"-window", "root", path}) != 0)
        return QImage();
    return QImage(path).copy(QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size())).convertToFormat(
        QImage::Format_RGB32);
}

// A grab as shown (a preview's) of a panel on the screen reads what the
// screen shows, drawing nothing, although a setting changed since the last
// paint; where the screen shows nothing of the panel (also a minimised
// window a window manager keeps mapped) it draws the panel with the new
// setting: a preview of it is computed on request.
TEST_F(ScopePanel, AGrabAsShownReadsTheScreenAndDrawsOnlyAPanelNotOnIt)
{
    QWidget window;
    GLVideo *shown = panelInWindow(3, &window);
    sendRecord(shown, DT_PICTURE);
    shown->setChannel(reinterpret_cast<void *>(uintptr_t(g_dChanInt)));
    frames(shown, 20);
    shown->repaint();
    const QImage before = screenOf(shown);
    ASSERT_FALSE(before.isNull()) << "import took no picture";
    ASSERT_GT(litPixels(before), shown->width() * shown->height() / 2) << "the screen shows no bars";

    // A setting the next paint draws: the outline of the action-safe area.
    shown->setActionSafe(true);
    uint64_t paints = shown->paints();
    const QImage preview = shown->grabAsShown().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown->paints(), paints) << "the panel on the screen was drawn for the grab";
    EXPECT_TRUE(preview == before) << "the grab is not what the screen shows";
    EXPECT_TRUE(preview == screenOf(shown)) << "the grab is not what the screen shows";
    const QImage outlined = shown->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(outlined == before) << "the setting changed nothing drawn: the check above proves nothing";

    // Unmapped behind the program's back, as a window manager minimises a
    // window: the widgets stay visible.
    const auto mapped = [&](bool on) {
        const QString id = QString::number(window.winId());
        ASSERT_EQ(QProcess::execute("xdotool", {on ? "windowmap" : "windowunmap", id}), 0);
        QTRY_COMPARE(window.windowHandle()->isExposed(), on);
        ASSERT_TRUE(shown->isVisible());
    };
    const struct {
        const char *where;
        std::function<void()> apply;
    } offScreen[] = {
        {"the main window minimised", [&] { mapped(false); }},
        {"minimised, still mapped", [&] { window.setWindowState(Qt::WindowMinimized); }},
        {"resized, not painted since", [&] { shown->resize(500, 300); }},
    };
    for (const auto &c : offScreen) {
        SCOPED_TRACE(c.where);
        shown->setActionSafe(false);
        shown->repaint();
        c.apply();
        shown->setActionSafe(true);
        paints = shown->paints();
        const QImage drawn = shown->grabAsShown().convertToFormat(QImage::Format_RGB32);
        EXPECT_GT(shown->paints(), paints) << "nothing drew the panel";
        EXPECT_EQ(drawn.size(), shown->size());
        EXPECT_GT(litPixels(drawn), drawn.width() * drawn.height() / 2) << "no bars drawn";
        shown->setActionSafe(false);
        EXPECT_FALSE(drawn == shown->grabFramebuffer().convertToFormat(QImage::Format_RGB32))
            << "the panel without the new setting";
        if (!window.windowHandle()->isExposed())
            mapped(true);
        window.setWindowState(Qt::WindowNoState);
    }
}

// Frozen, a panel is drawn again from the frozen frame at each new setting,
// in the paints of the ticks alone (nothing new comes from the input): the
// screen shows what a fresh paint draws, every band of the waveform is
// there, a lower intensity dims the trace, and the setting put back shows
// the frozen image again. The scope view's record carries its quad, a
// pixel smaller than the panel here, as its rectangles may be: the board
// then answers the panel's own size and the quad's in turn.
TEST_F(ScopePanel, AFrozenPanelIsDrawnAgainAtEachNewSetting)
{
    QWidget window;
    GLVideo *shown = panelInWindow(1, &window);
    ASSERT_TRUE(shown->context() && shown->context()->isValid());
    const auto draws = [&](int type, uint32_t flags, int intensity) {
        sendRecord(shown, type, DF_GRATICULE_OFF | flags, intensity, shown->size() - QSize(1, 1));
    };
    const auto frames = [&](int count) { ScopePanel::frames(shown, count); };
    // Lit in any colour: the vectorscope's colour trace is dark in grey.
    const auto lit = litInAnyColour;
    const auto brightness = [](const QImage &image) {
        long sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qGray(image.pixel(x, y));
        return sum;
    };
    MEDIACMD freeze = mediaCmdValue(MCMD_SET_VALUE, MCV_FREEZE_MODE, MCMD_MASK_VALUE_TEXT);
    struct Case {
        const char *what;
        int type;
        uint32_t flags, newFlags;
        int newIntensity;
        int bands;  // stacked bands that each show a trace
        int minLit; // pixels a trace lights at least (the bars' vectors are a few dots)
    };
    const Case cases[] = {
        {"YCbCr waveform, intensity", DT_WAVE, 0, 0, 20, 3, 100},
        {"RGB parade, intensity", DT_WAVE_RGB, DF_PARADE, DF_PARADE, 20, 1, 100},
        {"vectorscope, colour trace", DT_VECTOR, 0, DF_COLOR, 50, 1, 5},
        {"YCbCr waveform, luma only", DT_WAVE, 0, DF_ONLY_LUMA, 50, 1, 100},
    };
    shown->setChannel(reinterpret_cast<void *>(uintptr_t(g_dChanInt)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        draws(c.type, c.flags, 50);
        frames(20);
        freeze.value2 = 3;
        avSetMode(&g_dChanInt, &freeze);
        frames(10);
        const QImage frozen = framebufferOf(shown);
        // (The bars' vectors are so bright at any intensity that a flag
        // shows the change there.)
        ASSERT_GT(lit(frozen), c.minLit) << "nothing drawn before the change";

        draws(c.type, c.newFlags, c.newIntensity);
        frames(20);
        const QImage onScreen = framebufferOf(shown);
        shown->repaint();
        const QImage fresh = framebufferOf(shown);
        EXPECT_GT(lit(onScreen), c.minLit) << "the frozen panel went blank";
        EXPECT_TRUE(onScreen == fresh) << "the screen shows " << lit(onScreen) << " lit pixels, a paint "
                                       << lit(fresh);
        for (int band = 0; band < c.bands; ++band) {
            const int h = onScreen.height() / c.bands;
            EXPECT_GT(lit(onScreen.copy(0, band * h, onScreen.width(), h)), c.minLit / 5) << "band " << band << " is empty";
        }
        if (c.newIntensity < 50)
            EXPECT_LT(brightness(onScreen), brightness(frozen)) << "not drawn at the lower intensity";
        else
            EXPECT_FALSE(onScreen == frozen) << "not drawn with the new flags";

        draws(c.type, c.flags, 50);
        frames(20);
        EXPECT_TRUE(framebufferOf(shown) == frozen) << "the setting put back does not give the frozen image back";

        freeze.value2 = 0;
        avSetMode(&g_dChanInt, &freeze);
        frames(5);
    }
}

// Frozen, two settings within one frame: the board names a new image for
// the second without a new frame time (the first moved it, and the panel
// painted that frame). The next tick draws the second, and once it is shown
// the ticks draw nothing.
TEST_F(ScopePanel, AFrozenPanelDrawsASecondSettingOfTheSameFrame)
{
    QWidget window;
    GLVideo *shown = panelInWindow(1, &window);
    ASSERT_TRUE(shown->context() && shown->context()->isValid());
    const auto draws = [&](int intensity) { sendRecord(shown, DT_WAVE, DF_GRATICULE_OFF, intensity); };
    // One tick and the paint it asks for, delivered at once.
    const auto tick = [&] {
        const uint64_t before = shown->paints();
        shown->refresh_gl();
        QCoreApplication::sendPostedEvents(shown->surface(), QEvent::UpdateRequest);
        return shown->paints() - before;
    };
    const auto frames = [&](int count) { ScopePanel::frames(shown, count); };
    draws(50);
    shown->setChannel(reinterpret_cast<void *>(uintptr_t(g_dChanInt)));
    frames(20);
    MEDIACMD freeze = mediaCmdValue(MCMD_SET_VALUE, MCV_FREEZE_MODE, MCMD_MASK_VALUE_TEXT);
    freeze.value2 = 3;
    avSetMode(&g_dChanInt, &freeze);
    frames(10);

    draws(20);
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    ASSERT_EQ(tick(), 1u) << "the first setting's frame was not drawn";
    const QImage first = framebufferOf(shown);
    ASSERT_GT(litPixels(first), 100) << "nothing drawn at the first setting";

    draws(80);
    felmarSimSettle(); // the same frame
    // Drawn once, when the frozen input's frame time has stood still past
    // the panel's next frame.
    uint64_t drawn = 0;
    for (int frame = 0; frame < 6; ++frame) {
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
        drawn += tick();
    }
    EXPECT_EQ(drawn, 1u) << "the second setting was not drawn once";
    const QImage onScreen = framebufferOf(shown);
    shown->repaint();
    const QImage fresh = framebufferOf(shown);
    EXPECT_FALSE(fresh == first) << "the two settings draw the same image";
    EXPECT_TRUE(onScreen == fresh) << "the screen shows " << litPixels(onScreen) << " lit pixels, a paint "
                                   << litPixels(fresh);
    uint64_t later = 0;
    for (int frame = 0; frame < 10; ++frame) {
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
        later += tick();
    }
    EXPECT_EQ(later, 0u) << "the frozen panel kept repainting";
}

// A panel shows no image the board made for another type: after a change
// of scope type, between each pair of display families, the first paint
// shows an empty trace or the new type's image, never the old one's. The
// board answers a fill with nothing while it has not made the new type's
// image yet (a busy machine, here the board's answer scripted so): the
// panel's textures may still hold the old image (a texture set of the same
// storage keeps it), and the picture as shown is empty. With the board's
// own answers the first paint is empty or the new type's picture as it
// shows once settled. Graticules off: the pictures are the traces alone.
TEST_F(ScopePanel, AfterATypeChangeAPanelShowsAnEmptyTraceOrTheNewTypesImage)
{
    QWidget window;
    GLVideo *shown = panelInWindow(3, &window);
    ASSERT_TRUE(shown->context() && shown->context()->isValid());
    const auto draws = [&](int type) { sendRecord(shown, type, DF_GRATICULE_OFF); };
    const auto lit = litInAnyColour;
    // Pixels that differ visibly between two pictures.
    const auto differing = [](const QImage &a, const QImage &b) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                n += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                               std::abs(qBlue(p) - qBlue(q))}) > 40;
            }
        return n;
    };
    const struct {
        const char *name;
        int type;
    } families[] = {{"picture", DT_PICTURE}, {"density", DT_WAVE}, {"plot", DT_YCBCR_VECTOR},
                    {"text page", DT_STATUS}, {"meter", DT_AUDIO_METERS}};
    FELMAR_SIM_ANSWER nothing{};
    nothing.words = FELMAR_SIM_VALUE;
    nothing.value = 0;
    nothing.result = MEDIACMD_BYTES;
    shown->setChannel(reinterpret_cast<void *>(uintptr_t(g_dChanInt)));
    for (const auto &from : families)
        for (const auto &to : families) {
            if (from.type == to.type)
                continue;
            SCOPED_TRACE(std::string(from.name) + " to " + to.name);
            draws(from.type);
            frames(shown, 20);
            shown->repaint();
            const QImage before = framebufferOf(shown);
            ASSERT_GT(lit(before), 100) << "the first type drew nothing";

            // The board has no image of the new type yet.
            felmarSimSetAnswer(MCV_FILL_TEXTURE, &nothing);
            draws(to.type);
            shown->repaint();
            EXPECT_EQ(lit(framebufferOf(shown)), 0) << "an image drawn that the board did not fill";
            felmarSimClearAnswer(MCV_FILL_TEXTURE);
            draws(from.type);
            frames(shown, 20);

            // The board's own answers, at once after the change.
            draws(to.type);
            shown->repaint();
            const QImage first = framebufferOf(shown);
            frames(shown, 20);
            shown->repaint();
            const QImage after = framebufferOf(shown);
            ASSERT_GT(lit(after), 100) << "the new type drew nothing";
            const int apart = differing(before, after);
            ASSERT_GT(apart, 100) << "the two types look alike: the check proves nothing";
            if (lit(first) != 0) {
                EXPECT_LT(differing(first, after), apart / 20)
                    << "the first paint is neither empty nor the new type's picture: " << differing(first, after)
                    << " pixels differ from it, " << differing(first, before) << " from the old type's";
            }
        }
}

TEST_F(ScopePanel, ReleasingOutsidePaintMakesTheContextCurrent)
{
    boardDraws(3);
    rebuildTextures();
    const uint32_t name = panel->texture(0);
    ASSERT_NE(name, GLVideo::kNoTexture);
    QOpenGLContext *current = QOpenGLContext::currentContext();
    if (current)
        current->doneCurrent();
    panel->setChannel(nullptr);
    EXPECT_FALSE(panel->hasTexture());
    panel->makeCurrent();
    EXPECT_FALSE(glIsTexture(name));
    panel->doneCurrent();
}

TEST_F(ScopePanel, WaveformPaintBuildsThreePlanes)
{
    boardDraws(3);
    panel->onCheckDrawFlags();
    rebuildTextures();
    // The graticule refetch after the resize runs on a timer: on a busy
    // machine it may come late, so repeat until the paint has built a mesh.
    for (int attempt = 0; attempt < 250; ++attempt) {
        QTest::qWait(20);
        panel->onCheckDrawFlags();
        panel->repaint();
        if (panel->meshSampleCount(0) != 0)
            break;
    }
    EXPECT_EQ(panel->meshSampleCount(0), 1920u * 1080u);
    EXPECT_EQ(panel->meshSampleCount(1), 960u * 1080u);
    EXPECT_EQ(panel->meshSampleCount(2), 960u * 1080u);
    const QImage shot = panel->grabFramebuffer();
    EXPECT_EQ(shot.size(), QSize(800, 600));
}

TEST_F(ScopePanel, RefreshTickOnTheInjectedClock)
{
    boardDraws(1);
    rebuildTextures();
    panel->SetVideoRateScale(30000, 1001);
    const uint32_t frame = kStartMs + 500;
    scriptValue(MCV_FRAME_TIME, int32_t(frame));
    pontelSimSetTime(frame);
    panel->refresh_gl();
    EXPECT_EQ(panel->lastShownFrameTime(), frame);
    EXPECT_EQ(panel->refreshArmedMs(), 28);
    pontelSimSetTime(frame + 10);
    panel->refresh_gl();
    EXPECT_EQ(panel->refreshArmedMs(), 23);
    pontelSimSetTime(frame + 250);
    panel->refresh_gl();
    EXPECT_EQ(panel->refreshArmedMs(), 100);
    // A zero rate keeps the period.
    panel->SetVideoRateScale(0, 0);
    EXPECT_EQ(panel->framePeriod(), 33);
}

TEST_F(ScopePanel, WithoutAChannelNothingIsSent)
{
    panel->setChannel(nullptr);
    felmarSimJournalClear();
    MEDIACMD cmd{};
    EXPECT_EQ(panel->SetMode(&cmd), 0);
    unsigned char *block = nullptr;
    EXPECT_EQ(panel->SetModeGraticule(&block, GLVideo::getMaxGraticuleSize()), 0u);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<MEDIACMD *>(block)->size, 76u + 2 * 117544u);
    KVFree(block);
    EXPECT_EQ(felmarSimJournalCount(), 0u);
}

} // namespace

// A shown panel the board stops serving (every fill answered with nothing)
// starts over after five seconds on the panel's clock and then at growing
// intervals, with one log line per episode; the paint that makes its new
// texture set is asked for, not left to a frame that may never come.
TEST_F(ScopePanel, APanelTheBoardStopsServingAsksAgainAndSaysSoOnce)
{
    const int before = unservedReports();
    boardDraws(1);
    rebuildTextures();
    felmarSimSettle();
    uint32_t now = kStartMs + 1000;
    // The board's frames go on with the clock unless `frame` says otherwise.
    const auto tickAt = [&](uint32_t t, uint32_t frame = 0) {
        pontelSimSetTime(t);
        scriptValue(MCV_FRAME_TIME, int32_t(frame ? frame : t));
        panel->refresh_gl();
    };
    const auto servedAt = [&](uint32_t t) {
        felmarSimClearAnswer(MCV_FILL_TEXTURE);
        pontelSimSetTime(t);
        scriptValue(MCV_FRAME_TIME, int32_t(t));
        panel->makeCurrent();
        EXPECT_EQ(panel->fillTexture(0), 1);
        panel->doneCurrent();
        FELMAR_SIM_ANSWER nothing{};
        nothing.words = FELMAR_SIM_VALUE | FELMAR_SIM_VALUE2 | FELMAR_SIM_VALUE3;
        nothing.value = 0;
        nothing.value2 = 1920;
        nothing.value3 = 1080;
        nothing.result = MEDIACMD_BYTES;
        felmarSimSetAnswer(MCV_FILL_TEXTURE, &nothing);
    };
    servedAt(now);
    // Without a texture set the tick asks for the paint that makes one (the
    // paints asked for so far done first).
    QCoreApplication::sendPostedEvents();
    panel->clearTexture();
    tickAt(now);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->hasTexture(); }, 5000));
    const struct {
        uint32_t after;   // since the last answer
        bool asks;
        int reported;     // log lines so far
    } steps[] = {{4999, false, 0}, {5000, true, 1}, {14999, false, 1}, {15000, true, 1}, {34999, false, 1},
                 {35000, true, 1}};
    for (const auto &s : steps) {
        SCOPED_TRACE(testing::Message() << s.after << " ms unanswered");
        tickAt(now + s.after);
        EXPECT_EQ(panel->hasTexture(), !s.asks);
        EXPECT_EQ(unservedReports() - before, s.reported);
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->hasTexture(); }, 5000));
    }
    // Served again, then not: a new episode, reported again after 5 s.
    now += 60000;
    servedAt(now);
    tickAt(now + 4999);
    EXPECT_TRUE(panel->hasTexture());
    tickAt(now + 5000);
    EXPECT_FALSE(panel->hasTexture());
    EXPECT_EQ(unservedReports() - before, 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->hasTexture(); }, 5000));
    // A board whose frame stands still (frozen) owes the panel nothing new.
    now += 60000;
    servedAt(now);
    tickAt(now + 5000, now);
    tickAt(now + 50000, now);
    EXPECT_TRUE(panel->hasTexture());
    EXPECT_EQ(unservedReports() - before, 2);
    // A hidden panel is owed nothing.
    panel->hide();
    tickAt(now + 60000);
    tickAt(now + 120000);
    EXPECT_TRUE(panel->hasTexture());
    EXPECT_EQ(unservedReports() - before, 2);
    felmarSimClearAnswer(MCV_FILL_TEXTURE);
    felmarSimClearAnswer(MCV_FRAME_TIME);
}

namespace {

// Counts the show and hide events a widget gets and where the wheel steps
// reach it.
class PanelEvents : public QObject
{
public:
    int shownOrHidden = 0;
    QPoint wheelAt{-1, -1};

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            ++shownOrHidden;
        if (event->type() == QEvent::Wheel)
            wheelAt = static_cast<QWheelEvent *>(event)->position().toPoint();
        return false;
    }
};

} // namespace

TEST_F(ScopePanel, APanelCountChangeKeepsTheShownPanelsWindowAndTextures)
{
    boardDraws(1); // a picture's textures have the raster's size at any panel size
    QWidget area;
    area.resize(1071, 850);
    auto *container = new GLVideoContainer(&area);
    container->resize(area.size());
    for (int i = 0; i < 6; ++i)
        container->setPanel(i, new GLVideo(i, container));
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    container->setVisibleQuads(6);
    for (int i = 0; i < 6; ++i) {
        GLVideo *p = container->panel(i);
        p->SetVideoSize(1920, 1080);
        p->setChannel(reinterpret_cast<void *>(uintptr_t(g_dChanInt)));
        QTRY_VERIFY(p->context() && p->context()->isValid());
    }
    GLVideo *first = container->panel(0);
    first->repaint();
    ASSERT_TRUE(first->hasTexture());
    const uint32_t name = first->texture(0);
    // Each panel's window is the size of the panels' area, the panel its
    // bottom rows, whatever the count.
    const QSize most(1071, 850);
    EXPECT_EQ(first->surface()->geometry(), QRect(QPoint(0, first->height() - most.height()), most));

    PanelEvents events;
    first->installEventFilter(&events);
    container->setVisibleQuads(1);
    EXPECT_EQ(events.shownOrHidden, 0) << "the panel shown before and after was hidden and shown again";
    EXPECT_EQ(first->size(), most);
    EXPECT_EQ(first->surface()->geometry(), QRect(QPoint(0, 0), most));
    first->repaint();
    EXPECT_EQ(first->texture(0), name) << "the picture's textures were made anew at the same size";
    for (int i = 1; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(container->panel(i)->isHidden());
        EXPECT_FALSE(container->panel(i)->hasTexture());
    }

    container->setVisibleQuads(6);
    EXPECT_EQ(events.shownOrHidden, 0);
    EXPECT_EQ(first->surface()->geometry(), QRect(QPoint(0, first->height() - most.height()), most));
    // A wheel step on the panel's window is where the panel has the pointer.
    const QPoint at(40, 30);
    const QPointF global = first->mapToGlobal(at);
    QWheelEvent wheel(QPointF(at) - first->surface()->geometry().topLeft(), global, QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(first->surface(), &wheel);
    EXPECT_EQ(events.wheelAt, at);

    // Another draw type needs another storage: the set is made anew.
    boardDraws(3);
    first->resetTexture();
    EXPECT_NE(first->texture(1), GLVideo::kNoTexture);
}
