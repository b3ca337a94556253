#include "uikit_support.h"

#include "appfont.h"
#include "dim.h"
#include "fontbutton.h"
#include "imagebutton.h"
#include "paintlabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

namespace {

using ButtonTest = UiKitTest;

const QColor kGrey(190, 190, 190);
const QColor kAccent(35, 225, 215);

// Text of a button, large enough to count its pixels.
void makeBig(QFontButton &button)
{
    button.setFontSize(28);
    button.setText("AB");
    button.resize(120, 60);
}

// Pixels where the accent's green clearly outweighs red.
int countTinted(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).green() - image.pixelColor(x, y).red() > 12;
    return count;
}

void hover(QWidget &widget, bool in)
{
    QEvent event(in ? QEvent::Enter : QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

// A 52 or 53 pixel wide picture, written where QPixmap can load it.
QString pictureOfWidth(int width, const QString &dir)
{
    QImage image(width, 20, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = dir + QString("/w%1.png").arg(width);
    image.save(path);
    return path;
}

} // namespace

TEST_F(ButtonTest, FontButtonTextFollowsHoverSelectionAndEnabling)
{
    QFontButton button(nullptr);
    makeBig(button);
    EXPECT_GT(countColor(render(&button), kGrey), 20);
    EXPECT_EQ(countColor(render(&button), kAccent, 12), 0);

    hover(button, true);
    EXPECT_GT(countColor(render(&button), kAccent, 12), 20);
    button.setSelected(false);   // clears the hover as well
    EXPECT_EQ(countColor(render(&button), kAccent, 12), 0);

    hover(button, true);
    button.setEnabled(false);
    EXPECT_GT(countColor(render(&button), kGrey), 20);
    button.setSelected(true);
    const QImage disabledSelected = render(&button);
    EXPECT_GT(countColor(disabledSelected, kGrey), 20);
}

TEST_F(ButtonTest, SelectedFontButtonShowsTheAccentFace)
{
    QFontButton button(nullptr);
    button.resize(60, 30);
    const QImage plain = render(&button);
    button.setSelected(true);
    const QImage selected = render(&button);
    // The outline and glossy face are tinted with the alternate colour.
    EXPECT_EQ(countTinted(plain), 0);
    EXPECT_GT(countTinted(selected), 60 * 30 / 2);
}

TEST_F(ButtonTest, SetStringSizesTheButtonToItsText)
{
    QFontButton button(nullptr);
    QFont font = appFont(&button);
    font.setPointSize(validateFontSize(12));
    for (const QString &text : {QString("Reset"), QString()}) {
        button.setString(text);
        const QRect b = QFontMetrics(font).boundingRect(text);
        EXPECT_EQ(button.size(), QSize(b.right() - b.left() + 8, b.bottom() - b.top() + 5)) << qPrintable(text);
        EXPECT_EQ(button.text(), text);
    }
}

// A button sized to its text shows the whole text, descenders included:
// the same text on a much taller face shows no more of it.
TEST_F(ButtonTest, FontButtonSizedToItsTextShowsItWhole)
{
    for (const QString &text : {QString("Done"), QString("Check For Updates"), QString("gjpqy")}) {
        SCOPED_TRACE(text.toStdString());
        QFontButton button(nullptr);
        button.setString(text);
        const QSize fitted = button.size();
        // The face only: the pixel ring around it is the widget's background.
        auto face = [](const QImage &shot) { return shot.copy(shot.rect().adjusted(1, 1, -1, -1)); };
        const int shown = countColor(face(render(&button)), kGrey, 60);
        button.resize(fitted.width(), fitted.height() + 40);
        const int whole = countColor(face(render(&button)), kGrey, 60);
        EXPECT_GT(whole, 10);
        EXPECT_GE(shown, whole - 2) << "the fitted button cuts its text";
    }
}

TEST_F(ButtonTest, FontButtonIsDimmed)
{
    QFontButton button(nullptr);
    makeBig(button);
    g_dim = 230;
    EXPECT_EQ(countColor(render(&button), kGrey, 20), 0);
}

TEST_F(ButtonTest, PaintLabelPaintsOnBlackAndFadesWithTheDimLevel)
{
    QPaintLabel label("", nullptr);
    label.resize(80, 20);
    const QImage empty = render(&label);
    EXPECT_EQ(countColor(empty, Qt::black, 0), 80 * 20);

    QPaintLabel text("Start Line", nullptr);
    text.resize(120, 24);
    text.m_alignment = Qt::AlignRight;
    auto brightest = [](const QImage &image) {
        int best = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                best = qMax(best, image.pixelColor(x, y).red());
        return best;
    };
    const QImage normal = render(&text);
    EXPECT_GT(brightest(normal), 200);
    // Right alignment: nothing in the left third.
    EXPECT_EQ(countColor(normal.copy(0, 0, 40, 24), Qt::black, 0), 40 * 24);
    g_dim = 230;
    EXPECT_LE(brightest(render(&text)), 25);
}

TEST_F(ButtonTest, ImageButtonScalesOnlyAPictureThatDoesNotFit)
{
    QTemporaryDir dir;
    QImageButton narrow(pictureOfWidth(52, dir.path()), nullptr);
    narrow.resize(60, 60);
    narrow.setResource(pictureOfWidth(52, dir.path()));
    QImageButton wide(pictureOfWidth(53, dir.path()), nullptr);
    wide.resize(60, 60);

    auto redColumns = [](const QImage &image) {
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, 30) == QColor(Qt::red)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return qMakePair(first, last);
    };
    EXPECT_EQ(redColumns(render(&narrow)), qMakePair(4, 55));   // 52 wide, centred
    EXPECT_EQ(redColumns(render(&wide)), qMakePair(4, 55));     // scaled to 52

    // Grown so wide that the natural picture fits, the scaled one stays
    // until a new resource is set.
    wide.resize(100, 60);
    EXPECT_EQ(redColumns(render(&wide)), qMakePair(24, 75));
    wide.setResource(pictureOfWidth(53, dir.path()));
    EXPECT_EQ(redColumns(render(&wide)), qMakePair(23, 75));
}

TEST_F(ButtonTest, ImageButtonWithoutPictureOrFrame)
{
    QImageButton missing(":/image/no_such_image.png", nullptr);
    missing.resize(60, 60);
    const QImage face = render(&missing);
    EXPECT_GT(countColor(face, Qt::black, 30), 100);   // face only, no crash

    QImageButton bare(":/image/config.png", nullptr);
    bare.resize(48, 48);
    const QColor framedCorner = render(&bare).pixelColor(4, 4);
    bare.framed = false;
    const QImage image = render(&bare);
    // Unframed, only the picture is painted over the window background.
    EXPECT_LT(framedCorner.lightness(), 60);
    EXPECT_GT(image.pixelColor(4, 4).lightness(), 150);
    EXPECT_GT(countColor(image, kAccent, 20), 5);
}

TEST_F(ButtonTest, ImageButtonSelectedFaceIsAccent)
{
    QImageButton button(":/image/quad4.png", nullptr);
    button.resize(100, 48);
    // The face beside the picture: grey, then tinted.
    const QRect face(4, 4, 20, 40);
    EXPECT_EQ(countTinted(render(&button).copy(face)), 0);
    button.setSelected(true);
    EXPECT_TRUE(button.selected());
    EXPECT_GT(countTinted(render(&button).copy(face)), 20 * 40 / 2);
}

TEST_F(ButtonTest, GreyedImageButtonIsHalfAsStrong)
{
    QImageButton button(":/image/quad1.png", nullptr);
    button.resize(60, 60);
    const QColor full = render(&button).pixelColor(30, 30);
    button.greyed = true;
    const QColor half = render(&button).pixelColor(30, 30);
    EXPECT_LT(half.green(), full.green());
}
