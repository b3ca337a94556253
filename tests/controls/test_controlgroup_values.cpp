/*
 * Checks the opposite direction to user input: values pushed into the panel by string key must
 * reach the right control. There is one entry point per value type, for toggles, integers, floats
 * and strings, and the tests read the result back from the widgets. Keys that an entry point does
 * not handle must leave the controls alone. The last test covers the style sheets, which are
 * computed from the global g_dim when asked for and reach existing widgets only through
 * updateDimness.
 */
#include "dim.h"
#include "panelfixture.h"
#include "radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using PanelValues = PanelTest;

} // namespace

// Runs the boolean keys through check boxes, single radio buttons, radio groups and a drop-down,
// then through keys that must do nothing.
TEST_F(PanelValues, ToggleKeysReachTheirControls)
{
    configPanel();
    struct Case {
        const char *key;
        QControlGroup::Check box;
    };
    const Case boxes[] = {
        {"showparadergb", QControlGroup::ChkShowParade}, {"showparadeycbcr", QControlGroup::ChkShowParade},
        {"triangle_SGAMUT", QControlGroup::ChkSGamut}, {"marks75", QControlGroup::ChkMarks75},
        {"overlap", QControlGroup::ChkOverlap}, {"overlay", QControlGroup::ChkOverlay},
        {"transient", QControlGroup::ChkTransient}, {"audspecshowres", QControlGroup::ChkShowResolution},
        {"syncreadqr", QControlGroup::ChkReadQr}, {"connect", QControlGroup::ChkConnect},
    };
    for (const Case &c : boxes) {
        // The box is cleared first because two keys share ChkShowParade; without this the second
        // would pass on the state left by the first.
        panel->checkBox(c.box)->setChecked(false);
        panel->setToggleValue(c.key, true);
        EXPECT_TRUE(panel->checkBox(c.box)->isChecked()) << c.key;
    }

    panel->setToggleValue("lissajousxy", true);
    EXPECT_TRUE(panel->radio(QControlGroup::RadLissajousxy)->isChecked());
    panel->setToggleValue("lissajous", true);
    EXPECT_TRUE(panel->radio(QControlGroup::RadLissajous)->isChecked());
    // Going back to the first button shows that setting one by key also releases the other.
    panel->setToggleValue("lissajousxy", true);
    EXPECT_FALSE(panel->radio(QControlGroup::RadLissajous)->isChecked());

    QRadioGroup *amplitude = panel->radioGroup(QControlGroup::GrpAmplitude);
    panel->setToggleValue("audspecamplog", true);
    EXPECT_TRUE(panel->radio(QControlGroup::RadSpecAmpLog)->isChecked());
    // "audspecamplog" ends in "amplog", so matching on part of a key would switch the amplitude
    // group too. A null QString equals an empty one, so this accepts either form of no selection.
    EXPECT_EQ(amplitude->getEnabled(), QString()) << "\"amplog\" must be the whole key";
    panel->setToggleValue("amplog", true);
    EXPECT_EQ(amplitude->getEnabled(), "Amp Log");
    panel->setToggleValue("scalecbrt", true);
    EXPECT_EQ(panel->radioGroup(QControlGroup::GrpScale)->getEnabled(), "Scale Cbrt");
    panel->setToggleValue("audspecstereo", true);
    EXPECT_EQ(panel->radioGroup(QControlGroup::GrpSpecChannels)->getEnabled(), "Stereo");

    // False goes first and true second, so both buttons of the group are seen to be selected by
    // the key.
    panel->setToggleValue("syncposprc", false);
    EXPECT_EQ(panel->radioGroup(QControlGroup::GrpSyncPosType)->getEnabled(), "Absolute");
    panel->setToggleValue("syncposprc", true);
    EXPECT_EQ(panel->radioGroup(QControlGroup::GrpSyncPosType)->getEnabled(), "Percent");
    panel->setToggleValue("marksYCb100", false);
    EXPECT_EQ(panel->dropDown(QControlGroup::DdMarks)->currentText(), "75%");

    // The keys above may have reported changes, so the log is compared with a copy and not with an
    // empty list.
    const QStringList before = owner->log.calls;
    // Keys are case sensitive: "GRATICULE" with false must leave the graticule box checked.
    for (const char *key : {"zoomlevel", "st2084", "8bitprocessing", "GRATICULE"})
        panel->setToggleValue(key, false);
    EXPECT_TRUE(panel->checkBox(QControlGroup::ChkGraticule)->isChecked());
    EXPECT_EQ(owner->log.calls, before);
}

// An integer selects the entry whose data equals it, not the entry at that index: 0x100 picks "200
// NITS Max" and 0xA00 picks "Flat Top".
TEST_F(PanelValues, DropDownKeysMatchTheDataAsA32BitWord)
{
    configPanel();
    struct Case {
        const char *key;
        int value;
        QControlGroup::DropDown id;
        const char *current;
    };
    // The 0x80000000 row is the reason for comparing 32-bit words. As an int it is -2147483648,
    // which differs from 2147483648 once either is widened, though the bits are the same. The last
    // row relies on the first having left "IRE" selected.
    const Case cases[] = {
        {"mvscale", 0x08000000, QControlGroup::DdScaleType, "IRE"},
        {"nitsscale", 0x100, QControlGroup::DdMaxHdr, "200 NITS Max"},
        {"hilox2", 0x04000000, QControlGroup::DdHighLow, "3 times zoom"},
        {"audspecfunc", 0xA00, QControlGroup::DdSpecFunction, "Flat Top"},
        {"audmeteroffset", 10, QControlGroup::DdSurroundOffset, "10"},
        {"synctone", int(0x80000000u), QControlGroup::DdSyncTone, "Silence"},
        {"syncpattern", 0x16000000, QControlGroup::DdSyncPattern, "VB440"},
        {"syncclock", 0x08, QControlGroup::DdSyncClock, "PTP"},
        {"synccaptureunit", 0x20, QControlGroup::DdCaptureUnit, "Feet"},
        {"histotype", 4, QControlGroup::DdHistoType, "H/S Scope"},
        // A value that no entry carries leaves the current entry.
        {"mvscale", 0x1234, QControlGroup::DdScaleType, "IRE"},
    };
    for (const Case &c : cases) {
        panel->setDropDownValue(c.key, c.value);
        EXPECT_EQ(panel->dropDown(c.id)->currentText(), c.current) << c.key;
    }
    owner->log.calls.clear();
    // The drop-down reports its change, then the slot runs once more.
    panel->setDropDownValue("audtscale", 4);
    panel->setDropDownValue("audtscale", 4);
    // Two calls give three reports. The first call changes the index and then runs the slot, which
    // makes two; the second changes nothing, so only the slot run adds one.
    EXPECT_EQ(owner->log.calls, QStringList({"toggleAudMeterTScale=4", "toggleAudMeterTScale=4", "toggleAudMeterTScale=4"}));
    // The position keys use the same integer entry point but end in line edits, as plain decimal
    // text.
    panel->setDropDownValue("syncposx", 120);
    panel->setDropDownValue("syncposy", 7);
    EXPECT_EQ(panel->edit(QControlGroup::EdPosX)->text(), "120");
    EXPECT_EQ(panel->edit(QControlGroup::EdPosY)->text(), "7");
}

// Covers the remaining value types, reading a toggle back by key, and the zoom display.
TEST_F(PanelValues, FloatStringReadAndZoomValues)
{
    configPanel();
    panel->setFloatValue("synccapturevalue", 2.5f);
    EXPECT_EQ(panel->edit(QControlGroup::EdCaptureDistance)->text(), "2.5");
    // The zoom key is not handled by this entry point, so the distance field must keep its 2.5.
    panel->setFloatValue("zoomlevel", 3.0f);
    EXPECT_EQ(panel->edit(QControlGroup::EdCaptureDistance)->text(), "2.5");
    panel->setStringValue("syncsrcclock", " ntp.example ");
    // The blanks at both ends survive: the string is shown exactly as given.
    EXPECT_EQ(panel->edit(QControlGroup::EdClockSource)->text(), " ntp.example ");

    panel->checkBox(QControlGroup::ChkInvert)->setChecked(true);
    EXPECT_TRUE(panel->toggleValue("invertchromacity"));
    EXPECT_FALSE(panel->toggleValue("blackchromacity"));
    EXPECT_FALSE(panel->toggleValue("graticule"));

    // Field 2 of the zoom group is the Custom field, where the current zoom is shown whatever
    // button is selected.
    QLineEdit *custom = panel->radioGroup(QControlGroup::GrpZoom)->edit(2);
    const struct {
        double zoom;
        // Whole numbers appear without decimals. The setter does not apply the limits used for
        // typed input, so 12 and 0 are displayed as they are.
        const char *shown;
    } zooms[] = {{1.5, "1.5"}, {1.0, "1"}, {2.0, "2"}, {12.0, "12"}, {0.0, "0"}, {3.0, "3"}};
    for (const auto &z : zooms) {
        panel->setZoomLevel(z.zoom);
        EXPECT_EQ(custom->text(), z.shown) << z.zoom;
    }
}

// Each colour channel is scaled by (255 - dim) / 255 and the fraction is cut off, not rounded. At
// dim 51 the factor is 0.8, so 171 gives 136.8 and becomes 136; at dim 230 a channel of 10 gives
// 0.98 and becomes 0. Label text is dimmed differently: it stays white and its alpha becomes 255 -
// dim.
TEST_F(PanelValues, StyleSheetsFollowTheDimLevel)
{
    mainPanel();
    struct Case {
        int dim;
        const char *combo;
        const char *edit;
        const char *disabled;
        const char *label;
    };
    const Case cases[] = {
        {0, "color: rgb(255, 255, 255);\nbackground-color: rgb(84, 84, 84);\n"
            "alternate-background-color: rgb(59, 59, 59);\nselection-color: rgb(0, 0, 0);\n"
            "selection-background-color: rgb(171, 171, 171);\nborder: 1px solid rgb(119, 119, 119);",
         "color: rgb(0, 0, 0);\nbackground-color: rgb(170, 170, 170);\n"
         "alternate-background-color: rgb(100, 100, 100);\nselection-color: rgb(200, 200, 200);\n"
         "selection-background-color: rgb(55, 55, 55);\nborder-color: rgb(10, 10, 10);",
         "color: rgb(50, 50, 50);\nbackground-color: rgb(100, 100, 100);", "color:rgba(255,255,255,255);"},
        {51, "color: rgb(204, 204, 204);\nbackground-color: rgb(67, 67, 67);\n"
             "alternate-background-color: rgb(47, 47, 47);\nselection-color: rgb(0, 0, 0);\n"
             "selection-background-color: rgb(136, 136, 136);\nborder: 1px solid rgb(95, 95, 95);",
         "color: rgb(0, 0, 0);\nbackground-color: rgb(136, 136, 136);\n"
         "alternate-background-color: rgb(80, 80, 80);\nselection-color: rgb(160, 160, 160);\n"
         "selection-background-color: rgb(44, 44, 44);\nborder-color: rgb(8, 8, 8);",
         "color: rgb(40, 40, 40);\nbackground-color: rgb(80, 80, 80);", "color:rgba(255,255,255,204);"},
        {230, "color: rgb(25, 25, 25);\nbackground-color: rgb(8, 8, 8);\n"
              "alternate-background-color: rgb(5, 5, 5);\nselection-color: rgb(0, 0, 0);\n"
              "selection-background-color: rgb(16, 16, 16);\nborder: 1px solid rgb(11, 11, 11);",
         "color: rgb(0, 0, 0);\nbackground-color: rgb(16, 16, 16);\n"
         "alternate-background-color: rgb(9, 9, 9);\nselection-color: rgb(19, 19, 19);\n"
         "selection-background-color: rgb(5, 5, 5);\nborder-color: rgb(0, 0, 0);",
         "color: rgb(4, 4, 4);\nbackground-color: rgb(9, 9, 9);", "color:rgba(255,255,255,25);"},
    };
    for (const Case &c : cases) {
        // Must be set before the style functions are called, since they use the level of that
        // moment.
        g_dim = c.dim;
        const QString combo = panel->comboStyle(0);
        EXPECT_TRUE(combo.startsWith(QStringLiteral("QComboBox {") + c.combo)) << c.dim << combo.toStdString();
        EXPECT_TRUE(combo.endsWith("min-width: 0}"));
        // The same colour block has to appear in two rules of the sheet, so a change to one alone
        // is noticed.
        EXPECT_EQ(combo.count(c.combo), 2);
        const QString edit = panel->lineeditStyle(0);
        EXPECT_TRUE(edit.startsWith(QStringLiteral("QLineEdit {") + c.edit)) << c.dim << edit.toStdString();
        EXPECT_TRUE(edit.contains(QStringLiteral("QLineEdit::disabled {") + c.disabled)) << c.dim;
        // Widgets keep their old sheet until this call hands them a new one; the checks below
        // depend on it.
        panel->updateDimness();
        const QString label = panel->checkBox(QControlGroup::ChkTransient)->styleSheet();
        const QString expectedLabel = QString::fromLatin1(c.label)
            + QStringLiteral("background-color:rgba(240,240,240,0);border-color:rgba(0,0,0,255);font: ");
        EXPECT_TRUE(label.startsWith(expectedLabel)) << label.toStdString();
        EXPECT_EQ(panel->dropDown(QControlGroup::DdMeterScale)->styleSheet(), combo);
        EXPECT_EQ(panel->radioGroup(QControlGroup::GrpZoom)->edit(2)->styleSheet(),
                  panel->radioGroup(QControlGroup::GrpZoom)->lineeditStyle());
        // At dim 0 a sheet kept from construction can equal the fresh one, so only the dimmed rows
        // can show that this drop-down is not refreshed.
        if (c.dim != 0) {
            EXPECT_NE(panel->dropDown(QControlGroup::DdMaxHdr)->styleSheet(), combo) << "kept from construction";
        }
    }
    EXPECT_TRUE(panel->comboStyle(250).endsWith("min-width: 250}"));
    // g_dim is still 230 from the last row, hence 16, or 170 * 25 / 255 cut off. The sheet of the
    // group starts directly with its properties, without the "QLineEdit {" selector that the
    // panel's version has.
    EXPECT_TRUE(panel->radioGroup(QControlGroup::GrpZoom)->lineeditStyle().startsWith(
        "color: rgb(0, 0, 0);\nbackground-color: rgb(16, 16, 16);"));
}
