// The "Scope Config" window inside a main window on the simulated board:
// the start-up layout, quadrant loading, option forwarding to the board, the
// settings file as an outside INI reader sees it, and calls from other threads.
#include "mainwindow_fixture.h"

#include "GLVideo.h"
#include "colorbutton.h"
#include "controlgroup.h"
#include "drawflagword.h"
#include "fpanelmainhost.h"
#include "imagebutton.h"
#include "mainwindow.h"
#include "mainwindowinside.h"
#include "monitorblocks.h"
#include "menuvalues.h"
#include "optioncatalogue.h"
#include "quadrantstore.h"
#include "scopeconfig.h"
#include "scopetypes.h"
#include "scopeview.h"
#include "scopewidget.h"
#include "settingsvmo.h"
#include "shaderconfig.h"
#include "shaderrange.h"

#include <felmar_sim.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWheelEvent>

#include <thread>

using namespace DrawFlags;

namespace {

// Each test starts with cleared settings, so build() sees a first start unless the test stores
// something before it. The tests compare two sides: what the window's objects hold, and what the
// simulated board's journal received.
class ScopeConfigTest : public MainWindowTest
{
protected:
    // The base class goes first, so the clear applies to the settings as its set-up leaves them.
    // Without the clear, a layout or option stored by one test could change the start-up of the
    // next.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QSettingsVmo().clear();
    }
    // Draw records the board received for a panel since the last clear.
    std::vector<MEDIACMD> records(int panel) const
    {
        // Filters the journal by command, value id and panel index and returns copies. Journal
        // order is kept, so back() is the latest word sent to the panel and size() tells how often
        // it was sent.
        std::vector<MEDIACMD> out;
        for (const FELMAR_SIM_BLOCK &b : blocks())
            if (b.received.command == MCMD_SET_VALUE && b.received.valueId == MCV_DRAW_RECORD
                && b.received.index == panel)
                out.push_back(b.received);
        return out;
    }
};

// Sends one wheel event to the middle of the panel. A delta of 120 is one notch in Qt's units of
// an eighth of a degree. sendEvent delivers it directly, so the effect can be checked as soon as
// this returns.
void wheel(GLVideo *panel, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QPoint at(panel->width() / 2, panel->height() / 2);
    QWheelEvent e(QPointF(at), QPointF(panel->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(panel, &e);
}

// The layouts, with the slots that switch to them (the three-panel one has
// no button).
struct Layout {
    // Used only to label failures and name picture files; the slot alone decides the layout.
    int count;
    void (QScopeConfig::*slot)();
};
const Layout kLayouts[] = {{1, &QScopeConfig::onDisplay1}, {2, &QScopeConfig::onDisplay2},
                           {3, &QScopeConfig::onDisplay31}, {4, &QScopeConfig::onDisplay4},
                           {6, &QScopeConfig::onDisplay6}};

QVariant stored(const QString &path)
{
    // Opens a new settings object for each read, so a test sees what the window has stored and not
    // a value kept from an earlier look.
    QSettingsVmo settings;
    return settings.value(path);
}

} // namespace

TEST_F(ScopeConfigTest, FirstStartShowsSixTilesWithTheSeededTypes)
{
    MainWindow &w = build();
    QScopeConfig *config = inside(w).m_scopeConfig;
    ASSERT_TRUE(config);
    EXPECT_EQ(config->m_displayCount, 6);
    EXPECT_EQ(config->size(), QSize(1576, 480));
    EXPECT_TRUE(config->layoutButton(6)->selected());
    EXPECT_EQ(config->layoutButton(3), nullptr);
    // Tiles run along the top row and then the bottom one, so the index is column + 3 * row: tile
    // (1, 1) is index 4, "Waveform RGB", stored under quad11. The panel numbers in the other tests
    // follow the same rule.
    const char *titles[] = {"Picture", "Chromaticity", "Vector", "Audio Meters", "Waveform RGB", "Histogram"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(config->tiles().at(i)->title(), QString::fromLatin1(titles[i]));
    ASSERT_TRUE(config->getSelected());
    EXPECT_EQ(config->getSelected()->quadGroup(), QStringLiteral("quad00"));
    EXPECT_EQ(config->optionGroup()->currentType(), int(QControlGroup::Picture));
    EXPECT_EQ(inside(w).m_panels.displayCount, 6);
}

// The data view makes every panel a line and pixel picker: the wheel steps
// the data view's line (Control: its pixel) instead of zooming, and any zoom
// is dropped; the scope view gives the panels their zoom back.
TEST_F(ScopeConfigTest, DataViewPutsEveryPanelIntoLineSelect)
{
    // QSignalSpy copies signal arguments through Qt's meta-type system, so the type has to be
    // registered before the spies below are made.
    qRegisterMetaType<Qt::KeyboardModifiers>();
    MainWindow &w = build();
    ASSERT_TRUE(inside(w).m_scopeView);
    GLVideo *first = inside(w).m_scopeView->panel(0);
    ASSERT_TRUE(first);
    // Zooms in by one notch first. Without a zoom other than 1.0, the check after onData() could
    // not tell a dropped zoom from one that was never there.
    wheel(first, 120);
    ASSERT_FLOAT_EQ(first->zoomX(), 1.1f);
    w.onData();
    EXPECT_FLOAT_EQ(first->zoomX(), 1.0f);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(testing::Message() << "panel " << i);
        GLVideo *panel = inside(w).m_scopeView->panel(i);
        ASSERT_TRUE(panel);
        // New spies for each panel start at zero. The two wheel steps then have to give exactly
        // one signal each: the plain one a line change, the one with Control a pixel change.
        QSignalSpy lines(panel, &GLVideo::lineChange), pixels(panel, &GLVideo::pixelChange);
        wheel(panel, -120);
        wheel(panel, 120, Qt::ControlModifier);
        // Has to be an ASSERT, because the next check indexes the first recorded signal and would
        // read past the end of an empty list.
        ASSERT_EQ(lines.count(), 1);
        EXPECT_TRUE(lines[0][0].toBool()) << "a step towards the user is a step down";
        ASSERT_EQ(pixels.count(), 1);
        EXPECT_FALSE(pixels[0][0].toBool());
        EXPECT_FLOAT_EQ(panel->zoomX(), 1.0f);
        EXPECT_FLOAT_EQ(panel->zoomY(), 1.0f);
    }
    w.onScope();
    QSignalSpy lines(first, &GLVideo::lineChange);
    // The zoom starts again from 1.0, so one notch gives 1.1 as at the beginning; a zoom merely
    // hidden by the data view would give a larger value.
    wheel(first, 120);
    EXPECT_EQ(lines.count(), 0);
    EXPECT_FLOAT_EQ(first->zoomX(), 1.1f);
}

TEST_F(ScopeConfigTest, FourPanelLayoutHidesTheThirdColumnAndSizesTheTiles)
{
    {
        // The count has to be stored before build(), since the start-up layout is taken from the
        // settings. The inner block ends the life of the settings object before the window reads
        // them.
        QSettingsVmo settings;
        settings.setValue("quadrants/count_quad", 4);
    }
    MainWindow &w = build();
    QScopeConfig *config = inside(w).m_scopeConfig;
    // isVisible() is false for every child of a hidden window, so without show() the two checks on
    // the third column would pass whatever the layout did.
    config->show();
    EXPECT_TRUE(config->layoutButton(4)->selected());
    EXPECT_EQ(config->size(), QSize(1256, 480));
    EXPECT_FALSE(config->getScope(2, 0)->isVisible());
    EXPECT_FALSE(config->getScope(2, 1)->isVisible());
    // The tiles touch: the second column starts at 8 + 296 = 304 and the second row at 48 + 212 =
    // 260. The option group follows the second column after a gap of 8, at 304 + 296 + 8 = 608.
    EXPECT_EQ(config->getScope(0, 0)->geometry(), QRect(8, 48, 296, 212));
    EXPECT_EQ(config->getScope(1, 1)->geometry(), QRect(304, 260, 296, 212));
    EXPECT_EQ(config->optionGroup()->geometry(), QRect(608, 50, 632, 424));
}

TEST_F(ScopeConfigTest, ClickingATileLoadsItsQuadrantWithoutForwardingTheLoad)
{
    MainWindow &w = build();
    QScopeConfig *config = inside(w).m_scopeConfig;
    config->show();
    // Cleared after the window is built and shown, so that only what the click causes is left in
    // the journal.
    felmarSimJournalClear();
    QTest::mouseClick(config->getScope(1, 1), Qt::LeftButton);
    EXPECT_FALSE(config->getScope(0, 0)->selected());
    EXPECT_TRUE(config->getScope(1, 1)->selected());
    EXPECT_EQ(config->optionGroup()->currentType(), int(QControlGroup::WaveRGB));
    // Loading a quadrant sets the option controls from stored values. Those changes must not go
    // out as if the user had made them, so panel 4, which is tile (1, 1), gets no record.
    EXPECT_TRUE(records(4).empty());
}

// After any number of loads, nested ones included, one option change sends
// one draw record with the changed word.
TEST_F(ScopeConfigTest, OneOptionChangeSendsOneRecordAfterNestedLoads)
{
    MainWindow &w = build();
    QScopeConfig *config = inside(w).m_scopeConfig;
    config->show();
    // Mixes three roads into the same load: a direct one, a queued click that runs when events are
    // processed, and a direct click. A signal connected once more by each load, or forwarding left
    // switched off after one, would show below as too many records or none.
    for (int i = 0; i < 3; ++i) {
        config->loadQuadrant(2, 0);
        QMetaObject::invokeMethod(config, "onScopeClicked", Qt::QueuedConnection, Q_ARG(int, 2), Q_ARG(int, 0));
        config->onScopeClicked(2, 0);
        QCoreApplication::processEvents();
    }
    felmarSimJournalClear();
    // setChecked() signals only on a real change, so the single record expected below also relies
    // on the box having been loaded as checked.
    config->optionGroup()->checkBox(QControlGroup::ChkGraticule)->setChecked(false);
    const auto sent = records(2);
    ASSERT_EQ(sent.size(), 1u);
    // The board's flag is the inverse of the option: the box unchecked sets DF_GRATICULE_OFF in
    // the word, while the settings keep "graticule" as false.
    EXPECT_EQ(uint32_t(sent[0].value2) & DF_GRATICULE_OFF, DF_GRATICULE_OFF);
    EXPECT_EQ(uint32_t(sent[0].value2) & DF_SENT, DF_SENT);
    EXPECT_EQ(stored("quadrants/quad20/graticule").toBool(), false);
}

// "Silence" has bit 31 set: it must reach the board from the live option, a
// rebuild, and the legacy text form older files carry.
TEST_F(ScopeConfigTest, SilenceReachesTheBoardOnEveryRoad)
{
    MainWindow &w = build();
    QScopeConfig *config = inside(w).m_scopeConfig;
    config->show();
    config->onScopeClicked(1, 0);
    config->showLipSync();
    felmarSimJournalClear();
    // The slot takes a signed int, so the bit travels as the most negative int. The checks cast
    // value2 back to unsigned before masking, which leaves the bit pattern unchanged.
    config->toggleSyncTone(int(0x80000000u));
    ASSERT_FALSE(records(1).empty());
    EXPECT_EQ(uint32_t(records(1).back().value2) & DF_SYNC_TONE, 0x80000000u);
    EXPECT_EQ(stored("quadrants/quad10/synctone").toInt(), int(0x80000000u));

    // The legacy forms of older files and presets.
    for (const QVariant &legacy : {QVariant(QStringLiteral("18446744071562067968")),
                                  QVariant(qulonglong(0xFFFFFFFF80000000ull))}) {
        {
            // Both forms are the sign-extended 64-bit value of the same flag: 2^64 - 2^31 =
            // 18446744071562067968, or 0xFFFFFFFF80000000. The low 32 bits are the wanted
            // 0x80000000, but the text does not fit an int, so a plain toInt() on it gives 0.
            QSettingsVmo settings;
            settings.setValue("quadrants/quad10/synctone", legacy);
        }
        // Goes to four panels and back to six so that the count differs at each call. The journal
        // is cleared in between, so the record checked belongs to the return to six, made with the
        // legacy value in the settings.
        config->m_displayCount = 4;
        w.checkDisplayCount();
        config->m_displayCount = 6;
        felmarSimJournalClear();
        w.checkDisplayCount();
        ASSERT_FALSE(records(1).empty());
        EXPECT_EQ(uint32_t(records(1).back().value2) & DF_SYNC_TONE, 0x80000000u);
        felmarSimJournalClear();
        w.showLipSync(1, 0);
        EXPECT_EQ(uint32_t(records(1).back().value2) & DF_SYNC_TONE, 0x80000000u);
    }
}

// The options only the window's slot reaches: the slot stores the value under
// the row's key and the main window puts it into the panel's word.
TEST_F(ScopeConfigTest, SlotOnlyOptionsStoreTheirKeyAndReachTheBoard)
{
    MainWindow &w = build();
    QScopeConfig *config = inside(w).m_scopeConfig;
    config->show();
    config->onScopeClicked(2, 0);
    // The rows come from the option lists, so an option added to either list is tested here
    // without further work. A switch row calls its slot with true; a target row passes one bit of
    // its field.
    const struct {
        const char *key;
        std::function<void()> set;
        // The mask to compare under, so that other options in the same word do not matter. For a
        // target row the value sent is field & (0 - field), the lowest set bit: a field of 0x30,
        // for instance, would give 0x10.
        uint32_t field;
        uint32_t bits; // what the field holds afterwards
        QVariant stored;
    } rows[] = {
#define VIREMO_SLOT(slot, key, bits) {key, [config] { config->slot(true); }, bits, bits, true},
        VIREMO_SLOT_OPTIONS(VIREMO_SLOT)
#undef VIREMO_SLOT
        // The field's lowest bit; the board holds none of the field yet.
#define VIREMO_TARGET(slot, key, field, rules) \
    {key, [config] { config->slot(int((field) & (0u - (field)))); }, field, (field) & (0u - (field)), \
     int((field) & (0u - (field)))},
        VIREMO_TARGET_OPTIONS(VIREMO_TARGET)
#undef VIREMO_TARGET
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        // Cleared for each row, so that the last record below is this option's own and not one
        // left by the row before.
        felmarSimJournalClear();
        row.set();
        EXPECT_EQ(stored(QStringLiteral("quadrants/quad20/") + QLatin1String(row.key)), row.stored);
        const auto sent = records(2);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(uint32_t(sent.back().value2) & row.field, row.bits);
    }
    // The keys as the file has always named them.
    for (const char *path : {"quadrants/quad20/showillegal", "quadrants/quad20/histotarget"})
        EXPECT_TRUE(stored(QLatin1String(path)).isValid()) << path;
}

TEST_F(ScopeConfigTest, LayoutButtonRebuildsAndClearsThePanelsBeyondIt)
{
    MainWindow &w = build();
    felmarSimJournalClear();
    QTest::mouseClick(inside(w).m_scopeConfig->layoutButton(2), Qt::LeftButton);
    EXPECT_EQ(inside(w).m_panels.displayCount, 2);
    EXPECT_EQ(stored("quadrants/count_quad").toInt(), 2);
    // Going from six panels to two leaves panels 2 to 5 without a tile. Each gets exactly one
    // record with an all-zero word, so not even DF_SENT is set in it.
    for (int panel = 2; panel < 6; ++panel) {
        const auto sent = records(panel);
        ASSERT_EQ(sent.size(), 1u) << panel;
        EXPECT_EQ(sent[0].value2, 0);
        EXPECT_EQ(sent[0].validMask, 0x10570u);
    }
}

// The front panel only sets the count and asks for the rebuild: the open
// window shows the new layout as it does after keys and HTTP.
TEST_F(ScopeConfigTest, FrontPanelLayoutChangeReachesTheOpenWindow)
{
    MainWindow &w = build();
    w.onConfig();
    QScopeConfig &config = *inside(w).m_scopeConfig;
    FPanelMainHost host(w.remoteSide(), w.guiGate());
    // Each count differs from the one before, starting from the six of a first start, so every
    // round is a real change of layout.
    for (const int count : {4, 1, 2, 6}) {
        SCOPED_TRACE(count);
        host.setPanelCount(uint32_t(count));
        // The change is looked for only after events have been processed, because the host works
        // through the window's gate and not on the widgets directly.
        QCoreApplication::processEvents();
        EXPECT_EQ(inside(w).m_panels.displayCount, count);
        for (const int button : {1, 2, 4, 6})
            EXPECT_EQ(config.layoutButton(button)->selected(), button == count) << button;
        int shown = 0;
        // isVisibleTo() asks whether a tile would show if the window did, so the count depends on
        // the layout and not on whether the window is on the screen.
        for (QScopeWidget *tile : config.tiles())
            shown += tile->isVisibleTo(&config) ? 1 : 0;
        EXPECT_EQ(shown, count);
    }
}

TEST_F(ScopeConfigTest, MonitorModeKeyThatTheListLacksSendsNothing)
{
    MainWindow &w = build();
    QShaderConfig *dialog = inside(w).m_shaderConfig;
    felmarSimJournalClear();
    // A key missing from the list is still remembered as the current mode, but the list loses its
    // selection and the board hears nothing.
    dialog->setByKeyCommand(8);
    EXPECT_EQ(dialog->modeList()->currentIndex(), -1);
    EXPECT_EQ(dialog->currentMode(), 8);
    EXPECT_TRUE(ids(MCMD_SET_VALUE).empty());
    dialog->setByKeyCommand(7);
    const auto sent = blocks();
    // Exactly one block also shows that the unlisted mode left nothing waiting to be sent with the
    // next one.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].received.value, 7);
    // Two parameters share one word: 820 in the upper 16 bits and 62 in the lower. The mode table
    // below has the same word for mode 7.
    EXPECT_EQ(sent[0].received.value2, (820 << 16) | 62);
    EXPECT_EQ(sent[0].received.validMask, 0x10040u | 0x110u | 0x08000000u);
    EXPECT_EQ(uint32_t(sent[0].received.extra1), 0xFF00FF80u);
}

// Every listed mode selected once by its key on the main window's dialog
// with its starting parameters: the words of its one block ("Full Range"
// starts checked, so 0x08000000 rides on every mask).
TEST_F(ScopeConfigTest, EachMonitorModeSendsItsWords)
{
    MainWindow &w = build();
    QShaderConfig *dialog = inside(w).m_shaderConfig;
    // What a field holds when the mode does not fill it. extra1 has a marker of its own,
    // 0x7FFFFFFF, where the other fields use -1.
    const int32_t unset = -1, noExtra1 = 0x7FFFFFFF;
    // The fields are signed 32-bit, and the full alpha byte on top makes the colour negative,
    // hence the cast.
    const int32_t keyGreen = int32_t(0xFF00B140u);
    const struct {
        int mode;
        // The mode's own mask bits, without those on every block of the table. Mode 19, for
        // example, is expected as 0x10040 | 0x2510 | 0x08000000 = 0x08012550.
        uint32_t bits;
        int32_t value2, value3, extra1, extra2, extra3, index;
    } modes[] = {
        {1, 0, unset, unset, noExtra1, unset, unset, unset},
        {2, 0, unset, unset, noExtra1, unset, unset, unset},
        {3, 0, unset, unset, noExtra1, unset, unset, unset},
        {4, 0, unset, unset, noExtra1, unset, unset, unset},
        {10, 0x100, int32_t(0xFF0000FFu), unset, noExtra1, unset, unset, unset},
        {5, 0x100, 1070, unset, noExtra1, unset, unset, unset},
        {6, 0x100, 970, unset, noExtra1, unset, unset, unset},
        {7, 0x110, (820 << 16) | 62, unset, int32_t(0xFF00FF80u), unset, unset, unset},
        {9, 0, unset, unset, noExtra1, unset, unset, unset},
        {13, 0x530, 1000, 1000, 1000, 0, 500, 0},
        {16, 0x100, 2, unset, noExtra1, unset, unset, unset}, // the key mirrors: Flop
        {17, 0, unset, unset, noExtra1, unset, unset, unset},
        {18, 0x2100, 500, unset, noExtra1, unset, unset, unset},
        {19, 0x2510, 820, 62, 500, unset, unset, unset},
        {20, 0x2000, unset, unset, noExtra1, unset, unset, unset},
        {23, 0x2500, keyGreen, 0, noExtra1, unset, unset, unset},
        {22, 0x2510, keyGreen, 500, 500, 500, unset, unset},
        {24, 0, unset, unset, noExtra1, unset, unset, unset},
        {14, 0x520, unset, unset, noExtra1, unset, unset, unset},
        {40, 0x110, 500, unset, keyGreen, unset, unset, unset},
        {0, 0, unset, unset, noExtra1, unset, unset, unset},
    };
    // Neighbouring rows name different modes, so each key command is a change and has to produce
    // one block. The dialog is shared by all rows, so a value leaking from one mode into the next
    // shows up as a field that is not unset.
    for (const auto &m : modes) {
        SCOPED_TRACE(testing::Message() << "mode " << m.mode);
        felmarSimJournalClear();
        dialog->setByKeyCommand(m.mode);
        const auto sent = blocks();
        ASSERT_EQ(sent.size(), 1u);
        const MEDIACMD &b = sent[0].received;
        EXPECT_EQ(b.command, uint32_t(MCMD_SET_VALUE));
        EXPECT_EQ(b.valueId, uint32_t(MCV_MONITOR_MODE));
        EXPECT_EQ(b.value, m.mode);
        EXPECT_EQ(b.validMask, 0x10040u | m.bits | 0x08000000u);
        EXPECT_EQ(b.value2, m.value2);
        EXPECT_EQ(b.value3, m.value3);
        EXPECT_EQ(b.extra1, m.extra1);
        EXPECT_EQ(b.extra2, m.extra2);
        EXPECT_EQ(b.extra3, m.extra3);
        EXPECT_EQ(b.index, m.index);
        // 0x2000 marks the text as valid. In this table modes 18, 19, 20, 22 and 23 have it, and
        // the bit is set even when the text is empty.
        if (m.bits & 0x2000) {
            EXPECT_EQ(b.text[0], '\0') << "no key file chosen";
        }
    }
}

// The dialog with every control away from its start sends, for each mode,
// the block scopedump sends for the same parameters (the table both check).
TEST_F(ScopeConfigTest, EachMonitorModeSendsTheBlockScopedumpSends)
{
    MainWindow &w = build();
    QShaderConfig *dialog = inside(w).m_shaderConfig;
    using R = QShaderConfig;
    // The controls are set once, before the loop, and have to keep their values through all the
    // mode changes. Only the colour is set again for each mode.
    dialog->range(R::RngLuma)->slider->setValue(253);
    dialog->range(R::RngChroma)->slider->setValue(401);
    const struct {
        R::Range id;
        float value;
    } floats[] = {{R::RngHighLuma, 0.7f},  {R::RngLowLuma, 0.1f},    {R::RngSmoothing, 0.25f}, {R::RngOpacity, 0.75f},
                  {R::RngIntensity, 0.3f}, {R::RngBrightness, 1.5f}, {R::RngContrast, 2.0f},   {R::RngSaturation, 0.5f},
                  {R::RngWarmth, 0.2f},    {R::RngGamma, 0.8f},      {R::RngHueDiff, 0.4f},    {R::RngSatDiff, 0.3f},
                  {R::RngLightness, 0.2f}};
    for (const auto &f : floats)
        dialog->range(f.id)->slider->setValueF(f.value);
    dialog->checkBox(R::ChkInterlaced)->setChecked(true);
    dialog->checkBox(R::ChkFlip)->setChecked(true);
    dialog->checkBox(R::ChkInvert)->setChecked(true);
    dialog->checkBox(R::ChkFullRange)->setChecked(false);
    dialog->radio(R::RadUltimatte)->setChecked(true);
    dialog->fileField()->setText(QString::fromLatin1(monitorblocks::kFile));
    for (const monitorblocks::Sent &m : monitorblocks::kSent) {
        SCOPED_TRACE(testing::Message() << "mode " << m.mode);
        // The entry is looked up by its mode number, so the order of the list does not matter. A
        // mode missing from the list would give index -1 and clear the selection.
        dialog->modeList()->setCurrentIndex(dialog->modeList()->findData(m.mode));
        // Set after the mode, since the starting colours differ between modes: the table above has
        // blue for mode 10 and green for mode 23.
        dialog->colorButton()->setColor(QColor(0x12, 0x34, 0x56));
        // Choosing the mode or the colour may already send blocks. Clearing here leaves only the
        // one from updateShader(), which has to carry all the parameters at once.
        felmarSimJournalClear();
        dialog->updateShader();
        const auto sent = blocks();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(monitorblocks::journalLine(sent[0].received), m.line);
    }
}

// "Invert" and "Full Range" clicked as a user does reach the board in the
// command's mask, and stay in it when the next mode disables "Invert".
TEST_F(ScopeConfigTest, MonitorInvertAndFullRangeClicksReachTheBoard)
{
    MainWindow &w = build();
    QShaderConfig *dialog = inside(w).m_shaderConfig;
    QCheckBox *invert = nullptr, *fullRange = nullptr;
    // Finds the boxes by the label the user reads and not by the dialog's ids. If a label changes,
    // the ASSERT below stops the test before a null pointer is used.
    for (QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
        if (box->text() == "Invert")
            invert = box;
        else if (box->text() == "Full Range")
            fullRange = box;
    }
    ASSERT_TRUE(invert && fullRange);
    dialog->show();
    dialog->setByKeyCommand(MDM_KEY_LUMA);
    ASSERT_TRUE(invert->isEnabled());
    // The steps build on each other, from "Full Range" on and "Invert" off. 0x10000000 stands for
    // "Invert" and 0x08000000 for "Full Range", so the masks run 0x18012550, 0x10012550,
    // 0x00012550, 0x08012550, which ends where it began. Reordering the rows breaks the expected
    // masks.
    const struct {
        QCheckBox *box;
        uint32_t mask;
    } steps[] = {{invert, 0x10040u | 0x2510u | 0x08000000u | 0x10000000u},
                 {fullRange, 0x10040u | 0x2510u | 0x10000000u},
                 {invert, 0x10040u | 0x2510u},
                 {fullRange, 0x10040u | 0x2510u | 0x08000000u}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.box->text().toStdString());
        felmarSimJournalClear();
        // Clicks 8 pixels from the left edge, where the indicator is. The default, the middle of
        // the widget, can miss the clickable part when the box is wider than its label.
        QTest::mouseClick(step.box, Qt::LeftButton, Qt::NoModifier, QPoint(8, step.box->height() / 2));
        const auto sent = blocks();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].received.value, MDM_KEY_LUMA);
        EXPECT_EQ(sent[0].received.validMask, step.mask);
    }
    // The steps ended with "Invert" off, so it is switched on again while the box is still
    // enabled. The last mask, 0x18010040, then proves that the disabled box keeps its say.
    QTest::mouseClick(invert, Qt::LeftButton, Qt::NoModifier, QPoint(8, invert->height() / 2));
    felmarSimJournalClear();
    dialog->setByKeyCommand(MDM_OFF);
    EXPECT_FALSE(invert->isEnabled());
    const auto sent = blocks();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].received.validMask, 0x10040u | 0x08000000u | 0x10000000u);
}

TEST_F(ScopeConfigTest, MenuValuesFromAnotherThreadRunOnTheGuiThread)
{
    MainWindow &w = build();
    // -1 means no answer yet. It is atomic because the remote thread writes it while this one
    // polls it.
    std::atomic<int> answer{-1};
    std::thread remote([&] {
        gMenuValueBool(201, 0, 1, false);
        answer = gMenuValueInt(0x40000000 | 3, 0, 1, -1);
    });
    // The remote calls need the GUI thread, which is this one, so it has to process events until
    // the answer is there; joining straight away could leave both threads waiting for each other.
    // The answer is stored after the first call has returned, so both are done when the loop ends.
    while (answer < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    remote.join();
    EXPECT_EQ(inside(w).m_panels.flags[3] & DF_GRATICULE_OFF, DF_GRATICULE_OFF);
    EXPECT_EQ(answer, int(inside(w).m_panels.intensity[3]));
    // During shutdown (the window's gate closed first) a remote call
    // returns instead of waiting.
    w.guiGate().close();
    // No events are processed this time, so join() returns only if the call gives up by itself. It
    // then yields 0 and not the -1 passed as its last argument.
    std::thread late([&] { answer = gMenuValueInt(0x40000000 | 3, 0, 1, -1); });
    late.join();
    EXPECT_EQ(answer, 0);
}

// The settings file read by Python's configparser: first-start seeding.
TEST_F(ScopeConfigTest, SettingsFileReadsBackWithConfigparser)
{
    build();
    // The window goes first, so that nothing it still has to store is missing from the file; the
    // sync below then writes out pending changes before Python opens it.
    destroy();
    const QString file = QSettingsVmo().fileName();
    QSettingsVmo().sync();
    // Interpolation is off because a percent sign in a value would otherwise be expanded, and
    // strict is off so that repeated keys are accepted. Key names are compared in lower case, the
    // form configparser gives them. Nested groups appear as a backslash inside the key, as in
    // quad00\type. The count of 77 is fixed on purpose: a new default has to be added here too.
    const char *script = R"PY(
import configparser, sys
c = configparser.ConfigParser(interpolation=None, strict=False)
c.read(sys.argv[1])
q = {k.lower(): v for k, v in c["quadrants"].items()}
assert q["count_quad"] == "6", q["count_quad"]
types = {g: q[g + "\\type"] for g in ["quad00", "quad10", "quad20", "quad01", "quad11", "quad21"]}
assert types == {"quad00": "1", "quad10": "7", "quad20": "2", "quad01": "19", "quad11": "4", "quad21": "6"}, types
defaults = sys.argv[2].split(",")
assert len(defaults) == 77, len(defaults)
for g in types:
    for key in defaults:
        assert (g + "\\" + key).lower() in q, (g, key)
assert q["quad11\\intensity"] == "30"
assert q["quad00\\syncpattern"] == "50331648"
print("ok")
)PY";
    QProcess python;
    // The names come from the same table the program seeds from, so the script checks every
    // default for each of the six quadrants without a list of its own.
    QStringList defaults;
    for (const auto &entry : QuadrantStore::defaults())
        defaults << entry.first;
    python.start("python3", {"-c", script, file, defaults.join(',')});
    // Also false when python3 cannot be started, so the test fails here, and not only after a 30
    // second timeout.
    ASSERT_TRUE(python.waitForFinished(30000));
    // A failed assert in the script ends Python with a non-zero code, and its traceback becomes
    // the message of this check.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), QByteArray("ok"));
}

// A picture of the window in each layout; kept when VIREMO_SHOT_DIR names a
// folder (to be looked at), else only checked for the tile frame.
TEST_F(ScopeConfigTest, PictureOfEachLayout)
{
    MainWindow &w = build();
    QScopeConfig *config = inside(w).m_scopeConfig;
    config->show();
    // Empty when the variable is not set, in which case no file is written.
    const QString keep = qEnvironmentVariable("VIREMO_SHOT_DIR");
    for (const Layout &l : kLayouts) {
        (config->*l.slot)();
        // Tile (0, 0) is part of every layout, so the same tile can be selected and checked in
        // each round.
        config->onScopeClicked(0, 0);
        QCoreApplication::processEvents();
        const QImage image = config->grab().toImage();
        // The tiles start at x = 8, so this point lies in the margin beside them and shows the
        // window's own background.
        EXPECT_EQ(image.pixelColor(4, 470), QColor(55, 55, 55));
        const QRect tile = config->getScope(0, 0)->geometry();
        EXPECT_EQ(image.pixelColor(tile.left() + 2, tile.center().y()), QColor(215, 215, 215)) << l.count;
        if (!keep.isEmpty())
            image.save(QStringLiteral("%1/scopeconfig_%2.png").arg(keep).arg(l.count));
    }
}

// Every option of every scope type can be seen and clicked in every
// layout: no tile of the layout map lies over a check box, its box is
// inside the window, a click on it reaches it, and the window's picture
// shows the box as the option group itself draws it.
TEST_F(ScopeConfigTest, EveryOptionIsSeenAndReachedInEveryLayout)
{
    MainWindow &w = build();
    QScopeConfig *config = inside(w).m_scopeConfig;
    config->show();
    const QString keep = qEnvironmentVariable("VIREMO_SHOT_DIR");
    for (const Layout &l : kLayouts) {
        (config->*l.slot)();
        // Counts the boxes really checked. Without it, a layout in which no option is visible
        // would pass with nothing tested.
        int boxes = 0;
        for (const scopetype::Row *type = scopetype::begin(); type != scopetype::end(); ++type) {
            QControlGroup *group = config->optionGroup();
            group->setSelected(QControlGroup::Control(type->control));
            QCoreApplication::processEvents();
            // Two pictures of the same moment are compared further down. The group's is converted
            // to the window's format so that a difference means different pixels and not different
            // storage.
            const QImage window = config->grab().toImage();
            // The option group as it draws itself, nothing over it.
            const QImage own = group->grab().toImage().convertToFormat(window.format());
            if (!keep.isEmpty() && type->control == scopetype::Vector)
                window.save(QStringLiteral("%1/scopeconfig_options_%2.png").arg(keep).arg(l.count));
            for (QCheckBox *box : group->findChildren<QCheckBox *>()) {
                // The group holds check boxes for other scope types too; those hidden for the
                // current type are left out.
                if (!box->isVisibleTo(config))
                    continue;
                ++boxes;
                const std::string where = std::to_string(l.count) + " panels, type " + std::to_string(type->control)
                                          + ", \"" + box->text().toStdString() + "\"";
                // In the window's coordinates, to match the tiles' geometry(), which is relative
                // to their parent. The comparison holds as long as the tiles are direct children
                // of the window.
                const QRect whole(box->mapTo(config, QPoint(0, 0)), box->size());
                for (QScopeWidget *tile : config->findChildren<QScopeWidget *>()) {
                    if (tile->isVisibleTo(config)) {
                        EXPECT_FALSE(tile->geometry().intersects(whole)) << where;
                    }
                }
                QStyleOptionButton option;
                option.initFrom(box);
                // The style decides where the indicator sits inside the box, so its rectangle is
                // asked for and not assumed. It is in the box's own coordinates and is mapped to
                // the window and to the group separately.
                const QRect mark = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
                const QRect shown(box->mapTo(config, mark.topLeft()), mark.size());
                ASSERT_TRUE(config->rect().contains(shown)) << where;
                // childAt() returns the topmost visible child at the point, so anything lying over
                // the box would be returned in its place.
                EXPECT_EQ(config->childAt(shown.center()), box) << where;
                EXPECT_EQ(window.copy(shown), own.copy(QRect(box->mapTo(group, mark.topLeft()), mark.size())))
                    << where;
            }
        }
        EXPECT_GT(boxes, 0) << l.count << " panels";
    }
}

TEST_F(ScopeConfigTest, AvSyncBlocksAsTheBoardReceivesThem)
{
    MainWindow &w = build();
    {
        QSettingsVmo settings;
        // Only the other coordinate is passed to sendAVSyncPos() below, so this stored 70 has to
        // come back as value3 of the block.
        settings.setValue("quadrants/quad00/syncposy", 70);
    }
    felmarSimJournalClear();
    w.sendAVSyncPos(0, 30, true);
    w.sendAVSyncCptDist(1, 1.15f);
    w.sendAVSyncSrcClock(2, QString());
    w.sendAVSyncSrcClock(2, QString(5000, QLatin1Char('a'))); // refused: too long
    w.onAudioPairSelected(2);
    const auto sent = blocks();
    // Five blocks from five calls, but not one each: the position call reads before it writes and
    // gives two, and the clock text of 5000 characters gives none.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].received.command, uint32_t(MCMD_GET_VALUE));
    EXPECT_EQ(sent[0].received.valueId, uint32_t(MCV_AVSYNC_POS));
    EXPECT_EQ(sent[1].received.command, uint32_t(MCMD_SET_VALUE));
    EXPECT_EQ(sent[1].received.value2, 30);
    EXPECT_EQ(sent[1].received.value3, 70);
    // Only these three bits are compared; the rest of the mask is left open.
    EXPECT_EQ(sent[1].received.validMask & 0x540u, 0x540u);
    EXPECT_EQ(stored("quadrants/quad00/syncposx").toInt(), 30);
    EXPECT_EQ(sent[2].received.valueId, uint32_t(MCV_AVSYNC_DISTANCE));
    EXPECT_EQ(sent[2].received.index, 1);
    // The distance is split into whole part and hundredths. 1.15f is stored slightly below 1.15,
    // so cutting off the hundredths gives 14 and not 15.
    EXPECT_EQ(sent[2].received.value2, 1);
    EXPECT_EQ(sent[2].received.value3, 14);
    EXPECT_EQ(sent[3].received.valueId, uint32_t(MCV_AVSYNC_CLOCK));
    // This is 0x10040 with 0x2000, the bit for a valid text: an empty clock source is sent as an
    // empty text and not left out.
    EXPECT_EQ(sent[3].received.validMask, 0x12040u);
    EXPECT_EQ(sent[3].received.text[0], '\0');
    EXPECT_EQ(sent[4].received.valueId, uint32_t(MCV_AUDIO_MONITOR_PAIR));
    EXPECT_EQ(sent[4].received.value, 2);

    // A panel that shows no quadrant in two panels writes no position.
    inside(w).m_scopeConfig->onDisplay2();
    // Cleared after the switch to two panels, because the rebuild itself sends records.
    felmarSimJournalClear();
    w.sendAVSyncPos(4, 11, true);
    EXPECT_TRUE(blocks().empty());
    // Panel 4 is column 1, row 1, hence quad11. The refused position must not reach the settings
    // either, or it would turn up when the panel is shown again.
    EXPECT_NE(stored("quadrants/quad11/syncposx").toInt(), 11);
}
