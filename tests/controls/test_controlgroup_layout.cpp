/*
 * Checks where the panel puts its controls, which of them each scope type shows, and whether their
 * texts fit. The controls function gives every option control a short name, and the tests use
 * those names to compare whole sets, so that a control missing from a table is noticed and not
 * just a wrong one. Selector buttons are measured from the panel's right edge, option controls
 * from its left. Visibility follows from setSelected together with the owner's stored options,
 * above all the sync pattern, which therefore has to be stored before the type is selected.
 */
#include "customslider.h"
#include "fontbutton.h"
#include "paintlabel.h"
#include "panelfixture.h"
#include "radiogroup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <map>
#include <set>

namespace {

using CG = QControlGroup;
using PanelLayout = PanelTest;

// Every option control by a short name.
std::map<QString, QWidget *> controls(QControlGroup *p)
{
    // Each name array is read by enum value, so it must follow the order of its enum in
    // QControlGroup and have an entry for each value; a control added in the middle of an enum
    // shifts the names after it. The names must also differ from one another, as a repeated key
    // would replace a control in the map. The prefix letters see to that: cOffset is the caption
    // and dOffset the drop-down beside it, while check boxes have no prefix.
    std::map<QString, QWidget *> m;
    const char *checks[] = {"Graticule", "ActionSafe", "TitleSafe", "PictureFrame", "GraphicSafe", "ActiveRegion",
                            "LockPanZoom", "Marks100", "Marks75", "AngleMarker", "SkinTone", "LumaStick", "Connect",
                            "Tri601", "Tri709", "Tri2020", "TriP3", "AcesAp0", "AcesAp1", "Arri", "Bmd", "Davinci",
                            "Canon", "VGamut", "Red", "SGamut", "ProPhoto", "Adobe", "Invert", "Black", "ShowParade",
                            "OnlyLuma", "FullScale", "LightSpectra", "Overlap", "Transient", "Color", "LowPass",
                            "Overlay", "ScopeWhite", "ST2084", "ShowCurve", "ShowResolution", "ShowPosition", "ReadQr"};
    for (int i = 0; i < CG::CheckCount; ++i)
        m[checks[i]] = p->checkBox(CG::Check(i));
    const char *drops[] = {"dHistoType", "dScaleType", "dDisplay", "dMeterScale", "dConfig", "dOffset", "dMaxHdr",
                           "dHighLow", "dMarks", "dWindow", "dChannel", "dSpecScale", "dFunction", "dPattern",
                           "dTone", "dClock", "dUnit"};
    for (int i = 0; i < CG::DropDownCount; ++i)
        m[drops[i]] = p->dropDown(CG::DropDown(i));
    const char *caps[] = {"cHistoType", "cCalibration", "cEmulation", "cScaleType", "cDisplay", "cMeterScale",
                          "cConfig", "cOffset", "cMaxHdr", "cHighLow", "cMarks", "cWindow", "cChannel",
                          "cSpecScale", "cFunction", "cPattern", "cTone", "cClock", "cPixelPosition", "cX", "cY",
                          "cCaptureDistance", "cIntensity", "cQuality", "cGratBrightness"};
    for (int i = 0; i < CG::CaptionCount; ++i)
        m[caps[i]] = p->caption(CG::Caption(i));
    const char *buttons[] = {"bCalibSet", "bCalibReset", "bCalibLoad", "bCalibSave", "bEmuReset", "bEmuLoad",
                             "bCurveSet", "bCurveClr", "bCurveLoad", "bCurveSave", "bLoudness"};
    for (int i = 0; i < CG::PushButtonCount; ++i)
        m[buttons[i]] = p->pushButton(CG::PushButton(i));
    const char *edits[] = {"eClock", "eX", "eY", "eDistance"};
    for (int i = 0; i < CG::EditCount; ++i)
        m[edits[i]] = p->edit(CG::Edit(i));
    const char *groups[] = {"gZoom", "gAmplitude", "gScale", "gChannels", "gPosType"};
    for (int i = 0; i < CG::GroupCount; ++i)
        m[groups[i]] = p->radioGroup(CG::Group(i));
    const char *radios[] = {"rLissajousxy", "rLissajous", "rPolar", "rSpecLin", "rSpecLog"};
    for (int i = 0; i < CG::RadioCount; ++i)
        m[radios[i]] = p->radio(CG::Radio(i));
    const char *sliders[] = {"sIntensity", "sQuality", "sGratBrightness"};
    for (int i = 0; i < CG::SliderCount; ++i)
        m[sliders[i]] = p->slider(CG::Slider(i));
    return m;
}

} // namespace

TEST_F(PanelLayout, SelectorButtonsStandInTwoColumnsAtTheRightEdge)
{
    configPanel();
    const int w = kPanelWidth;
    // The right column starts at w - 152 and is 144 wide, so it ends 8 pixels before the edge; the
    // left one starts 152 further left, which leaves a gap of 8. Rows are 34 apart, 30 for the
    // button and 4 between: the third row is at 8 + 2 x 34 = 76. Some places are used twice, such
    // as y 246 on the left for Channel Plot and Setup.
    const struct {
        QRect (QControlGroup::*rect)();
        CG::Selector button; // SelectorCount: no button
        int x, y;
    } cases[] = {
        {&CG::rcPicture, CG::SelPicture, w - 304, 8}, {&CG::rcVector, CG::SelVector, w - 304, 42},
        {&CG::rcWave, CG::SelWave, w - 304, 76}, {&CG::rcWaveRGB, CG::SelWaveRGB, w - 304, 110},
        {&CG::rcHistogram, CG::SelHistogram, w - 304, 144}, {&CG::rcGamut, CG::SelGamut, w - 304, 178},
        {&CG::rcYCbCrVector, CG::SelYCbCrVector, w - 304, 212},
        {&CG::rcChannelPlot, CG::SelChannelPlot, w - 304, 246}, {&CG::rcSetup, CG::SelSetup, w - 304, 246},
        {&CG::rcYCPeak, CG::SelYCPeak, w - 304, 280}, {&CG::rcScale, CG::SelScale, w - 304, 280},
        {&CG::rcLumaPeak, CG::SelLumaPeak, w - 304, 314}, {&CG::rcBarGamut, CG::SelBarGamut, w - 304, 348},
        {&CG::rcData, CG::SelData, w - 228, 348}, {&CG::rcStreamInfo, CG::SelStreamInfo, w - 304, 382},
        {&CG::rcLumaQVectorScope, CG::SelectorCount, w - 304, 382},
        {&CG::rcColourCube, CG::SelectorCount, w - 304, 416},
        {&CG::rcAudVector, CG::SelAudVector, w - 152, 8}, {&CG::rcAudPhase, CG::SelAudPhase, w - 152, 42},
        {&CG::rcAudHisto, CG::SelAudHisto, w - 152, 76}, {&CG::rcAudWave, CG::SelAudWave, w - 152, 110},
        {&CG::rcAudSpectrum, CG::SelAudSpectrum, w - 152, 144}, {&CG::rcAudMeterT, CG::SelAudMeterT, w - 152, 178},
        {&CG::rcAudMeterL, CG::SelAudMeterL, w - 152, 212}, {&CG::rcAudMeterV, CG::SelAudMeterV, w - 152, 246},
        {&CG::rcLipSync, CG::SelLipSync, w - 152, 280}, {&CG::rcStatus, CG::SelStatus, w - 152, 314},
        {&CG::rcAncMonitor, CG::SelAncMonitor, w - 152, 348}, {&CG::rcS2Timing, CG::SelS2Timing, w - 152, 382},
    };
    // Called through a reference: GCC 12's undefined-behaviour checker
    // reports a pointer-to-member call through the fixture's member as a
    // null access.
    QControlGroup &group = *panel;
    for (const auto &c : cases) {
        const QRect expected(c.x, c.y, 144, 30);
        EXPECT_EQ((group.*c.rect)(), expected) << c.x << "," << c.y;
        // Two rows have a place but no button. Their rectangle is checked above, and there is no
        // widget to compare with it.
        if (c.button != CG::SelectorCount) {
            EXPECT_EQ(panel->selector(c.button)->geometry(), expected) << c.button;
        }
    }

    // Widening moves the selectors and leaves the option controls.
    const QRect graticule = panel->checkBox(CG::ChkGraticule)->geometry();
    // The selectors keep their distance from the right edge: with 100 pixels more, ANC Monitor
    // moves from w - 152 to w - 52 and keeps its row. The graticule box is measured from the left
    // and must not move.
    panel->resize(kPanelWidth + 100, kPanelHeight);
    EXPECT_EQ(panel->selector(CG::SelAncMonitor)->geometry(), QRect(w - 52, 348, 144, 30));
    EXPECT_EQ(panel->checkBox(CG::ChkGraticule)->geometry(), graticule);
}

TEST_F(PanelLayout, OptionControlsStandOnTheFixedGrid)
{
    configPanel();
    // The sliders' own style sheet keeps them at least 20 high; they get the
    // 18 rows' place and grow downwards. A caption beside a drop-down ends
    // 4 pixels before it.
    const int kSliderHeight = 20;
    // Most rows of the grid are 25 apart: 8, 33, 58, 83 and so on. Controls of different pages may
    // start at the same point, as Graticule and ActionSafe do at 8,8, since no type shows both.
    // The caption cScaleType runs from 8 to 76, 4 pixels before its drop-down at 80.
    const struct {
        const char *name;
        QRect rect;
    } cases[] = {
        {"ActionSafe", {8, 8, 144, 18}}, {"TitleSafe", {157, 8, 160, 18}}, {"GraphicSafe", {8, 33, 144, 18}},
        {"PictureFrame", {8, 58, 144, 18}}, {"ActiveRegion", {8, 83, 144, 18}}, {"LockPanZoom", {8, 108, 144, 18}},
        {"Graticule", {8, 8, 122, 18}}, {"LowPass", {157, 8, 160, 18}}, {"Marks100", {8, 33, 144, 18}},
        {"Marks75", {8, 58, 144, 18}}, {"AngleMarker", {8, 83, 144, 18}}, {"SkinTone", {8, 108, 144, 18}},
        {"Color", {8, 133, 144, 18}}, {"cIntensity", {8, 183, 144, 18}}, {"sIntensity", {24, 208, 170, kSliderHeight}},
        {"ShowParade", {8, 33, 144, 18}}, {"Overlay", {157, 33, 160, 18}}, {"ScopeWhite", {8, 83, 144, 18}},
        {"OnlyLuma", {8, 58, 144, 18}}, {"FullScale", {8, 58, 144, 18}}, {"cScaleType", {8, 108, 68, 18}},
        {"dScaleType", {80, 108, 164, 18}}, {"cMaxHdr", {8, 133, 68, 18}}, {"dMaxHdr", {80, 133, 164, 18}},
        {"ST2084", {157, 83, 160, 18}},
        {"cHighLow", {8, 158, 68, 18}}, {"dHighLow", {80, 158, 164, 18}}, {"cHistoType", {8, 33, 144, 18}},
        {"dHistoType", {8, 56, 144, 22}}, {"cCalibration", {8, 83, 144, 18}}, {"bCalibSet", {8, 104, 90, 29}},
        {"bCalibReset", {157, 104, 90, 29}}, {"bCalibLoad", {8, 135, 90, 29}}, {"bCalibSave", {157, 135, 90, 29}},
        {"cEmulation", {8, 166, 144, 18}}, {"bEmuReset", {8, 186, 90, 29}}, {"bEmuLoad", {157, 186, 90, 29}},
        {"ShowCurve", {24, 218, 170, 18}}, {"bCurveSet", {8, 243, 59, 29}}, {"bCurveClr", {67, 243, 59, 29}},
        {"bCurveLoad", {126, 243, 59, 29}}, {"bCurveSave", {185, 243, 59, 29}}, {"Tri601", {8, 33, 122, 18}},
        {"Tri709", {8, 58, 122, 18}}, {"Tri2020", {8, 83, 122, 18}}, {"TriP3", {8, 108, 122, 18}},
        {"Invert", {8, 133, 122, 18}}, {"Black", {8, 158, 122, 18}}, {"AcesAp0", {132, 8, 190, 18}},
        {"AcesAp1", {132, 33, 190, 18}}, {"Arri", {132, 58, 190, 18}}, {"Bmd", {132, 83, 190, 18}},
        {"Davinci", {132, 108, 190, 18}}, {"Canon", {132, 133, 190, 18}}, {"VGamut", {132, 158, 190, 18}},
        {"Red", {132, 183, 190, 18}}, {"SGamut", {132, 208, 190, 18}}, {"ProPhoto", {132, 233, 190, 18}},
        {"Adobe", {132, 258, 190, 18}}, {"cMarks", {8, 33, 144, 18}}, {"dMarks", {8, 56, 144, 22}},
        {"cMeterScale", {8, 8, 68, 18}}, {"dMeterScale", {80, 8, 164, 18}}, {"cDisplay", {8, 8, 68, 18}},
        {"dDisplay", {80, 8, 164, 18}}, {"cConfig", {8, 33, 68, 18}}, {"dConfig", {80, 33, 164, 18}},
        {"cOffset", {8, 58, 68, 18}}, {"dOffset", {80, 58, 164, 18}}, {"cChannel", {8, 33, 68, 18}},
        {"dChannel", {80, 33, 144, 18}}, {"gChannels", {8, 58, 180, 18}}, {"cWindow", {8, 83, 68, 18}},
        {"dWindow", {80, 83, 144, 18}}, {"cFunction", {8, 108, 68, 18}}, {"dFunction", {80, 108, 144, 18}},
        {"ShowResolution", {8, 133, 144, 18}}, {"cSpecScale", {8, 158, 68, 18}},
        {"dSpecScale", {80, 158, 144, 18}}, {"rSpecLin", {8, 183, 144, 18}}, {"rSpecLog", {157, 183, 160, 18}},
        {"rLissajousxy", {8, 33, 144, 18}}, {"rLissajous", {8, 58, 144, 18}}, {"rPolar", {8, 83, 144, 18}},
        {"gAmplitude", {8, 33, 250, 43}}, {"gScale", {8, 97, 260, 143}}, {"cPattern", {8, 33, 75, 18}},
        {"dPattern", {87, 33, 196, 18}}, {"cTone", {8, 58, 75, 18}}, {"dTone", {87, 58, 196, 18}},
        {"cClock", {8, 83, 75, 18}}, {"dClock", {87, 83, 144, 18}}, {"eClock", {87, 103, 144, 18}},
        {"ReadQr", {8, 183, 144, 18}}, {"cCaptureDistance", {8, 233, 144, 18}}, {"eDistance", {8, 258, 61, 18}},
        {"dUnit", {74, 258, 186, 18}}, {"cPixelPosition", {8, 133, 82, 18}}, {"gPosType", {94, 133, 220, 18}},
        {"eX", {8, 158, 61, 18}}, {"cX", {73, 158, 20, 18}}, {"eY", {121, 158, 61, 18}}, {"cY", {189, 158, 31, 18}},
        {"ShowPosition", {8, 208, 196, 18}}, {"Overlap", {8, 33, 144, 18}}, {"Transient", {8, 33, 144, 18}},
        {"LumaStick", {8, 133, 144, 18}}, {"LightSpectra", {8, 133, 144, 18}}, {"Connect", {8, 158, 144, 18}},
        {"cQuality", {8, 233, 144, 18}}, {"sQuality", {24, 258, 170, kSliderHeight}}, {"cGratBrightness", {8, 283, 268, 18}},
        {"sGratBrightness", {24, 308, 170, kSliderHeight}}, {"gZoom", {8, 333, 196, 98}},
    };
    auto all = controls(panel);
    std::set<QString> placed;
    for (const auto &c : cases) {
        // at() throws on a name that controls doesn't know, so a misspelt row fails instead of
        // adding an empty entry to the map.
        EXPECT_EQ(all.at(c.name)->geometry(), c.rect) << c.name;
        placed.insert(c.name);
    }
    // The loudness button: one height at every placement, its text's and 10.
    QWidget *loudness = all.at("bLoudness");
    const int height = loudness->height();
    EXPECT_EQ(loudness->geometry(), QRect(8, 8, 144, height));
    // Placing the controls again must give the same height. If it were worked out from the
    // button's current height, the extra 10 pixels would add up with every call.
    for (int i = 0; i < 3; ++i)
        panel->reposition();
    EXPECT_EQ(loudness->height(), height);
    placed.insert("bLoudness");
    // Each placed name was found in the map, so equal sizes mean that the two sets are the same. A
    // control that controls lists but the table leaves out fails here.
    EXPECT_EQ(placed.size(), all.size()) << "every control has a row";

    // Rows of the radio groups inside the panel.
    QRadioGroup *scale = panel->radioGroup(CG::GrpScale);
    panel->setSelected(CG::AudioHistogram, false);
    // Geometry inside a group is relative to the group, not to the panel. The fifth button stands
    // at 4 x 25 = 100, the same row distance as on the panel.
    EXPECT_EQ(scale->buttons()[4]->geometry(), QRect(0, 100, 130, 18));
    QRadioGroup *positionType = panel->radioGroup(CG::GrpSyncPosType);
    // This pattern has a position, so the page includes the position type group. It has to be
    // stored before the selection, which reads it.
    owner->stored["syncpattern"] = 0x03000000;
    panel->setSelected(CG::AVSync, false);
    EXPECT_EQ(positionType->buttons()[1]->geometry(), QRect(110, 0, 107, 18));
    // The zoom group is 196 wide; this edit starts at 98 and is 98 wide, so it ends exactly at the
    // group's right edge.
    EXPECT_EQ(panel->radioGroup(CG::GrpZoom)->edit(2)->geometry(), QRect(98, 50, 98, 24));
}

TEST_F(PanelLayout, EachTypeShowsExactlyItsControls)
{
    configPanel();
    owner->stored["syncpattern"] = 0x13000000; // a pattern without a position
    // These three are expected for every type in the table, even for Status and ANC Monitor, whose
    // own sets are empty.
    const std::set<QString> always = {"cGratBrightness", "sGratBrightness", "gZoom"};
    const std::set<QString> intensity = {"cIntensity", "sIntensity"};
    // The first set is taken by value, so adding to it leaves the shared sets unchanged for the
    // other rows.
    auto with = [&](std::set<QString> s, const std::set<QString> &more) {
        s.insert(more.begin(), more.end());
        return s;
    };
    const std::set<QString> picture = {"ActionSafe", "TitleSafe", "GraphicSafe", "PictureFrame", "ActiveRegion",
                                       "LockPanZoom"};
    const std::set<QString> graticule = {"Graticule"};
    // What isn't listed must be hidden, so the table also tells what a type lacks; the quality
    // slider and its caption are in no row at all. The result depends on the store: histotype
    // isn't set here, so Histogram comes without the calibration buttons that value 4 brings, and
    // the chosen pattern leaves the position controls out of A/V sync.
    const struct {
        int type;
        std::set<QString> shown;
    } cases[] = {
        {CG::Picture, picture},
        {CG::Data, picture},
        {CG::Vector, with(with(graticule, intensity),
                          {"LowPass", "Marks100", "Marks75", "AngleMarker", "SkinTone", "Color"})},
        {CG::Wave, with(with(graticule, intensity),
                        {"LowPass", "ShowParade", "Overlay", "ScopeWhite", "OnlyLuma", "cScaleType", "dScaleType",
                         "cMaxHdr", "dMaxHdr", "ST2084", "cHighLow", "dHighLow"})},
        {CG::WaveRGB, with(with(graticule, intensity), {"LowPass", "ShowParade", "Overlay", "ScopeWhite", "FullScale"})},
        {CG::Histogram, with(graticule, {"OnlyLuma", "cHistoType", "dHistoType"})},
        {CG::Chromaticity, with(graticule, {"Tri601", "Tri709", "Tri2020", "TriP3", "Invert", "Black", "AcesAp0",
                                            "AcesAp1", "Arri", "Bmd", "Davinci", "Canon", "VGamut", "Red", "SGamut",
                                            "ProPhoto", "Adobe"})},
        {CG::Status, {}},
        {CG::IPTiming, graticule},
        {CG::AncMonitor, {}},
        {CG::AudioMeters, {"cMeterScale", "dMeterScale"}},
        {CG::SurroundMeters, {"cDisplay", "dDisplay", "cConfig", "dConfig", "cOffset", "dOffset"}},
        {CG::LoudnessMeters, {"bLoudness"}},
        {CG::YCbCrVector, with(with(graticule, intensity), {"cMarks", "dMarks"})},
        {CG::ChannelPlot, with(graticule, intensity)},
        {CG::YCPeak, with(graticule, intensity)},
        {CG::LumaQVector, {}},
        {CG::ColorCube, {}},
        {CG::LumaPeak, with(graticule, intensity)},
        {CG::BarGamut, {}},
        {CG::AVSync, {"cPattern", "dPattern", "cTone", "dTone", "cClock", "dClock", "eClock", "ReadQr",
                      "cCaptureDistance", "eDistance", "dUnit"}},
        {CG::StreamInfo, graticule},
        {CG::AudioSpectrum, with(graticule, {"cChannel", "dChannel", "gChannels", "cWindow", "dWindow", "cFunction",
                                             "dFunction", "ShowResolution", "cSpecScale", "dSpecScale", "rSpecLin",
                                             "rSpecLog"})},
        {CG::AudioVector, with(graticule, {"rLissajousxy", "rLissajous", "rPolar"})},
        {CG::AudioPhase, graticule},
        {CG::AudioHistogram, with(graticule, {"gAmplitude", "gScale"})},
        {CG::AudioWave, graticule},
    };
    auto all = controls(panel);
    // One panel goes through all the types in turn, so a control that the previous type showed and
    // the next one fails to hide is caught.
    for (const auto &c : cases) {
        EXPECT_TRUE(panel->setSelected(CG::Control(c.type), false));
        EXPECT_EQ(panel->currentType(), c.type);
        const std::set<QString> expected = with(c.shown, always);
        // Each control is checked in both directions: a name in the expected set must be visible
        // and any other must not. Picture, for example, needs its six boxes and the three common
        // controls, and a visible Graticule box would fail it.
        for (const auto &entry : all)
            EXPECT_EQ(entry.second->isVisible(), expected.count(entry.first) == 1) << c.type << " " << entry.first.toStdString();
    }
}

TEST_F(PanelLayout, SelectionOfCodesWithoutATableEntry)
{
    configPanel();
    // Vector gives a known type, page and highlight to fall back on, so that a code that is
    // ignored can be told from one that is taken.
    panel->setSelected(CG::Vector, false);
    owner->log.calls.clear();
    for (int code : {-5, 17, 1000, 5, 0x40001}) {
        // The call returns true for these codes as well, so the return value doesn't tell whether
        // the type was taken; currentType does.
        EXPECT_TRUE(panel->setSelected(CG::Control(code), false));
        EXPECT_EQ(panel->currentType(), CG::Vector) << code;
    }
    EXPECT_TRUE(owner->log.calls.isEmpty()) << "no reload for an unlisted code";

    // Scale is a special case: it lights its own button but puts up no page of its own. The
    // controls of Vector, such as Marks100, remain visible.
    panel->setSelected(CG::Scale, false);
    EXPECT_TRUE(panel->selector(CG::SelScale)->selected());
    EXPECT_TRUE(panel->checkBox(CG::ChkMarks100)->isVisible()) << "1001 only hides the first set";
    EXPECT_FALSE(panel->dropDown(CG::DdMeterScale)->isVisible());
    panel->setSelected(CG::Vector, false);
    // Choosing a type moves the highlight among the type buttons but doesn't clear the one on
    // Scale, so two buttons are lit at this point.
    EXPECT_TRUE(panel->selector(CG::SelScale)->selected());
    EXPECT_TRUE(panel->selector(CG::SelVector)->selected());
    EXPECT_FALSE(panel->selector(CG::SelPicture)->selected());

    panel->setSelected(CG::LumaQVector, false);
    // Unlike the unlisted codes above, this type is known: it becomes the current type although no
    // selector stands for it, so the highlight and currentType no longer agree.
    EXPECT_EQ(panel->currentType(), CG::LumaQVector);
    EXPECT_TRUE(panel->selector(CG::SelVector)->selected()) << "no button: the highlight stays";
}

TEST_F(PanelLayout, OnlyLumaBoxIsRenamedPerTypeAndTheLongSelectorTexts)
{
    configPanel();
    QCheckBox *onlyLuma = panel->checkBox(CG::ChkOnlyLuma);
    // Wave is selected before and after Histogram. The second time shows that the text is put
    // back, not merely changed once.
    panel->setSelected(CG::Wave, false);
    EXPECT_EQ(onlyLuma->text(), "Only Luma");
    panel->setSelected(CG::Histogram, false);
    EXPECT_EQ(onlyLuma->text(), "Luma / Hue Only");
    panel->setSelected(CG::Wave, false);
    EXPECT_EQ(onlyLuma->text(), "Only Luma");

    // Besides hiding the two buttons, this call changes the selector texts to their long forms:
    // "Wave" becomes "Waveform" and "Chroma" becomes "Chromaticity".
    panel->hideDataAndSetup();
    EXPECT_TRUE(panel->selector(CG::SelData)->isHidden());
    EXPECT_TRUE(panel->selector(CG::SelSetup)->isHidden());
    EXPECT_EQ(panel->selector(CG::SelWave)->text(), "Waveform");
    EXPECT_EQ(panel->selector(CG::SelWaveRGB)->text(), "Waveform RGB");
    EXPECT_EQ(panel->selector(CG::SelGamut)->text(), "Chromaticity");
}

// On every scope type's page each caption's text fits its place and stays
// clear of the other controls, and each drop-down is wide enough for its
// longest entry.
TEST_F(PanelLayout, TextsFitTheirControls)
{
    configPanel();
    // The checks below skip whatever isn't visible, so on a panel that isn't shown they would pass
    // without measuring anything.
    panel->show();
    owner->stored["syncpattern"] = 0x03000000; // a pattern with a position: every A/V sync control
    const auto all = controls(panel);
    // These types are the ones with captions and drop-downs of their own; the captions common to
    // all pages are measured along with them.
    for (const CG::Control type : {CG::Histogram, CG::Wave, CG::AudioMeters, CG::SurroundMeters, CG::YCbCrVector,
                           CG::AudioSpectrum, CG::AVSync}) {
        panel->setSelected(type, false);
        // Pending events are handled first, so that sizes, fonts and visibility have settled
        // before they are measured.
        QApplication::processEvents();
        std::vector<QComboBox *> dropDowns;
        // The list is built anew for each type, because the visible drop-downs change with the
        // page.
        for (int i = 0; i < CG::DropDownCount; ++i)
            if (QComboBox *d = panel->dropDown(CG::DropDown(i)); d && d->isVisible())
                dropDowns.push_back(d);
        for (QComboBox *d : dropDowns) {
            // The width of the longest entry only serves the failure message. The check itself
            // compares the size hint, which also has room for the frame and the arrow.
            int longest = 0;
            for (int item = 0; item < d->count(); ++item)
                longest = std::max(longest, d->fontMetrics().horizontalAdvance(d->itemText(item)));
            // The arrow and the frame take the rest of the size hint.
            EXPECT_LE(d->sizeHint().width(), d->width())
                << "type " << type << ": drop-down at " << d->x() << "," << d->y() << " cuts its entries ("
                << longest << " px of text)";
        }
        for (int i = 0; i < CG::CaptionCount; ++i) {
            QPaintLabel *caption = panel->caption(CG::Caption(i));
            // A caption that is hidden or paints no text can't be cut off or run into anything, so
            // it is left out.
            if (!caption || !caption->isVisible() || caption->paintedText().isEmpty())
                continue;
            const QString text = caption->paintedText();
            // The painted text and font are measured, since those decide what the user sees. The
            // text may fill the caption's width exactly but not exceed it.
            EXPECT_LE(QFontMetrics(caption->paintedFont()).horizontalAdvance(text), caption->width())
                << "type " << type << ": \"" << text.toStdString() << "\" is cut";
            for (const auto &[name, control] : all) {
                // The caption itself is in the map too and would always overlap itself. Hidden
                // controls are ignored, because other pages use the same places.
                if (control != caption && control->isVisible()) {
                    // Whole rectangles are compared, not just the text. Rectangles that only stand
                    // side by side don't intersect: cPattern ends at 8 + 75 = 83 and dPattern
                    // starts at 87, so that pair passes.
                    EXPECT_FALSE(caption->geometry().intersects(control->geometry()))
                        << "type " << type << ": \"" << text.toStdString() << "\" runs into " << name.toStdString();
                }
            }
        }
    }
}
