#pragma once

// The two self-painted pieces of the audio meter panel: QMeterCtrl, one
// vertical bar with a peak line, and QMarkerCtrl, the column of scale labels
// beside the bars. Both place readings with the arithmetic of meterscale.h.
// GUI thread only; the panel owns them.

#include <QLinearGradient>
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <memory>

class QPainterPath;

class QMeterCtrl : public QWidget
{
public:
    explicit QMeterCtrl(QWidget *parent);

    // Level offset from a reading on a scale type; repaints at once.
    void setPosition(long value, int scaleType);
    // Peak line from a level reading; repaints with the next setPosition.
    void setPeak(long value);
    long ToPixel(long value, bool fromTop) const;

    int meterTop() const;
    int meterHeight() const;
    int64_t levelOffset() const { return m_level; }
    int64_t peakOffset() const { return m_peak; }
    // True when the last setPosition leaves a visible fill.
    bool filled() const;

    static void BottomRoundedRect(const QRectF &rect, double radius, QPainterPath &path);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int64_t m_level = 0;
    int64_t m_peak = 0;
    // A loudness bar is full at offset 0; a level bar is never that full.
    bool m_loudness = false;
    // What the last paint showed; -1 before the first.
    int64_t m_paintedLevel = -1;
    int64_t m_paintedPeak = -1;
    bool m_paintedLoudness = false;
    std::unique_ptr<QLinearGradient> m_colour;
    std::unique_ptr<QLinearGradient> m_sheen;
};

class QMarkerCtrl : public QWidget
{
public:
    explicit QMarkerCtrl(QWidget *parent);

    // Redraws the labels for the current "audioScaleType".
    void reposition();
    void loudnessMode(bool on) { m_loudnessMode = on; }
    bool getLoudnessMode() const { return m_loudnessMode; }
    long ToPixel(long value, bool fromTop) const;
    QRect MarkerOffset(QRect &rect, long value, int textHeight) const;

    int meterTop() const;
    int meterHeight() const;
    const QPixmap *labels() const { return m_labels.get(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<QPixmap> m_labels;
    bool m_loudnessMode = false;
};
