/*
 * Builds the option panel under a main window (mainPanel) or a configuration window (configPanel)
 * and checks what construction leaves behind: stored settings, box states and the calls that
 * reached the window. The windows record slot calls as texts in a log, which a test clears before
 * it acts when only later calls matter. Settings that the panel should pick up have to be stored
 * before it is built. Further tests work the selectors and radio buttons and compare labels,
 * highlights and the order of calls.
 */
#include "fontbutton.h"
#include "customslider.h"
#include "paintlabel.h"
#include "panelfixture.h"
#include "radiogroup.h"
#include "settingsvmo.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>

namespace {

using PanelBuild = PanelTest;

// The 44 settings keys of the 45 option boxes, as QSettings reads them.
const QStringList kBoxKeys = {
    "Graticule", "ActionSafe", "TitleSafe", "PictureFrame", "GraphicSafe", "ActiveRegion", "Lockpan/zoom",
    "100%Marks", "75%Marks", "AngleMarker", "SkinToneLine", "LumaStick", "Connect", "Triangle601",
    "Triangle709", "Triangle2020", "TriangleP3", "ACESAP0", "ACESAP1", "ArriWideGamut3", "BMDWideGamut5",
    "DaVinciWideGamut", "CanonCinemaGamut", "VGamut", "REDWideGamutRGB", "S-Gamut", "ProPhotoRGB", "AdobeRGB",
    "Invert", "Black", "ShowParade", "OnlyLuma", "FullScale", "LightSpectra", "Overlay", "ShowTransiencealert",
    "Color", "LowPass", "ScopeWhite", "ST2084", "ShowCurve", "ShowResolution", "ShowPosition", "ReadQRCode",
};

} // namespace

TEST_F(PanelBuild, FirstRunStoresEveryBoxKeyAndTheLevels)
{
    mainPanel();
    QSettingsVmo settings;
    settings.beginGroup("Settings");
    // Inside the open group, allKeys lists only the entries of "Settings", so the count below
    // isn't disturbed by other groups.
    QStringList keys = settings.allKeys();
    for (const QString &key : kBoxKeys)
        EXPECT_EQ(settings.value(key).toInt(), 1) << key.toStdString();
    EXPECT_EQ(settings.value("intensity").toInt(), 50);
    EXPECT_EQ(settings.value("quality").toInt(), 60);
    EXPECT_EQ(settings.value("gratBrightness").toInt(), 50);
    // 44 box keys and the three levels make 47. The loop above only proves that the expected keys
    // are there; this line makes an additional key fail too.
    EXPECT_EQ(keys.size(), kBoxKeys.size() + 3);

    EXPECT_EQ(panel->slider(QControlGroup::SldIntensity)->value(), 50);
    EXPECT_EQ(panel->slider(QControlGroup::SldQuality)->value(), 60);
    EXPECT_EQ(panel->caption(QControlGroup::CapIntensity)->text(), "Intensity : 50 %");
    EXPECT_EQ(panel->caption(QControlGroup::CapQuality)->paintedText(), "Quality : 60 %");
    EXPECT_EQ(panel->caption(QControlGroup::CapGratBrightness)->text(), "Graticule Brightness : 50 %");
    // Building the panel selects no scope type; -1 stands until the first setSelected.
    EXPECT_EQ(panel->currentType(), -1);
}

TEST_F(PanelBuild, SettingsFileReadsBackWithAnOutsideIniParser)
{
    mainPanel();
    QSettingsVmo settings;
    // The values may still be held in memory, and another process sees only the file, so they are
    // written out before Python starts.
    settings.sync();
    // In its INI files QSettings writes the "/" of a key as a backslash and "%" as "%25". After
    // the C++ and Python escapes, the script therefore asks for Lockpan\zoom and 100%25Marks.
    // Setting optionxform to str keeps the capitals of the keys, which configparser would
    // otherwise turn into lower case.
    const QString script = QStringLiteral(
        "import configparser, sys\n"
        "p = configparser.ConfigParser(interpolation=None)\n"
        "p.optionxform = str\n"
        "p.read(sys.argv[1])\n"
        "s = p['Settings']\n"
        "print(len(s), s['Lockpan\\\\zoom'], s['100%25Marks'], s['intensity'], s['quality'], s['gratBrightness'])\n");
    QProcess python;
    python.start("python3", {"-c", script, settings.fileName()});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The leading 47 is the number of entries in the section, the same total as in the test above;
    // the other numbers are two boxes that are on and the three levels.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), "47 1 1 50 60 50");
}

TEST_F(PanelBuild, StoredBoxStatesAndTheSharedOverlayKey)
{
    {
        // These values must be stored before configPanel, because the boxes take their states
        // while the panel is built. Keys that aren't stored here, such as the one for
        // ChkTitleSafe, come up checked.
        QSettingsVmo settings;
        settings.beginGroup("Settings");
        settings.setValue("Graticule", 0);
        settings.setValue("Overlay", 0);
        settings.setValue("ShowCurve", 0);
    }
    configPanel();
    EXPECT_FALSE(panel->checkBox(QControlGroup::ChkGraticule)->isChecked());
    EXPECT_TRUE(panel->checkBox(QControlGroup::ChkTitleSafe)->isChecked());
    EXPECT_FALSE(panel->checkBox(QControlGroup::ChkShowCurve)->isChecked());
    EXPECT_TRUE(panel->checkBox(QControlGroup::ChkShowResolution)->isChecked());
    // Both boxes labelled "Overlay" read the one key: neither was ever on.
    EXPECT_TRUE(owner->log.valuesOf("toggleOverlay").isEmpty());
    EXPECT_TRUE(owner->log.valuesOf("toggleOverlap").isEmpty());
    // A box restored as off doesn't change its state and so sends nothing. With nothing stored,
    // the next test expects a single "true" from this same slot.
    EXPECT_TRUE(owner->log.valuesOf("toggleGraticule").isEmpty());
    EXPECT_EQ(panel->checkBox(QControlGroup::ChkOverlay)->text(), panel->checkBox(QControlGroup::ChkOverlap)->text());
}

TEST_F(PanelBuild, ConfigurationWindowHearsEveryBoxWhileThePanelIsBuilt)
{
    configPanel();
    const CallLog &log = owner->log;
    // values is the complete list of arguments the slot received, in order, so a repeated call or
    // a swapped pair fails as well as a wrong value.
    struct Case {
        const char *slot;
        QStringList values;
    };
    // A slot with "true", "false" heard its box go on and then off again during the build;
    // toggleLockPanZoom is one, and its box is checked to be off below. A slot with "true" alone
    // heard no switch back.
    const Case cases[] = {
        {"toggleGraticule", {"true"}},     {"toggleActionSafe", {"true"}},     {"toggleTitleSafe", {"true"}},
        {"togglePictureFrame", {"true"}},  {"toggleGraphicSafe", {"true"}},    {"toggleActiveRegion", {"true"}},
        {"toggleLockPanZoom", {"true", "false"}}, {"toggleMarks100", {"true", "false"}},
        {"toggleLines", {"true", "false"}}, {"toggleTriADOBERGB", {"true", "false"}},
        {"toggleChromaticityBlack", {"true", "false"}}, {"toggleOverlay", {"true", "false"}},
        {"toggleOverlap", {"true", "false"}}, {"toggleAudMeterTTrans", {"true", "false"}},
        {"toggleScopeWhite", {"true", "false"}}, {"toggleST2084", {"true", "false"}},
        // Boxes wired to the panel's own slots report nothing while it is built.
        {"toggleHSShowCurve", {}}, {"toggleAudSpecShowRes", {}}, {"toggleSyncShowPos", {}},
        // Drop-downs, groups and sliders emit nothing while the panel is built.
        {"toggleWaveMvScope", {}}, {"toggleAudSpecMono", {}}, {"trackIntensity", {}}, {"toggleUpdateAVHal", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(log.valuesOf(c.slot), c.values) << c.slot;
    EXPECT_FALSE(panel->checkBox(QControlGroup::ChkLockPanZoom)->isChecked());
    // Hiding a box is separate from its state: toggleActionSafe reported only "true" above, yet
    // its box is hidden. isHidden asks about the widget's own flag, so the answer doesn't depend
    // on the window being on screen.
    EXPECT_TRUE(panel->checkBox(QControlGroup::ChkActionSafe)->isHidden());
    EXPECT_TRUE(panel->checkBox(QControlGroup::ChkTransient)->isHidden());
    EXPECT_TRUE(panel->selector(QControlGroup::SelScale)->isHidden());
}

TEST_F(PanelBuild, MainWindowPanelGetsOnlyTheConnectionsItsWindowDeclares)
{
    mainPanel();
    EXPECT_TRUE(mainWindow->log.calls.isEmpty()) << "building sends the main window nothing";
    // A message from the toolkit fails the test, so a connection to a slot that this window lacks
    // must be left out without a complaint.
    for (const QString &w : warnings)
        ADD_FAILURE() << "toolkit warning: " << w.toStdString();

    // These are the slots expected to answer a selector. The loop below clicks the audio, Status,
    // Scale and ANC Monitor buttons too, and they must add no call.
    const QStringList reached = {"showPicture", "showVector", "showWave", "showWaveRGB", "showHistogram",
                                 "showGamut", "showLipSync", "showData", "showSetup", "showYCbCrVector",
                                 "showChannelPlot", "showYCPeak", "showLumaPeak", "showBarGamut",
                                 "showS2Timing", "showStreamInfo"};
    for (int i = 0; i < QControlGroup::SelectorCount; ++i)
        panel->selector(QControlGroup::Selector(i))->click();
    // Clicks follow the enum's order and the list above doesn't, so both sides are sorted. The
    // comparison still counts duplicates: a slot called twice fails.
    QStringList sorted = mainWindow->log.calls;
    sorted.sort();
    QStringList expected = reached;
    expected.sort();
    EXPECT_EQ(sorted, expected);

    // With the selector calls cleared, three actions follow and only the last may arrive: the
    // graticule box and the zoom signal have no counterpart in this window, while the quality
    // slider does.
    mainWindow->log.calls.clear();
    panel->checkBox(QControlGroup::ChkGraticule)->toggle();
    emit panel->toggleZoom(2.0f);
    panel->slider(QControlGroup::SldQuality)->setValue(70);
    EXPECT_EQ(mainWindow->log.calls, QStringList({"trackQuality=70"}));
}

TEST_F(PanelBuild, EverySelectorCarriesItsLabelAndHighlightsItsTypes)
{
    configPanel();
    using CG = QControlGroup;
    const struct {
        CG::Selector button;
        const char *label;
    } labels[] = {
        {CG::SelPicture, "Picture"},          {CG::SelVector, "Vector"},
        {CG::SelWave, "Wave"},                {CG::SelWaveRGB, "RGB"},
        {CG::SelHistogram, "Histogram"},      {CG::SelGamut, "Chroma"},
        {CG::SelStatus, "Status"},            {CG::SelLipSync, "A/V Sync"},
        {CG::SelData, "Data"},                {CG::SelSetup, "Setup"},
        {CG::SelScale, "Scale"},              {CG::SelYCbCrVector, "YCbCr Vector"},
        {CG::SelChannelPlot, "Channel Plot"}, {CG::SelYCPeak, "Y/C Peak"},
        {CG::SelLumaPeak, "Luma Peak"},       {CG::SelBarGamut, "6 Bar Gamut"},
        {CG::SelS2Timing, "IP Timing"},       {CG::SelStreamInfo, "Stream Info"},
        {CG::SelAudVector, "Audio Vector"},   {CG::SelAudPhase, "Audio Phase"},
        {CG::SelAudHisto, "Audio Histogram"}, {CG::SelAudWave, "Audio Wave"},
        {CG::SelAudSpectrum, "Audio Spectrum"}, {CG::SelAudMeterL, "Loudness Meters"},
        {CG::SelAudMeterT, "Audio Meters"},   {CG::SelAudMeterV, "Surround Meters"},
        {CG::SelAncMonitor, "ANC Monitor"},
    };
    // The pointer is asserted first, since the next line reads the button's text through it.
    for (const auto &c : labels) {
        ASSERT_NE(panel->selector(c.button), nullptr) << c.label;
        EXPECT_EQ(panel->selector(c.button)->text(), c.label);
    }

    // The stored type numbers, as the quadrant file holds them; a type with
    // no button of its own keeps the last highlight.
    const struct {
        int type;
        CG::Selector highlighted;
    } types[] = {{1, CG::SelPicture},       {3, CG::SelWave},         {8, CG::SelData},
                 {16, CG::SelS2Timing},     {19, CG::SelAudMeterT},   {20, CG::SelAudMeterV},
                 {21, CG::SelAudMeterL},    {25, CG::SelAudMeterL},   {26, CG::SelAudMeterL},
                 {31, CG::SelLipSync},      {132, CG::SelAudHisto},   {0x40000, CG::SelAudWave},
                 {17, CG::SelAudWave},      {5, CG::SelAudWave}};
    // The rows build on one another: 17 and 5 pass because 0x40000, just before them, left Audio
    // Wave highlighted. Moving rows changes what they should expect.
    for (const auto &t : types) {
        panel->setSelected(CG::Control(t.type), false);
        // Checking the other buttons along with the expected one makes a highlight left over from
        // the previous type fail. Setup and Scale are skipped, as their highlight isn't tied to
        // the chosen type.
        for (int i = 0; i < CG::SelectorCount; ++i)
            if (i != CG::SelSetup && i != CG::SelScale) {
                EXPECT_EQ(panel->selector(CG::Selector(i))->selected(), i == t.highlighted)
                    << "type " << t.type << ", button " << i;
            }
    }
    // A type the panel does not offer leaves the chosen type's controls.
    panel->setSelected(CG::Wave, false);
    // Without this precondition the last check on the box would prove nothing, because a box
    // hidden from the start can't show that the selection left it alone.
    ASSERT_FALSE(panel->checkBox(CG::ChkOnlyLuma)->isHidden());
    panel->setSelected(CG::IPTimingAlt, false);
    EXPECT_FALSE(panel->checkBox(CG::ChkOnlyLuma)->isHidden());
    EXPECT_TRUE(panel->selector(CG::SelWave)->selected());
}

TEST_F(PanelBuild, ConfigurationSelectorsResetTheQuadrantFirst)
{
    configPanel();
    // Building the panel has already logged many calls, so the log is emptied to leave just those
    // of the click.
    owner->log.calls.clear();
    panel->selector(QControlGroup::SelVector)->click();
    // The lists are compared in order: the reset has to come before the show call, or it would
    // undo what the new type sets up.
    EXPECT_EQ(owner->log.calls, QStringList({"setToDefaultValues", "showVector"}));
    owner->log.calls.clear();
    panel->selector(QControlGroup::SelScale)->click();
    panel->pushButton(QControlGroup::BtnCalibSet)->click();
    EXPECT_EQ(owner->log.calls, QStringList()) << "Scale reaches nothing; H/S buttons never reset";
    for (const QString &w : warnings)
        ADD_FAILURE() << "toolkit warning: " << w.toStdString();
}

TEST_F(PanelBuild, SingleRadioButtonsShareOneExclusiveSet)
{
    configPanel();
    // The two buttons belong to different pages, Audio Spectrum and Audio Vector, yet checking one
    // clears the other.
    QRadioButton *linear = panel->radio(QControlGroup::RadSpecAmpLin);
    QRadioButton *polar = panel->radio(QControlGroup::RadPolar);
    EXPECT_TRUE(linear->isChecked());
    polar->click();
    EXPECT_TRUE(polar->isChecked());
    EXPECT_FALSE(linear->isChecked());
    linear->click();
    EXPECT_FALSE(polar->isChecked());
    // The radio groups' own buttons are a set apart.
    EXPECT_EQ(panel->radioGroup(QControlGroup::GrpSpecChannels)->getEnabled(), "Mono");
    EXPECT_EQ(panel->radioGroup(QControlGroup::GrpSyncPosType)->getEnabled(), "Percent");
}

TEST_F(PanelBuild, PanelDiesCleanlyWithAFocusedEdit)
{
    configPanel();
    panel->setSelected(QControlGroup::AVSync, false);
    // The edit is on the A/V sync page, selected above. Qt gives a widget keyboard focus only in
    // the active window, so the owner is activated before setFocus.
    owner->activateWindow();
    panel->edit(QControlGroup::EdClockSource)->setFocus();
    owner.reset();
    // Getting here is the result: destroying the owner takes the panel and its focused edit down,
    // and a late focus event must not reach something already gone.
    SUCCEED();
}
