#pragma once

// The audio meter panel beside the scope panels: up to 16 channel bars in
// pairs with one or two scales, a radio button per pair choosing the
// monitored pair, the loudness read-out with its configuration, hold and
// reset, the peak-hold modes, and the freeze and line-select controls that
// act on the video input. Every 50 ms it asks the board layer for each pair's
// levels and, outside "dBFS RMS", for the eight loudness readings.
//
// Contract: GUI thread only (the poll, the 4000 ms hold timer and every
// slot). The parent must offer the slot onAudioPairSelected(int). The main
// window sets the channel count (even, 2..16) and calls reposition() after
// it applies a new "audioScaleType".

#include "meterscale.h"

#include <QPoint>
#include <QRadioButton>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>

class QAction;
class QComboBox;
class QFontButton;
class QLineSelectEdit;
class QLoudnessMeterConfig;
class QMarkerCtrl;
class QMenu;
class QMeterCtrl;
class QTimer;

// One pair button: a radio button that reports its pair index.
class QChannelSelect : public QRadioButton
{
    Q_OBJECT
public:
    QChannelSelect(const QString &text, int index, QWidget *parent);
    int index() const { return m_index; }

signals:
    void clicked(int index);

public slots:
    void onClicked();

private:
    int m_index;
};

class QAudioMeterCtrl : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxBars = 32;
    static constexpr int kBuiltBars = 16;
    static constexpr int kMaxPairButtons = 16;
    static constexpr int kBuiltPairButtons = 8;
    static constexpr int kPollMs = 50;
    static constexpr int kHoldMs = 4000;

    explicit QAudioMeterCtrl(QWidget *parent);
    ~QAudioMeterCtrl() override;

    // Even counts 2..16 only; any other count is ignored.
    void setAudioChannels(int channels);
    int audioChannels() const { return int(m_channels); }
    Q_INVOKABLE void reposition();
    QRect rcMeter(int column, int row) const;
    // The pair's RMS word (and its peak word in `peak`). *answered tells
    // whether the board answered: both channels at full scale read
    // 0xFFFFFFFF, the word the block is sent with.
    uint32_t audioPeakRMS(int channelMask, uint32_t &peak, bool *answered = nullptr);
    void updateDimness();

    // Freeze and line select.
    void cmdPressFreeze();
    bool frozen() const;
    bool lineSelected() const;
    int freezeType() const { return m_freezeType; }
    void resetFreezeAndLineSel();
    // Lights the freeze button without sending anything (a still was loaded).
    void selectFreeze();
    void onFreeze(unsigned int type);
    QString editStyle() const;
    void ResetActiveArea();
    void SetActiveLineSelect();

    // Readings as the last poll left them.
    uint32_t rmsWord(int pair) const { return uint32_t(m_lastLevel[size_t(pair)]); }
    uint32_t peakWord(int pair) const { return m_lastPeak[size_t(pair)]; }
    // Loudness slot m (0..7); slots from 8 on read as no reading.
    uint32_t loudnessReading(int meter) const;
    QMeterCtrl *bar(int index) const { return m_bars[size_t(index)]; }
    QMarkerCtrl *scaleA() const { return m_scaleA; }
    QMarkerCtrl *scaleB() const { return m_scaleB; }
    QChannelSelect *pairButton(int index) const { return m_pairButtons[size_t(index)]; }
    bool loudnessDisplay() const { return m_loudnessDisplay; }
    int peakMode() const { return m_hold.mode(); }
    const meters::PeakHold &hold() const { return m_hold; }
    QLoudnessMeterConfig *configDialog() const { return m_configDialog; }

    // Max and Avg of the loudness display, over the meters that read (a
    // meter without format or under the gate gives no reading); no level
    // until one has read since the last reset; an over makes Max an over
    // and Avg a lower bound (meters::LoudnessFigure).
    void setHighestLoudness(long unused);
    meters::LoudnessFigure getHighestLoudness() const { return m_highest; }
    meters::LoudnessFigure getAvgLoudness();
    meters::LoudnessFigure averageLoudness() const { return m_average; }
    // False when the store gives none of the eight meters a format: the
    // loudness display then says to set one up.
    bool loudnessMeterSetUp() const { return m_meterSetUp; }

    int64_t m_frameWidth = 1920;
    int64_t m_frameHeight = 1080;

signals:
    void audioPairSelected(int pair);
    void loudnessCfgAcpt();
    void lineselect(int on, int unused);
    void audioLineChanged(int line);

public slots:
    void audioTimeoutEvent();
    void onChannelSelect(int pair);
    void setLoudnessMode(int index);
    void setAudSurround(int index);
    void setAudMeterPeakMode(int mode);
    void onLoudnessCfg();
    void onLoudnessHold(bool on);
    void cmdResetLoudness();
    void onLoudnessCfgAcpt();
    void resetPeakTimeout();
    void cmdResetMaxFallCLL();

    void cmdPressFreezeType();
    void onFreezeField0();
    void onFreezeField1();
    void onFreezeFrame();
    void onFreezeFrame50();
    void onFreezeFrameLive();
    void cmdPressLineSelect();
    void SetLineSelect(int line);
    void SetLineSelect(QString text);
    void onDataLineChanged(int line);
    void onDataPixelChanged(QPoint point);
    void onEditingFinished();
    void processLineChange(bool up);
    void updateVidSignalLineStart();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFontButton *newPushButton(const QString &text);
    void buildMeters();
    void buildLoudnessControls();
    void buildFreezeControls();
    void initCombo(QComboBox **place, int fontSize, bool unused);
    void fillLists();
    void placeControls();
    void readLoudness();
    // The loudest and the mean of the slots that hold a reading, in LUFS;
    // false when none does.
    bool currentLoudness(meters::LoudnessFigure *loudest, meters::LoudnessFigure *mean) const;
    void updateBars(int scale);
    void chooseFreezeType(int entry);
    void setEditQuietly(int value);
    // The board's active line count and width (two queries in one block).
    MEDIACMD activeLinesAndWidth();
    QString comboStyle(int fontSize) const;
    static void AddItemData(QComboBox *list, const QString &text, unsigned int data, bool select);

    std::array<uint64_t, kMaxBars> m_lastLevel{};
    std::array<uint32_t, kMaxBars> m_lastPeak{};
    std::array<uint32_t, meters::kLoudnessMeters> m_loudness{};
    meters::PeakHold m_hold;
    meters::LoudnessFigure m_highest;
    meters::LoudnessFigure m_average;
    bool m_meterSetUp = true;
    unsigned m_channels = 16;
    bool m_loudnessDisplay = false;

    QTimer *m_poll = nullptr;
    QMarkerCtrl *m_scaleA = nullptr;
    QMarkerCtrl *m_scaleB = nullptr;
    std::array<QMeterCtrl *, kMaxBars> m_bars{};
    std::array<QChannelSelect *, kMaxPairButtons> m_pairButtons{};

    QFontButton *m_config = nullptr;
    QFontButton *m_holdButton = nullptr;
    QFontButton *m_resetLoudness = nullptr;
    QFontButton *m_resetLight = nullptr;
    QComboBox *m_loudnessMode = nullptr;
    QComboBox *m_surround = nullptr;
    QComboBox *m_peakMode = nullptr;
    QLoudnessMeterConfig *m_configDialog = nullptr;
    bool m_listsFilled = false;

    QFontButton *m_freeze = nullptr;
    QFontButton *m_type = nullptr;
    QFontButton *m_lineSel = nullptr;
    QLineSelectEdit *m_lineEdit = nullptr;
    QMenu *m_freezeMenu = nullptr;
    std::array<QAction *, 5> m_freezeEntries{};
    int m_freezeType = 0;
    int64_t m_lastLine = 0;
};
