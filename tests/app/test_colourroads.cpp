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

#include <drawflags.h>
#include <felmar_sim.h>
#include <mcvalues.h>

#include <QComboBox>

#include <array>
#include <functional>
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

class ColourRoads : public MainWindowTest
{
};

} // namespace

TEST_F(ColourRoads, EveryRoadDecodesWhatTheSetupWindowShows)
{
    // The store of every earlier start holds the first read's default, 16
    // (BT.2020).
    QSettingsVmo().clear();
    ASSERT_EQ(intViremo("color_space", 16), 16);
    MainWindow &w = build();
    EXPECT_TRUE(readsTheBarsLevels("start"));

    withSetup(w, [](QComboBox *list) { EXPECT_EQ(list->currentText().toStdString(), "Auto 2020 709 601"); });
    EXPECT_TRUE(readsTheBarsLevels("set-up window opened and closed"));

    emit w.signalFormatSwitched();
    EXPECT_TRUE(readsTheBarsLevels("format switch"));

    // A choice holds for the session, also across a format switch, and the
    // window shows it; BT.2020 on these bars reads red below 75 %.
    withSetup(w, [](QComboBox *list) { list->setCurrentIndex(list->findText("BT 2020 - SMPTE Range")); });
    EXPECT_FALSE(readsTheBarsLevels("BT.2020 chosen"));
    emit w.signalFormatSwitched();
    EXPECT_FALSE(readsTheBarsLevels("BT.2020 chosen, format switch"));
    withSetup(w, [](QComboBox *list) {
        EXPECT_EQ(list->currentText().toStdString(), "BT 2020 - SMPTE Range");
        list->setCurrentIndex(list->findText("Rec 709 - SMPTE Range"));
    });
    EXPECT_TRUE(readsTheBarsLevels("Rec 709 chosen"));

    // A preset load starts the window again: Auto, as at start.
    withSetup(w, [](QComboBox *list) { list->setCurrentIndex(list->findText("BT 2020 - SMPTE Range")); });
    w.init(1);
    EXPECT_TRUE(readsTheBarsLevels("preset load"));
    withSetup(w, [](QComboBox *list) { EXPECT_EQ(list->currentText().toStdString(), "Auto 2020 709 601"); });
}
