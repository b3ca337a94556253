// One picture of the configuration window's panel per scope type with a
// selector button, written to the build folder for people to look at; the
// test also checks that every shown control starts inside the panel.
#include "panelfixture.h"

#include <QDir>
#include <QImage>

namespace {

struct Shot {
    QControlGroup::Control type;
    const char *name;
};

const Shot kShots[] = {
    {QControlGroup::Picture, "picture"}, {QControlGroup::Vector, "vector"}, {QControlGroup::Wave, "wave"},
    {QControlGroup::WaveRGB, "wavergb"}, {QControlGroup::Histogram, "histogram"},
    {QControlGroup::Chromaticity, "chromaticity"}, {QControlGroup::Status, "status"},
    {QControlGroup::IPTiming, "iptiming"}, {QControlGroup::AncMonitor, "ancmonitor"},
    {QControlGroup::AudioMeters, "audiometers"}, {QControlGroup::SurroundMeters, "surround"},
    {QControlGroup::LoudnessMeters, "loudness"}, {QControlGroup::YCbCrVector, "ycbcrvector"},
    {QControlGroup::ChannelPlot, "channelplot"}, {QControlGroup::YCPeak, "ycpeak"},
    {QControlGroup::LumaPeak, "lumapeak"}, {QControlGroup::BarGamut, "bargamut"},
    {QControlGroup::AVSync, "avsync"}, {QControlGroup::StreamInfo, "streaminfo"},
    {QControlGroup::AudioSpectrum, "audiospectrum"}, {QControlGroup::AudioVector, "audiovector"},
    {QControlGroup::AudioPhase, "audiophase"}, {QControlGroup::AudioHistogram, "audiohistogram"},
    {QControlGroup::AudioWave, "audiowave"},
};

using PanelScreenshots = PanelTest;

} // namespace

TEST_F(PanelScreenshots, EveryScopeTypeShowsItsControlsApartFromTheSelectors)
{
    const QString folder = QStringLiteral(VIREMO_BINARY_DIR "/screenshots/controls");
    ASSERT_TRUE(QDir().mkpath(folder));
    configPanel();
    panel->hideDataAndSetup();
    panel->reposition(); // as the window's first show does
    owner->stored["intensity"] = 50;
    owner->stored["quality"] = 60;
    owner->stored["gratBrightness"] = 50;
    owner->stored["graticule"] = true;
    for (const char *on : {"audspecmono", "audspecamplin", "lissajousxy", "amplinear", "scalelinear", "syncposprc"})
        owner->stored[on] = true;
    owner->stored["audspecwindow"] = 0x02000000;
    owner->stored["audspecscale"] = 0x1000;
    // The histogram with the H/S scope's controls, and A/V sync measured at
    // a pixel position, show the most controls of their types.
    owner->stored["histotype"] = 4;
    owner->stored["syncpattern"] = 0x02000000;
    owner->stored["synctone"] = int(0x80000000u);
    owner->stored["syncclock"] = 0x10;
    for (const Shot &shot : kShots) {
        SCOPED_TRACE(shot.name);
        panel->setSelected(shot.type, false);
        const QImage image = panel->grab().toImage();
        ASSERT_TRUE(image.save(folder + QStringLiteral("/panel_%1.png").arg(shot.name)));

        for (QWidget *child : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isVisible() && !child->isWindow()) {
                EXPECT_TRUE(panel->rect().contains(child->geometry().topLeft()))
                    << child->metaObject()->className() << " at " << child->x() << "," << child->y();
            }
        }
    }
}
