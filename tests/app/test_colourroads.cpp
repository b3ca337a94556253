// What the board decodes the colour bars with after each road a colour
// space takes: the start, the set-up window's loading and its choice, a
// format switch and a preset load. Read off the board's own RGB parade of
// the 75 % bars, whose red is 75 % on the white, yellow, magenta and red
// bars and 0 on the others when the matrix is the signal's (BT.709 for HD).
#include "mainwindow_fixture.h"

#include "boardgateway.h"
#include "mainwindow.h"
#include "mediacmdblock.h"
#include "settingsvmo.h"
#include "setupwindow.h"
#include "testfiles.h"

#include <drawflags.h>
#include <felmar_sim.h>
#include <mcvalues.h>

#include <QComboBox>
#include <QSettings>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr int kPanel = 5;
constexpr int kWidth = 640, kHeight = 360;
constexpr int kBars = 8;
enum Bar { White, Yellow, Cyan, Green, Magenta, Red, Blue, Black };

// The red plane of the parade on the panel, as the board drew it last.
std::vector<uint16_t> redPlane()
{
    for (int frame = 0; frame < 3; ++frame) {
        MEDIACMD record = mediaCmdValue(MCMD_SET_VALUE, MCV_DRAW_RECORD, 0x12570);
        record.index = kPanel;
        record.value = DT_WAVE_RGB;
        record.value2 = int32_t(DF_PARADE | DF_SENT);
        record.value3 = 50;
        record.extra3 = kWidth << 16 | kHeight;
        SetMode(&record);
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
        FELMAR_SIM_PLANE info{};
        felmarSimPanelPlane(kPanel, 0, &info, nullptr, 0);
    }
    for (int plane = 0; plane < 3; ++plane) {
        FELMAR_SIM_PLANE info{};
        const int64_t bytes = felmarSimPanelPlane(kPanel, plane, &info, nullptr, 0);
        if (bytes <= 0 || !info.r16 || info.width != kWidth || info.height != kHeight)
            continue;
        if ((info.colour >> 16 & 0xFF) < 0x80 || (info.colour >> 8 & 0xFF) > 0x80)
            continue;
        std::vector<uint16_t> data(size_t(bytes) / 2);
        felmarSimPanelPlane(kPanel, plane, &info, data.data(), size_t(bytes));
        return data;
    }
    return {};
}

// The row the red trace lies on in the middle of each bar; -1 where no
// sample of the bar's columns is lit (a missing trace fails every check).
std::array<int, kBars> redRows()
{
    std::array<int, kBars> rows;
    rows.fill(-1);
    const std::vector<uint16_t> plane = redPlane();
    if (plane.empty())
        return rows;
    const int barWidth = kWidth / kBars;
    for (int bar = 0; bar < kBars; ++bar) {
        uint64_t best = 0;
        for (int y = 0; y < kHeight; ++y) {
            uint64_t sum = 0;
            for (int x = bar * barWidth + barWidth / 4; x < (bar + 1) * barWidth - barWidth / 4; ++x)
                sum += plane[size_t(y) * kWidth + x];
            if (sum > best) {
                best = sum;
                rows[bar] = y;
            }
        }
    }
    return rows;
}

// Whether the red levels are the bars' own: the four bars with red read
// alike, the four without alike, the two apart.
testing::AssertionResult readsTheBarsLevels(const char *road)
{
    const std::array<int, kBars> r = redRows();
    const auto text = [&] {
        QString t;
        for (int row : r)
            t += QString::number(row) + " ";
        return t.toStdString();
    };
    for (int row : r)
        if (row < 0)
            return testing::AssertionFailure() << road << ": no red trace on a bar (" << text() << ")";
    for (Bar bar : {Yellow, Magenta, Red})
        if (std::abs(r[bar] - r[White]) > 1)
            return testing::AssertionFailure() << road << ": red of bar " << bar << " is off the white's row ("
                                               << text() << ")";
    for (Bar bar : {Cyan, Green, Blue})
        if (std::abs(r[bar] - r[Black]) > 1)
            return testing::AssertionFailure() << road << ": red of bar " << bar << " is off the black's row ("
                                               << text() << ")";
    if (r[Black] - r[White] < 50)
        return testing::AssertionFailure() << road << ": 75 % and 0 lie together (" << text() << ")";
    return testing::AssertionSuccess();
}

QComboBox *primaries(QSetupWindow &setup)
{
    for (QComboBox *combo : setup.findChildren<QComboBox *>())
        if (combo->findText("Rec 709 - SMPTE Range") >= 0)
            return combo;
    return nullptr;
}

// Opens the set-up window as the main window does, lets `use` work on its
// Primaries list, and closes it.
void withSetup(MainWindow &w, const std::function<void(QComboBox *)> &use)
{
    QSetupWindow setup(true, &w);
    w.runSetupWindow(setup, [&] {
        QComboBox *list = primaries(setup);
        ASSERT_NE(list, nullptr);
        use(list);
    });
}

// What the board decodes with now: its answer's colour space and transfer.
std::pair<int32_t, int32_t> decoded()
{
    MEDIACMD cmd = mediaCmdValue(MCMD_GET_VALUE, MCV_COLOR_SPACE, MCMD_MASK_VALUE);
    SetMode(&cmd);
    return {cmd.value, cmd.value2};
}

// A store as an earlier start left it: "color_space" 16 from its first read.
void untouchedStore()
{
    QSettingsVmo settings;
    settings.setValue("Settings/color_space", 16);
    settings.setValue("Settings/color_transfer", 0);
}

class ColourRoads : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QSettingsVmo().clear();
    }
};

constexpr int32_t kAuto = 0, kRec709 = 8, kBt2020 = 16, kSdr = 0, kPq = 1;

} // namespace

// The start: an untouched store decodes by Auto (the bars read their BT.709
// levels), a choice made in an earlier session is applied.
TEST_F(ColourRoads, StartAppliesTheUsersChoiceAndReadsTheUntouchedStoreAsAuto)
{
    const struct {
        const char *store;
        std::function<void()> prepare;
        std::pair<int32_t, int32_t> decodes;
        const char *shown;
    } cases[] = {
        {"empty", [] {}, {kAuto, kSdr}, "Auto 2020 709 601"},
        {"untouched 16", untouchedStore, {kAuto, kSdr}, "Auto 2020 709 601"},
        {"BT.2020 and PQ chosen",
         [] {
             QSettingsVmo settings;
             settings.setValue("Settings/color_space", 16);
             settings.setValue("Settings/color_transfer", 1);
             settings.setValue("Settings/color_space_chosen", 16);
         },
         {kBt2020, kPq}, "BT 2020 - SMPTE Range"},
        {"Rec 709 chosen by an earlier version (no note)",
         [] { QSettingsVmo().setValue("Settings/color_space", 8); }, {kRec709, kSdr}, "Rec 709 - SMPTE Range"},
        {"a value no list offers", [] { QSettingsVmo().setValue("Settings/color_space", 12345); }, {kAuto, kSdr},
         "Auto 2020 709 601"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.store);
        QSettingsVmo().clear();
        c.prepare();
        MainWindow &w = build();
        EXPECT_EQ(decoded(), c.decodes);
        EXPECT_EQ(readsTheBarsLevels("start"), c.decodes.first != kBt2020);
        withSetup(w, [&](QComboBox *list) { EXPECT_EQ(list->currentText().toStdString(), c.shown); });
        destroy();
    }
}

// The set-up window: a choice holds across a format switch and is applied
// again at the next start, BT.2020 included; choosing Auto again is kept.
TEST_F(ColourRoads, SetupChoiceIsKeptForTheNextStart)
{
    untouchedStore();
    for (const auto &[choice, decodes] :
         {std::pair{"BT 2020 - SMPTE Range", kBt2020}, std::pair{"Auto 2020 709 601", kAuto}}) {
        SCOPED_TRACE(choice);
        MainWindow &w = build();
        withSetup(w, [&](QComboBox *list) { list->setCurrentIndex(list->findText(choice)); });
        EXPECT_EQ(decoded().first, decodes);
        emit w.signalFormatSwitched();
        EXPECT_EQ(decoded().first, decodes) << "format switch";
        destroy();
        build();
        EXPECT_EQ(decoded().first, decodes) << "next start";
        EXPECT_EQ(readsTheBarsLevels("next start"), decodes != kBt2020);
        destroy();
    }
}

// A preset load applies the choice the preset carries; a preset saved from
// an untouched store (its 16 without the note) loads as Auto.
TEST_F(ColourRoads, PresetLoadAppliesTheChoiceItCarries)
{
    MainWindow &w = build();
    withSetup(w, [](QComboBox *list) { list->setCurrentIndex(list->findText("BT 2020 - SMPTE Range")); });
    const std::string chosen = tempPath("chosen.lay");
    w.SaveScopePreset(const_cast<char *>(chosen.c_str()));
    withSetup(w, [](QComboBox *list) { list->setCurrentIndex(list->findText("Rec 709 - SMPTE Range")); });
    ASSERT_EQ(decoded().first, kRec709);

    EXPECT_EQ(w.LoadScopePreset(const_cast<char *>(chosen.c_str())), 0);
    EXPECT_EQ(decoded().first, kBt2020);
    EXPECT_FALSE(readsTheBarsLevels("preset with BT.2020 chosen"));
    withSetup(w, [](QComboBox *list) { EXPECT_EQ(list->currentText().toStdString(), "BT 2020 - SMPTE Range"); });

    const std::string untouched = tempPath("untouched.lay");
    {
        QSettings preset(QString::fromStdString(untouched), QSettings::IniFormat);
        preset.setValue("Settings/color_space", 16);
        preset.setValue("Settings/color_space_chosen", 8); // the note of another choice
    }
    EXPECT_EQ(w.LoadScopePreset(const_cast<char *>(untouched.c_str())), 0);
    EXPECT_EQ(decoded().first, kAuto);
    EXPECT_TRUE(readsTheBarsLevels("preset with the untouched 16"));
}
