// Option panel timings: building a panel (either flag, settings already
// written), a scope-type switch (highlight, reload, visibility, placement)
// over every type with a selector button, and pushing a quadrant's stored
// values through the value interface. Prints median and worst figures.
#include "VmoStyle.h"
#include "controlgroup.h"
#include "controlgroupowner.h"
#include "optioncatalogue.h"
#include "settingsvmo.h"
#include "viremoresources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

// An owner with no stored options: every reader answers its default.
class Owner : public QWidget, public QControlGroupOwner
{
public:
    // The key is ignored, so the readers cost next to nothing and the figures do not depend on
    // what is stored.
    bool getInitialValueBool(QString) override { return true; }
    int getIntialValueInt(QString) override { return 50; }
    float getInitialValueFloat(QString) override { return 0.0f; }
    QString getInitialValueString(QString) override { return QString(); }
    // The empty bodies from here on keep an owner's reactions to a changed option out of the
    // timings, which then hold the panel's own work.
    void setToDefaultValues() override {}
    void toggleGraticule(bool) override {}
    void toggle8BitProcessing(bool) override {}
    void toggleActiveRegion(bool) override {}
    void toggleGraphicSafe(bool) override {}
    void togglePictureFrame(bool) override {}
    void toggleActionSafe(bool) override {}
    void toggleTitleSafe(bool) override {}
    void toggleFullScale(bool) override {}
    void toggleColor(bool) override {}
    void toggleLowpass(bool) override {}
    void toggleHsv(bool) override {}
    void toggleSpectra(bool) override {}
    void toggleOverlap(bool) override {}
    void toggleOnlyLuma(bool) override {}
    void toggleParade(bool) override {}
    void toggleRgbHistogram(bool) override {}
    void toggleTri601(bool) override {}
    void toggleTri709(bool) override {}
    void toggleTri2020(bool) override {}
    void toggleTriP3(bool) override {}
    void toggleTriACESAP0(bool) override {}
    void toggleTriACESAP1(bool) override {}
    void toggleTriARRIWIDEGAMUT3(bool) override {}
    void toggleTriBMDWIDEGAMUT5(bool) override {}
    void toggleTriDAVINCIWIDEGAMUT(bool) override {}
    void toggleTriCANONCINEMAGAMUT(bool) override {}
    void toggleTriVGAMUT(bool) override {}
    void toggleTriREDWIDEGAMUTRGB(bool) override {}
    void toggleTriSGAMUT(bool) override {}
    void toggleTriPROPHOTORGB(bool) override {}
    void toggleTriADOBERGB(bool) override {}
    void toggleChromaticityInvert(bool) override {}
    void toggleChromaticityBlack(bool) override {}
    void toggleMarks100(bool) override {}
    void toggleMarks75(bool) override {}
    void toggleAngleMarker(bool) override {}
    void toggleSkinTone(bool) override {}
    void toggleLines(bool) override {}
};

// Neighbouring entries differ, and so do the last and the first, so every step of a repeated walk
// through the list is a real change of type. One walk gives 26 samples.
const QControlGroup::Control kTypes[] = {
    QControlGroup::Picture, QControlGroup::Vector, QControlGroup::Wave, QControlGroup::WaveRGB,
    QControlGroup::Histogram, QControlGroup::Chromaticity, QControlGroup::Data, QControlGroup::Status,
    QControlGroup::IPTiming, QControlGroup::AncMonitor, QControlGroup::AudioMeters, QControlGroup::SurroundMeters,
    QControlGroup::LoudnessMeters, QControlGroup::YCbCrVector, QControlGroup::ChannelPlot, QControlGroup::YCPeak,
    QControlGroup::LumaPeak, QControlGroup::BarGamut, QControlGroup::AVSync, QControlGroup::StreamInfo,
    QControlGroup::AudioSpectrum, QControlGroup::AudioVector, QControlGroup::AudioPhase,
    QControlGroup::AudioHistogram, QControlGroup::AudioWave, QControlGroup::Scale,
};

// The 91 keys of a quadrant as the configuration window pushes them: the
// catalogue's switches, options and fields, then the other values (the
// levels, the capture distance and the time source are pushed below).
const char *const kBoolKeys[] = {
#define VIREMO_KEY(slot, signal, key, ...) key,
    VIREMO_VIEW_SWITCHES(VIREMO_KEY)
#undef VIREMO_KEY
#define VIREMO_KEY(slot, key, ...) key,
    VIREMO_ALL_OPTIONS(VIREMO_KEY)
    VIREMO_GROUP_OPTIONS(VIREMO_KEY)
    VIREMO_MARKS_OPTIONS(VIREMO_KEY)
    VIREMO_SLOT_OPTIONS(VIREMO_KEY)
#undef VIREMO_KEY
    "composite", "histotarget", "zoomlevel",
};
// The catalogue's lists call VIREMO_KEY once per row, and here it keeps only the key and a comma,
// so each row becomes one array element. A row added to these lists joins the push by itself. The
// macro is defined anew for each use and must match the argument order of the list it is handed
// to.
const char *const kIntKeys[] = {
#define VIREMO_KEY(slot, key, ...) key,
    VIREMO_FIELD_OPTIONS(VIREMO_KEY)
#undef VIREMO_KEY
#define VIREMO_KEY(slot, key, ...) key,
    VIREMO_TYPE_OPTIONS(VIREMO_KEY)
#undef VIREMO_KEY
    "syncposx", "syncposy",
};

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// Wall time and this thread's CPU time: on a shared machine the wall time
// also holds the waits for a core; the CPU time is the panel's own work.
struct Sample {
    // Both are nanoseconds since the timer's start; ms() converts them only for printing.
    qint64 wall;
    qint64 cpu;
};

// Counts only the calling thread, so work done on other threads shows up in neither CPU figure.
// The seconds are widened to 64 bits before the multiplication.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Call start() before reading. Reading does not stop the timer, and a second start() begins a new
// span.
class Timer
{
public:
    void start()
    {
        m_wall.start();
        m_cpu = threadCpuNs();
    }
    Sample nsecsElapsed() const { return {m_wall.nsecsElapsed(), threadCpuNs() - m_cpu}; }

private:
    QElapsedTimer m_wall;
    qint64 m_cpu = 0;
};

// Needs at least one sample, since it reads the last element. Wall and CPU times are sorted apart,
// so the two medians, or the two worst figures, may come from different runs. With 20 runs the
// median is the element at index 10, the eleventh smallest.
void report(const char *what, const std::vector<Sample> &samples)
{
    std::vector<qint64> wall, cpu;
    for (const Sample &s : samples) {
        wall.push_back(s.wall);
        cpu.push_back(s.cpu);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-40s median %7.3f ms  worst %7.3f ms  CPU median %7.3f ms  worst %7.3f ms  (%zu runs)\n", what,
                ms(wall[wall.size() / 2]), ms(wall.back()), ms(cpu[cpu.size() / 2]), ms(cpu.back()), wall.size());
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first and so destroyed last: the folder is removed only after the panel, the owner
    // and the application are gone.
    QTemporaryDir home;
    // The environment must be in place before the application and the panels exist, so that the
    // settings they write go to the temporary folder. setenv copies the text, so the temporary
    // strings may die at the end of the line.
    setenv("HOME", qPrintable(home.path()), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(home.path() + "/config"), 1);
    setenv("XDG_STATE_HOME", qPrintable(home.path() + "/state"), 1);
    // The 0 leaves a platform already chosen in the environment alone, so the bench can also be
    // run on a real display. QApplication reads the variable when it is constructed, hence the
    // place before it.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    initViremoResources();
    g_pVmoStyle = new QVmoStyle;
    Owner owner;
    // The same size as the panel shown later, which therefore fills its owner.
    owner.resize(584, 424);
    owner.show();

    {
        Timer timer;
        timer.start();
        // Timed by itself, because it alone writes the settings keys; the repeated builds below
        // then find them present. The block ends the panel's life before those begin.
        QControlGroup first(false, &owner);
        const Sample took = timer.nsecsElapsed();
        std::printf("%-40s %7.3f ms  CPU %7.3f ms\n", "first build (writes the settings keys)", ms(took.wall),
                    ms(took.cpu));
    }
    for (bool config : {false, true}) {
        std::vector<Sample> times;
        for (int i = 0; i < 20; ++i) {
            Timer timer;
            timer.start();
            QControlGroup panel(config, &owner);
            // Taken before the panel goes out of scope, so its destruction is not counted. Each
            // round destroys its panel before the next is built.
            times.push_back(timer.nsecsElapsed());
        }
        report(config ? "build, configuration panel" : "build, main-window panel", times);
    }

    // This one panel serves all the remaining measurements, so each starts from the state the
    // previous one left.
    QControlGroup panel(true, &owner);
    panel.setGeometry(0, 0, 584, 424);
    panel.show();
    // The first round shows and polishes each type's controls for the first
    // time; later rounds are what a user switching types meets.
    std::vector<Sample> firstRound, switches;
    // Ten rounds over 26 types: 26 samples go to the first round and 234 to the later ones.
    for (int round = 0; round < 10; ++round) {
        for (QControlGroup::Control type : kTypes) {
            Timer timer;
            timer.start();
            panel.setSelected(type, false);
            // Placing the controls is a separate call, and a switch is complete only after it, so
            // it belongs inside the timed span.
            panel.reposition();
            (round == 0 ? firstRound : switches).push_back(timer.nsecsElapsed());
        }
    }
    report("scope-type switch, first of each type", firstRound);
    report("scope-type switch (with repaints)", switches);

    // The same switches with the window off screen: the reload's event
    // processing then has nothing to repaint.
    owner.hide();
    // No first round is set apart here: the shown rounds above have already polished every type's
    // controls, so all 260 samples are alike.
    std::vector<Sample> unpainted;
    for (int round = 0; round < 10; ++round) {
        for (QControlGroup::Control type : kTypes) {
            Timer timer;
            timer.start();
            panel.setSelected(type, false);
            panel.reposition();
            unpainted.push_back(timer.nsecsElapsed());
        }
    }
    report("scope-type switch, nothing to repaint", unpainted);
    // Shown again so that the pushes are timed on a visible panel.
    owner.show();

    std::vector<Sample> pushes;
    for (int round = 0; round < 50; ++round) {
        Timer timer;
        timer.start();
        // The values alternate, so that a push differs from the one before it: even rounds send
        // 50, true and 0, odd rounds 51, false and 0x1000. With fixed values, the later rounds
        // would only repeat what the panel already holds.
        panel.setIntesity(50 + round % 2);
        panel.setQuality(60);
        panel.setGratBrightness(50);
        for (const char *key : kBoolKeys)
            panel.setToggleValue(QString::fromLatin1(key), round % 2 == 0);
        // Building each key's QString is part of the timed push, here as for the switches above.
        for (const char *key : kIntKeys)
            panel.setDropDownValue(QString::fromLatin1(key), round % 2 ? 0x1000 : 0);
        // This value and the clock source stay the same in all 50 rounds, as do the quality and
        // the graticule brightness, so only the first round can change them.
        panel.setDropDownValue(QStringLiteral("synccapturevalue"), 2);
        panel.setStringValue(QStringLiteral("syncsrcclock"), QStringLiteral("pool.ntp.org"));
        pushes.push_back(timer.nsecsElapsed());
    }
    report("push of a quadrant's 91 values", pushes);
    return 0;
}
