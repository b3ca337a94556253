#pragma once
#include <QSlider>

// A horizontal slider that keeps its value as a float and reports moves in
// one of three kinds: a plain integer, a float mapped onto integer positions
// through a whole factor, or a percentage in tenths. The kept value never
// leaves the range last set.
class QSliderF : public QSlider
{
    Q_OBJECT
public:
    enum Type : qint32 { Int = 0, Float = 1, Percent = 2 };
    Q_ENUM(Type)

    QSliderF(Type type, QWidget *parent);

    void setWholeFactor(int factor);
    void setRange(int min, int max);
    void setRangeF(float min, float max);
    void setValue(int value);
    void setValueF(float value);
    float value() const { return m_value; }
    Type type() const { return m_type; }

public slots:
    void onValueChanged(int position);

signals:
    void valueChangedInt(int position);
    void valueChangedPercent(int tenths);
    void valueChangedFloat(float value);

private:
    float m_minimum = 0;
    float m_maximum = 1000;
    float m_value = 0;
    int m_factor = 1000;
    Type m_type;
};
