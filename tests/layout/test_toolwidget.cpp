// The tool-window base, the quadrant tiles and the colour button.
#include "colorbutton.h"
#include "scopewidget.h"
#include "settingsvmo.h"
#include "toolwidget.h"

#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class ToolWindowTest : public testing::Test
{
protected:
    // Settings outlive the object that wrote them, so they are cleared before a test body runs.
    // Geometry or visibility left by an earlier test would otherwise be taken for the result of
    // this one.
    void SetUp() override { QSettingsVmo().clear(); }
};

// Reads through a settings object of its own, so a value is seen only if the widget really put it
// in the shared store. Group and key are joined by a slash, as in "Audio Routing/visible".
QVariant stored(const QString &group, const QString &key)
{
    QSettingsVmo settings;
    return settings.value(group + '/' + key);
}

} // namespace

TEST_F(ToolWindowTest, IsATopLevelWindowWithTitleAndCloseButtonOnly)
{
    // Declared before the tool window so that it is destroyed after it. In the other order the
    // parent would delete a child that lives on the stack.
    QWidget parent;
    QToolWidget tool(QStringLiteral("Scope Config"), &parent);
    EXPECT_EQ(tool.windowTitle(), QStringLiteral("Scope Config"));
    // The whole flag word is compared, so one window hint more or fewer fails the test.
    EXPECT_EQ(int(tool.windowFlags()), 0x0A003001);
    EXPECT_TRUE(tool.isWindow());
}

TEST_F(ToolWindowTest, ClosingStoresGeometryAndVisibilityUnderItsName)
{
    QToolWidget tool(QStringLiteral("Audio Routing"), nullptr);
    tool.setGeometry(40, 50, 300, 200);
    tool.show();
    // Called directly, so the window is still shown while its state is stored.
    tool.closing();
    EXPECT_EQ(stored("Audio Routing", "visible").toBool(), true);
    const QRect shown = stored("Audio Routing", "geometry").toRect();
    // Only the size is compared here, since a window system may place a shown window elsewhere
    // than asked.
    EXPECT_EQ(shown.size(), QSize(300, 200));

    // Hidden: "visible" false and the geometry it last had.
    tool.hide();
    tool.closing();
    EXPECT_EQ(stored("Audio Routing", "visible").toBool(), false);
    EXPECT_EQ(stored("Audio Routing", "geometry").toRect(), tool.geometry());

    // A second window finds the stored state by its name alone. restoreState() answers false here,
    // where the stored visibility is false, and still applies the geometry.
    QToolWidget again(QStringLiteral("Audio Routing"), nullptr);
    EXPECT_FALSE(again.restoreState());
    EXPECT_EQ(again.geometry(), tool.geometry());
}

TEST_F(ToolWindowTest, PublishesKeysWithoutConsumingThemAndTracksVisibility)
{
    QToolWidget tool(QStringLiteral("Scope Config"), nullptr);
    QSignalSpy keys(&tool, &QToolWidget::postKeyEvent);
    QSignalSpy visible(&tool, &QToolWidget::trackVisible);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QEvent other(QEvent::FocusIn);
    // The filter is called by hand, without an event loop. False lets the event travel on to its
    // receiver; the two key events are published and the focus event is not.
    EXPECT_FALSE(tool.eventFilter(&tool, &press));
    EXPECT_FALSE(tool.eventFilter(&tool, &release));
    EXPECT_FALSE(tool.eventFilter(&tool, &other));
    EXPECT_EQ(keys.count(), 2);

    tool.show();
    tool.hide();
    // An assertion, because the at() calls below need both entries to exist.
    ASSERT_EQ(visible.count(), 2);
    EXPECT_EQ(visible.at(0).at(1).toBool(), true);
    EXPECT_EQ(visible.at(1).at(1).toBool(), false);
    EXPECT_EQ(visible.at(0).at(0).toString(), QStringLiteral("Scope Config"));
}

TEST_F(ToolWindowTest, PaintsItsBackgroundDarkGrey)
{
    QToolWidget tool(QStringLiteral("Scope Config"), nullptr);
    tool.resize(40, 30);
    // grab() renders the widget without showing it; the pixel read is the centre of the 40 x 30
    // area.
    const QImage image = tool.grab().toImage();
    EXPECT_EQ(image.pixelColor(20, 15), QColor(55, 55, 55));
}

TEST(ScopeTile, TitlesFollowTheScopeType)
{
    const struct {
        int type;
        const char *title;
    } cases[] = {{1, "Picture"},          {2, "Vector"},        {3, "Waveform"},
                 {4, "Waveform RGB"},     {6, "Histogram"},     {19, "Audio Meters"},
                 {24, "Y/C Peak"},        {30, "6 Bar Gamut"},  {31, "A/V Sync"},
                 {132, "Audio Histogram"}, {0x40000, "Audio Wave"}, {-1, "N/A"},
                 {8, "N/A"},              {17, "N/A"},          {1000, "N/A"}};
    // One tile serves all the cases, so a title left over from the previous type would show up as
    // a failure. Types outside the known ones, negative or in a gap such as 8, give "N/A".
    QScopeWidget tile(0, 0, 0, nullptr);
    EXPECT_EQ(tile.title(), QStringLiteral("N/A"));
    for (const auto &c : cases) {
        tile.setQuadType(c.type);
        EXPECT_EQ(tile.title(), QString::fromUtf8(c.title)) << c.type;
    }
}

TEST(ScopeTile, QuadGroupIsColumnThenRow)
{
    // The arguments are type, column, row and parent: column 2 and row 1 give "quad21", whatever
    // the type.
    EXPECT_EQ(QScopeWidget(5, 2, 1, nullptr).quadGroup(), QStringLiteral("quad21"));
    EXPECT_EQ(QScopeWidget(1, 1, 0, nullptr).quadGroup(), QStringLiteral("quad10"));
}

TEST(ScopeTile, SelectionNotifiesOnlyWhenAskedAndSelected)
{
    QScopeWidget tile(4, 1, 1, nullptr);
    QSignalSpy clicked(&tile, &QScopeWidget::clicked);
    // The second argument asks for the signal. It is sent only when both arguments are true, so
    // neither a silent selection nor a deselection counts.
    tile.setSelected(true, false);
    EXPECT_TRUE(tile.selected());
    tile.setSelected(false, true);
    EXPECT_FALSE(tile.selected());
    EXPECT_EQ(clicked.count(), 0);
    tile.setSelected(true, true);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    EXPECT_EQ(clicked.at(0).at(1).toInt(), 1);
}

TEST(ScopeTile, ReleaseSelectsOnceAndASelectedTileIgnoresClicks)
{
    QScopeWidget tile(2, 2, 0, nullptr);
    // QTest presses at the centre of a widget by default, so the tile gets a real size first.
    tile.resize(100, 80);
    QSignalSpy clicked(&tile, &QScopeWidget::clicked);
    QTest::mousePress(&tile, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseRelease(&tile, Qt::RightButton);
    EXPECT_TRUE(tile.selected());
    EXPECT_EQ(clicked.count(), 1);
    // The tile is already selected by the right button's release, so this full click must not send
    // a second signal.
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(ScopeTile, PaintsMarginSelectionFrameAndBlackFill)
{
    QWidget parent;
    parent.setStyleSheet(QStringLiteral("background: rgb(55,55,55)"));
    QScopeWidget tile(0, 0, 0, &parent);
    tile.resize(100, 80);
    QImage plain = tile.grab().toImage();
    EXPECT_EQ(plain.pixelColor(10, 10), QColor(0, 0, 0));
    tile.setSelected(true, false);
    QImage selected = tile.grab().toImage();
    EXPECT_EQ(selected.pixelColor(10, 10), QColor(20, 20, 20));
    // Two pixels from the left edge and halfway down lies the selection frame, while (10, 10) lies
    // in the fill.
    EXPECT_EQ(selected.pixelColor(2, 40), QColor(215, 215, 215));
}

TEST(ColorButton, StartsGreenAndCancelLeavesTheColour)
{
    QColorButton button(nullptr);
    EXPECT_EQ(button.color(), QColor(0, 255, 0));
    EXPECT_TRUE(button.text().isEmpty());
    QSignalSpy picked(&button, &QColorButton::colorPicked);
    // Queued before the click, because click() does not return until the modal dialog is closed.
    // The dialog's own event loop runs the lambda; with no colour dialog active the cast gives
    // null and nothing is done.
    QTimer::singleShot(0, [] {
        if (auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    button.click();
    EXPECT_EQ(button.color(), QColor(0, 255, 0));
    EXPECT_EQ(picked.count(), 0);
}

TEST(ColorButton, AcceptStoresAndReportsTheColour)
{
    QColorButton button(nullptr);
    QSignalSpy picked(&button, &QColorButton::colorPicked);
    QTimer::singleShot(0, [] {
        if (auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget())) {
            // The colour must be set before accept(), which ends the dialog with the current one.
            dialog->setCurrentColor(QColor(255, 0, 0));
            dialog->accept();
        }
    });
    button.click();
    EXPECT_EQ(button.color(), QColor(255, 0, 0));
    ASSERT_EQ(picked.count(), 1);
}

TEST(ColorButton, DisabledShowsNoSwatch)
{
    QColorButton button(nullptr);
    button.resize(60, 24);
    EXPECT_EQ(button.grab().toImage().pixelColor(30, 12), QColor(0, 255, 0));
    // The corner shows the background around the swatch. Once disabled, the centre has that same
    // grey, so the swatch is gone and not merely dimmed.
    EXPECT_EQ(button.grab().toImage().pixelColor(1, 1), QColor(55, 55, 55));
    button.setEnabled(false);
    EXPECT_EQ(button.grab().toImage().pixelColor(30, 12), QColor(55, 55, 55));
}
