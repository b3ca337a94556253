#pragma once

// The status view under the audio meters: timecodes and signal status. This
// least view keeps its place in the side column and the values the main
// window gives it until the status view itself exists.

#include <QWidget>

#include <hkxrecords.h>

class QStatusView : public QWidget
{
    Q_OBJECT
public:
    QStatusView(QWidget *target, QWidget *parent);

    void setALLTcType(int type) { m_tcType = type; }
    int tcType() const { return m_tcType; }
    void setTextSize(long size) { m_textSize = size; }
    long textSize() const { return m_textSize; }
    void setFrameInfo(FRAME_INFO) {}

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_tcType = 2;
    long m_textSize = 11;
};
