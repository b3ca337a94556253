// Setting items and settings menus of the front panel.
#include "fakepanelhost.h"
#include "fpmenuitemarray.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string drawn(const CFPSettingItem &item)
{
    // The dots show which columns drawItem leaves untouched; the row has 20 columns, and the last
    // byte is the terminator.
    char row[21] = "....................";
    item.drawItem(row);
    return std::string(row, 20);
}

// Rows lie end to end without terminators, so row 2 starts at byte 40.
std::string rowOf(const char *image, int row)
{
    return std::string(image + 20 * row, 20);
}

} // namespace

TEST(FPSettingItem, SwitchShowsStateTogglesAndSendsIt)
{
    FakePanelHost host;
    FakePanelHost::answers[201] = 1;
    CFPSettingItem item(201, "Graticule ", &FakePanelHost::fakeBool);
    item.setXY(2, 1);
    EXPECT_EQ(drawn(item), "Graticule " " " "     True");
    item.incrementItem();
    EXPECT_EQ(drawn(item), "Graticule " " " "    False");
    ASSERT_FALSE(FakePanelHost::sets.empty());
    // The call carries the position given to setXY, and the state 1 read from the host has flipped
    // to 0.
    EXPECT_EQ(FakePanelHost::sets.back(), (MenuValueCall{201, 2, 1, 0}));
    item.decrementItem();
    EXPECT_EQ(FakePanelHost::sets.back(), (MenuValueCall{201, 2, 1, 1}));
}

// Numbers stay within 0..100 and the display shows what was sent.
TEST(FPSettingItem, NumberClampsAndShowsTheValueSent)
{
    // One step is 10, and the result is clamped: 95 up gives 105, sent as 100. A start outside the
    // range is clamped before the step, so 150 down sends 90 and not 100, and -7 up sends 10 and
    // not 3.
    struct Case {
        int start;
        bool up;
        int sent;
        const char *shows;
    } const cases[] = {
        {95, true, 100, "    100"}, {100, true, 100, "    100"}, {5, false, 0, "      0"},
        {0, false, 0, "      0"},   {41, true, 51, "     51"},  {41, false, 31, "     31"},
        {150, false, 90, "     90"}, {-7, true, 10, "     10"},
    };
    for (const Case &c : cases) {
        // A new host per case empties the logs, so exactly one set is expected, even at a limit
        // where the value stays the same.
        FakePanelHost host;
        FakePanelHost::answers[3] = c.start;
        CFPSettingItem item(3, "Intensity ", 100, &FakePanelHost::fakeInt);
        item.setXY(0, 1);
        c.up ? item.incrementItem() : item.decrementItem();
        ASSERT_EQ(FakePanelHost::sets.size(), 1u) << c.start;
        EXPECT_EQ(FakePanelHost::sets[0], (MenuValueCall{3, 0, 1, c.sent})) << c.start;
        // The value is right-aligned in the last seven columns; column 12, between the two checked
        // parts, is left out.
        EXPECT_EQ(drawn(item).substr(13), c.shows) << c.start;
        EXPECT_EQ(drawn(item).substr(0, 12), "Intensity   ") << c.start;
    }
}

// A list does not ask the host for its state: the preset answer 2 is ignored and the item starts
// at index 0. Down from 0 wraps to 2, and up from 2 wraps to 0.
TEST(FPSettingItem, ListWrapsBothWaysAndStartsAtFirstChoice)
{
    FakePanelHost host;
    FakePanelHost::answers[301] = 2;
    CFPSettingItem item(301, "Scale Type", QStringList{"DIGITAL", "     MV", "    IRE"},
                        &FakePanelHost::fakeInt);
    item.setXY(1, 0);
    // The dot is filler from drawn: a list leaves column 10 as it was, whereas a switch overwrites
    // the whole row.
    EXPECT_EQ(drawn(item), "Scale Type.  DIGITAL");
    EXPECT_TRUE(FakePanelHost::queries.empty());
    item.decrementItem();
    EXPECT_EQ(drawn(item), "Scale Type.      IRE");
    item.incrementItem();
    EXPECT_EQ(item.value(), 0);
    EXPECT_EQ(FakePanelHost::sets.size(), 2u);
    EXPECT_EQ(FakePanelHost::sets[0].value, 2);
    EXPECT_EQ(FakePanelHost::sets[1].value, 0);
}

TEST(FPSettingItem, LongLabelShowsTenCharacters)
{
    FakePanelHost host;
    CFPSettingItem item(605, "Trngl ACES AP0", &FakePanelHost::fakeBool);
    // The 14-character label is cut after ten, and with no answer preset for 605 the state reads
    // False.
    EXPECT_EQ(drawn(item), "Trngl ACES" " " "    False");
}

TEST(FPMenuItemArray, DrawsFromTheCursorAndWraps)
{
    FakePanelHost host;
    CFPMenuItemArray two("vect ", 0, 0);
    two.addMenuItem(CFPSettingItem(201, "Graticule ", &FakePanelHost::fakeBool));
    two.addMenuItem(CFPSettingItem(203, "100% Marks", &FakePanelHost::fakeBool));
    char image[80];
    // The filler reveals rows the menu does not write: two items fill two rows and are not
    // repeated to fill four.
    std::fill(image, image + 80, '#');
    two.drawMenuItems(image);
    EXPECT_EQ(rowOf(image, 0).substr(0, 10), "Graticule ");
    EXPECT_EQ(rowOf(image, 1).substr(0, 10), "100% Marks");
    EXPECT_EQ(rowOf(image, 2), std::string(20, '#'));
    // With the cursor on the second item, drawing starts there and wraps to the first.
    two.nextItem();
    two.drawMenuItems(image);
    EXPECT_EQ(rowOf(image, 0).substr(0, 10), "100% Marks");
    EXPECT_EQ(rowOf(image, 1).substr(0, 10), "Graticule ");

    CFPMenuItemArray six("gamut", 0, 0);
    const char *labels[] = {"one       ", "two       ", "three     ",
                            "four      ", "five      ", "six       "};
    for (unsigned int i = 0; i < 6; ++i)
        six.addMenuItem(CFPSettingItem(601 + i, labels[i], &FakePanelHost::fakeBool));
    // Four steps put the cursor at index 4, so the four rows show indices 4, 5, 0 and 1.
    for (int i = 0; i < 4; ++i)
        six.nextItem();
    six.drawMenuItems(image);
    EXPECT_EQ(rowOf(image, 0).substr(0, 10), "five      ");
    EXPECT_EQ(rowOf(image, 1).substr(0, 10), "six       ");
    EXPECT_EQ(rowOf(image, 2).substr(0, 10), "one       ");
    EXPECT_EQ(rowOf(image, 3).substr(0, 10), "two       ");
    six.prevItem();
    EXPECT_EQ(six.cursor(), 3u);
}

// Items added to a menu take its position, here 2,0, without a setXY call in the test.
TEST(FPMenuItemArray, ItemsReadTheirStateForTheMenusPanel)
{
    FakePanelHost host;
    CFPMenuItemArray menu("wave ", 2, 0);
    menu.addMenuItem(CFPSettingItem(201, "Graticule ", &FakePanelHost::fakeBool));
    menu.addMenuItem(CFPSettingItem(3, "Intensity ", 100, &FakePanelHost::fakeInt));
    // Comparing the whole log also checks order and number: one query per item, in the order
    // added. The ids appear without the query bit, which the host strips; the value passed along
    // is 0 for a switch and -1 for a number.
    const std::vector<MenuValueCall> expected = {{201, 2, 0, 0}, {3, 2, 0, -1}};
    EXPECT_EQ(FakePanelHost::queries, expected);
}
