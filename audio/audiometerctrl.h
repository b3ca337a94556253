#pragma once

// The audio meter panel. This least panel is what the main window places in
// its side column until the meters exist: it keeps the channel count, the
// frame size and the freeze state that Space toggles. GUI thread only.

#include <QPoint>
#include <QWidget>

#include <cstdint>

class QAudioMeterCtrl : public QWidget
{
    Q_OBJECT
public:
    explicit QAudioMeterCtrl(QWidget *parent);

    void setAudioChannels(int channels);
    int audioChannels() const { return m_channels; }
    // Toggles the freeze (the freeze button's selection).
    void cmdPressFreeze();
    bool frozen() const { return m_frozen; }
    void updateDimness();
    void resetFreezeAndLineSel();
    void onFreezeFrame();

    int64_t m_frameWidth = 1920;
    int64_t m_frameHeight = 1080;

signals:
    void audioLineChanged(int line);
    void loudnessCfgAcpt();

public slots:
    void onDataLineChanged(int line);
    void onDataPixelChanged(QPoint point);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sendCaptionDecode(bool frozen);

    int m_channels = 8;
    bool m_frozen = false;
};
