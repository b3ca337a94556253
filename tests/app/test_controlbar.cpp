// The control bar and its area toggle.
#include "mainwindow_fixture.h"

#include "controlbar.h"
#include "fontbutton.h"
#include "imagebutton.h"
#include "imagetoggle.h"
#include "GLVideoContainer.h"
#include "mainwindow.h"
#include "mainwindowinside.h"
#include "scopeview.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QSignalSpy>
#include <QUrl>
#include <QTest>

namespace {

// Compares only the resource path the button reports, not the pixels it draws.
bool showsImage(QImageButton *button, const QString &resource)
{
    return button->resource() == resource;
}

// Compared pixel for pixel without tolerance, so the sampled points must lie on a solid part of
// the outline.
const QColor kAccent(35, 225, 215);

} // namespace

TEST_F(MainWindowTest, ButtonsSitOnTheGrid)
{
    MainWindow &w = build();
    w.show();
    QControlBar &bar = *inside(w).m_controlBar;
    // Three 60-pixel columns at 0, 67 and 134 end at 194, so the bar is just wide enough for the
    // containment check below.
    bar.resize(194, 360);
    struct Case {
        QWidget *button;
        QRect rect;
        const char *tip;
    } cases[] = {
        {bar.scopeButton, {0, 0, 60, 60}, "Scope Setup"},
        {bar.setupButton, {67, 0, 60, 60}, "System Configuration"},
        {bar.ipButton, {134, 0, 60, 60}, "IP Setup"},
        {bar.displayModeButton, {0, 67, 60, 60}, "Display Mode"},
        {bar.helpButton, {67, 67, 60, 60}, "Manual/Help"},
        {bar.shotButton, {134, 67, 60, 60}, "Capture Image"},
        {bar.dataButton, {0, 134, 60, 60}, "Hex Data View"},
        {bar.webButton, {67, 134, 60, 60}, "Web Page Access"},
        {bar.eventsButton, {134, 134, 60, 60}, "Event Log"},
        {bar.areaButton, {0, 201, 60, 60}, "Area Select"},
        {bar.audioProcButton, {67, 201, 60, 60}, "Audio Proc Amp"},
        {bar.routingButton, {134, 201, 60, 60}, "Audio Routing"},
        {bar.infoButton, {134, 268, 60, 60}, "Info"},
        {bar.videoProcButton, {0, 272, 60, 60}, "Video Proc Amp"},
        {bar.sidebarButton, {68, 272, 60, 60}, "Hide sidebar"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tip);
        EXPECT_EQ(c.button->geometry(), c.rect);
        EXPECT_EQ(c.button->toolTip(), QString::fromLatin1(c.tip));
        EXPECT_TRUE(bar.rect().contains(c.button->geometry()));
        // No button lies over another, the ones a board may hide included.
        for (const Case &other : cases) {
            if (other.button != c.button) {
                EXPECT_FALSE(c.button->geometry().intersects(other.button->geometry())) << other.tip;
            }
        }
    }
}

TEST_F(MainWindowTest, PanelCountImage)
{
    MainWindow &w = build();
    QControlBar &bar = *inside(w).m_controlBar;
    // All counts run on one bar in this order, so each call must replace the image before it: 5
    // follows 4 and has to go back to the single-panel image rather than keep quad4.
    const std::pair<int, const char *> cases[] = {
        {0, ":/image/quad1.png"}, {1, ":/image/quad1.png"},  {2, ":/image/quad2.png"},
        {3, ":/image/quad31.png"}, {4, ":/image/quad4.png"}, {5, ":/image/quad1.png"},
        {6, ":/image/quad6.png"}};
    for (const auto &[count, image] : cases) {
        bar.setDisplayCount(count);
        EXPECT_TRUE(showsImage(bar.scopeButton, image)) << count;
    }
}

TEST_F(MainWindowTest, DataButtonSwapsBetweenDataAndScope)
{
    MainWindow &w = build();
    QControlBar &bar = *inside(w).m_controlBar;
    QSignalSpy data(&bar, &QControlBar::showData);
    QSignalSpy scope(&bar, &QControlBar::showScope);
    bar.dataButton->click();
    EXPECT_EQ(data.count(), 1);
    EXPECT_EQ(scope.count(), 0);
    EXPECT_TRUE(showsImage(bar.dataButton, ":/image/data_off.png"));
    // The spies add up over both clicks: data still at 1 after this one shows that the second
    // click sent only showScope.
    bar.dataButton->click();
    EXPECT_EQ(data.count(), 1);
    EXPECT_EQ(scope.count(), 1);
    EXPECT_TRUE(showsImage(bar.dataButton, ":/image/data.png"));
}

TEST_F(MainWindowTest, ProcAmpButtonsShowOnlyWhatTheBoardOffers)
{
    // The first row offers both amps but has no board, so the missing board must win over the
    // values. The other two are mirror images, which catches the two buttons being mixed up.
    struct Case {
        bool noBoard;
        int32_t video, audio;
        bool videoShown, audioShown;
    } cases[] = {{true, 1, 1, false, false}, {false, 1, 0, true, false}, {false, 0, 1, false, true}};
    for (const Case &c : cases) {
        // The simulator is prepared before build(), so that the window is created against this
        // row's board.
        felmarSimReset();
        felmarSimSetNoBoard(c.noBoard);
        scriptValue(MCV_VIDEO_PROC_AMP, c.video);
        scriptValue(MCV_AUDIO_PROC_AMP, c.audio);
        MainWindow &w = build();
        w.show();
        // Qt sends no resize event for a size a widget already has; passing through another size
        // makes sure the bar gets one at 194 by 360.
        inside(w).m_controlBar->resize(190, 300);
        inside(w).m_controlBar->resize(194, 360);
        // isVisibleTo the bar reads the button's own hidden state, whether or not the window has
        // reached the screen.
        EXPECT_EQ(inside(w).m_controlBar->videoProcButton->isVisibleTo(inside(w).m_controlBar), c.videoShown);
        EXPECT_EQ(inside(w).m_controlBar->audioProcButton->isVisibleTo(inside(w).m_controlBar), c.audioShown);
        destroy();
    }
}

TEST(ImageToggle, PressFlipsAndOutlinesUnlessGreyed)
{
    QImageToggle toggle(QStringLiteral(":/image/inner.png"), nullptr);
    toggle.noDim = true;
    toggle.resize(60, 60);
    QSignalSpy clicked(&toggle, &QImageToggle::clicked);
    // A press without a release: both the flip and clicked have to come from the press itself.
    QTest::mousePress(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.on);
    EXPECT_EQ(clicked.count(), 1);
    // At 60 by 60 these points are the middle of the top edge and, one column in from the last,
    // the right side.
    EXPECT_EQ(toggle.grab().toImage().pixelColor(30, 0), kAccent);
    EXPECT_EQ(toggle.grab().toImage().pixelColor(58, 30), kAccent);

    // The toggle is still on here, so only the greying can take the outline away. grab() renders
    // afresh, so no repaint has to be asked for.
    toggle.greyed = true;
    EXPECT_NE(toggle.grab().toImage().pixelColor(30, 0), kAccent);
    // Cleared before the next press, so that the outline missing at the end is due to the toggle
    // being off.
    toggle.greyed = false;

    QTest::mousePress(&toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle.on);
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_NE(toggle.grab().toImage().pixelColor(30, 0), kAccent);
}

TEST_F(MainWindowTest, AreaToggleFollowsWhetherTheViewCanSelect)
{
    MainWindow &w = build();
    QImageToggle *toggle = inside(w).m_controlBar->areaButton;
    // Panel 0 shows the picture: the selection can start there.
    QTest::mousePress(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->on);
    // Brings the toggle back to off. Left on, the last press would turn it off by a plain flip and
    // the final check would prove nothing.
    QTest::mousePress(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->on);
    // No panel shown: nothing can select, the toggle turns itself off.
    inside(w).m_scopeView->container()->setVisibleQuads(0);
    QTest::mousePress(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->on);
}

// Opens nothing when no manual lies beside the program, and says where it looked.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls the handler by its name, so this has to be a slot taking a QUrl.
    void open(const QUrl &url) { urls.append(url); }
};

TEST_F(MainWindowTest, ManualButtonWithoutAManualSaysWhereItIsExpected)
{
    MainWindow &w = build();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    inside(w).m_controlBar->helpButton->click();
    // The handler is registered for the whole process and the catcher lives on this stack, so it
    // is removed before an ASSERT can leave the test early.
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_TRUE(catcher.urls.isEmpty());
    // The click has returned with the box still open, so the box must not block, and it must be a
    // descendant of the main window to be found.
    const QList<QMessageBox *> boxes = w.findChildren<QMessageBox *>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first()->isVisible());
    EXPECT_TRUE(boxes.first()->text().contains(QCoreApplication::applicationDirPath() + "/ZivorurEdiza_v8.pdf"))
        << boxes.first()->text().toStdString();
    boxes.first()->accept();
}

#include "test_controlbar.moc"
