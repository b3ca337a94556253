/*
 * Checks the widget style through the values it returns and the pixels it draws. Some tests call
 * the style directly with a hand-made option and palette; others set it on a real widget and
 * examine a rendered picture. The drawing also depends on two globals, the dimming level and the
 * accent colour, which the base fixture resets before each test. Expected colours are worked out
 * by alpha blending, with a small tolerance for rounding.
 */
#include "uikit_support.h"

#include "VmoStyle.h"
#include "appfont.h"
#include "dim.h"
#include "kvColor.h"

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOption>

namespace {

class StyleTest : public UiKitTest
{
protected:
    void SetUp() override
    {
        UiKitTest::SetUp();
        style = new QVmoStyle;
    }
    void TearDown() override
    {
        // Setting a style on a widget does not pass on ownership. The widgets are locals of the
        // test bodies, so they are gone before the style is freed here.
        delete style;
        UiKitTest::TearDown();
    }
    QVmoStyle *style = nullptr;
};

QImage paintPanel(QStyle *style, QStyleOptionButton &option)
{
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    // On a transparent ground, a pixel read later holds only what the style painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    style->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter);
    return image;
}

} // namespace

TEST_F(StyleTest, MetricsAndHints)
{
    // Compared with the base style instead of a fixed number, since the base value can differ
    // between platforms.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ScrollBarExtent),
              style->baseStyle()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ComboBoxFrameWidth), 2);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ButtonMargin), style->baseStyle()->pixelMetric(QStyle::PM_ButtonMargin));
    EXPECT_TRUE(style->styleHint(QStyle::SH_EtchDisabledText));
    EXPECT_FALSE(style->styleHint(QStyle::SH_DitherDisabledText));
    EXPECT_EQ(QVmoStyle::treeStyle(0), QVmoStyle::treeStyle(10));
    EXPECT_TRUE(QVmoStyle::treeStyle(3).startsWith("QTreeWidget { color: rgb(0,0,0);"));
}

TEST_F(StyleTest, PolishMakesButtonsAndCombosHover)
{
    QPushButton button;
    // The button is never shown, so ensurePolished() is what makes the style's polish() run.
    button.setStyle(style);
    button.ensurePolished();
    EXPECT_TRUE(button.testAttribute(Qt::WA_Hover));
    style->unpolish(&button);
    EXPECT_FALSE(button.testAttribute(Qt::WA_Hover));
}

TEST_F(StyleTest, PalettePolishIsDarkAndTextured)
{
    QPalette palette;
    style->polish(palette);
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Base), QColor(74, 74, 74));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Highlight), QColor(125, 125, 125));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::BrightText), QColor(Qt::white));
    EXPECT_FALSE(palette.brush(QPalette::Active, QPalette::Button).texture().isNull());
    EXPECT_EQ(palette.brush(QPalette::Active, QPalette::Mid).texture().toImage().pixelColor(3, 3),
              QColor(215, 215, 215));
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::ButtonText), QColor(Qt::black));

    // The dimming also goes into the palette: the button colour keeps an alpha of 255 - 100 = 155.
    g_dim = 100;
    QPalette dimmed;
    style->polish(dimmed);
    EXPECT_EQ(dimmed.color(QPalette::Active, QPalette::Button).alpha(), 155);
}

TEST_F(StyleTest, FlatButtonGetsTheWindowBrushWithoutDarkLayer)
{
    QStyleOptionButton option;
    option.rect = QRect(0, 0, 40, 24);
    option.state = QStyle::State_Enabled;
    option.features = QStyleOptionButton::Flat;
    option.palette.setColor(QPalette::Window, QColor(40, 160, 80));
    EXPECT_EQ(paintPanel(style, option).pixelColor(20, 12), QColor(40, 160, 80));

    // Sunken, the same flat button gets a dark layer of alpha 63 on top.
    option.state |= QStyle::State_Sunken;
    const QColor sunken = paintPanel(style, option).pixelColor(20, 12);
    // An alpha of 63 leaves 192 of 255 parts of the colour: 160 * 192 / 255 is 120.
    EXPECT_NEAR(sunken.green(), 160 * (255 - 63) / 255, 2);

    // A plain button takes the button brush; one that is on, the mid brush
    // with the dark layer.
    option.features = QStyleOptionButton::None;
    option.state = QStyle::State_Enabled;
    option.palette.setColor(QPalette::Button, QColor(10, 20, 200));
    option.palette.setColor(QPalette::Mid, QColor(200, 20, 10));
    EXPECT_EQ(paintPanel(style, option).pixelColor(20, 12), QColor(10, 20, 200));
    option.state |= QStyle::State_On;
    EXPECT_NEAR(paintPanel(style, option).pixelColor(20, 12).red(), 200 * (255 - 63) / 255, 2);
}

TEST_F(StyleTest, EmptyScrollBarDrawsItsPartsAtAlpha80)
{
    // The fixture sets white, so a test that looks for the accent has to choose its own.
    setScpColor(QColor(35, 225, 215));
    QScrollBar bar(Qt::Vertical);
    bar.setStyle(style);
    bar.resize(bar.sizeHint().width(), 200);
    // An empty range leaves nothing to scroll; the slider is then drawn faintly, and the middle of
    // the bar lies on it.
    bar.setRange(0, 0);
    const QImage empty = render(&bar);
    bar.setRange(0, 100);
    bar.setPageStep(50);
    const QImage normal = render(&bar);

    // The slider's middle: the accent at alpha 80 over black, or 220.
    const QPoint middle(bar.width() / 2, bar.height() / 2);
    // 225 * 80 / 255 gives a green of 70 for the empty bar, against 194 for the normal one at
    // alpha 220.
    EXPECT_NEAR(empty.pixelColor(middle).green(), 225 * 80 / 255, 3);
    // With a page of 50 and a range of 100 the slider takes about a third of the groove, from the
    // top, so the sample is taken at a quarter of the height instead of the middle.
    EXPECT_NEAR(normal.pixelColor(bar.width() / 2, bar.height() / 4).green(), 225 * 220 / 255, 3);
}

TEST_F(StyleTest, CheckBoxUsesTheResourceImagesAndWhiteText)
{
    QCheckBox box("Graticule");
    box.setStyle(style);
    box.resize(140, 24);
    const QColor accent(35, 225, 215);
    EXPECT_EQ(countColor(render(&box), accent, 20), 0);
    box.setChecked(true);
    const QImage checked = render(&box);
    EXPECT_GT(countColor(checked, accent, 20), 10);
    const int white = countColor(checked, Qt::white, 4);
    EXPECT_GT(white, 5);
    // Disabled text turns from white to the grey 130, so no white pixel may remain.
    box.setEnabled(false);
    const QImage disabled = render(&box);
    EXPECT_EQ(countColor(disabled, Qt::white, 4), 0);
    EXPECT_GT(countColor(disabled, QColor(130, 130, 130), 4), 5);
}

TEST_F(StyleTest, EveryDrawnElementEndsWithTheDimOverlay)
{
    QStyleOptionButton option;
    option.rect = QRect(0, 0, 40, 24);
    option.state = QStyle::State_Enabled;
    option.palette.setColor(QPalette::Button, QColor(200, 200, 200));
    const int undimmed = paintPanel(style, option).pixelColor(20, 12).red();
    // Set only after the first picture, which needs the 0 from the fixture. A level of 230 leaves
    // 25 of 255 parts, so 200 falls to about 19.
    g_dim = 230;
    const int dimmed = paintPanel(style, option).pixelColor(20, 12).red();
    EXPECT_NEAR(dimmed, undimmed * 25 / 255, 2);
}
