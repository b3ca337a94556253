/*
 * Pins the exact results of the colour arithmetic, then checks the painting helpers by reading
 * pixels back from small pixmaps and images. The accent colour and the settings store outlive a
 * single call, so those tests set them first and read them afterwards. The tests that use the
 * settings store or change the working directory clear the store or go back to the old directory
 * before they end. Helpers that take the address of a pixmap pointer leave the caller owning the
 * pixmap, which the tests delete once at the end.
 */
#include "uikit_support.h"

#include "kvColor.h"
#include "qtwin.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

using ColorTest = UiKitTest;

TEST_F(ColorTest, DarkenAndLightenLeaveAChannelThatWouldLeaveTheRange)
{
    // A channel is left as it was, not clamped: 10 - 50 stays 10 and 230 + 50 stays 230. Landing
    // exactly on a limit still counts as inside, so 50 - 50 gives 0 and 205 + 50 gives 255, while
    // 206 stays. Alpha passes through unchanged.
    const struct { QColor in; int amount; bool lighten; QColor out; } cases[] = {
        {QColor(10, 100, 200), 50, false, QColor(10, 50, 150)},
        {QColor(10, 100, 230), 50, true, QColor(60, 150, 230)},
        {QColor(0, 0, 0), 1, false, QColor(0, 0, 0)},
        {QColor(255, 255, 255), 1, true, QColor(255, 255, 255)},
        {QColor(50, 50, 50, 7), 50, false, QColor(0, 0, 0, 7)},
        {QColor(205, 206, 0, 99), 50, true, QColor(255, 206, 50, 99)},
    };
    for (const auto &c : cases) {
        const QColor got = c.lighten ? Lighten(c.in, c.amount) : Darken(c.in, c.amount);
        EXPECT_EQ(got, c.out) << qPrintable(c.in.name(QColor::HexArgb));
    }
}

TEST_F(ColorTest, BrightnessAndTooDark)
{
    // White gives 4064, so the result is on a scale of its own and can't be compared with an 8-bit
    // channel.
    EXPECT_EQ(Brightness(255, 255, 255), 4064);
    EXPECT_FALSE(IsTooDark(255, 255, 255));
    EXPECT_TRUE(IsTooDark(0, 0, 0));
    EXPECT_EQ(Brightness(0, 0, 0), 0);
    // The threshold lies at 2024: green 152 is 2016, 153 is 2029.
    EXPECT_TRUE(IsTooDark(0, 152, 0));
    EXPECT_FALSE(IsTooDark(0, 153, 0));
}

TEST_F(ColorTest, BlendKeepsTheFirstAlpha)
{
    // The last argument is the second colour's share in percent. Half of 255 is 127.5, cut to 127,
    // and alpha stays 40 though the second colour is opaque.
    EXPECT_EQ(BlendColor(QColor(0, 0, 0, 40), QColor(255, 255, 255), 50), QColor(127, 127, 127, 40));
    EXPECT_EQ(BlendColor(QColor(10, 20, 30), QColor(200, 100, 0), 0), QColor(10, 20, 30));
    EXPECT_EQ(BlendColor(QColor(10, 20, 30), QColor(200, 100, 0), 100), QColor(200, 100, 0));
}

TEST_F(ColorTest, AlphaAndAccentColour)
{
    EXPECT_EQ(AlphaColor(QColor(1, 2, 3), 77), QColor(1, 2, 3, 77));
    setScpColor(QColor(35, 225, 215));
    // The accent is kept between calls and the argument supplies only its alpha; a value outside 0
    // to 255 gives an invalid colour, not a clamped one.
    EXPECT_EQ(scpColor(220), QColor(35, 225, 215, 220));
    EXPECT_FALSE(scpColor(256).isValid());
    EXPECT_FALSE(scpColor(-1).isValid());
}

TEST_F(ColorTest, AppendStyleWritesRgba)
{
    QString sheet = "x;";
    // No separator is put in front, so the text passed in must already end its last declaration
    // with a semicolon.
    AppendStyle(sheet, "color", QColor(1, 2, 3, 4));
    EXPECT_EQ(sheet, "x;color:rgba(1,2,3,4);");
}

TEST_F(ColorTest, DiscoverColorReadsTheSisterProgramsStore)
{
    // The store persists between runs, so values left in it would hide the white that an empty
    // store gives.
    QSettings("Korvane", "Tembrolux").clear();
    EXPECT_EQ(DiscoverColor(255, true), QColor(255, 255, 255, 255));
    {
        QSettings other("Korvane", "Tembrolux");
        other.setValue("red", 10);
        other.setValue("green", 20);
        other.setValue("blue", 30);
    }
    EXPECT_EQ(DiscoverColor(200, true), QColor(10, 20, 30, 200));
    EXPECT_EQ(DiscoverColor(90, false), QColor(10, 20, 30, 90));
    // One channel out of range makes the whole colour invalid, so callers have to check isValid()
    // before using it.
    QSettings("Korvane", "Tembrolux").setValue("green", 300);
    EXPECT_FALSE(DiscoverColor(255, true).isValid());
    QSettings("Korvane", "Tembrolux").clear();
}

TEST_F(ColorTest, ScreenOffsetAndUltimateParent)
{
    QWidget top;
    top.move(100, 50);
    QWidget middle(&top);
    middle.move(10, 20);
    QWidget leaf(&middle);
    leaf.move(1, 2);
    // Starting from a nonzero point shows that the result replaces the old value: 100 + 10 + 1 =
    // 111 and 50 + 20 + 2 = 72.
    QPoint offset(9, 9);
    getScreenOffset(&leaf, offset);
    EXPECT_EQ(offset, QPoint(111, 72));
    getScreenOffset(nullptr, offset);
    EXPECT_EQ(offset, QPoint(0, 0));
    EXPECT_EQ(getUltimateParent(&leaf), &top);
    EXPECT_EQ(getUltimateParent(&top), &top);
    EXPECT_EQ(getUltimateParent(nullptr), nullptr);
}

TEST_F(ColorTest, PixmapRegionCoversPixelsUnlikeTheCorner)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // pixmapRegion writes mask.png to the working directory, so the test moves into a temporary
    // one, and out again before that is removed.
    QDir::setCurrent(dir.path());
    QPixmap pixmap(20, 10);
    pixmap.fill(QColor(100, 100, 100));
    {
        QPainter painter(&pixmap);
        painter.fillRect(QRect(2, 3, 4, 5), QColor(130, 100, 100));   // differs by 30: inside
        // The differences of the channels are added up: 10 + 10 + 9 = 29 stays just under the
        // limit that the first rectangle's 30 reaches.
        painter.fillRect(QRect(10, 0, 5, 5), QColor(110, 110, 109));  // differs by 29: outside
    }
    const QRegion region = pixmapRegion(pixmap);
    EXPECT_EQ(region, QRegion(2, 3, 4, 5));
    EXPECT_TRUE(QFileInfo::exists("mask.png"));
    QDir::setCurrent(previous);
}

TEST_F(ColorTest, InitPixmapReplacesThePixmap)
{
    // The pointer must start out null, as the helper is handed its address and may find an earlier
    // pixmap there, as the second call does.
    QPixmap *pixmap = nullptr;
    initPixmap(&pixmap, QSize(3, 2), Qt::red);
    initPixmap(&pixmap, QSize(5, 4), Qt::blue);
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->size(), QSize(5, 4));
    EXPECT_EQ(pixmap->toImage().pixelColor(4, 3), QColor(Qt::blue));
    delete pixmap;
}

TEST_F(ColorTest, FillTextureTilesFromTheTopLeftCorner)
{
    // The 16-pixel check box image tiles a 40 x 20 rectangle from (5, 5):
    // columns at 5, 21, 37 and rows at 5, 21, clipped to the image.
    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    {
        QPainter painter(&image);
        fillTexture(&painter, QRect(5, 5, 40, 20), ":/image/unchecked.png");
        fillTexture(&painter, QRect(0, 0, 10, 10), ":/image/none.png");
    }
    EXPECT_NE(image.pixelColor(5 + 8, 5 + 8), QColor(Qt::magenta));
    // This pixel lies outside the rectangle, which ends at column 44 and row 24. The tile starting
    // at (37, 21) is drawn whole and runs past that edge up to column 52, so column 55 below is
    // still untouched.
    EXPECT_NE(image.pixelColor(37 + 8, 21 + 8), QColor(Qt::magenta));
    EXPECT_EQ(image.pixelColor(55, 8), QColor(Qt::magenta));
}

TEST_F(ColorTest, CompositionShimReportsNoComposition)
{
    EXPECT_FALSE(QtWin::isCompositionEnabled());
    EXPECT_FALSE(QtWin::extendFrameIntoClientArea(nullptr, 1, 2, 3, 4));
}

TEST_F(ColorTest, PaintingFamilyDrawsInsideTheRectangle)
{
    QWidget widget;
    widget.resize(80, 40);
    QPixmap *frame = nullptr;
    fillFrame(&frame, QRect(0, 0, 80, 40), true, 20, 255, true);
    ASSERT_NE(frame, nullptr);
    // This copy is taken now because the same pointer is handed to the next two helpers, which put
    // their own drawing in its place.
    const QImage framed = frame->toImage();
    EXPECT_EQ(framed.size(), QSize(80, 40));
    EXPECT_EQ(framed.pixelColor(0, 0).alpha(), 0);           // rounded corner stays clear
    EXPECT_GT(framed.pixelColor(40, 20).alpha(), 200);       // the face is painted
    EXPECT_GT(framed.pixelColor(1, 38).alpha(), 100);        // square bottom corner
    fillFrameCr(&frame, &widget, QColor(35, 225, 215), true, false, 30);
    // No rectangle is passed to this helper; the size comes from the widget.
    EXPECT_EQ(frame->size(), QSize(80, 40));
    fillFrameSq(&frame, &widget, false, 10, 128);
    EXPECT_EQ(frame->toImage().pixelColor(40, 20).alpha(), 128);
    delete frame;

    QImage image(80, 40, QImage::Format_ARGB32);
    // From a clear image, alpha above 0 proves that something was painted, and alpha 0 in the
    // corner that none of the three helpers reached it.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        drawAeroButton(&painter, QRect(0, 0, 80, 40), QColor(35, 225, 215), 0.5, false, 3);
        fillShine(&painter, QRect(0, 0, 80, 40), 0, true);
        fillInnerGlow(&painter, QRect(0, 0, 80, 40), 4, 120);
    }
    EXPECT_GT(image.pixelColor(40, 4).alpha(), 0);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}
