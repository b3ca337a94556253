// The main window on the simulated board: what it sends at start and at
// close, its layout rules, the keys it keeps for itself and the panel count.
#include "mainwindow_fixture.h"

#include "audiometerctrl.h"
#include "boardgateway.h"
#include "connectbyname.h"
#include "controlbar.h"
#include "controlgroup.h"
#include "fontbutton.h"
#include "imagebutton.h"
#include "lineselectedit.h"
#include "eventwidget.h"
#include "debuglog.h"
#include "mainwindow.h"
#include "startup.h"
#include "mainwindowinside.h"
#include "ndithread.h"
#include "qtUIStream.h"
#include "scopeconfig.h"
#include "scopeview.h"
#include "GLVideo.h"
#include "GLVideoContainer.h"
#include "panelsurface.h"
#include "settingsvmo.h"
#include "statuslabel.h"
#include "statusview.h"
#include "testfiles.h"

#include <drawflags.h>
#include <zedarezadu.h>
#include <zivereraz_test.h>

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <random>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Sent = std::pair<uint32_t, uint32_t>; // command, value id
constexpr uint32_t G = MCMD_GET_VALUE;
constexpr uint32_t S = MCMD_SET_VALUE;

// Value ids the main window itself sends while it is built.
bool mainWindowId(uint32_t id)
{
    switch (id) {
    case 64002: case 602: case 64021: case 8: case 64011: case 228: case 64007: case 64016:
    case 900: case 722: case 64017: case 727: case 733: case 731: case 800:
        return true;
    default:
        return false;
    }
}

// The scope view's own panel records, their quality records and the bit
// depth it reads for them share value ids with the window's blocks.
bool sentByScopeView(const MEDIACMD &cmd)
{
    switch (cmd.valueId) {
    case 64007: return cmd.validMask != 0x10;
    case 64011: return cmd.value3 == 0x10001000;
    case 722: return cmd.validMask == 0;
    default: return false;
    }
}

std::vector<Sent> sentByWindow(const std::vector<FELMAR_SIM_BLOCK> &blocks)
{
    std::vector<Sent> out;
    for (const FELMAR_SIM_BLOCK &b : blocks)
        if (mainWindowId(b.received.valueId) && !sentByScopeView(b.received))
            out.emplace_back(b.received.command, b.received.valueId);
    return out;
}

std::vector<int32_t> setValues(const std::vector<FELMAR_SIM_BLOCK> &blocks, uint32_t id)
{
    std::vector<int32_t> out;
    for (const FELMAR_SIM_BLOCK &b : blocks)
        if (b.received.command == MCMD_SET_VALUE && b.received.valueId == id)
            out.push_back(b.received.value);
    return out;
}

bool received(const std::vector<FELMAR_SIM_BLOCK> &blocks, uint32_t command)
{
    for (const FELMAR_SIM_BLOCK &b : blocks)
        if (b.received.command == command)
            return true;
    return false;
}

// The window filters its own events; QObject's public entry reaches it.
bool filter(MainWindow &w, QEvent *event)
{
    QObject *object = &w;
    return object->eventFilter(object, event);
}

void pressKey(MainWindow &w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    filter(w, &press);
}

QString logText()
{
    char path[KVOS_MAX_PATH] = {};
    zivTestLogPath(path, sizeof path);
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Exposes the receiver count of the window's signals.
class ProbeWindow : public MainWindow
{
public:
    using MainWindow::MainWindow;
    using QObject::receivers;
};

TEST_F(MainWindowTest, FirstStartSendsTheBoardItsValuesInOrder)
{
    enableJournalFile();
    build();
    // The two bit-depth reads after the first three sets come from the
    // scope view's line-data grid and its packet grid as they are built.
    const std::vector<Sent> expected = {
        {S, 64002}, {S, 602}, {S, 64021}, {G, 722}, {G, 722}, {G, 8},   {S, 64011}, {S, 228}, {S, 64007},
        {G, 900},   {G, 722},  {S, 64016}, {S, 64017}, {G, 727}, {G, 731}, {G, 800}};
    std::vector<Sent> sent = sentByWindow(blocks());
    // A construction slower than the one-second signal check (a loaded
    // machine) lets the check's format and bit-depth reads in where the
    // layout's restore runs the event loop: reads only, so they do not
    // disturb the order under test and are taken out where they come extra.
    const auto checkRead = [](const Sent &x) { return x == Sent{G, 900} || x == Sent{G, 722}; };
    for (size_t i = 0; i < sent.size() && sent.size() > expected.size(); ++i) {
        if (checkRead(sent[i]) && (i >= expected.size() || sent[i] != expected[i]))
            sent.erase(sent.begin() + std::ptrdiff_t(i--));
    }
    EXPECT_EQ(sent, expected);

    const QStringList lines = journalFileLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "open board=0 video=0x1 audio=0xff name=");
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[1].startsWith("set id=64002 mask=0x10100 ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("set id=602 mask=0x10040 ")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("set id=64021 mask=0x10040 ")) << lines[3].toStdString();
}

TEST_F(MainWindowTest, NetworkBoardOpensOnTheStoredAddress)
{
    {
        QSettingsVmo settings;
        settings.setValue("board", 23);
        settings.setValue("NetworkAddress", "");
    }
    enableJournalFile();
    build();
    ASSERT_FALSE(journalFileLines().isEmpty());
    EXPECT_EQ(journalFileLines().first(), "open board=23 video=0x1 audio=0xff name=");
}

TEST_F(MainWindowTest, EncodeFormatIsMadeUncompressedAndGivenBackOnQuit)
{
    struct Case {
        int32_t answer;
        std::vector<int32_t> sets727;
        bool configSwitch;
    } cases[] = {{128, {}, false}, {5, {128}, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        felmarSimReset();
        felmarSimSetJournalCapacity(4096);
        scriptValue(MCV_VIDEO_ENCODE_FORMAT, c.answer);
        MainWindow &w = build();
        EXPECT_EQ(setValues(blocks(), 727), c.sets727);
        EXPECT_EQ(setValues(blocks(), 733).size(), c.configSwitch ? 1u : 0u);
        felmarSimJournalClear();
        w.onClose();
        EXPECT_EQ(setValues(blocks(), 727), std::vector<int32_t>{c.answer});
        destroy();
    }
}

TEST_F(MainWindowTest, CompressionTypesTheScopesCannotReadAreReplaced)
{
    struct Case {
        int32_t answer;
        bool replaced;
    } cases[] = {{1, true},      {16, true},     {131072, true}, {65536, true},
                 {32, false},    {8192, false},  {16384, false}, {0x1000000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        felmarSimReset();
        felmarSimSetJournalCapacity(4096);
        scriptValue(MCV_COMPRESSION_TYPE, c.answer);
        build();
        EXPECT_EQ(setValues(blocks(), 731), c.replaced ? std::vector<int32_t>{8192} : std::vector<int32_t>{});
        destroy();
    }
}

TEST_F(MainWindowTest, RestartKeepsTheDiscoveryThreadAndReplacesTheStreamThread)
{
    enableJournalFile();
    ProbeWindow w(nullptr);
    QThreadNDI *ndi = inside(w).m_ndiThread;
    QPointer<QThreadUIStream> stream = inside(w).m_uiStreamThread;
    const KVHANDLE panel = inside(w).m_fpanelThread;
    QPointer<QEventView> events = new QEventView("events.csv", nullptr);
    inside(w).m_eventView = events;

    EXPECT_EQ(w.init(1), 0);
    EXPECT_EQ(inside(w).m_ndiThread, ndi);
    EXPECT_TRUE(stream.isNull());
    EXPECT_NE(inside(w).m_uiStreamThread, nullptr);
    EXPECT_TRUE(events.isNull());
    EXPECT_EQ(inside(w).m_eventView, nullptr);
    EXPECT_EQ(inside(w).m_fpanelThread, panel);
    EXPECT_EQ(inside(w).m_initialised, 1);
    EXPECT_EQ(journalFileLines().filter("open ").size(), 1);
    // Each init connects the HTTP meter request again: it stays one.
    EXPECT_EQ(w.receivers(SIGNAL(httpshowAudMeterV(int,int))), 1);
}

TEST_F(MainWindowTest, WithoutAChannelNothingIsSentAndNothingClosed)
{
    felmarSimSetNoBoard(1);
    enableJournalFile();
    felmarSimSetNoBoard(1);
    MainWindow &w = build();
    EXPECT_EQ(g_dChanInt, 0u);
    EXPECT_EQ(inside(w).m_videoEncodeFormat, 128);
    EXPECT_EQ(inside(w).m_statusView->ltcTcType(), 0xFFFFFFFFu);
    w.onClose();
    destroy();
    EXPECT_TRUE(blocks().empty());
    // The window's open and the scope view's own try, both failed.
    const QStringList lines = journalFileLines();
    EXPECT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.filter("open").size(), 2);
    EXPECT_EQ(lines.filter("close").size(), 0);
}

TEST_F(MainWindowTest, SideColumnRectanglesAtWidth1280)
{
    MainWindow &w = build();
    w.resize(1280, 1000);
    w.reposition();
    EXPECT_EQ(inside(w).m_audioMeter->geometry(), QRect(1080, 8, 192, 486));
    EXPECT_EQ(inside(w).m_statusView->geometry(), QRect(1080, 501, 192, 110));
    EXPECT_EQ(inside(w).m_controlBar->geometry(), QRect(1080, 618, 194, 360));
    EXPECT_EQ(inside(w).m_optionGroup->geometry(), QRect(1080, 618, 160, 324));
    EXPECT_EQ(inside(w).m_scopeView->geometry(), QRect(0, 0, 1071, 1000));
    // The bar's third column is whole.
    EXPECT_LE(inside(w).m_controlBar->infoButton->geometry().right(), inside(w).m_controlBar->width() - 1);
}

TEST_F(MainWindowTest, TenResizesGiveOneRelayoutOnTheSecondTick)
{
    MainWindow &w = build();
    inside(w).m_repositionTimer->stop();
    for (int i = 0; i < 10; ++i) {
        QResizeEvent resize(QSize(1200 + i, 900), QSize(1200, 900));
        QCoreApplication::sendEvent(&w, &resize);
    }
    inside(w).m_windowWidth = -1;
    w.onRepositionTimer();
    EXPECT_EQ(inside(w).m_windowWidth, -1);
    w.onRepositionTimer();
    EXPECT_EQ(inside(w).m_windowWidth, w.width());
    inside(w).m_windowWidth = -1;
    for (int i = 0; i < 5; ++i)
        w.onRepositionTimer();
    EXPECT_EQ(inside(w).m_windowWidth, -1);
}

TEST_F(MainWindowTest, FullScreenHidesTheSideColumn)
{
    MainWindow &w = build();
    inside(w).m_fullScreen = true;
    w.reposition();
    EXPECT_TRUE(inside(w).m_controlBar->isHidden());
    EXPECT_TRUE(inside(w).m_audioMeter->isHidden());
    EXPECT_TRUE(inside(w).m_statusView->isHidden());
    EXPECT_EQ(inside(w).m_scopeView->geometry(), QRect(0, 0, w.width(), w.height()));
    EXPECT_EQ(inside(w).m_scopeAreaHeight, 400);
    inside(w).m_fullScreen = false;
    w.reposition();
    EXPECT_FALSE(inside(w).m_controlBar->isHidden());
}

// Full screen without a window manager: the window keeps its size and the
// window system may drop the state Qt asked for. The view still goes full
// screen, and Escape, a second double-click or a preset load never leave
// the windowed view without its side column.
TEST_F(MainWindowTest, FullScreenComesBackToTheSideColumnEveryWay)
{
    MainWindow &w = build();
    w.show();
    const auto columnShown = [&] {
        return !inside(w).m_controlBar->isHidden() && !inside(w).m_audioMeter->isHidden()
               && !inside(w).m_statusView->isHidden();
    };
    ASSERT_TRUE(columnShown());
    const std::string preset = tempPath("four.lay");
    {
        QSettings file(QString::fromStdString(preset), QSettings::IniFormat);
        file.setValue("quadrants/count_quad", 4);
    }
    // The window system that forgets the state: the window is normal again
    // as far as Qt knows, with no resize.
    const auto forget = [&] { w.setWindowState(Qt::WindowNoState); };
    const struct {
        const char *way;
        std::function<void()> leave;
    } ways[] = {
        {"Escape", [&] { pressKey(w, Qt::Key_Escape); }},
        {"double-click", [&] { w.onDoubleClick(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        w.onDoubleClick();
        EXPECT_FALSE(columnShown()) << "the scopes fill the window at once";
        EXPECT_EQ(inside(w).m_scopeView->geometry(), QRect(0, 0, w.width(), w.height()));
        forget();
        way.leave();
        EXPECT_FALSE(inside(w).m_fullScreen);
        EXPECT_TRUE(columnShown());
        EXPECT_EQ(w.LoadScopePreset(const_cast<char *>(preset.c_str())), 0);
        EXPECT_TRUE(columnShown()) << "after the preset load";
    }
}

// A line number typed into Line Sel and committed with Enter: the monitor-
// mode keys (Alt+letter) reach the window again, not the field's edit,
// which would take them as text. Each key goes where the application
// sends a real one: to the widget with the focus.
TEST_F(MainWindowTest, LineSelEnterGivesTheMonitorKeysBack)
{
    MainWindow &w = build();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QAbstractButton *lineSel = nullptr;
    for (QAbstractButton *button : inside(w).m_audioMeter->findChildren<QAbstractButton *>())
        if (button->text() == "Line Sel")
            lineSel = button;
    ASSERT_NE(lineSel, nullptr);
    lineSel->click();
    QLineEdit *edit = inside(w).m_audioMeter->findChild<QLineSelectEdit *>()->findChild<QLineEdit *>();
    ASSERT_TRUE(edit->isEnabled());
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; }));
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    };
    edit->selectAll();
    for (int key : {Qt::Key_3, Qt::Key_0, Qt::Key_0, Qt::Key_Return})
        press(key);
    const auto monitorModes = [&] {
        std::vector<int32_t> modes;
        for (const FELMAR_SIM_BLOCK &b : blocks())
            if (b.received.command == MCMD_SET_VALUE && b.received.valueId == MCV_MONITOR_MODE
                && (modes.empty() || modes.back() != b.received.value))
                modes.push_back(b.received.value); // a key's mode, then the dialog's settings for it
        return modes;
    };
    felmarSimJournalClear();
    press(Qt::Key_Z, Qt::AltModifier);
    press(Qt::Key_C, Qt::AltModifier);
    const std::vector<int32_t> expected = {5, 7};   // zebra luma, clipping
    EXPECT_EQ(monitorModes(), expected);
    EXPECT_EQ(edit->text(), "300") << "the letters went into the field";
}

// Line Sel in the meter panel shows one picture line: while it is on, every
// panel draws at eight times its own intensity (also one changed meanwhile),
// and off again at its own.
TEST_F(MainWindowTest, LineSelGainsEachPanelsIntensity)
{
    MainWindow &w = build();
    w.show();
    QAbstractButton *lineSel = nullptr;
    for (QAbstractButton *button : inside(w).m_audioMeter->findChildren<QAbstractButton *>())
        if (button->text() == "Line Sel")
            lineSel = button;
    ASSERT_NE(lineSel, nullptr);
    const int count = inside(w).m_panels.displayCount;
    ASSERT_GT(count, 1);
    w.trackIntensity(1, 0, 12); // panel 1 apart from the others
    const auto drawn = [&](uint32_t gain) {
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(inside(w).m_scopeView->drawRecord(i).intensity, gain * inside(w).m_panels.intensity[i])
                << "panel " << i << ", gain " << gain;
    };
    drawn(1);
    lineSel->click();
    drawn(8);
    w.trackIntensity(0, 0, 20);
    drawn(8);
    lineSel->click();
    drawn(1);
}

// The status view names the captions of the signal the board's status page
// reads them from: the test signal carries a CEA-708 caption distribution
// packet; a lost input carries none.
TEST_F(MainWindowTest, StatusViewNamesTheCaptionsTheSignalCarries)
{
    MainWindow &w = build();
    using Cell = QStatusView::Cell;
    auto text = [&](Cell c) { return inside(w).m_statusView->cell(c)->text(); };
    w.onUpdateFrame();
    EXPECT_EQ(text(Cell::CcType), "CC Detected");
    EXPECT_EQ(text(Cell::CcChan), "708 CC");
    felmarSimSetInputFormat(FELMAR_SIM_NO_SIGNAL);
    w.onUpdateFrame();
    EXPECT_EQ(text(Cell::CcType), "N/A");
    EXPECT_EQ(text(Cell::CcChan), "N/A");
}

TEST(TypeFlag, ScopeTypeToDrawType)
{
    const std::pair<int, int> cases[] = {{1, 254},   {2, 2},     {8, 2},     {27, 2},   {0, 2},
                                         {3, 3},     {4, 4},     {6, 6},     {7, 7},    {12, 12},
                                         {16, 16},   {26, 26},   {29, 29},   {32, 32},  {33, 2},
                                         {128, 128}, {129, 2},   {132, 132}, {0x40000, 0x40000}};
    for (const auto &[type, draw] : cases)
        EXPECT_EQ(MainWindow::typeFlag(QControlGroup::Control(type)), draw) << type;
}

TEST_F(MainWindowTest, KeysTheWindowKeepsForItself)
{
    MainWindow &w = build();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    EXPECT_TRUE(filter(w, &space));
    EXPECT_TRUE(inside(w).m_audioMeter->frozen());
    EXPECT_TRUE(filter(w, &space));
    EXPECT_FALSE(inside(w).m_audioMeter->frozen());

    // Escape outside full screen is passed on and changes nothing.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(filter(w, &escape));
    EXPECT_FALSE(inside(w).m_fullScreen);

    // Once the window is closing, keys are no longer handled here.
    QCloseEvent close;
    filter(w, &close);
    EXPECT_TRUE(inside(w).m_closing);
    pressKey(w, Qt::Key_Space);
    EXPECT_FALSE(inside(w).m_audioMeter->frozen());
}

// No button or drop-down of the window can hold the focus (the first one
// would when the window opens) and take the window's keys as its own: Space
// from whatever has the focus freezes.
TEST_F(MainWindowTest, SpaceFreezesWhateverOfTheWindowHasTheFocus)
{
    MainWindow &w = build();
    w.show();
    QApplication::setActiveWindow(&w);
    w.focusWidget();  // the window gives the focus to its first focusable widget on activation
    for (QAbstractButton *b : w.findChildren<QAbstractButton *>()) {
        if (b->isVisibleTo(&w)) {
            EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->text().toStdString() << b->toolTip().toStdString();
        }
    }
    // Nor a drop-down, which took the layout keys' digits as a search once a
    // layout change had hidden the focused panel.
    for (QComboBox *list : w.findChildren<QComboBox *>()) {
        if (list->isVisibleTo(&w)) {
            EXPECT_EQ(list->focusPolicy(), Qt::NoFocus) << list->currentText().toStdString();
        }
    }
    QWidget *focused = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
    const auto space = [](QWidget *to) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(to, &release);
    };
    space(focused);
    EXPECT_TRUE(inside(w).m_audioMeter->frozen()) << focused->metaObject()->className();
    space(focused);
    EXPECT_FALSE(inside(w).m_audioMeter->frozen());
}

TEST_F(MainWindowTest, SpaceFreezesTheMetersAndSendsCaptionDecode)
{
    MainWindow &w = build();
    felmarSimJournalClear();
    pressKey(w, Qt::Key_Space);
    const std::vector<FELMAR_SIM_BLOCK> sent = blocks();
    ASSERT_EQ(setValues(sent, MCV_CAPTION_DECODE), std::vector<int32_t>{1});
}

TEST_F(MainWindowTest, FullScreenMenuFreezeFreezesAsSpaceDoesAndShowsTheState)
{
    MainWindow &w = build();
    QAction *freeze = inside(w).m_scopeView->freezeAction();
    ASSERT_NE(freeze, nullptr);
    felmarSimJournalClear();
    freeze->trigger();
    EXPECT_TRUE(inside(w).m_audioMeter->frozen());
    EXPECT_TRUE(freeze->isChecked());
    EXPECT_FALSE(setValues(blocks(), MCV_FREEZE_MODE).empty());
    freeze->trigger();
    EXPECT_FALSE(inside(w).m_audioMeter->frozen());
    EXPECT_FALSE(freeze->isChecked());

    // A freeze from elsewhere (Space) shows when the menu opens.
    pressKey(w, Qt::Key_Space);
    ASSERT_TRUE(inside(w).m_audioMeter->frozen());
    freeze->setChecked(false);
    for (QWidget *holder : freeze->associatedWidgets())
        if (auto *menu = qobject_cast<QMenu *>(holder))
            emit menu->aboutToShow();
    EXPECT_TRUE(freeze->isChecked());
}

TEST_F(MainWindowTest, WindowSystemCloseStoresTheWindowAndPausesWithoutGivingBackTheFormat)
{
    scriptValue(MCV_VIDEO_ENCODE_FORMAT, 5);
    {
        QSettingsVmo settings;
        settings.setValue("board", 1); // a board the board layer offers
    }
    MainWindow &w = build();
    w.setGeometry(QRect(40, 50, 1200, 900));
    felmarSimJournalClear();
    w.close();
    EXPECT_TRUE(setValues(blocks(), 727).empty());
    EXPECT_TRUE(received(blocks(), MCMD_PAUSE));
    QSettingsVmo settings;
    EXPECT_EQ(settings.value("board").toInt(), 1);
    EXPECT_EQ(settings.value("position").toRect(), w.geometry());
    EXPECT_EQ(settings.value("fullscreen").toBool(), false);
}

TEST_F(MainWindowTest, QuitGivesBackTheFormatBeforeThePause)
{
    scriptValue(MCV_VIDEO_ENCODE_FORMAT, 5);
    MainWindow &w = build();
    felmarSimJournalClear();
    w.onClose();
    const std::vector<FELMAR_SIM_BLOCK> sent = blocks();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].received.valueId, 727u);
    EXPECT_EQ(sent[0].received.value, 5);
    EXPECT_EQ(sent[1].received.command, uint32_t(MCMD_PAUSE));
    EXPECT_TRUE(inside(w).m_closing);
}

TEST_F(MainWindowTest, BothWaysOutKeepThePlaceTheWindowHadBeforeFullScreen)
{
    const QRect place(60, 70, 1100, 800);
    for (const bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "Quit from the full-screen menu" : "the window system's close");
        QSettingsVmo().clear();
        MainWindow &w = build();
        w.show();
        w.setGeometry(place);
        w.reposition();
        w.onDoubleClick();   // full screen
        ASSERT_TRUE(inside(w).m_fullScreen);
        if (quit)
            w.onClose();
        else
            w.close();
        QSettingsVmo settings;
        EXPECT_EQ(settings.value("position").toRect(), place);
        EXPECT_TRUE(settings.value("fullscreen").toBool());
        destroy();
    }
}

TEST_F(MainWindowTest, DestructorClosesTheChannelAndSavesTheStoreBeforeTheLogs)
{
    enableJournalFile();
    build();
    uint32_t marker = 42;
    kvCFGValueDword(KVCFG_SHARED, "HKX\\Test", "Marker", &marker, KVCFG_WRITE);
    destroy();
    EXPECT_EQ(g_dChanInt, 0u);
    EXPECT_EQ(journalFileLines().last(), "close");
    zivTestReset();
    uint32_t read = 0;
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, "HKX\\Test", "Marker", &read, KVCFG_READ), 0);
    EXPECT_EQ(read, 42u);
    EXPECT_EQ(g_pMainWindow, nullptr);
    EXPECT_EQ(g_pScopeView, nullptr);
}

TEST_F(MainWindowTest, FrontPanelThreadEndsWithinItsGraceTime)
{
    for (uint32_t enabled : {0u, 1u}) {
        SCOPED_TRACE(enabled);
        kvCFGValueDword(KVCFG_SHARED, "HKX\\Panel", "Enabled", &enabled, KVCFG_WRITE);
        MainWindow &w = build();
        const KVHANDLE thread = inside(w).m_fpanelThread;
        ASSERT_NE(thread, KVOS_INVALID_HANDLE);
        if (enabled == 0) {
            uint32_t code = KVOS_STILL_ACTIVE;
            for (int i = 0; i < 500 && code == KVOS_STILL_ACTIVE; ++i) {
                QThread::msleep(10);
                kvOSGetExitCodeThread(thread, &code, "test");
            }
            EXPECT_EQ(code, 0xFFFFFFFFu);
        }
        destroy();
        EXPECT_FALSE(logText().contains("Unable to close thread"));
    }
}

TEST_F(MainWindowTest, PanelCountRebuildsThePanelsOfTheLayout)
{
    MainWindow &w = build();
    EXPECT_EQ(inside(w).m_panels.displayCount, 6);
    felmarSimJournalClear();
    inside(w).m_scopeConfig->m_displayCount = 3;
    w.updateCount();
    EXPECT_EQ(inside(w).m_panels.displayCount, 3);
    EXPECT_EQ(inside(w).m_scopeView->displayCount(), 3);
    EXPECT_EQ(QSettingsVmo().value("quadrants/count_quad").toInt(), 3);
    // Quadrant 11 (Waveform RGB by default) is panel 3 of the three-panel layout.
    const QScopeView::DrawRecord panel3 = inside(w).m_scopeView->drawRecord(3);
    EXPECT_EQ(panel3.column, 1);
    EXPECT_EQ(panel3.row, 1);
    EXPECT_EQ(panel3.type, 4u);
    std::vector<int32_t> zeroed;
    for (const FELMAR_SIM_BLOCK &b : blocks())
        if (b.received.valueId == MCV_DRAW_RECORD && b.received.validMask == 0x10570)
            zeroed.push_back(b.received.index);
    EXPECT_EQ(zeroed, (std::vector<int32_t>{4, 5}));

    // Same count again: nothing happens.
    felmarSimJournalClear();
    EXPECT_FALSE(w.checkDisplayCount());
    EXPECT_TRUE(blocks().empty());
}

// A layout key composes the window once, with the new layout built: the
// event loops the change runs on its way (the hidden configuration window
// reloads quadrant 00) compose nothing of the old or half-built layout and
// paint none of the scope panels' own windows, the compose and the paints
// held meanwhile follow, the key is handled once and the configuration
// window reloads its quadrant once.
TEST_F(MainWindowTest, ALayoutKeyComposesTheWindowOnceTheLayoutIsBuilt)
{
    MainWindow &w = build();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Counts the events of one type its objects receive: the window's
    // paints, the panel windows' update requests.
    struct Events : QObject {
        explicit Events(QEvent::Type t) : type(t) {}
        QEvent::Type type;
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == type ? 1 : 0;
            return false;
        }
    } paints(QEvent::Paint), panelPaints(QEvent::UpdateRequest);
    w.installEventFilter(&paints);
    for (int i = 0; i < 6; ++i)
        inside(w).m_scopeView->panel(i)->surface()->installEventFilter(&panelPaints);
    QScopeConfig *config = inside(w).m_scopeConfig;
    QSignalSpy reloads(config->optionGroup(), &QControlGroup::toggleUpdateAVHal); // off, then on
    QSignalSpy switches(config, &QScopeConfig::updateCount);
    const struct { int key, count; } keys[] = {{Qt::Key_1, 1}, {Qt::Key_6, 6}, {Qt::Key_4, 4}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.count);
        w.update(); // a compose is due as the key comes
        paints.count = 0;
        panelPaints.count = 0;
        reloads.clear();
        switches.clear();
        QKeyEvent press(QEvent::KeyPress, k.key, Qt::AltModifier);
        QApplication::sendEvent(&w, &press);
        EXPECT_EQ(paints.count, 0) << "the window composed during the layout change";
        EXPECT_EQ(panelPaints.count, 0) << "a panel painted during the layout change";
        EXPECT_EQ(inside(w).m_panels.displayCount, k.count);
        EXPECT_EQ(switches.count(), 1) << "the key was handled more than once";
        EXPECT_EQ(reloads.count(), 2) << "the configuration window reloaded its quadrant again";
        QTRY_VERIFY_WITH_TIMEOUT(paints.count > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(panelPaints.count > 0, 10000);
    }
    w.removeEventFilter(&paints);
}

TEST_F(MainWindowTest, ShowSlotsApplyTheQuadrantsStoredType)
{
    MainWindow &w = build();
    // Quadrant 00 stores Picture: rebuilt as 1, shown through a slot as 254.
    EXPECT_EQ(inside(w).m_panels.type[0], 1u);
    w.showPicture(0, 0);
    EXPECT_EQ(inside(w).m_panels.type[0], 254u);
    EXPECT_EQ(inside(w).m_scopeView->drawRecord(0).type, 254u);
    // The stored type decides, not the slot's name: quadrant 10 is Chromaticity.
    w.showVector(1, 0);
    EXPECT_EQ(inside(w).m_panels.type[1], 7u);
    // A quadrant stored as the data view shows the vectorscope.
    QSettingsVmo().setValue("quadrants/quad20/type", 8);
    w.showWave(2, 0);
    EXPECT_EQ(inside(w).m_panels.type[2], 2u);

    inside(w).m_scopeConfig->m_displayCount = 4;
    w.showVector(2, 1);
    EXPECT_TRUE(logText().contains("Unable to find correct scope to change"));
}

// A release build's log keeps to what a user's run needs: a scope switch,
// which a peer's commands repeat at will, writes no debug line (it writes
// its debug line as it switches). The panels' texture sets, which need a GL
// context, are checked with the remote's window under a display.
TEST_F(MainWindowTest, AReleaseLogHoldsNoDebugLines)
{
    if (kDebugLog)
        GTEST_SKIP() << "a debug build writes its debug lines";
    // Qt's messages reach the log as the program routes them.
    const QtMessageHandler previous = qInstallMessageHandler(qUSERMSGOutput);
    MainWindow &w = build();
    w.show();
    w.showVector(1, 0);
    w.showWave(2, 0);
    qInstallMessageHandler(previous);
    const QString text = logText();
    for (const char *line : {"Debug: ", "GenTexture("})
        EXPECT_FALSE(text.contains(line)) << line;
}

TEST_F(MainWindowTest, DisplayConfigCallsTheLayoutButtons)
{
    MainWindow &w = build();
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {6, 6}};
    for (const auto &[asked, count] : cases) {
        w.onUpdateDisplayConfig(asked);
        EXPECT_EQ(inside(w).m_panels.displayCount, count) << asked;
        EXPECT_EQ(inside(w).m_scopeView->displayCount(), count) << asked;
    }
}

TEST_F(MainWindowTest, StoredPositionWinsOverTheDefaultSize)
{
    {
        QSettingsVmo settings;
        settings.setValue("position", QRect(20, 30, 1100, 820));
    }
    MainWindow &w = build();
    // Within what the screen and the window's minimum size allow.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = QSize(1100, 820).boundedTo(screen.size()).expandedTo(w.minimumSize());
    EXPECT_EQ(w.geometry().size(), size);
    if (screen.width() >= 1120 && screen.height() >= 850) {
        EXPECT_EQ(w.geometry().topLeft(), QPoint(20, 30));
    }
}

// When the input goes, AFD and VPID go with it and the reference moves up to
// the first row: the second row must not keep the reference it showed.
TEST_F(MainWindowTest, LostInputLeavesOneReferenceRow)
{
    MainWindow &w = build();
    using Cell = QStatusView::Cell;
    auto text = [&](Cell c) { return inside(w).m_statusView->cell(c)->text(); };
    w.onUpdateFrame();
    EXPECT_EQ(text(Cell::Stat0Label), "VPID:");
    EXPECT_EQ(text(Cell::Stat1Label), "REF:");
    EXPECT_EQ(text(Cell::Stat1Cell1), "Locked to input");

    felmarSimSetInputFormat(FELMAR_SIM_NO_SIGNAL);
    w.onUpdateFrame();
    EXPECT_EQ(text(Cell::Stat0Label), "REF:");
    EXPECT_EQ(text(Cell::Stat0Cell0), "NONE");
    EXPECT_EQ(text(Cell::Stat0Cell1), "");
    for (Cell c : {Cell::Stat1Label, Cell::Stat1Cell0, Cell::Stat1Cell1})
        EXPECT_EQ(text(c), "") << int(c);
}

// The title follows a lost and a returning input with the next frame poll,
// without waiting for the signal check's period.
TEST_F(MainWindowTest, LostInputReachesTheTitleWithTheFramePoll)
{
    MainWindow &w = build();
    ASSERT_NE(inside(w).m_checkSignalTimer, nullptr);
    w.onCheckSignal();
    const QString live = w.windowTitle();
    ASSERT_FALSE(live.contains("No Input Signal")) << live.toStdString();
    felmarSimSetInputFormat(FELMAR_SIM_NO_SIGNAL);
    w.onUpdateFrame();
    EXPECT_TRUE(w.windowTitle().contains("Current Input: No Input Signal")) << w.windowTitle().toStdString();
    EXPECT_TRUE(inside(w).m_checkSignalTimer->isActive());
}

// The lost input is in the event log as soon as the frame poll sees it, as
// the title is, not after the follow count-down; once per loss, also when
// other events come between, and again for the next loss.
// A loss is logged when the frame poll sees it, once per loss, and so is
// the input's return, as the change from no signal to its format.
TEST_F(MainWindowTest, LostInputIsLoggedWhenTheFramePollSeesItAndItsReturnToo)
{
    const auto lines = [](const char *title) {
        char path[KVOS_MAX_PATH] = {};
        zivEventLogPath(path, sizeof path);
        QFile file(QString::fromUtf8(path));
        QStringList found;
        if (file.open(QIODevice::ReadOnly))
            for (const QString &line : QString::fromUtf8(file.readAll()).split('\n'))
                if (line.contains(QStringLiteral(",%1,").arg(QLatin1String(title))))
                    found << line;
        return found;
    };
    const auto missing = [&] { return lines("Video input missing").size(); };
    const auto changed = [&] { return lines("Video signal has changed"); };
    MainWindow &w = build();
    w.onCheckSignal();
    const uint32_t format = inside(w).m_lastSystemFormat; // the input's, at start
    ASSERT_NE(format, 0xFFFFFFFFu);
    ASSERT_EQ(missing(), 0);

    felmarSimSetInputFormat(FELMAR_SIM_NO_SIGNAL);
    w.onUpdateFrame();
    EXPECT_EQ(missing(), 1) << "not logged with the frame poll that saw the loss";
    // The board's own detection writes between; the count-down runs out.
    kvEventLog_Event(100, 1, "SingleColor", "Black frames", "", "");
    for (int tick = 0; tick < 8; ++tick)
        w.onCheckSignal();
    EXPECT_EQ(missing(), 1) << "one loss, logged once";
    EXPECT_TRUE(changed().isEmpty());

    char name[32] = {};
    vidSignalFormatToStr20(format, name);
    for (int loss = 1; loss <= 2; ++loss) {
        SCOPED_TRACE(loss);
        felmarSimSetInputFormat(format);
        w.onUpdateFrame();
        w.onCheckSignal();
        ASSERT_EQ(changed().size(), loss) << "the return is logged once";
        EXPECT_TRUE(changed().last().contains(
            QStringLiteral(",12,12,SignalChanged,Video signal has changed,Signal format has changed from No Input "
                           "Signal to %1,n/a")
                .arg(QLatin1String(name))))
            << changed().last().toStdString();
        felmarSimSetInputFormat(FELMAR_SIM_NO_SIGNAL);
        w.onUpdateFrame();
        EXPECT_EQ(missing(), loss + 1) << "the next loss";
    }
}

// The view shows the signal again with the check that sees the input back,
// at every return: the loss lasts from one to four follow count-downs, so
// the return meets each point of the count-down and of the format switch
// (whose "Detected New Input Signal" card stands for one check of each),
// while scope types and settings change between the checks. A second of
// the board's clock goes by with each check.
TEST_F(MainWindowTest, TheViewShowsTheSignalAgainAtEveryReturn)
{
    MainWindow &w = build();
    QScopeView *view = inside(w).m_scopeView;
    ASSERT_TRUE(view);
    w.onCheckSignal();
    const uint32_t format = inside(w).m_lastSystemFormat;
    ASSERT_NE(format, 0xFFFFFFFFu);
    const unsigned types[] = {DT_PICTURE, DT_WAVE, DT_VECTOR, DT_STATUS};
    int changes = 0, cards = 0;
    const auto check = [&] {
        felmarSimAdvanceFrames(60);
        const unsigned type = types[changes % 4];
        view->setDrawType(changes % 2, changes % 2, 0, type, false);
        view->setIntensity(changes % 2, unsigned(10 + changes % 80));
        ++changes;
        w.onCheckSignal();
        cards += view->isSignalFormatSwitching();
    };
    for (int lostChecks = 1; lostChecks <= 24; ++lostChecks) {
        SCOPED_TRACE(testing::Message() << "lost for " << lostChecks << " checks");
        felmarSimSetInputFormat(FELMAR_SIM_NO_SIGNAL);
        w.onUpdateFrame();
        for (int i = 0; i < lostChecks; ++i)
            check();
        felmarSimSetInputFormat(format);
        felmarSimAdvanceFrames(1);
        w.onUpdateFrame(); // the frame poll checks at once when the input changes
        EXPECT_FALSE(view->isSignalFormatSwitching()) << "the card stands after the input came back";
        EXPECT_FALSE(view->container()->isHidden()) << "the panels are not shown";
        check();
        EXPECT_FALSE(view->isSignalFormatSwitching()) << "the card came back with the input there";
        EXPECT_EQ(inside(w).m_lastSystemFormat, format);
    }
    EXPECT_GT(cards, 0) << "no loss reached the format switch: the returns above prove nothing";
}

// The stored channel count sets the channel mask of the open: 8 or 16, and
// anything else (a hand-edited store, a foreign preset) reads as 8 with a
// line in the log.
TEST_F(MainWindowTest, StoredAudioChannelCountIsBoundedAtStart)
{
    const struct {
        int stored;
        uint32_t mask;
        bool logged;
    } cases[] = {{8, 0xFF, false}, {16, 0xFFFF, false}, {40, 0xFF, true}, {-1, 0xFF, true}, {12, 0xFF, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        destroy();
        felmarSimReset();
        g_dChanInt = 0;
        QSettingsVmo settings;
        settings.setValue("Settings/AudioChannels", c.stored);
        settings.sync();
        build();
        EXPECT_EQ(g_dwAudChan, c.mask);
        ErrLogClose();
        EXPECT_EQ(logText().contains(QString("Stored audio channel count %1 is not 8 or 16").arg(c.stored)),
                  c.logged);
    }
}

TEST(FitToScreens, StoredGeometryLandsOnAScreenAndFitsIt)
{
    const QList<QRect> screens = {QRect(0, 0, 1920, 1050), QRect(1920, 0, 1280, 1024)};
    const QSize fallback(1280, 850);
    struct Case {
        const char *name;
        QRect stored, expected;
    };
    const Case cases[] = {
        {"inside the first", QRect(20, 30, 1100, 820), QRect(20, 30, 1100, 820)},
        {"inside the second", QRect(2000, 10, 1000, 700), QRect(2000, 10, 1000, 700)},
        {"far off to the top left", QRect(-5000, -5000, 1280, 850), QRect(0, 0, 1280, 850)},
        {"on no screen goes to the primary", QRect(90000, 400, 800, 600), QRect(1920 - 800, 400, 800, 600)},
        {"larger than every screen", QRect(0, 0, 16384, 8192), QRect(0, 0, 1920, 1050)},
        {"mostly on the second", QRect(1800, 100, 1000, 500), QRect(1920, 100, 1000, 500)},
        {"empty", QRect(0, 0, 0, 0), QRect(320, 100, 1280, 850)},
        {"negative size", QRect(10, 10, -400, -300), QRect(320, 100, 1280, 850)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fitToScreens(c.stored, screens, fallback), c.expected) << c.name;
}

// Values of a hand-edited Korvane.conf that stopped every start: a window
// larger than any screen, one far off screen, a panel count far beyond 6.
TEST_F(MainWindowTest, StoredGeometryAndPanelCountAreFittedAtStart)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QRect position;
        QVariant count;
        int expectedCount;
    };
    const Case cases[] = {{QRect(0, 0, 16384, 8192), QString("99999999999"), 6},
                          {QRect(-5000, -5000, 1280, 850), 3, 6},
                          {QRect(10, 10, 900, 700), 4, 4}};
    for (const Case &c : cases) {
        {
            QSettingsVmo settings;
            settings.setValue("position", c.position);
            settings.setValue("quadrants/count_quad", c.count);
        }
        MainWindow &w = build();
        // On a screen smaller than the window's minimum size the window
        // keeps that size, placed at the screen's corner.
        const QRect g = w.geometry();
        EXPECT_TRUE(screen.contains(g.topLeft())) << g.x() << "," << g.y();
        EXPECT_LE(g.width(), std::max(screen.width(), w.minimumWidth()));
        EXPECT_LE(g.height(), std::max(screen.height(), w.minimumHeight()));
        EXPECT_EQ(inside(w).m_panels.displayCount, c.expectedCount);
        EXPECT_EQ(QSettingsVmo().value("quadrants/count_quad").toInt(), c.expectedCount);
        destroy();
    }
    const QString text = logText();
    EXPECT_TRUE(text.contains("Stored panel count \"99999999999\" is not 1, 2, 4 or 6; using 6"));
    EXPECT_TRUE(text.contains("Stored window position -5000,-5000 1280x850 fitted to the screens"));
}

// A preset whose quadrant holds no scope type (a hand-edited or foreign
// file) loads with the quadrant's default type and a log line, so no panel
// draws a type the remote does not list and the value does not come back.
TEST_F(MainWindowTest, PresetScopeTypeThatIsNoneReadsAsTheDefault)
{
    MainWindow &w = build();
    const std::string preset = tempPath("types.lay");
    for (const char *bad : {"-7", "12345", "4294967296"}) {
        SCOPED_TRACE(bad);
        {
            QSettings file(QString::fromStdString(preset), QSettings::IniFormat);
            file.setValue("quadrants/count_quad", 4);
            file.setValue("quadrants/quad00/type", QString::fromLatin1(bad));
            file.setValue("quadrants/quad10/type", 3);
        }
        ASSERT_EQ(w.LoadScopePreset(const_cast<char *>(preset.c_str())), 0);
        EXPECT_EQ(QSettingsVmo().value("quadrants/quad00/type").toInt(), 1) << "the first quadrant's default";
        EXPECT_EQ(QSettingsVmo().value("quadrants/quad10/type").toInt(), 3) << "a scope type stays";
        EXPECT_TRUE(logText().contains(QStringLiteral("Stored scope type \"%1\" of quadrant 00 is no scope type; using 1")
                                           .arg(QString::fromLatin1(bad))));
    }
}

// A file that holds no preset changes nothing: the load says why, in the
// log and on the screen, and the layout stays as it was.
TEST_F(MainWindowTest, FileWithoutPresetIsRefusedAndChangesNothing)
{
    MainWindow &w = build();
    w.show();
    const std::string noise = tempPath("noise.lay"), other = tempPath("other.ini"), missing = tempPath("none.lay");
    std::mt19937 bytes(7);
    std::vector<uint8_t> random(4096);
    for (uint8_t &b : random)
        b = uint8_t(bytes());
    ASSERT_TRUE(writeFileBytes(noise, random));
    {
        QSettings file(QString::fromStdString(other), QSettings::IniFormat);
        file.setValue("Window/width", 800);
    }
    const auto layout = [] {
        QSettingsVmo settings;
        QStringList values;
        for (const QString &key : settings.allKeys())
            if (key.startsWith("quadrants/") || key.startsWith("Settings/"))
                values << key + "=" + settings.value(key).toString();
        return values;
    };
    const QStringList before = layout();
    const int count = inside(w).m_panels.displayCount;
    for (const std::string &path : {noise, other, missing}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(w.LoadScopePreset(const_cast<char *>(path.c_str())), -1);
        const QString refused = QStringLiteral("Preset not loaded: %1: ").arg(QString::fromStdString(path));
        EXPECT_TRUE(logText().contains(refused));
        QLabel *notice = nullptr;
        for (QLabel *label : w.findChildren<QLabel *>())
            if (label->text().startsWith(refused))
                notice = label;
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(layout(), before);
        EXPECT_EQ(inside(w).m_panels.displayCount, count);
    }
}

// A path that names no regular file is refused from its entry: a FIFO is
// never opened (the open would wait for a writer for good), nor a folder.
TEST_F(MainWindowTest, PresetThatIsNoRegularFileIsRefusedUnopened)
{
    MainWindow &w = build();
    w.show();
    const std::string fifo = tempPath("fifo.lay"), folder = tempPath("folder.lay");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Whoever opens the FIFO to read is let go at once (a writer opens and
    // closes it) and seen: before the check, the load would wait there.
    std::atomic<bool> done{false}, opened{false};
    std::thread writer([&] {
        while (!done) {
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                close(fd);
            }
            std::this_thread::yield();
        }
    });
    for (const std::string &path : {fifo, folder}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(w.LoadScopePreset(const_cast<char *>(path.c_str())), -1);
        const QString refused =
            QStringLiteral("Preset not loaded: %1: not a regular file").arg(QString::fromStdString(path));
        EXPECT_TRUE(logText().contains(refused));
        bool shown = false;
        for (QLabel *label : w.findChildren<QLabel *>())
            shown = shown || (label->text() == refused && label->isVisible());
        EXPECT_TRUE(shown);
    }
    done = true;
    writer.join();
    EXPECT_FALSE(opened);
}

// A preset gives only the keys a preset carries, each within the range of
// the control it sets: a value out of range gets the key's default (a key
// without one keeps what the settings hold), and what was left out or
// defaulted is logged once with the counts. A file beyond the size bound
// is refused unread.
TEST_F(MainWindowTest, PresetGivesOnlyItsKeysWithinTheirRanges)
{
    MainWindow &w = build();
    w.show();
    const QVariant format = QSettingsVmo().value("System Config/SignalFormat");
    const std::string path = tempPath("ranges.lay");
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nShowTimes=-99999999999\naudio_range=garbage\nUseConstant=1\nProfileIncludesSystem=0\n"
               "[quadrants]\ncount_quad=4\nquad00\\type=3\nquad00\\mag=1e308\nquad00\\panx=nan\n"
               "quad00\\gratBrightness=-1\nquad00\\intensity=70\nquad00\\audmeterconfig=2\n"
               "quad00\\audspecscale=8192\nquad00\\bogus=1\nquad57\\type=3\n"
               "[Settings]\nk1=" + QByteArray(1000, 'k') + "\nAudioPair=3\nccType=-5\n"
               "[System%20Config]\nSignalFormat=-1\nAudioFrequency=999999999\nAudioBitSize=24\n");
    file.close();
    ASSERT_EQ(w.LoadScopePreset(const_cast<char *>(path.c_str())), 0);
    const struct {
        const char *key;
        QVariant value; // invalid: absent
    } expected[] = {
        {"quadrants/quad00/mag", 1.0},         {"quadrants/quad00/panx", 0.5},
        {"quadrants/quad00/gratBrightness", 50}, {"quadrants/quad00/intensity", 70},
        {"quadrants/quad00/audmeterconfig", 3}, {"quadrants/quad00/audspecscale", 8192},
        {"quadrants/quad00/bogus", {}},        {"quadrants/quad57/type", {}},
        {"Settings/k1", {}},                   {"Settings/AudioPair", 3},
        {"Settings/ccType", 0},                {"System Config/SignalFormat", format},
        {"System Config/AudioBitSize", 24},    {"ShowTimes", 0},
        {"audio_range", 0},                    {"UseConstant", 1},
    };
    QSettingsVmo settings;
    for (const auto &row : expected) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(settings.contains(row.key), row.value.isValid());
        if (row.value.isValid()) {
            EXPECT_EQ(settings.value(row.key).toString(), row.value.toString());
        }
    }
    EXPECT_NE(settings.value("System Config/AudioFrequency").toInt(), 999999999);
    EXPECT_EQ(logText().count("3 keys no preset carries left out, 9 values out of range given their defaults"), 1);

    const std::string large = tempPath("large.lay");
    QFile big(QString::fromStdString(large));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("[quadrants]\ncount_quad=2\n" + QByteArray(1024 * 1024, '\n'));
    big.close();
    const QVariant count = QSettingsVmo().value("quadrants/count_quad");
    EXPECT_EQ(w.LoadScopePreset(const_cast<char *>(large.c_str())), -1);
    EXPECT_TRUE(logText().contains(
        QStringLiteral("Preset not loaded: %1: larger than 1024 KiB").arg(QString::fromStdString(large))));
    EXPECT_EQ(QSettingsVmo().value("quadrants/count_quad"), count);
}

TEST(CheckIsWithinDesktop, AWindowOnNoScreenGoesToTheLastScreensCentre)
{
    QWidget lost;
    lost.setGeometry(-20000, -20000, 200, 100);
    CheckIsWithinDesktop(&lost);
    const QRect g = QGuiApplication::screens().last()->geometry();
    EXPECT_EQ(lost.pos(), QPoint((g.left() + g.right()) / 2, (g.top() + g.bottom()) / 2));

    QWidget placed;
    placed.setGeometry(g.left() + 10, g.top() + 10, 200, 100);
    CheckIsWithinDesktop(&placed);
    EXPECT_EQ(placed.pos(), QPoint(g.left() + 10, g.top() + 10));
}

namespace {

// A thread that never looks at a run flag: only termination ends it.
uint32_t stubbornThread(void *)
{
    for (;;)
        QThread::msleep(5);
}

} // namespace

TEST_F(MainWindowTest, FrontPanelThreadThatDoesNotEndIsTerminatedWithACaution)
{
    MainWindow &w = build();
    // Let the window's own panel thread go, then put one in its place that
    // ignores the run flag.
    inside(w).m_fpanelRunning = false;
    uint32_t code = KVOS_STILL_ACTIVE;
    for (int i = 0; i < 500 && code == KVOS_STILL_ACTIVE; ++i) {
        QThread::msleep(10);
        kvOSGetExitCodeThread(inside(w).m_fpanelThread, &code, "test");
    }
    kvOSCloseThread(inside(w).m_fpanelThread, "test");
    inside(w).m_fpanelThread = kvOSCreateThread(nullptr, 0, stubbornThread, nullptr, 0, nullptr, "stubborn");
    inside(w).m_fpanelRunning = true;
    const KVHANDLE stubborn = inside(w).m_fpanelThread;
    QElapsedTimer clock;
    clock.start();
    destroy();
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_EQ(logText().count("CAUTION(gen): Unable to close thread, terminating (ViremoPanel)"), 1);
    code = KVOS_STILL_ACTIVE;
    for (int i = 0; i < 500 && code == KVOS_STILL_ACTIVE; ++i) {
        QThread::msleep(10);
        kvOSGetExitCodeThread(stubborn, &code, "test");
    }
    EXPECT_NE(code, KVOS_STILL_ACTIVE);
}

TEST(ConnectByName, AConnectionThatCannotBeMadeIsLoggedOnce)
{
    QObject sender, receiver;
    zivTestReset();
    EXPECT_FALSE(connectByName(&sender, SIGNAL(destroyed()), &receiver, SLOT(noSuchSlot())));
    EXPECT_TRUE(connectByName(&sender, SIGNAL(objectNameChanged(QString)), &receiver,
                              SLOT(deleteLater()), Qt::UniqueConnection));
    // The same unique connection again is no failure and logs nothing.
    EXPECT_TRUE(connectByName(&sender, SIGNAL(objectNameChanged(QString)), &receiver,
                              SLOT(deleteLater()), Qt::UniqueConnection));
    ErrLogClose();
    EXPECT_EQ(logText().count("WARNING(gen): Unable to connect"), 1);
    EXPECT_TRUE(logText().contains("noSuchSlot()"));
}
