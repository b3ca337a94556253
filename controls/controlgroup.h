#pragma once

// The scope option panel. This least panel is what the main window builds
// hidden until the option panel itself exists: it keeps the scope-type
// numbers, the channel handle and the zoom it is told to show.

#include <QWidget>

class QControlGroup : public QWidget
{
    Q_OBJECT
public:
    // Scope types; the board layer reports a panel's draw type in the same
    // numbers.
    enum Control {
        Picture = 1,
        Vector = 2,
        Wave = 3,
        WaveRGB = 4,
        Histogram = 6,
        Chromaticity = 7,
        Data = 8,
        Status = 12,
        IPTiming = 16,
        IPTimingAlt = 17,
        AncMonitor = 18,
        AudioMeters = 19,
        SurroundMeters = 20,
        LoudnessMeters = 21,
        YCbCrVector = 22,
        ChannelPlot = 23,
        YCPeak = 24,
        LumaQVector = 25,
        ColorCube = 26,
        LumaPeak = 29,
        BarGamut = 30,
        AVSync = 31,
        StreamInfo = 32,
        AudioSpectrum = 128,
        AudioVector = 130,
        AudioPhase = 131,
        AudioHistogram = 132,
        AudioWave = 0x40000
    };
    Q_ENUM(Control)

    QControlGroup(bool configuration, QWidget *parent);

    void setChannel(void *channel);
    void setZoomLevel(double zoom);
    double zoomLevel() const { return m_zoom; }
    void updateDimness();

private:
    double m_zoom = 1.0;
};
