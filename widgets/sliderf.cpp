#include "sliderf.h"

#include <cmath>
#include <limits>

namespace {

// Slider position of a float: rounded, so that a value typed to the
// resolution of the factor lands on its own position rather than the one
// below, and kept inside the int range whatever was typed.
int toPosition(float value)
{
    const double rounded = std::round(double(value));
    if (!(rounded > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (!(rounded < std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(rounded);
}

} // namespace

QSliderF::QSliderF(Type type, QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
    , m_type(type)
{
    connect(this, &QSlider::valueChanged, this, &QSliderF::onValueChanged);
}

void QSliderF::setWholeFactor(int factor)
{
    if (factor > 0)
        m_factor = factor;
}

void QSliderF::setRange(int min, int max)
{
    m_minimum = float(min);
    m_maximum = float(max);
    QSlider::setRange(min, max);
}

void QSliderF::setRangeF(float min, float max)
{
    m_minimum = min;
    m_maximum = max;
    QSlider::setRange(toPosition(min * m_factor), toPosition(max * m_factor));
}

void QSliderF::setValue(int value)
{
    m_value = qBound(m_minimum, float(value), m_maximum);
    QSlider::setValue(value);
}

void QSliderF::setValueF(float value)
{
    if (std::isnan(value))
        return;
    m_value = qBound(m_minimum, value, m_maximum);
    QSlider::setValue(toPosition(value * m_factor));
}

void QSliderF::onValueChanged(int position)
{
    switch (m_type) {
    case Int:
        m_value = float(position);
        emit valueChangedInt(position);
        break;
    case Float:
        m_value = float(position) / float(m_factor);
        emit valueChangedFloat(m_value);
        break;
    case Percent:
        m_value = float(position);
        emit valueChangedPercent(position);
        break;
    }
}
