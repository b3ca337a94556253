/*
 * Selects scope types on a panel whose owner holds stored options, and checks how the reload
 * carries them into the controls and to the owner's slots. A test fills owner->stored, usually
 * clears the call log, calls setSelected and then compares controls and logged calls; a key left
 * out arrives as false or 0. A reload starts with toggleUpdateAVHal=false, runs a part common to
 * the types and then the chosen type's own part, and ends with toggleUpdateAVHal=true. Since one
 * panel serves a whole test, what a reload logs also depends on the state the previous one left.
 */
#include "customslider.h"
#include "fontbutton.h"
#include "panelfixture.h"
#include "radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using PanelDefaults = PanelTest;

} // namespace

TEST_F(PanelDefaults, CommonPartRunsForEveryTypeBetweenTheHoldAndTheRelease)
{
    configPanel();
    owner->stored = {{"graticule", true}, {"actionsafe", true}, {"titlesafe", true}, {"intensity", 70},
                     {"quality", 80}, {"gratBrightness", 20}};
    for (QControlGroup::Control type : {QControlGroup::SurroundMeters, QControlGroup::LoudnessMeters}) {
        owner->log.calls.clear();
        panel->setSelected(type, false);
        // toggleActionSafe shows both paths. The reload clears the box, whose change sends false;
        // then the slot is called with the stored value, true. Title Safe is stored as true and
        // its box is already on, so only the direct call appears. Active Region isn't stored: its
        // box goes off and sends false, and the direct call sends false again.
        const QStringList expected = {
            "toggleUpdateAVHal=false", "toggleGraticule=true", "trackIntensity=70", "trackQuality=80",
            "trackGratBrightness=20", "toggle8BitProcessing=true",
            // A box whose state changes reaches the owner itself, then the
            // reload calls the slot with the stored value in every case.
            "toggleActiveRegion=false", "toggleActiveRegion=false", "toggleGraphicSafe=false",
            "toggleGraphicSafe=false", "togglePictureFrame=false", "togglePictureFrame=false",
            "toggleActionSafe=false", "toggleActionSafe=true", "toggleTitleSafe=true", "toggleUpdateAVHal=true"};
        // The full list holds for the first type only. By the second pass the boxes are off and
        // the sliders stand at their stored values, so the calls that come from a change of state
        // are missing.
        if (type == QControlGroup::SurroundMeters) {
            EXPECT_EQ(owner->log.calls, expected);
        }
        // The box ends unchecked although actionsafe is stored as true, for both types; the box
        // isn't a mirror of the stored option here.
        EXPECT_FALSE(panel->checkBox(QControlGroup::ChkActionSafe)->isChecked());
        EXPECT_TRUE(owner->stored["actionsafe"].toBool()) << "the stored option keeps its value";
        EXPECT_EQ(panel->slider(QControlGroup::SldQuality)->value(), 80);
    }
}

TEST_F(PanelDefaults, TypePartsSetTheirControlsAndCallTheOwner)
{
    configPanel();
    // One store serves all the selections below, and each type picks its own keys from it.
    // synctone is cast because 0x80000000 doesn't fit a positive int: it is stored as -2147483648
    // and must still find its entry, "Silence".
    owner->stored = {{"connect", true}, {"marks100", true}, {"color", true}, {"histotype", 4},
                     {"marksYCb100", false}, {"syncposprc", false}, {"syncpattern", 0x05000000},
                     {"synctone", int(0x80000000u)}, {"syncclock", 0x10}, {"syncsrcclock", "ntp.local"},
                     {"syncposx", 12}, {"syncposy", 34}, {"synccaptureunit", 0x40},
                     {"synccapturevalue", 1.25}, {"audspecstereo", true}, {"audspecamplog", true},
                     {"audspecfunc", 0x300}, {"polar", true}, {"amplinear", true}, {"scalelog", true},
                     {"scalelinear", true}, {"triangle709", true}, {"invertchromacity", true}};

    // Building the panel logs toggleLines=true once, so without this clear the check that true is
    // never sent would fail.
    owner->log.calls.clear();
    panel->setSelected(QControlGroup::Vector, false);
    // connect is stored as true, but for Vector the panel keeps the box off and tells the owner
    // false. marks100, read in the same reload, is taken as stored.
    EXPECT_FALSE(panel->checkBox(QControlGroup::ChkConnect)->isChecked());
    EXPECT_TRUE(owner->log.has("toggleLines=false"));
    EXPECT_FALSE(owner->log.has("toggleLines=true"));
    EXPECT_TRUE(panel->checkBox(QControlGroup::ChkMarks100)->isChecked());

    panel->setSelected(QControlGroup::Histogram, false);
    // histotype 4 selects the "H/S Scope" entry, and with it the page changes: the calibration
    // buttons appear. Color stays hidden although it is stored as true, because the store decides
    // a box's state and not whether the page has it.
    EXPECT_EQ(panel->dropDown(QControlGroup::DdHistoType)->currentText(), "H/S Scope");
    EXPECT_TRUE(panel->pushButton(QControlGroup::BtnCalibLoad)->isVisible());
    EXPECT_FALSE(panel->checkBox(QControlGroup::ChkColor)->isVisible());

    owner->log.calls.clear();
    panel->setSelected(QControlGroup::YCbCrVector, false);
    EXPECT_EQ(panel->dropDown(QControlGroup::DdMarks)->currentText(), "75%");
    // Only the last call counts here: whatever was sent on the way, the owner must end with the
    // stored false.
    EXPECT_EQ(owner->log.valuesOf("toggleYCbMarks100").last(), "false");

    panel->setSelected(QControlGroup::AVSync, false);
    // The stored numbers are looked up as the data of the entries, not as positions in the list:
    // 0x05000000 gives "Change", and below 0x40 gives "Meters" and 0x300 gives "Welch".
    EXPECT_EQ(panel->dropDown(QControlGroup::DdSyncPattern)->currentText(), "Change");
    EXPECT_EQ(panel->dropDown(QControlGroup::DdSyncTone)->currentText(), "Silence");
    EXPECT_TRUE(panel->edit(QControlGroup::EdClockSource)->isEnabled());
    EXPECT_EQ(panel->edit(QControlGroup::EdClockSource)->text(), "ntp.local");
    EXPECT_EQ(panel->edit(QControlGroup::EdPosY)->text(), "34");
    // syncposprc is false, which selects the second meaning, "Absolute"; right after the build the
    // group stands on "Percent".
    EXPECT_EQ(panel->radioGroup(QControlGroup::GrpSyncPosType)->getEnabled(), "Absolute");
    EXPECT_EQ(panel->dropDown(QControlGroup::DdCaptureUnit)->currentText(), "Meters");
    EXPECT_EQ(panel->edit(QControlGroup::EdCaptureDistance)->text(), "1.25");
    // The position edits depend on the pattern. They show for 0x05000000, while a pattern value
    // without an entry leaves them hidden, as a later test checks.
    EXPECT_TRUE(panel->edit(QControlGroup::EdPosX)->isVisible());

    panel->setSelected(QControlGroup::AudioSpectrum, false);
    EXPECT_EQ(panel->radioGroup(QControlGroup::GrpSpecChannels)->getEnabled(), "Stereo");
    EXPECT_TRUE(panel->radio(QControlGroup::RadSpecAmpLog)->isChecked());
    EXPECT_EQ(panel->dropDown(QControlGroup::DdSpecFunction)->currentText(), "Welch");

    panel->setSelected(QControlGroup::AudioVector, false);
    EXPECT_TRUE(panel->radio(QControlGroup::RadPolar)->isChecked());

    panel->setSelected(QControlGroup::AudioHistogram, false);
    EXPECT_EQ(panel->radioGroup(QControlGroup::GrpAmplitude)->getEnabled(), "Amp Linear");
    EXPECT_EQ(panel->radioGroup(QControlGroup::GrpScale)->getEnabled(), "Scale Linear") << "the later true wins";

    owner->log.calls.clear();
    panel->setSelected(QControlGroup::Chromaticity, false);
    EXPECT_TRUE(panel->checkBox(QControlGroup::ChkTri709)->isChecked());
    EXPECT_TRUE(panel->checkBox(QControlGroup::ChkInvert)->isChecked());
    // No key is stored for this triangle, so it reads as false, and the owner is still told so.
    // The log was cleared before the selection because the build itself sends
    // toggleTriADOBERGB=false.
    EXPECT_TRUE(owner->log.has("toggleTriADOBERGB=false"));
    EXPECT_TRUE(owner->log.has("toggleChromaticityInvert=true"));
}

// A hand-edited store with every member of each group on: the reload sets
// the members in its own order, so the later one wins. The group buttons'
// state changes (which reach no owner slot) are logged with the owner's
// calls, in the order they happen.
TEST_F(PanelDefaults, GroupMembersReloadInTheirOrder)
{
    configPanel();
    for (QControlGroup::Group group : {QControlGroup::GrpAmplitude, QControlGroup::GrpScale,
                                       QControlGroup::GrpSpecChannels})
        for (QWidget *widget : panel->radioGroup(group)->buttons()) {
            auto *button = static_cast<QRadioButton *>(widget);
            // The panel is the context object of the connection, so the lambda, which uses the
            // fixture and the button, is no longer called once the panel is gone.
            QObject::connect(button, &QRadioButton::toggled, panel,
                             [this, button](bool on) { owner->log.add(qPrintable(button->text()), on); });
        }
    // calls is the whole expected log. When a member of a group takes over, the old one reports
    // false before the new one reports true: "Amp Log=true", "Amp Log=false", "Amp Linear=true".
    // So the linear member is the last to be set in both the amplitude and the scale group.
    const struct {
        QControlGroup::Control type;
        QMap<QString, QVariant> stored;
        QStringList calls;
    } cases[] = {
        // A new panel: the common part's boxes are on, so each change also
        // reaches the owner through its box.
        {QControlGroup::AudioHistogram,
         {{"amplinear", true}, {"amplog", true}, {"scalelinear", true}, {"scalesqrt", true}, {"scalecbrt", true},
          {"scalelog", true}, {"scalerlog", true}, {"fullscale", true}},
         {"toggleUpdateAVHal=false", "toggleGraticule=false", "toggleGraticule=false", "trackIntensity=0",
          "trackQuality=0", "trackGratBrightness=0", "toggle8BitProcessing=true", "toggleActiveRegion=false",
          "toggleActiveRegion=false", "toggleGraphicSafe=false", "toggleGraphicSafe=false",
          "togglePictureFrame=false", "togglePictureFrame=false", "toggleActionSafe=false",
          "toggleActionSafe=false", "toggleTitleSafe=false", "toggleTitleSafe=false", "Amp Log=true",
          "Amp Log=false", "Amp Linear=true", "Scale Sqrt=true", "Scale Sqrt=false", "Scale Cbrt=true",
          "Scale Cbrt=false", "Scale Log=true", "Scale Log=false", "Scale RLog=true", "Scale RLog=false",
          "Scale Linear=true", "toggleFullScale=true", "toggleFullScale=true", "toggleUpdateAVHal=true"}},
        // Mono starts checked and the linear amplitude radio on.
        {QControlGroup::AudioSpectrum,
         {{"audspecmono", true}, {"audspecstereo", true}, {"audspecamplin", true}, {"audspecamplog", true},
          {"audspecshowres", true}},
         {"toggleUpdateAVHal=false", "toggleGraticule=false", "toggle8BitProcessing=true",
          "toggleActiveRegion=false", "toggleGraphicSafe=false", "togglePictureFrame=false",
          "toggleActionSafe=false", "toggleTitleSafe=false", "Mono=false", "Stereo=true",
          "toggleAudSpecAmpLin=true", "toggleAudSpecAmpLog=true", "toggleAudSpecShowRes=true",
          "toggleUpdateAVHal=true"}},
    };
    // The second case continues on the panel the first one left. The sliders are already at 0, so
    // no track call comes, and the common boxes are already off, so each slot appears once, from
    // the direct call alone.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        owner->stored = c.stored;
        owner->log.calls.clear();
        panel->setSelected(c.type, false);
        EXPECT_EQ(owner->log.calls, c.calls);
    }
}

TEST_F(PanelDefaults, AValueNoEntryCarriesLeavesNoEntryAndSendsNothing)
{
    configPanel();
    // None of these three values belongs to an entry of its drop-down.
    owner->stored = {{"syncpattern", 0x7F000000}, {"synctone", 12345}, {"histotype", 9}};
    owner->log.calls.clear();
    panel->setSelected(QControlGroup::AVSync, false);
    // -1 is the index of a combo box without a current entry. Keeping it, instead of falling back
    // to the first entry, avoids showing a choice that was never stored.
    EXPECT_EQ(panel->dropDown(QControlGroup::DdSyncPattern)->currentIndex(), -1);
    EXPECT_EQ(panel->dropDown(QControlGroup::DdSyncTone)->currentIndex(), -1);
    EXPECT_TRUE(owner->log.valuesOf("toggleSyncPattern").isEmpty());
    EXPECT_TRUE(owner->log.valuesOf("toggleSyncTone").isEmpty()) << "index -1 never reaches the window as 0";
    // Without a known pattern there is no position to set, so the position edits stay hidden.
    EXPECT_FALSE(panel->edit(QControlGroup::EdPosX)->isVisible());

    panel->setSelected(QControlGroup::Histogram, false);
    EXPECT_EQ(panel->dropDown(QControlGroup::DdHistoType)->currentIndex(), -1);
    EXPECT_TRUE(owner->log.valuesOf("toggleHistoType").isEmpty());
}

TEST_F(PanelDefaults, AQueuedSelectionDuringTheReloadWins)
{
    configPanel();
    // showparadeycbcr is stored as true so that a Wave reload running to its end would send
    // toggleParade=true. The check that this call is missing depends on it.
    owner->stored = {{"syncpattern", 0x02000000}, {"showparadeycbcr", true}};
    // While the reload of the waveform holds the updates, a selection of
    // A/V sync is waiting in the event queue.
    owner->onHoldUpdates = [this] {
        // A queued call doesn't run inside the hook but when events are next handled, which here
        // happens before the outer setSelected returns.
        QMetaObject::invokeMethod(
            panel, [this] { panel->setSelected(QControlGroup::AVSync, false); }, Qt::QueuedConnection);
    };
    owner->log.calls.clear();
    panel->setSelected(QControlGroup::Wave, false);
    // The type is already A/V sync when setSelected(Wave) returns, so the outer call must not put
    // its own type or controls back over the newer selection.
    EXPECT_EQ(panel->currentType(), QControlGroup::AVSync);
    EXPECT_TRUE(panel->dropDown(QControlGroup::DdSyncPattern)->isVisible());
    EXPECT_TRUE(panel->edit(QControlGroup::EdPosX)->isVisible());
    EXPECT_FALSE(panel->checkBox(QControlGroup::ChkShowParade)->isVisible());
    EXPECT_FALSE(owner->log.has("toggleParade=true")) << "the outer reload stopped";
    // Both reloads hold the updates, Wave first and then A/V sync, but a single release follows.
    // The last value is true, so the updates don't stay held.
    EXPECT_EQ(owner->log.valuesOf("toggleUpdateAVHal"), QStringList({"false", "false", "true"}));
}

TEST_F(PanelDefaults, MainWindowPanelSelectsWithoutReadingAnOwner)
{
    mainPanel();
    EXPECT_TRUE(panel->setSelected(QControlGroup::Histogram, false));
    EXPECT_EQ(panel->currentType(), QControlGroup::Histogram);
    // isVisibleTo asks whether the box would be visible if the panel were shown, so the check
    // doesn't need the window on screen.
    EXPECT_TRUE(panel->checkBox(QControlGroup::ChkGraticule)->isVisibleTo(panel));
    EXPECT_TRUE(mainWindow->log.calls.isEmpty());
}
