// The sample grid, its headers, the line-data view's requests and controls,
// the pixel viewer and the packet view, on the simulated board.
#include "scopetest.h"

#include "ancbuild.h"
#include "boardgateway.h"
#include "frameancview.h"
#include "framedatagrid.h"
#include "framedataheader.h"
#include "framedataview.h"
#include "framepixelviewer.h"
#include "kvColor.h"
#include "lineselectedit.h"
#include "settingsvmo.h"
#include "v210still.h"
#include "vidsignal.h"

#include <felmar.h>
#include <pontel.h>
#include <pontel_sim.h>

#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QLineEdit>
#include <QPixmap>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each test starts with the simulated clock at this value, so request times never depend on the
// machine's clock.
constexpr uint32_t kStartMs = 3000000;

struct Fields {
    long first, second;
    bool interlaced;
};

// Writes the process-wide signal globals that the headers and widgets read. They outlive a test,
// so SetUp and TearDown both put them back to zero.
void setFields(Fields f)
{
    g_vidSignalLineOffset = int32_t(f.first);
    g_vidSignalIOffset = int32_t(f.second);
    g_vidSignalInterlaced = f.interlaced;
}

// Shared state is global here: the simulated clock, the simulator's journal, the stored settings,
// the channel handle and the field offsets. Tests that need the board call open() themselves; the
// others run with the handle at 0.
class FrameData : public testing::Test {
protected:
    void SetUp() override
    {
        pontelSimSetTime(kStartMs);
        felmarSimReset();
        // lineRequests() reads from this journal, so it must have room for all that a test sends
        // before it counts.
        felmarSimSetJournalCapacity(64);
        // Settings persist between tests, so a `ccType` stored by one must not reach the next.
        QSettingsVmo().clear();
        g_dChanInt = 0;
        setFields({0, 0, false});
    }
    void TearDown() override
    {
        // Tests that never called open() leave the handle at 0 and have nothing to close. The
        // channel is closed before the simulator under it is reset.
        if (g_dChanInt)
            avClose(&g_dChanInt);
        felmarSimReset();
        pontelSimUseSystemClock();
        setFields({0, 0, false});
    }
    void open() { g_dChanInt = avOpen(1, 0xFFFF, 0, nullptr, 0, 0, 0); }
    // The line-data requests the board received, oldest first.
    static std::vector<MEDIACMD> lineRequests()
    {
        std::vector<MEDIACMD> out;
        // Walks the whole journal but keeps only line-data blocks, so other values exchanged with
        // the board do not disturb the tests' counts. Entries that can't be read are skipped.
        for (size_t i = 0; i < felmarSimJournalCount(); ++i) {
            FELMAR_SIM_BLOCK entry{};
            if (felmarSimJournalEntry(i, &entry) == 0 && entry.received.valueId == MCV_LINE_DATA)
                out.push_back(entry.received);
        }
        return out;
    }
    // One live tick 101 ms after the last.
    static void tick(QFrameDataWidget &w)
    {
        // The step is added to the current time, so ticks can follow any clock value a test has
        // set. It is long enough for updateData() to send again, while a second call without a
        // step sends nothing.
        pontelSimSetTime(vsyncGetCurMs() + 101);
        w.updateData();
    }
};

std::vector<unsigned short> words(std::initializer_list<std::pair<int, unsigned short>> set, int n = 1024)
{
    // The filler 0x200 is neither 0 nor 0x3FF, so only the words in `set` can take part in a flag
    // or preamble. Each index must be below n, as nothing checks it.
    std::vector<unsigned short> w(size_t(n), 0x200);
    for (auto [at, v] : set)
        w[size_t(at)] = v;
    return w;
}

TEST_F(FrameData, CellColoursFollowChangesZerosAndTheCount)
{
    QFrameDataView grid(nullptr);
    const QColor accent = DiscoverColor(255, false);
    std::vector<unsigned short> w(1024, 0);
    w[1] = 5;
    // The array holds 1024 words but the count says 1000, so cell 1000 is the first one outside
    // the data and takes the dark grey checked below.
    grid.setData(w.data(), true, 1000);
    EXPECT_EQ(grid.cells()[0]->m_color, accent);            // zero, as the new cell
    EXPECT_EQ(grid.cells()[1]->m_color, QColor(255, 0, 0)); // new non-zero word
    EXPECT_EQ(grid.cells()[1]->m_hexText, "0x0005");
    EXPECT_EQ(grid.cells()[1]->m_decText, "0005");
    EXPECT_EQ(grid.cells()[1000]->m_color, QColor(33, 33, 33));
    // Cell 1 goes from 5 to 0 here, which gives the dimmer accent; the same data sent once more is
    // no change, so the cell then returns to the full accent.
    w[1] = 0;
    grid.setData(w.data(), false, 1024);
    EXPECT_EQ(grid.cells()[0]->m_color, accent);                    // unchanged
    EXPECT_EQ(grid.cells()[1]->m_color, DiscoverColor(128, false)); // changed to zero
    EXPECT_FALSE(grid.showHex());
    grid.setData(w.data(), false, 1024);
    EXPECT_EQ(grid.cells()[1]->m_color, accent);
}

TEST_F(FrameData, FlagAndPreambleSequencesColourTheirCells)
{
    QFrameDataView grid(nullptr);
    ASSERT_EQ(grid.bitDepth(), -1); // no channel: 10-bit sequences
    // The sequences lie on every second word, because a component's samples are two apart in the
    // interleaved line. The flag 000 3FF 3FF is at 101, 103 and 105, the two identifier words at
    // 107 and 109 and the count word at 111; the preamble 3FF 000 000 is at 501, 503 and 505.
    const int p = 101;
    std::vector<unsigned short> w = words({{p, 0}, {p + 2, 0x3FF}, {p + 4, 0x3FF}, {501, 0x3FF}, {503, 0}, {505, 0}});
    grid.setData(w.data(), true, 1024);
    const auto looks = grid.cellLooks();
    const struct {
        int at;
        QColor background, text;
    } expected[] = {
        {p, Qt::darkGray, Qt::white},       {p + 2, Qt::darkGray, Qt::white},
        {p + 4, Qt::darkGray, Qt::white},   {p + 6, Qt::darkBlue, Qt::white},
        {p + 8, Qt::darkBlue, Qt::white},   {p + 10, Qt::darkMagenta, Qt::white},
        {501, QColor(255, 10, 10), Qt::black},
    };
    // The preamble colours only its first word, 501, while the flag colours all three of its own
    // and the three words that follow them in step.
    for (const auto &e : expected) {
        EXPECT_EQ(looks[e.at].background, e.background) << e.at;
        EXPECT_EQ(looks[e.at].text, e.text) << e.at;
    }
    // Cells between the flag's words and after the count word stay plain.
    for (int at : {p + 1, p + 3, p + 5, p + 7, p + 9, p + 11, p + 12, 503, 505})
        EXPECT_NE(looks[at].text, QColor(Qt::white)) << at;
    EXPECT_NE(looks[503].background, QColor(255, 10, 10));

    // The last four cells run no test: a flag starting there is not marked.
    std::vector<unsigned short> tail(1024, 0x200);
    // A flag starting at 1020 would need its third word at 1020 + 4 = 1024, one past the grid's
    // last cell.
    tail[1020] = 0;
    tail[1022] = 0x3FF;
    grid.setData(tail.data(), true, 1024);
    EXPECT_NE(grid.cellLooks()[1020].background, QColor(Qt::darkGray));
}

TEST_F(FrameData, EightBitBoardsMatchOnTwoFiftyFive)
{
    open();
    // The depth is scripted before the grid is made, so the grid sees 8 whenever it asks. The
    // full-scale word in both sequences then becomes 255, and 1023 no longer matches.
    scriptValue(MCV_BIT_DEPTH, 8);
    QFrameDataView grid(nullptr);
    EXPECT_EQ(grid.bitDepth(), 8);
    EXPECT_TRUE(grid.sequenceMatch(0, 255, 255));
    EXPECT_FALSE(grid.sequenceMatch(0, 1023, 1023));
    EXPECT_TRUE(grid.sequenceMatchIllegal(255, 0, 0));
}

TEST_F(FrameData, LabelsAndGroups)
{
    const struct {
        unsigned format, components;
        QStringList grid, header;
    } cases[] = {
        {1, 2, {"Cb-U", "Y0", "Cr-V", "Y1"}, {"Cb-U", "Y0", "Cr-V", "Y1"}},
        {0x1000, 2, {"Cb-U", "Y0", "Cr-V", "Y1"}, {"Cb-U", "Y0", "Cr-V", "Y1"}},
        {2, 2, {"Cr-V", "Y1", "Cb-U", "Y0"}, {"Cr-V", "Y1", "Cb-U", "Y0"}},
        {4, 3, {"R", "G", "B"}, {"B", "G", "R"}},
        {4, 4, {"R", "G", "B", "A"}, {"R", "G", "B", "A"}},
        {4, 2, {}, {"B", "G", "R"}},
        {16, 4, {"G", "B", "R", "G"}, {"G", "B", "R", "G"}},
        {0x10000000, 2, {"0", "1", "2", "3"}, {"0", "1", "2", "3"}},
        {7, 2, {}, {}},
    };
    // The grid and the header can differ for the same format: with format 4, three components read
    // R, G, B in the grid but B, G, R in the header, and two components give the grid no labels at
    // all. An unknown format such as 7 gives neither any.
    for (const auto &c : cases) {
        EXPECT_EQ(componentLabels(c.format, c.components, false), c.grid) << c.format;
        EXPECT_EQ(componentLabels(c.format, c.components, true), c.header) << c.format;
    }

    // Format 2 with two components: the header repeats the four labels and
    // the grid alternates its background every four cells.
    QFrameDataHeader header(QFrameDataHeader::ColumnHeader, 0, nullptr);
    // The arguments are components first, then format, the reverse of componentLabels().
    header.setPixelData(2, 2);
    header.setCount(8);
    EXPECT_EQ(header.cellTexts(), QStringList({"Cr-V", "Y1", "Cb-U", "Y0", "Cr-V", "Y1", "Cb-U", "Y0"}));
    QFrameDataView grid(nullptr);
    // Sets a different grouping first, so the check below also shows that a later call replaces
    // it.
    grid.setPixelData(3, 7);   // unknown format: groups of the component count
    grid.setPixelData(2, 2);
    const auto looks = grid.cellLooks();
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(looks[k].background, (k / 4) % 2 ? QColor(50, 50, 50) : QColor(Qt::black)) << k;
    // Back to groups of three: cell 3 is in group 3 / 3 = 1 and turns grey, whereas in groups of
    // four it was in group 0 and black.
    grid.setPixelData(3, 7);
    EXPECT_EQ(grid.cellLooks()[3].background, QColor(50, 50, 50));
    // Without labels the column header numbers its cells from the start.
    QFrameDataHeader numbers(QFrameDataHeader::ColumnHeader, 0, nullptr);
    numbers.setPixelData(2, 7);
    numbers.setStart(100);
    numbers.setCount(3);
    EXPECT_EQ(numbers.cellTexts(), QStringList({"100", "101", "102"}));
}

TEST_F(FrameData, RowHeaderLabelsFollowTheFields)
{
    const struct {
        Fields fields;
        long height;
        int start;
        bool block;
        QStringList labels;
        int row;
    } cases[] = {
        {{21, 584, true}, 1080, 584, false, {"584", "22", "585", "23"}, 1},
        {{21, 584, true}, 1080, 21, false, {"21", "584", "22", "585"}, 0},
        {{23, 336, true}, 576, 30, false, {"30", "343", "31", "344"}, 14},
        {{42, 42, false}, 720, 50, false, {"50", "51", "52", "53"}, 8},
        {{21, 584, true}, 1080, 584, true, {"0", "32", "64", "96"}, 1},
    };
    for (const auto &c : cases) {
        setFields(c.fields);
        QFrameDataHeader header(QFrameDataHeader::RowHeader, 1, nullptr);
        header.setFrameSize(1920, c.height);
        header.setCount(4);
        header.setBlockMode(c.block);
        header.setStart(c.start);
        EXPECT_EQ(header.cellTexts(), c.labels) << c.start;
        EXPECT_EQ(startRowForLine(c.start, c.height), c.row) << c.start;
    }
    // The packet view's grid counts 0 .. 256 whatever the field order.
    setFields({584, 21, true});
    // Nine rows of 32 columns, so the last label is 8 * 32 = 256.
    QFrameDataView block(32, 9, nullptr);
    EXPECT_EQ(block.rowHeader()->cellTexts(),
              QStringList({"0", "32", "64", "96", "128", "160", "192", "224", "256"}));
}

TEST_F(FrameData, FoundCellsTakeTheSearchColour)
{
    QFrameDataView grid(nullptr);
    // A run of 5 from column 30 passes the end of the row. Only the cells left in row 2 are
    // coloured; the rest does not carry on into row 3.
    grid.SetFoundData(2, 30, 5);
    for (QFrameData *cell : grid.cells()) {
        const bool found = cell->m_row == 2 && cell->m_column >= 30;
        EXPECT_EQ(cell->m_color == QColor(100, 160, 245), found) << cell->m_row << "," << cell->m_column;
    }
}

TEST_F(FrameData, LiveRequestsAskForTheSelectedRowsAtMostEveryPeriod)
{
    open();
    setFields({21, 584, true});
    QFrameDataWidget w(nullptr);
    w.setRange(1920, 1080);
    w.show();
    // Without valid input updateData() sends nothing, as the end of this test checks.
    w.setIsInputValid(true);
    w.startLineEdit()->setValue(584);
    w.startPixelEdit()->setValue(8);
    tick(w);
    w.updateData(); // within the period: nothing sent
    const std::vector<MEDIACMD> sent = lineRequests();
    ASSERT_EQ(sent.size(), 1u);
    const MEDIACMD &r = sent[0];
    EXPECT_EQ(r.command, uint32_t(MCMD_GET_VALUE));
    EXPECT_EQ(r.validMask, 0x10540u);
    // The request names a window, not the whole frame: the start pixel 8 goes in `value`, and the
    // rows run from `value2` to `value3`, 1 + 32 = 33.
    EXPECT_EQ(r.index, 32);
    EXPECT_EQ(r.value, 8);
    EXPECT_EQ(r.value2, 1);   // the first line of the second field is frame row 1
    EXPECT_EQ(r.value3, 33);
    // The size offered is still that of the whole-frame buffer: two 16-bit words for each pixel
    // plus 76 bytes, here 8294476.
    EXPECT_EQ(r.size, 4u * 1920 * 1080 + 76);
    EXPECT_EQ(w.samplesPerPixel(), 2);
    // The grid's 32 words cover 32 / 2 = 16 pixels, so the last start that keeps the window inside
    // the line is 1920 - 16 = 1904.
    EXPECT_EQ(w.startPixelEdit()->maximum(), 1904);
    EXPECT_EQ(w.dataView()->rowHeader()->cellTexts().first(), "584");

    // The clock may wrap between two requests.
    pontelSimSetTime(0xFFFFFFF0u);
    w.updateData();
    // In unsigned 32-bit arithmetic 0x60 - 0xFFFFFFF0 is 0x70, or 112 ms, so the period has passed
    // although the clock reads lower. A signed or widened difference would hold the request back.
    pontelSimSetTime(0x60);
    w.updateData();
    EXPECT_EQ(lineRequests().size(), 3u);

    // No valid input: nothing asked.
    w.setIsInputValid(false);
    tick(w);
    EXPECT_EQ(lineRequests().size(), 3u);
}

TEST_F(FrameData, BuffersFollowTheFrameSizeAndTheFrozenFetchStaysInside)
{
    open();
    QFrameDataWidget w(nullptr);
    w.setRange(720, 486);
    w.show();
    w.setIsInputValid(true);
    tick(w);
    EXPECT_EQ(w.blockBytes(), 4u * 720 * 486 + 76);
    w.setRange(1920, 1080);
    // The new range takes effect on the buffer with the next update, so the size is checked after
    // a tick.
    tick(w);
    EXPECT_EQ(w.blockBytes(), 4u * 1920 * 1080 + 76);
    EXPECT_EQ(w.samples().size(), 2u * 1920 * 1080);

    // A frozen view fetches the whole frame once, so that it can be scrolled and searched without
    // the board: the request now carries the full width and height instead of the 32-row window.
    w.onFreeze();
    tick(w);
    const MEDIACMD frozen = lineRequests().back();
    EXPECT_EQ(frozen.validMask, 0x10000u);
    EXPECT_EQ(frozen.index, 1920);
    EXPECT_EQ(frozen.value3, 1080);
    // The size told to the board must equal the buffer's, or the answer could be longer than the
    // memory behind it.
    EXPECT_EQ(frozen.size, w.blockBytes());
    const size_t before = lineRequests().size();
    tick(w);
    EXPECT_EQ(lineRequests().size(), before); // frozen: one fetch until Thaw
}

TEST_F(FrameData, FreezeAndThawSwitchCaptionDecoding)
{
    open();
    const struct {
        int ccType;
        int value, value3;
    } cases[] = {{0, 1, 0}, {3, 3, 1}};
    for (const auto &c : cases) {
        setIntViremo("ccType", c.ccType);
        // Cleared before the widget is built, so the count of exactly two sets below would also
        // catch one sent by the constructor.
        felmarSimJournalClear();
        QFrameDataWidget w(nullptr);
        w.onFreeze();
        EXPECT_TRUE(w.isFrozen());
        // The same slot freezes and thaws, so the second call undoes the first.
        w.onFreeze();
        const std::vector<MEDIACMD> sets = setsReceived(MCV_CAPTION_DECODE);
        ASSERT_EQ(sets.size(), 2u);
        EXPECT_EQ(sets[0].validMask, 0x440u);
        EXPECT_EQ(sets[0].value, 1);
        EXPECT_EQ(sets[0].value3, 0);
        // Freezing sends 1 and 0 whatever the setting; thawing sends what `ccType` calls for, so 3
        // comes back as value 3 with value3 1.
        EXPECT_EQ(sets[1].value, c.value);
        EXPECT_EQ(sets[1].value3, c.value3);
    }
}

TEST_F(FrameData, FieldGapJumpSkipsTheLinesBetweenTheFields)
{
    setFields({21, 584, true});
    QFrameDataWidget w(nullptr);
    w.setRange(1920, 1080);
    w.startLineEdit()->setValue(584);
    // The slot is called by hand after each setValue(), in the order a user would step: the
    // starting line first, then one line down.
    w.onStartLineChanged(584);
    w.startLineEdit()->setValue(583);
    w.onStartLineChanged(583); // stepping down into the gap
    // The jump follows the direction and not the nearer edge: 583 is one line from 584, yet it
    // lands on 539, and 540 is one line from 539, yet it lands on 584.
    EXPECT_EQ(w.startLineEdit()->value(), 539);
    w.startLineEdit()->setValue(540);
    w.onStartLineChanged(540); // stepping up into it
    EXPECT_EQ(w.startLineEdit()->value(), 584);
}

TEST_F(FrameData, KeyStepsStayInsideTheLineRange)
{
    setFields({21, 21, false});
    QFrameDataWidget w(nullptr);
    w.setRange(1920, 1080);
    w.startLineEdit()->setValue(21);
    EXPECT_FALSE(w.processLineChange(false, Qt::NoModifier));
    // Shift with Alt moves 50 lines, 21 + 50 = 71; Alt alone moves 10 pixels, from 0 to 10.
    EXPECT_TRUE(w.processLineChange(true, Qt::ShiftModifier | Qt::AltModifier));
    EXPECT_EQ(w.startLineEdit()->value(), 71);
    EXPECT_TRUE(w.processPixelChange(true, Qt::AltModifier));
    EXPECT_EQ(w.startPixelEdit()->value(), 10);
}

TEST_F(FrameData, SearchFindsPatternsAndClampsTheDisplay)
{
    open();
    QFrameDataWidget w(nullptr);
    w.setRange(64, 20);
    w.show();
    w.setIsInputValid(true);
    tick(w);
    // The tick has to allocate the buffer before the test can write samples into it.
    ASSERT_GT(w.blockBytes(), 0u);
    // Writes straight into the buffer that onSearch() reads, so the patterns are known exactly. No
    // tick follows until the range changes, as an update could bring in new data.
    auto &samples = const_cast<std::vector<unsigned short> &>(w.samples());
    std::fill(samples.begin(), samples.end(), 0x200);
    // A lone 3FF before the sequence must not hide it.
    samples[40] = 0x3FF;
    samples[41] = 0x3FF;
    samples[42] = 0;
    samples[43] = 0;
    // The match begins at sample 41: the attempt at 40 fails on its second word, and the search
    // must try again from 41 and not from the word after. The display then starts at the match, so
    // cells 0 to 2 are samples 41 to 43 and cell 3 is outside it.
    w.searchEdit()->setText("3FF 000 000");
    w.onSearch();
    EXPECT_EQ(w.dataView()->cells()[0]->m_value, 0x3FF);
    EXPECT_EQ(w.dataView()->cells()[2]->m_value, 0);
    EXPECT_EQ(w.dataView()->cells()[0]->m_color, QColor(100, 160, 245));
    EXPECT_EQ(w.dataView()->cells()[2]->m_color, QColor(100, 160, 245));
    EXPECT_NE(w.dataView()->cells()[3]->m_color, QColor(100, 160, 245));

    // Past 2 x width x (height - 16) words the display start is capped and
    // the match is marked where it lies.
    samples[40] = samples[41] = 0x200;
    const size_t at = 600;
    samples[at] = 0x111;
    samples[at + 1] = 0x222;
    w.searchEdit()->setText("111 222");
    w.onSearch();
    // 2 * 64 * 4 = 512, which leaves the match at sample 600 in cell 600 - 512 = 88 and not in
    // cell 0.
    const long cap = 2 * 64 * (20 - 16);
    const long offset = long(at) - cap;
    const QFrameData *first = w.dataView()->cells()[int(offset)];
    EXPECT_EQ(first->m_value, 0x111);
    EXPECT_EQ(first->m_color, QColor(100, 160, 245));

    // A frame shorter than 16 lines caps the display at its first word.
    w.setRange(64, 8);
    // The tick brings the buffer to the new range, 2 * 64 * 8 = 1024 words, and must come before
    // the samples are filled in.
    tick(w);
    auto &small = const_cast<std::vector<unsigned short> &>(w.samples());
    ASSERT_EQ(small.size(), 1024u);
    std::fill(small.begin(), small.end(), 0);
    // Here height - 16 is negative, so the cap has to stop at 0. With the display starting at word
    // 0, the last word falls in the last of the 1024 cells.
    small[1023] = 0x155;
    w.searchEdit()->setText("155");
    w.onSearch();
    EXPECT_EQ(w.dataView()->cells()[1023]->m_value, 0x155);
    EXPECT_EQ(w.dataView()->cells()[1023]->m_color, QColor(100, 160, 245));
}

TEST_F(FrameData, ShowAncLeavesOnlyResetAndTheBox)
{
    QFrameDataWidget w(nullptr);
    w.resize(1600, 900);
    w.show();
    const QList<QWidget *> before = w.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // The widget is already shown, which matters because isVisible() is false for any child of a
    // hidden parent, and the checks below would prove nothing.
    w.findChild<QCheckBox *>()->click();
    EXPECT_TRUE(w.showsAnc());
    int visible = 0;
    // Only direct children are counted, so what lies inside the scroll area does not add to the
    // three.
    for (QWidget *child : w.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            ++visible;
    EXPECT_FALSE(w.startLineEdit()->isVisible());
    EXPECT_FALSE(w.searchEdit()->isVisible());
    EXPECT_FALSE(w.columnHeader()->isVisible());
    EXPECT_TRUE(w.ancView()->isVisible());
    EXPECT_FALSE(w.dataView()->isVisible());
    EXPECT_EQ(visible, 3); // Reset, the box and the scroll area
    Q_UNUSED(before);
}

TEST_F(FrameData, PacketViewShowsTheSimulatorsPackets)
{
    open();
    QFrameDataWidget w(nullptr);
    w.setRange(1920, 1080);
    w.resize(1600, 900);
    w.show();
    w.setIsInputValid(true);
    // Ticked before the first update, so the requests checked below are those of the packet view.
    w.findChild<QCheckBox *>()->click();
    // The board answers once its engine has made the clock's frame.
    for (int k = 0; k < 20 && w.ancView()->packets().isEmpty(); ++k) {
        // Each round makes one frame, waits for the simulator to settle and only then asks. The
        // loop ends at the first packets, or after 20 rounds so that a silent board fails the test
        // instead of hanging it.
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
        tick(w);
    }
    ASSERT_FALSE(lineRequests().empty());
    const MEDIACMD r = lineRequests().back();
    // The packet view adds one bit to the mask of the ordinary live request.
    EXPECT_EQ(r.validMask, 0x10540u | 0x200000u);
    EXPECT_EQ(r.value, 0);
    ASSERT_FALSE(w.ancView()->packets().isEmpty());
    for (const ANCData &p : w.ancView()->packets())
        EXPECT_NE(p.m_name, "Not SMPTE 436") << p.m_did.toStdString() << "/" << p.m_sdid.toStdString();
    w.ancView()->onRowClicked(0);
    // Pictures are written only when this variable names a directory; a normal run leaves no
    // files.
    const QString shots = qEnvironmentVariable("VIREMO_E2E_SHOTS");
    if (!shots.isEmpty())
        w.grab().save(QDir(shots).filePath("packet-view.png"));
}

TEST_F(FrameData, PacketViewDetailsAndActivity)
{
    QFrameAncView view(QRect(0, 0, 1200, 500), nullptr);
    // A fixed source makes the timecode shown in the details predictable.
    view.setTimecodeSource([] { return QStringLiteral("01:00:00:00"); });
    const ancbuild::Words good = ancbuild::structured({{9, 0x61, 0x01, ancbuild::cdp(2)}, {11, 0x41, 0x05, ancbuild::afd(8)}});
    view.setData(good.data(), good.size(), uint32_t(good.size()), 0x20000, 0);
    ASSERT_EQ(view.packets().size(), 2);
    EXPECT_EQ(view.packets()[0].m_status, "Ok");
    EXPECT_EQ(view.table()->item(0, 4)->text(), "Field 1 / Line 9");
    EXPECT_EQ(view.table()->item(0, 2)->text(), "Active");
    view.onRowClicked(0, 0);
    EXPECT_TRUE(view.detailText("Exp/Act Checksum: ").startsWith("Exp/Act Checksum: "));
    EXPECT_EQ(view.detailText("timecode"), "01:00:00:00");
    EXPECT_EQ(view.detailText("activity"), "Active");
    EXPECT_EQ(view.grid()->cells()[16]->m_value, 0x61); // the record's DID word

    // A copy of a row keeps its own words.
    ANCData copy = view.packets()[0];
    view.clear();
    EXPECT_EQ(copy.m_payload[16], 0x61);

    // Missing from one update: Stale; two activity steps later Inactive.
    view.setData(good.data(), good.size(), uint32_t(good.size()), 0x20000, 0);
    // Selects the second row, so the details must follow that packet as it goes stale while the
    // table's row does the same.
    view.onRowClicked(1, 0);
    const ancbuild::Words one = ancbuild::structured({{9, 0x61, 0x01, ancbuild::cdp(2, false)}});
    view.setData(one.data(), one.size(), uint32_t(one.size()), 0x20000, 0);
    EXPECT_EQ(view.packets()[0].m_status, "Error");
    EXPECT_EQ(view.table()->item(1, 2)->text(), "Stale");
    EXPECT_EQ(view.detailText("activity"), "Stale");
    view.checkActivePackets();
    view.checkActivePackets();
    EXPECT_EQ(view.table()->item(1, 2)->text(), "Inactive");
    EXPECT_EQ(view.detailText("activity"), "Inactive");

    // Unrecognised flags end the call: nothing turns stale.
    view.setData(one.data(), one.size(), uint32_t(one.size()), 0, 0);
    // The row of the missing packet was kept as well: the last data held one packet, yet two are
    // still listed.
    EXPECT_EQ(view.packets().size(), 2);
}

TEST_F(FrameData, PixelViewerColumnsAndInvalidColours)
{
    const struct {
        unsigned spp;
        double columns;
    } cases[] = {{2, 16}, {1, 32}};
    // The block is 32 words wide, so the number of pixels across is 32 divided by the samples per
    // pixel.
    for (const auto &c : cases) {
        QFramePixelViewer viewer(QSize(32, 32), nullptr);
        viewer.resize(320, 320);
        std::vector<unsigned short> s(32 * 32, 0x200);
        viewer.setData(s.data(), c.spp, 1);
        EXPECT_DOUBLE_EQ(viewer.columns(), c.columns);
        ASSERT_NE(viewer.pixmap(), nullptr);
    }
    // Luma far above white makes a colour out of range: the cell is not
    // clipped to white.
    QFramePixelViewer viewer(QSize(32, 32), nullptr);
    viewer.resize(320, 320);
    std::vector<unsigned short> s(32 * 32, 0x200);
    s[1] = 1019; // Y of pixel 0 above 940
    s[3] = 502;
    viewer.setData(s.data(), 2, 1);
    // In a 320-pixel viewer with 16 columns and 32 rows each cell is 20 by 10, so (10, 5) is the
    // middle of pixel 0 and (30, 5) that of pixel 1. Its luma 502 with neutral chroma is about
    // half grey.
    const QImage image = viewer.pixmap()->toImage();
    EXPECT_NE(image.pixelColor(10, 5), QColor(255, 255, 255));
    EXPECT_NE(image.pixelColor(30, 5), QColor(0, 0, 0)); // pixel 1 is a valid grey
}

} // namespace

namespace {

// Row r, pixel c of the colour still: chroma constant along a row, so that
// no chroma interpolation of the outside converter matters.
uint16_t colourSample(int row, int k)
{
    const int pixel = k / 2;
    // Words run Cb, Y, Cr, Y. The values stay within the legal range, so that no clipping enters
    // the comparison: over 48 by 32 pixels luma goes from 300 to 300 + 310 + 141 = 751, Cb stays
    // within 80 of 512 and Cr within 90.
    switch (k % 4) {
    case 0: return uint16_t(512 + (row % 5 - 2) * 40);            // Cb
    case 2: return uint16_t(512 + (row % 7 - 3) * 30);            // Cr
    default: return uint16_t(300 + row * 10 + pixel * 3);         // Y
    }
}

TEST_F(FrameData, PixelViewerColoursMatchAnOutsideConversion)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    // A missing tool fails the test rather than skipping it.
    ASSERT_FALSE(ffmpeg.isEmpty()) << "ffmpeg is needed to check the colours";
    // 48 pixels of v210 fill exactly 128 bytes, the format's line alignment, so the rows need no
    // padding.
    constexpr int kWidth = 48, kHeight = 32;
    const QString still = QDir::temp().filePath("colours.v210");
    const QString rgb = QDir::temp().filePath("colours.rgb");
    ASSERT_TRUE(v210::write(still, kWidth, kHeight, colourSample));
    QProcess p;
    // The matrix and both ranges are spelled out, so that ffmpeg converts BT.709 video levels to
    // full-range RGB and does not choose defaults by picture size.
    p.start(ffmpeg, {"-v", "error", "-y", "-f", "v210", "-video_size", "48x32", "-i", still, "-vf",
                     "scale=in_color_matrix=bt709:in_range=tv:out_range=pc:flags=accurate_rnd+full_chroma_int+bitexact,"
                     "format=rgb24",
                     "-f", "rawvideo", rgb});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile file(rgb);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray outside = file.readAll();
    ASSERT_EQ(outside.size(), kWidth * kHeight * 3);

    // The block the line-data view would fetch: 32 words of each row.
    std::vector<unsigned short> block(32 * 32);
    // Takes the same samples as the still's first 16 pixels of each row, 32 words at two per
    // pixel; the other 32 pixels of the still are not compared.
    for (int r = 0; r < 32; ++r)
        for (int k = 0; k < 32; ++k)
            block[size_t(r * 32 + k)] = colourSample(r, k);
    QFramePixelViewer viewer(QSize(32, 32), nullptr);
    viewer.resize(320, 320);
    viewer.setData(block.data(), 2, 1);
    const QImage image = viewer.pixmap()->toImage();
    int worst = 0;
    for (int r = 0; r < 32; ++r) {
        for (int c = 0; c < 16; ++c) {
            const QColor ours = image.pixelColor(c * 20 + 10, r * 10 + 5);
            // The outside picture is 48 pixels wide, so its rows are stepped by kWidth even though
            // only 16 columns are read.
            const auto *theirs = reinterpret_cast<const uint8_t *>(outside.constData()) + (r * kWidth + c) * 3;
            worst = std::max({worst, std::abs(ours.red() - theirs[0]), std::abs(ours.green() - theirs[1]),
                              std::abs(ours.blue() - theirs[2])});
            // One level of difference is allowed for rounding in the two conversions.
            EXPECT_LE(std::abs(ours.red() - theirs[0]), 1) << r << "," << c;
            EXPECT_LE(std::abs(ours.green() - theirs[1]), 1) << r << "," << c;
            EXPECT_LE(std::abs(ours.blue() - theirs[2]), 1) << r << "," << c;
        }
    }
    // Keeps the largest difference in the test report, which shows how close a passing run came to
    // the limit.
    RecordProperty("worst", worst);
    const QString shots = qEnvironmentVariable("VIREMO_E2E_SHOTS");
    if (!shots.isEmpty())
        viewer.grab().save(QDir(shots).filePath("pixel-viewer.png"));
}

} // namespace
