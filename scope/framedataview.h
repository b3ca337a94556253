#pragma once

// The hexadecimal line-data view as far as the scope view drives it: the
// frame size, the input-valid mark, placement and the signals the main
// window listens to. The sample grid and its controls come with the
// line-data view itself. GUI thread only.

#include <QPoint>
#include <QRect>
#include <QWidget>

class QFrameDataWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QFrameDataWidget(QWidget *parent);

    void setRange(long width, long height);
    bool haveInputFocus() const;
    void reposition(QRect rect);
    void setIsInputValid(bool valid) { m_inputValid = valid; }
    bool isInputValid() const { return m_inputValid; }
    int preferredWidth() const { return m_preferredWidth; }
    int preferredHeight() const { return m_preferredHeight; }
    long frameWidth() const { return m_frameWidth; }
    long frameHeight() const { return m_frameHeight; }
    void closing() {}
    void updateData() {}
    void updateDimness() {}
    void updateVidSignalLineStart() {}
    void processPixelChange(bool, Qt::KeyboardModifiers) {}
    void processLineChange(bool, Qt::KeyboardModifiers) {}

public slots:
    void validateInput() {}
    void onAudioLineChanged(int) {}
    void onAudioPixelChanged(QPoint) {}

signals:
    void frameSize(long width, long height);
    void dataLineChanged(int line);

private:
    long m_frameWidth = 1920;
    long m_frameHeight = 1080;
    bool m_inputValid = false;
    int m_preferredWidth = 900;
    int m_preferredHeight = 420;
};
