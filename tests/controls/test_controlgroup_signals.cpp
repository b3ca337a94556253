/*
 * Checks what the control panel reports when its widgets are operated, and in which order. A test
 * builds a panel through the fixture, usually picks a measurement type with setSelected, then
 * drives the real combo boxes, buttons and line edits. Results are read in two places: QSignalSpy
 * catches the panel's own signals, while the log of the owning object lists the slot calls that
 * arrived, as name=value strings. Since that log is one list for all slots, comparing it whole
 * checks order and absence of extra calls as well as values. Tests clear it after setup, because
 * building and selecting may also report.
 */
#include "customslider.h"
#include "fontbutton.h"
#include "loudnessmeterconfig.h"
#include "paintlabel.h"
#include "panelfixture.h"
#include "radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>

namespace {

using PanelSignals = PanelTest;

// Looking entries up by text keeps the tests independent of their order in the list. A text that
// is missing gives -1, and setting that index would clear the selection.
int indexOfText(QComboBox *combo, const char *text)
{
    return combo->findText(QString::fromUtf8(text));
}

// Stands in for a user who types and leaves the field. setText alone never emits editingFinished,
// so the signal is raised by hand. setText also bypasses the validator, which lets tests feed in
// values that could not be typed.
void finishEdit(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    emit edit->editingFinished();
}

} // namespace

// The configuration list depends on the display, so it is empty until the display slot has run.
// The test follows a first fill, a choice within the list, a change of display and a repeat of the
// same display.
TEST_F(PanelSignals, SurroundDisplayRebuildsTheConfigurationList)
{
    configPanel();
    panel->setSelected(QControlGroup::SurroundMeters, false);
    QComboBox *display = panel->dropDown(QControlGroup::DdSurroundDisplay);
    QComboBox *config = panel->dropDown(QControlGroup::DdSurroundConfig);
    EXPECT_EQ(config->count(), 0);

    // First fill: no previous code, so only the display is reported.
    QSignalSpy types(panel, &QControlGroup::toggleAudMeterVType);
    QSignalSpy configs(panel, &QControlGroup::toggleAudMeterConfig);
    // The slot is called directly because setCurrentIndex(0) emits nothing when index 0 is already
    // current.
    panel->onAudMeterVTypeChanged(0);
    EXPECT_EQ(config->count(), 4);
    EXPECT_EQ(configs.count(), 0);
    ASSERT_EQ(types.count(), 1);
    // The signal carries the code of the entry, not its index: index 0 arrives as 0x10000000.
    EXPECT_EQ(types.takeFirst().at(0).toInt(), 0x10000000);
    EXPECT_TRUE(config->styleSheet().endsWith("min-width: 200}"));

    config->setCurrentIndex(1); // code 4
    ASSERT_EQ(configs.count(), 1);
    EXPECT_EQ(configs.takeFirst().at(0).toInt(), 4);

    owner->log.calls.clear();
    display->setCurrentIndex(1); // 7.1
    // Code 4 does not survive the switch to 7.1, so the refill reports 102 in its place. The
    // configuration comes first and the display after it; 536870912 is 0x20000000.
    EXPECT_EQ(owner->log.calls, QStringList({"toggleAudMeterConfig=102", "toggleAudMeterVType=536870912"}));
    EXPECT_EQ(config->count(), 4);
    EXPECT_EQ(config->itemText(0), "7.1-Smpte - L R C Lfe Lss Rss Lsr Rsr");
    EXPECT_TRUE(config->styleSheet().endsWith("min-width: 250}"));

    // Setting the display again through the value interface keeps a code
    // of the same list: only the display is reported.
    display->setCurrentIndex(0);
    config->setCurrentIndex(2); // code 5
    owner->log.calls.clear();
    panel->setDropDownValue("audvtype", 0x10000000);
    EXPECT_EQ(owner->log.calls, QStringList({"toggleAudMeterVType=268435456"}));
    EXPECT_EQ(config->currentIndex(), 0);
}

// Covers both directions of the percent and absolute switch. In percent mode a coordinate is cut
// to 100, in absolute mode 150 stays as entered.
TEST_F(PanelSignals, SyncPositionClampsInPercentAndTheTypeSwitchReplacesValidators)
{
    configPanel();
    // The stored flag has to be in place before AVSync is selected, so that the test starts in
    // percent mode.
    owner->stored["syncposprc"] = true;
    panel->setSelected(QControlGroup::AVSync, false);
    QLineEdit *x = panel->edit(QControlGroup::EdPosX);
    QLineEdit *y = panel->edit(QControlGroup::EdPosY);
    QRadioGroup *type = panel->radioGroup(QControlGroup::GrpSyncPosType);
    const int validators = panel->findChildren<QIntValidator *>().size();

    owner->log.calls.clear();
    // Setting the text of y reports nothing by itself. The value 40 only travels when x is
    // finished, because each report carries both coordinates.
    y->setText("40");
    finishEdit(x, "150");
    EXPECT_EQ(x->text(), "100");
    EXPECT_EQ(owner->log.calls, QStringList({"toggleSyncPos=100,40"}));

    owner->log.calls.clear();
    static_cast<QRadioButton *>(type->buttons()[1])->click(); // Absolute
    finishEdit(x, "150");
    EXPECT_EQ(x->text(), "150");
    EXPECT_EQ(owner->log.calls, QStringList({"toggleSyncPosType=false", "toggleSyncPos=150,40"}));
    // The validator is fetched from the field again after each switch. The switch deletes the old
    // one, so a pointer kept from before would dangle.
    EXPECT_EQ(static_cast<const QIntValidator *>(x->validator())->top(), 9999);

    owner->log.calls.clear();
    // 500 is left unfinished on purpose: the switch to percent must itself cut the text to 100. It
    // also sends the corrected position before the new type, whereas the switch to absolute sent
    // only the type.
    x->setText("500");
    static_cast<QRadioButton *>(type->buttons()[0])->click(); // Percent
    EXPECT_EQ(x->text(), "100");
    EXPECT_EQ(owner->log.calls, QStringList({"toggleSyncPos=100,40", "toggleSyncPosType=true"}));
    // The percent validator allows up to 999, so 150 passes it and the limit of 100 has to be
    // applied separately.
    EXPECT_EQ(static_cast<const QIntValidator *>(y->validator())->top(), 999);
    EXPECT_EQ(panel->findChildren<QIntValidator *>().size(), validators) << "replaced validators are deleted";
}

// Follows the dependent controls of the AVSync page: the pattern decides whether the position
// controls show, the clock whether its source can be edited, and the unit whether a distance can
// be entered.
TEST_F(PanelSignals, SyncPatternClockAndCaptureControls)
{
    configPanel();
    panel->setSelected(QControlGroup::AVSync, false);
    QComboBox *pattern = panel->dropDown(QControlGroup::DdSyncPattern);
    QCheckBox *showPosition = panel->checkBox(QControlGroup::ChkShowPosition);

    owner->log.calls.clear();
    pattern->setCurrentIndex(indexOfText(pattern, "VB440"));
    // isVisible is true only when every ancestor is shown too, so the positive checks below also
    // need a shown panel.
    EXPECT_FALSE(showPosition->isVisible());
    pattern->setCurrentIndex(indexOfText(pattern, "White"));
    EXPECT_TRUE(showPosition->isVisible());
    EXPECT_TRUE(panel->edit(QControlGroup::EdPosX)->isVisible());
    EXPECT_EQ(owner->log.calls, QStringList({"toggleSyncPattern=369098752", "toggleSyncPattern=33554432"}));

    owner->log.calls.clear();
    QComboBox *clock = panel->dropDown(QControlGroup::DdSyncClock);
    QLineEdit *clockSource = panel->edit(QControlGroup::EdClockSource);
    clock->setCurrentIndex(1);
    EXPECT_TRUE(clockSource->isEnabled());
    clock->setCurrentIndex(2);
    EXPECT_FALSE(clockSource->isEnabled());
    // The field is disabled at this point, yet the text is still reported, since the signal is
    // emitted directly and does not depend on input focus.
    finishEdit(clockSource, "pool.ntp.org");
    QComboBox *unit = panel->dropDown(QControlGroup::DdCaptureUnit);
    QLineEdit *distance = panel->edit(QControlGroup::EdCaptureDistance);
    EXPECT_FALSE(distance->isEnabled());
    unit->setCurrentIndex(1);
    EXPECT_TRUE(distance->isEnabled());
    finishEdit(distance, "2.5");
    // Text that is not a number is reported as 0 and is not dropped.
    finishEdit(distance, "x");
    EXPECT_EQ(owner->log.calls,
              QStringList({"toggleSyncUseClock=16", "toggleSyncUseClock=8", "toggleSyncSrcClock=pool.ntp.org",
                           "toggleSyncCaptureUnit=64", "toggleSyncCaptureValue=2.5", "toggleSyncCaptureValue=0"}));

    // The pattern reports 0 while another type is current.
    panel->setSelected(QControlGroup::Vector, false);
    owner->log.calls.clear();
    pattern->setCurrentIndex(indexOfText(pattern, "Black"));
    EXPECT_EQ(owner->log.valuesOf("toggleSyncPattern"), QStringList({"0"}));
}

// The code has bit 31 set, so read as a signed int it is -2147483648. Casting back to uint32_t
// compares the bits and avoids a signed against unsigned mismatch.
TEST_F(PanelSignals, SilenceToneTravelsAsItsBitPattern)
{
    configPanel();
    QSignalSpy tones(panel, &QControlGroup::toggleSyncTone);
    panel->dropDown(QControlGroup::DdSyncTone)->setCurrentIndex(1);
    ASSERT_EQ(tones.count(), 1);
    EXPECT_EQ(uint32_t(tones.at(0).at(0).toInt()), 0x80000000u);
}

// One choice fans out into three flags and the type itself, with the type last. The order of the
// flags differs between entries, so each row spells out its full list.
TEST_F(PanelSignals, HistogramTypeReportsInItsOrderOnlyForTheHistogram)
{
    configPanel();
    QComboBox *type = panel->dropDown(QControlGroup::DdHistoType);
    owner->log.calls.clear();
    type->setCurrentIndex(2);
    EXPECT_TRUE(owner->log.calls.isEmpty()) << "ignored while another type is current";

    panel->setSelected(QControlGroup::Histogram, false);
    struct Case {
        int index;
        QStringList calls;
        bool hsShown;
    };
    // Neighbouring rows use different indexes, because a combo box reports only a change. Only
    // index 4 combines the HSV flag with luma only, and only there are the save button and the
    // calibration caption shown.
    const Case cases[] = {
        {2, {"toggleRgbHistogram=false", "toggleHsv=true", "toggleOnlyLuma=false", "toggleHistoType=2"}, false},
        {1, {"toggleHsv=false", "toggleRgbHistogram=true", "toggleOnlyLuma=false", "toggleHistoType=1"}, false},
        {4, {"toggleHsv=true", "toggleRgbHistogram=false", "toggleOnlyLuma=true", "toggleHistoType=4"}, true},
        {3, {"toggleHsv=false", "toggleRgbHistogram=false", "toggleOnlyLuma=true", "toggleHistoType=3"}, false},
        {0, {"toggleHsv=false", "toggleRgbHistogram=false", "toggleOnlyLuma=false", "toggleHistoType=0"}, false},
    };
    for (const Case &c : cases) {
        owner->log.calls.clear();
        type->setCurrentIndex(c.index);
        EXPECT_EQ(owner->log.calls, c.calls) << c.index;
        EXPECT_EQ(panel->pushButton(QControlGroup::BtnCurveSave)->isVisible(), c.hsShown) << c.index;
        EXPECT_EQ(panel->caption(QControlGroup::CapCalibration)->isVisible(), c.hsShown) << c.index;
    }
}

// Performs one action per control and compares the whole log at the end, so a control that also
// triggered another slot would show up as an extra entry.
TEST_F(PanelSignals, RadioButtonsMarksAndSpectrumReport)
{
    configPanel();
    owner->log.calls.clear();
    QRadioButton *lissajous = panel->radio(QControlGroup::RadLissajous);
    lissajous->click();
    // The second click hits a button that is already checked and is still reported, hence the two
    // equal entries at the start of the list.
    lissajous->click();
    static_cast<QRadioButton *>(panel->radioGroup(QControlGroup::GrpAmplitude)->buttons()[1])->click();
    static_cast<QRadioButton *>(panel->radioGroup(QControlGroup::GrpScale)->buttons()[4])->click();
    static_cast<QRadioButton *>(panel->radioGroup(QControlGroup::GrpSpecChannels)->buttons()[1])->click();
    panel->radio(QControlGroup::RadSpecAmpLog)->click();
    panel->dropDown(QControlGroup::DdMarks)->setCurrentIndex(1);
    panel->dropDown(QControlGroup::DdMarks)->setCurrentIndex(0);
    // Index 10 is reported as 2560, which is 0xA00 or 10 * 256, while the channel below sends 15
    // for index 15.
    panel->dropDown(QControlGroup::DdSpecFunction)->setCurrentIndex(10);
    panel->dropDown(QControlGroup::DdSpecChannel)->setCurrentIndex(15);
    EXPECT_EQ(owner->log.calls,
              QStringList({"toggleLissajous=true", "toggleLissajous=true", "toggleAmpLog=true",
                           "toggleScaleRLog=true", "toggleAudSpecStereo=true", "toggleAudSpecAmpLog=true",
                           "toggleYCbMarks100=false", "toggleYCbMarks100=true", "toggleAudSpecFunc=2560",
                           "toggleAudSpecChan=15"}));
    EXPECT_FALSE(panel->radio(QControlGroup::RadSpecAmpLin)->isChecked());
}

// Typed zoom values are held within 0.25 to 10, and the corrected number is both shown and sent.
TEST_F(PanelSignals, ZoomButtonsAndCustomValueClamp)
{
    configPanel();
    QRadioGroup *zoom = panel->radioGroup(QControlGroup::GrpZoom);
    QSignalSpy zooms(panel, &QControlGroup::toggleZoom);
    // The Custom field follows the buttons too: it is where the zoom shows.
    zoom->setInputValue("Custom", 1.5);
    static_cast<QFontButton *>(zoom->buttons()[0])->click();
    EXPECT_EQ(zoom->edit(2)->text(), "1");
    static_cast<QFontButton *>(zoom->buttons()[1])->click();
    EXPECT_EQ(zoom->edit(2)->text(), "2");
    struct Case {
        const char *typed;
        const char *shown;
        float sent;
    };
    // Text that is no number ends at the lower limit. "nan" has its own row because it parses as a
    // float but fails every ordered comparison, so it can slip through a plain range check.
    const Case cases[] = {{"0.1", "0.25", 0.25f}, {"25", "10", 10.0f}, {"abc", "0.25", 0.25f},
                          {"nan", "0.25", 0.25f}, {"4", "4", 4.0f}};
    for (const Case &c : cases) {
        // Resetting the field keeps a row from passing on the text left by the row before, as
        // three rows in a row-wise check expect 0.25. The reset itself sends nothing.
        zoom->setInputValue("Custom", 0);
        zoom->edit(2)->setText(c.typed);
        emit zoom->edit(2)->editingFinished();
        EXPECT_EQ(zoom->edit(2)->text(), c.shown) << c.typed;
    }
    static_cast<QFontButton *>(zoom->buttons()[2])->click();
    QList<float> sent;
    for (const auto &args : zooms)
        sent << args.at(0).toFloat();
    // Eight values: two from the fixed buttons, five from the table, and 4 again because clicking
    // the Custom button resends the number in its field. All of them are exact in binary, so
    // comparing floats for equality works.
    EXPECT_EQ(sent, QList<float>({1.0f, 2.0f, 0.25f, 10.0f, 0.25f, 0.25f, 4.0f, 4.0f}));
}

// A setter called from outside must update slider and caption without echoing the value to the
// parent. The panel still emits its signal once, so blocking all signals of the panel would not
// pass here.
TEST_F(PanelSignals, LevelSettersMoveTheSliderWithoutTheParentHearing)
{
    configPanel();
    owner->log.calls.clear();
    QSignalSpy intensity(panel, &QControlGroup::intensity);
    panel->setIntesity(75);
    EXPECT_EQ(panel->slider(QControlGroup::SldIntensity)->value(), 75);
    EXPECT_EQ(panel->caption(QControlGroup::CapIntensity)->paintedText(), "Intensity : 75 %");
    EXPECT_EQ(intensity.count(), 1);
    EXPECT_TRUE(owner->log.calls.isEmpty());
    panel->slider(QControlGroup::SldIntensity)->setValue(30);
    EXPECT_EQ(owner->log.calls, QStringList({"trackIntensity=30"})) << "the connection is back";
    panel->setGratBrightness(10);
    panel->setQuality(20);
    EXPECT_EQ(panel->caption(QControlGroup::CapQuality)->text(), "Quality : 20 %");
    // The log still holds just the entry made by moving the slider to 30, so neither of the two
    // setters above reached the parent.
    EXPECT_EQ(owner->log.calls.size(), 1);
}

// The dialog is created on the first click and then reused: hiding it keeps the object, and the
// next click shows the same one. Being a child of the panel, it is destroyed along with it.
TEST_F(PanelSignals, LoudnessConfigOpensOneDialog)
{
    configPanel();
    EXPECT_EQ(panel->loudnessConfig(), nullptr);
    panel->pushButton(QControlGroup::BtnLoudnessConfig)->click();
    QLoudnessMeterConfig *dialog = panel->loudnessConfig();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->parent(), panel);
    dialog->hide();
    panel->pushButton(QControlGroup::BtnLoudnessConfig)->click();
    EXPECT_EQ(panel->loudnessConfig(), dialog);
    EXPECT_TRUE(dialog->isVisible());
}

// The spy would catch a signal that nobody listens to, and the log would catch a call into the
// main window, so both have to stay empty.
TEST_F(PanelSignals, MainWindowPanelBoxesReachNoSlot)
{
    mainPanel();
    QSignalSpy curve(panel, &QControlGroup::toggleHSShowCurve);
    panel->checkBox(QControlGroup::ChkShowCurve)->toggle();
    panel->checkBox(QControlGroup::ChkGraticule)->toggle();
    EXPECT_EQ(curve.count(), 0);
    EXPECT_TRUE(mainWindow->log.calls.isEmpty());
}
