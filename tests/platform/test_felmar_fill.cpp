// Texture fills in a real OpenGL context (under Xvfb): the board uploads
// each plane of a panel's latest image into the caller's texture, sets the
// trace colour and leaves the caller's state alone.
#include "boardfixture.h"

#include <felmar_sim.h>
#include <mcblock.h>
#include <pontel_sim.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <vector>

namespace {

// Drives the board's texture fills through a real OpenGL context and checks the result against the
// simulator's own copy of each plane. A test first describes a panel with showOnPanel, which steps
// one frame so that there is an image, then makes a texture and sends a fill request for it. The
// fill's answer comes back in the same MEDIACMD that carried the request, and readBack fetches
// what landed in the texture. The GL calls rely on the context that SetUp makes current, so no
// test can make them before it or after TearDown.
class FelmarFill : public BoardChannelTest {
protected:
    FelmarFill() : BoardChannelTest(7000000, 0xFFFF, false) {}
    void SetUp() override
    {
        QSurfaceFormat format;
        format.setVersion(3, 3);
        // The compatibility profile is needed because the state test compiles a shader without a
        // #version line that calls ftransform(), which a core profile does not offer.
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        context.setFormat(format);
        ASSERT_TRUE(context.create());
        // Takes the format the context really got, which may differ from the one requested, so
        // that the two match in makeCurrent.
        surface.setFormat(context.format());
        surface.create();
        ASSERT_TRUE(context.makeCurrent(&surface));
        gl = context.extraFunctions();
        BoardChannelTest::SetUp();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the context is still current while the base fixture shuts down.
        BoardChannelTest::TearDown();
        context.doneCurrent();
    }
    void showOnPanel(int panel, int32_t type, uint32_t flags)
    {
        board::PanelRecord r;
        r.panel = panel;
        r.type = uint32_t(type);
        r.flags = flags;
        r.intensity = 50;
        r.extra1 = 0x7FFFFFFF;
        r.size = board::packPair(640, 360);
        ASSERT_GT(client().panelRecord(r), 0);
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
    }
    // A texture as the panel makes it: storage of its own size and format.
    GLuint panelTexture(GLint internal, int w, int h, GLenum format, GLenum type)
    {
        GLuint t = 0;
        gl->glGenTextures(1, &t);
        gl->glBindTexture(GL_TEXTURE_2D, t);
        // A width of 0 leaves the texture a bare name without storage, so that a test can see the
        // fill allocate it. Otherwise the null pointer reserves storage without defining its
        // contents.
        if (w > 0)
            gl->glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, type, nullptr);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        return t;
    }
    MEDIACMD fill(int panel, int plane, GLuint texture)
    {
        MEDIACMD f = board::fillRequest(plane, texture, panel, 1.0f, 1.0f);
        client().send(&f);
        return f;
    }
    // The size is read from the texture itself, not taken from the caller, so w and h report what
    // the fill left there. They must be written before the buffer is sized: two bytes a texel for
    // R16, four for BGRA.
    std::vector<uint8_t> readBack(GLuint texture, bool r16, int *w, int *h)
    {
        gl->glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, h);
        std::vector<uint8_t> bytes(size_t(*w) * *h * (r16 ? 2 : 4));
        // With GL's default alignment of 4, a row of three R16 texels (6 bytes) would be padded to
        // 8 and the rows would overrun the tightly sized buffer.
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, r16 ? GL_RED : GL_BGRA, r16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE,
                      bytes.data());
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        return bytes;
    }
    std::vector<uint8_t> boardPlane(int panel, int plane, FELMAR_SIM_PLANE *info)
    {
        // The first call passes no buffer and only learns the size; the second copies the bytes. A
        // result of zero or below gives an empty vector.
        const int64_t n = felmarSimPanelPlane(panel, plane, info, nullptr, 0);
        std::vector<uint8_t> bytes(n > 0 ? size_t(n) : 0);
        felmarSimPanelPlane(panel, plane, info, bytes.data(), bytes.size());
        return bytes;
    }

    QOpenGLContext context;
    QOffscreenSurface surface;
    // Owned by the context, so it is never deleted here.
    QOpenGLExtraFunctions *gl = nullptr;
};

TEST_F(FelmarFill, LineMeshPlanesArriveAsR16WithTheirColour)
{
    showOnPanel(0, 4, 0x20000000); // RGB parade: three planes, red, green, blue
    for (int plane = 0; plane < 3; ++plane) {
        SCOPED_TRACE(plane);
        FELMAR_SIM_PLANE info{};
        const std::vector<uint8_t> expected = boardPlane(0, plane, &info);
        ASSERT_TRUE(info.r16);
        const GLuint texture = panelTexture(GL_R16, info.width, info.height, GL_RED, GL_UNSIGNED_SHORT);
        const MEDIACMD answer = fill(0, plane, texture);
        EXPECT_EQ(answer.value, int32_t(texture));
        EXPECT_EQ(answer.value2, 640);
        EXPECT_EQ(answer.value3, 360);
        int w = 0, h = 0;
        EXPECT_EQ(readBack(texture, true, &w, &h), expected);
        GLint swizzle[4];
        gl->glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        // The texture holds one channel, and the swizzle gives it its colour. For plane 1 the
        // expected values are ZERO, RED, ZERO, so the stored value shows as green.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(swizzle[c], c == plane ? GL_RED : GL_ZERO) << "channel " << c;
        // Alpha reads the stored value too, so it follows the trace instead of being constantly
        // opaque.
        EXPECT_EQ(swizzle[3], GL_RED);
        gl->glDeleteTextures(1, &texture);
    }
}

// The texture binding and unpack alignment must survive a fill. The program is the exception: one
// is in use beforehand, and none is expected afterwards.
TEST_F(FelmarFill, LeavesTheCallersStateAlone)
{
    showOnPanel(1, 3, 0);
    const char *vs = "void main() { gl_Position = ftransform(); }";
    const GLuint shader = gl->glCreateShader(GL_VERTEX_SHADER);
    gl->glShaderSource(shader, 1, &vs, nullptr);
    gl->glCompileShader(shader);
    const GLuint program = gl->glCreateProgram();
    gl->glAttachShader(program, shader);
    gl->glLinkProgram(program);
    gl->glUseProgram(program);
    FELMAR_SIM_PLANE info{};
    // Called only for the plane's size; the bytes are dropped.
    boardPlane(1, 1, &info);
    const GLuint texture = panelTexture(GL_R16, info.width, info.height, GL_RED, GL_UNSIGNED_SHORT);
    // A different texture from the one being filled, so a fill that left its own target bound
    // would show.
    const GLuint bound = panelTexture(GL_RGBA8, 4, 4, GL_BGRA, GL_UNSIGNED_BYTE);
    gl->glBindTexture(GL_TEXTURE_2D, bound);
    // Differs from GL's default of 4, so a fill that merely reset the default would be caught.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    EXPECT_EQ(fill(1, 1, texture).value, int32_t(texture));
    GLint current = -1, binding = -1, alignment = -1;
    gl->glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    gl->glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(current, 0) << "no program left bound";
    EXPECT_EQ(GLuint(binding), bound);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(fill(1, 7, texture).value, 0) << "no such plane: nothing filled";
    EXPECT_EQ(fill(1, 0, 0).value, 0) << "no texture: nothing filled";
    gl->glDeleteProgram(program);
    gl->glDeleteShader(shader);
}

TEST_F(FelmarFill, HistogramAndPictureAllocateWhatTheyNeed)
{
    showOnPanel(2, 6, 0);
    FELMAR_SIM_PLANE info{};
    const std::vector<uint8_t> expected = boardPlane(2, 0, &info);
    ASSERT_FALSE(info.r16);
    const GLuint histogram = panelTexture(GL_RGBA8, 0, 0, GL_BGRA, GL_UNSIGNED_BYTE); // no storage
    EXPECT_EQ(fill(2, 0, histogram).value, int32_t(histogram));
    int w = 0, h = 0;
    EXPECT_EQ(readBack(histogram, false, &w, &h), expected);
    EXPECT_EQ(w, info.width);
    EXPECT_EQ(h, info.height);

    // The single view shows the picture at the input's raster.
    const GLuint picture = panelTexture(GL_RGBA8, 1920, 1080, GL_BGRA, GL_UNSIGNED_BYTE);
    // The answer is ignored, since the picture only comes with the next frame; the second fill is
    // the one checked.
    fill(-1, 0, picture); // asks for the single view's picture
    felmarSimAdvanceFrames(1);
    felmarSimSettle();
    const MEDIACMD answer = fill(-1, 0, picture);
    EXPECT_EQ(answer.value, int32_t(picture));
    EXPECT_EQ(answer.value2, 1920);
    EXPECT_EQ(answer.value3, 1080);
    const std::vector<uint8_t> pixels = readBack(picture, false, &w, &h);
    uint32_t first;
    std::memcpy(&first, pixels.data(), 4);
    // The bytes are B, G, R, A, which a little-endian word reads as 0xAARRGGBB; the mask drops
    // alpha. 75 % of 255 is 191.25, hence 0xBF in each channel.
    EXPECT_EQ(first & 0xFFFFFF, 0xBFBFBFu) << "75 % white at the top left";
}

} // namespace

// A picture panel gets the picture at the size it shows it (one texel to a
// screen pixel; a zoomed panel that much larger, up to the raster) while
// the fill still answers the raster, which the panel fits the picture to.
TEST_F(FelmarFill, APicturePanelGetsThePictureAtItsOwnSize)
{
    showOnPanel(0, 1, 0); // 640 x 360
    // The size is 640 x 360 times the zoom, capped at the raster: 2000 gives 1280 x 720, while
    // 4000 would give 2560 x 1440 and stops at 1920 x 1080. The repeated 1000 checks that the size
    // comes down again.
    const struct {
        int zoomMilli, width, height;
    } cases[] = {{1000, 640, 360}, {2000, 1280, 720}, {4000, 1920, 1080}, {1000, 640, 360}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zoomMilli);
        // Starts at the full raster in every case, so the smaller sizes prove that the fill gave
        // the texture new storage.
        const GLuint texture = panelTexture(GL_RGBA, 1920, 1080, GL_BGRA, GL_UNSIGNED_BYTE);
        // As the panel sends it: the zoom in thousandths with its own bit.
        const auto zoomedFill = [&] {
            const float zoom = float(c.zoomMilli) / 1000.0f;
            MEDIACMD f = board::fillRequest(0, texture, 0, zoom, zoom);
            client().send(&f);
            return f;
        };
        zoomedFill();
        // The zoom reaches the board with a fill; the next frame's picture has it.
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
        const MEDIACMD answer = zoomedFill();
        EXPECT_EQ(answer.value2, 1920);
        EXPECT_EQ(answer.value3, 1080);
        int w = 0, h = 0;
        // Only the size matters here; the pixels are dropped.
        readBack(texture, false, &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        gl->glDeleteTextures(1, &texture);
    }
}
