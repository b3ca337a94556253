// The front panel's scope menu against a fake main window.
#include "fakepanelhost.h"
#include "fpmenuscope.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The menu with its host and an image of four rows of 20 characters. host is declared before menu,
// which takes its address, so it is built first and destroyed last.
struct Panel {
    FakePanelHost host;
    CFPMenuScope menu{&host};
    char image[80];

    explicit Panel(std::vector<uint32_t> types)
    {
        // The layout has to be in the host before the first draw, and the image cleared, since the
        // array starts with undefined contents.
        host.setLayout(std::move(types));
        CFPMenuScope::clearLCD(image);
        draw();
    }
    void draw() { menu.drawMenu(image); }
    // The length is passed because the image has no terminating null to rely on.
    std::string text() const { return std::string(image, 80); }
    std::string row(int r) const { return std::string(image + 20 * r, 20); }
    QString brackets() const { return CFPMenuScope::bracketText(image); }
    // A key then a pass, as the thread does it.
    void key(void (CFPMenuScope::*op)())
    {
        (menu.*op)();
        // The tests read the image, so the key's effect has to be drawn before they look.
        draw();
    }
};

} // namespace

// A code is four characters wide, padded as in "ptp ", and four blanks for a type that has none.
// 0x1000001 gives blanks although 1 gives "pict", so the high bits are not masked off.
TEST(FPMenuScope, CodesOfDrawTypes)
{
    const std::pair<uint32_t, const char *> cases[] = {
        {1, "pict"},  {254, "pict"}, {3, "wave"},  {5, "wave"},   {17, "ptp "},   {132, "ahis"},
        {0x20000, "awav"}, {0x40000, "awav"}, {8, "data"}, {9, "    "}, {0, "    "}, {0x1000001, "    "},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(CFPMenuScope::scopeCode(c.first), c.second) << c.first;
}

// The text ends at the first '>' from position 2 on and starts after the '<' before it: "<<x>"
// gives "x", not "<x".
TEST(FPMenuScope, BracketText)
{
    struct Case {
        const char *image;
        const char *text;
    } const cases[] = {
        {"<pict> vect", "pict"},
        {" vect <wave>", "wave"},
        {"ab>cd", "ab"},        // no '<': from position 0
        {">x<y>", "y"},         // a '>' before position 2 does not count
        {"<a>b", "a"},
        {"no brackets", ""},
        {"<<x>", "x"},
    };
    for (const Case &c : cases) {
        char image[80];
        CFPMenuScope::clearLCD(image);
        // Copied without its terminating null, so the image goes on after the text as clearLCD
        // left it.
        std::memcpy(image, c.image, std::strlen(c.image));
        EXPECT_EQ(CFPMenuScope::bracketText(image), QString(c.text)) << c.image;
    }
}

// A code's cell is six characters wide with room for its brackets, so cells start at 0, 6 and 12,
// and the count stands at 18. Six panels fill three cells in both rows; two panels stay in row 0.
TEST(FPMenuScope, MainScreenPlacesCodesByCount)
{
    Panel six({1, 2, 3, 4, 6, 7});
    EXPECT_EQ(six.row(0), "<pict> vect  wave 6 ");
    EXPECT_EQ(six.row(1), " wrgb  hist  gamu   ");
    Panel three({12, 130, 131});
    EXPECT_EQ(three.row(0), "<stat>            3 ");
    EXPECT_EQ(three.row(1), " apha               ");
    Panel two({8, 0x40000});
    EXPECT_EQ(two.row(0), "<data> awav       2 ");
}

// Incrementing along row 0 of six panels goes through columns 0, 1 and 2 and then to the count.
// There nextItem and prevItem ask the host for another count and wrap at the ends: 6 goes to 1,
// and 1 to 6.
TEST(FPMenuScope, CountCycleFromTheSelector)
{
    Panel p({1, 2, 3, 4, 6, 7});
    p.key(&CFPMenuScope::incrementItem);
    EXPECT_EQ(p.brackets(), "vect");
    p.key(&CFPMenuScope::incrementItem);
    EXPECT_EQ(p.brackets(), "wave");
    p.key(&CFPMenuScope::incrementItem);
    EXPECT_EQ(p.menu.mode(), CFPMenuScope::Count);
    EXPECT_EQ(p.text().substr(17, 3), "<6>");
    p.key(&CFPMenuScope::nextItem);
    EXPECT_EQ(p.host.countWrites, std::vector<uint32_t>({1}));
    // The main window follows; then prev goes from 1 to 6.
    p.host.setLayout({1});
    // key() draws only after its operation, so this pass shows the menu the new layout before
    // prevItem acts on it.
    p.draw();
    p.key(&CFPMenuScope::prevItem);
    EXPECT_EQ(p.host.countWrites, std::vector<uint32_t>({1, 6}));
    // Decrement leaves the count for the last column.
    p.host.setLayout({1, 2, 3, 4});
    p.draw();
    p.key(&CFPMenuScope::incrementItem);
    p.key(&CFPMenuScope::incrementItem);
    EXPECT_EQ(p.menu.mode(), CFPMenuScope::Count);
    // Four panels stand two by two, so the last column is 1 here, where six panels would have 2.
    p.key(&CFPMenuScope::decrementItem);
    EXPECT_EQ(p.menu.mode(), CFPMenuScope::Normal);
    EXPECT_EQ(p.menu.column(), 1u);
}

// The count is reached from row 0 only: from (0, 1) the first increment goes to (1, 1) and the
// second changes nothing.
TEST(FPMenuScope, FourPanelsRowOneStaysAtColumnOne)
{
    Panel p({1, 2, 3, 4});
    p.key(&CFPMenuScope::nextItem);
    p.key(&CFPMenuScope::incrementItem);
    p.key(&CFPMenuScope::incrementItem);
    EXPECT_EQ(p.menu.mode(), CFPMenuScope::Normal);
    EXPECT_EQ(p.menu.column(), 1u);
    EXPECT_EQ(p.menu.row(), 1u);
    EXPECT_EQ(p.brackets(), "wrgb");
}

TEST(FPMenuScope, PickOnPageTwoStoresTypeAndEmitsOnce)
{
    Panel p({1, 2, 3, 4, 6, 7});
    // The spy has to be attached before the pick, as it records only what is emitted from then on.
    QSignalSpy histo(&p.menu, &CFPMenuScope::showAudHisto);
    p.key(&CFPMenuScope::nextItem);
    p.key(&CFPMenuScope::incrementItem); // (1, 1)
    p.key(&CFPMenuScope::previousMenu);  // selector page 1
    EXPECT_EQ(p.row(0), "  select scope      ");
    EXPECT_EQ(p.brackets(), "picture");
    // To the arrow: (0,0) -> (1,0) -> arrow.
    p.key(&CFPMenuScope::incrementItem);
    EXPECT_EQ(p.brackets(), "vector");
    p.key(&CFPMenuScope::incrementItem);
    EXPECT_EQ(p.menu.mode(), CFPMenuScope::Arrow);
    p.key(&CFPMenuScope::clickItem);
    EXPECT_EQ(p.menu.state(), CFPMenuScope::SelectorPage2);
    p.key(&CFPMenuScope::nextItem);
    p.key(&CFPMenuScope::incrementItem);
    EXPECT_EQ(p.brackets(), "au hist");
    p.key(&CFPMenuScope::clickItem);
    EXPECT_EQ(p.menu.state(), CFPMenuScope::MainScreen);
    ASSERT_EQ(p.host.storedTypes.size(), 1u);
    EXPECT_EQ(p.host.storedTypes[0], std::make_tuple(1, 1, 132));
    ASSERT_EQ(histo.count(), 1);
    EXPECT_EQ(histo.at(0).at(0).toInt(), 1);
    EXPECT_EQ(histo.at(0).at(1).toInt(), 1);
    // A further pass must not repeat the signal, since the panel thread keeps drawing.
    p.draw();
    EXPECT_EQ(histo.count(), 1);
}

TEST(FPMenuScope, PicksOfPageOneAndTwoStoreTheirTypes)
{
    // Increments move right and nexts move down in a selector page of two columns by three rows.
    // {1, 1, 2, 7} goes one right and two down on page 1 and picks type 7.
    struct Case {
        int page;
        int increments, nexts;
        int type;
    } const cases[] = {
        {1, 0, 0, 1}, {1, 1, 0, 2}, {1, 0, 1, 3}, {1, 1, 1, 4}, {1, 0, 2, 6}, {1, 1, 2, 7},
        {2, 0, 0, 12}, {2, 1, 0, 130}, {2, 0, 1, 131}, {2, 1, 1, 132}, {2, 0, 2, 0x40000},
        {2, 1, 2, -1}, // "au metr" has no brackets: nothing changes
    };
    for (const Case &c : cases) {
        Panel p({1, 2});
        p.key(&CFPMenuScope::previousMenu);
        // Page 2 is reached through the arrow: one increment to the right column, one more to the
        // arrow, then a click. The case's own moves start from the top left of the new page.
        if (c.page == 2) {
            p.key(&CFPMenuScope::incrementItem);
            p.key(&CFPMenuScope::incrementItem);
            p.key(&CFPMenuScope::clickItem);
        }
        for (int i = 0; i < c.increments; ++i)
            p.key(&CFPMenuScope::incrementItem);
        for (int i = 0; i < c.nexts; ++i)
            p.key(&CFPMenuScope::nextItem);
        p.key(&CFPMenuScope::clickItem);
        if (c.type < 0) {
            EXPECT_TRUE(p.host.storedTypes.empty());
            continue;
        }
        ASSERT_EQ(p.host.storedTypes.size(), 1u) << c.type;
        EXPECT_EQ(std::get<2>(p.host.storedTypes[0]), c.type);
    }
}

TEST(FPMenuScope, WaveformSettingsReadTheirPanel)
{
    Panel p({1, 2, 3, 4, 6, 7});
    p.key(&CFPMenuScope::incrementItem);
    p.key(&CFPMenuScope::incrementItem);
    EXPECT_EQ(p.brackets(), "wave");
    // The recorded queries are static and so shared by all hosts; clearing them here leaves only
    // those of the click and the draw after it.
    FakePanelHost::queries.clear();
    p.key(&CFPMenuScope::clickItem);
    ASSERT_NE(p.menu.settingsMenu(), nullptr);
    EXPECT_EQ(p.menu.settingsMenu()->title(), "wave ");
    std::vector<unsigned int> ids;
    for (const MenuValueCall &q : FakePanelHost::queries) {
        ids.push_back(q.id);
        EXPECT_EQ(q.column, 2);
        EXPECT_EQ(q.row, 0);
    }
    // The comparison is exact, so the order counts, and an id asked again by the draw would fail
    // it.
    EXPECT_EQ(ids, std::vector<unsigned int>({201, 302, 305, 303, 3, 5}));
    EXPECT_EQ(p.row(0), "Graticule " " " "    False");
    for (int i = 0; i < 4; ++i)
        p.key(&CFPMenuScope::nextItem);
    // A settings row is a name of 10 characters, one character between, and a value set to the
    // right in 9. The middle one, at position 10, is left out of this comparison.
    EXPECT_EQ(p.row(0).substr(0, 10) + p.row(0).substr(11), "Scale Type  DIGITAL");
    // Back returns to the main screen.
    p.key(&CFPMenuScope::previousMenu);
    EXPECT_EQ(p.menu.state(), CFPMenuScope::MainScreen);
}

TEST(FPMenuScope, SettingsOfEveryCodeHaveTheirTitleAndRows)
{
    // Type, title and number of items. Titles are five characters wide, unlike the four of the
    // main screen's codes: "hist" there is "histo" here.
    const std::tuple<uint32_t, const char *, size_t> cases[] = {
        {1, "pict ", 5},  {2, "vect ", 8},  {3, "wave ", 7},  {4, "wrgb ", 6},
        {6, "histo", 2},  {7, "gamut", 18}, {12, "stat ", 1}, {130, "avect", 3},
        {131, "aphas", 1}, {132, "ahist", 4}, {0x40000, "awave", 2},
    };
    for (const auto &c : cases) {
        Panel p({std::get<0>(c)});
        p.key(&CFPMenuScope::clickItem);
        ASSERT_NE(p.menu.settingsMenu(), nullptr) << std::get<1>(c);
        EXPECT_EQ(p.menu.settingsMenu()->title(), std::get<1>(c));
        EXPECT_EQ(p.menu.settingsMenu()->items().size(), std::get<2>(c));
    }
    // A data panel has a code but no settings, so the click leaves the main screen as it was.
    Panel data({8});
    data.key(&CFPMenuScope::clickItem);
    EXPECT_EQ(data.menu.settingsMenu(), nullptr);
    EXPECT_EQ(data.row(0), "<data>            1 ");
}

TEST(FPMenuScope, ChromaticityTriangleAndHistogramScaleSteps)
{
    Panel gamut({7});
    gamut.key(&CFPMenuScope::clickItem);
    for (int i = 0; i < 5; ++i)
        gamut.key(&CFPMenuScope::nextItem);
    EXPECT_EQ(gamut.row(0).substr(0, 10), "Trngl ACES");
    // Cleared after the moves to the item, so that the one set counted below comes from the
    // increment alone.
    FakePanelHost::sets.clear();
    gamut.key(&CFPMenuScope::incrementItem);
    ASSERT_EQ(FakePanelHost::sets.size(), 1u);
    EXPECT_EQ(FakePanelHost::sets[0].id, 605u);

    Panel hist({132});
    hist.key(&CFPMenuScope::clickItem);
    hist.key(&CFPMenuScope::nextItem);
    hist.key(&CFPMenuScope::nextItem);
    FakePanelHost::sets.clear();
    // Five steps go once round the five values: the first set is 1, so the item stood at 0, and
    // after 4 it wraps to 0.
    for (int i = 0; i < 5; ++i)
        hist.key(&CFPMenuScope::incrementItem);
    std::vector<int> values;
    for (const MenuValueCall &s : FakePanelHost::sets) {
        EXPECT_EQ(s.id, 1003u);
        values.push_back(s.value);
    }
    EXPECT_EQ(values, std::vector<int>({1, 2, 3, 4, 0}));
}
