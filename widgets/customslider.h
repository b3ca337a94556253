#pragma once
#include <QSlider>

class QStyleOptionSlider;

// The flat horizontal slider of the option panel, drawn from resource images
// through a style sheet. A left press off the handle moves the handle under
// the pointer at once and the handle then follows the pointer until the
// release; a press on the handle drags it as usual.
class QCustomSlider : public QSlider
{
    Q_OBJECT
public:
    QCustomSlider(Qt::Orientation orientation, QWidget *parent);
    explicit QCustomSlider(QWidget *parent);

    void setDefault();
    void initStyleOption(QStyleOptionSlider *option) const;
    int pixelPosToRangeValue(int pixel) const;
    bool processMoveEvent(QMouseEvent *event);

signals:
    void snapRelease();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_normalDrag = true;
    bool m_pressed = false;
};
