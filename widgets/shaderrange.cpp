/*
 * Keeps a slider and a line edit on the same number. A slider move emits its typed signal, whose
 * handler here writes the edit's text and stores the value; the text change then runs the edit's
 * handler, which sets the slider again. That echo ends because QSlider emits nothing for an
 * unchanged position and QLineEdit nothing for unchanged text. The slider's type decides which
 * edit is shown and watched for Enter or loss of focus.
 */
#include "shaderrange.h"

#include <QDebug>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMetaObject>

#include <cmath>

namespace {

const int kEditWidth = 48;
const int kFloatDecimals = 5;
const int kPercentDecimals = 1;

// The edits read numbers in the locale their validators accept.
const QLocale &numberLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString general(double value)
{
    // Written with '.' whatever the system locale, so numberLocale() reads it back. Six
    // significant digits hide float noise: 50.3f, held as 50.2999992, gives "50.3".
    return QString("%1").arg(value, 0, 'g', 6);
}

} // namespace

QShaderRange::QShaderRange(QSliderF::Type type, float min, float max, float defaultValue, float tick,
                           QWidget *parent)
    : QWidget(parent)
    , slider(new QSliderF(type, this))
    , m_tick(tick)
    , m_intEdit(new QLineEdit(this))
    , m_floatEdit(new QLineEdit(this))
    , m_percentEdit(new QLineEdit(this))
{
    slider->setTickInterval(int(m_tick));

    // Connected before the range and value are set below, so those calls already update the edit
    // and the stored fields.
    connect(slider, &QSliderF::valueChangedFloat, this, &QShaderRange::onValueChangedFloat);
    connect(m_floatEdit, &QLineEdit::textChanged, this, &QShaderRange::onValueChangedFloatEdit);
    connect(slider, &QSliderF::valueChangedInt, this, &QShaderRange::onValueChangedInt);
    connect(m_intEdit, &QLineEdit::textChanged, this, &QShaderRange::onValueChangedIntEdit);
    connect(slider, &QSliderF::valueChangedPercent, this, &QShaderRange::onValueChangedPercent);
    connect(m_percentEdit, &QLineEdit::textChanged, this, &QShaderRange::onValueChangedPercentEdit);
    // A typed value the slider could not take (out of range) is replaced by
    // the slider's own when the user commits or leaves the edit.
    for (QLineEdit *edit : {m_intEdit, m_floatEdit, m_percentEdit})
        edit->installEventFilter(this);

    switch (type) {
    case QSliderF::Float: {
        // The range comes first because setValueF() clamps to the range in force. At the slider's
        // factor of 1000, a range of 0 to 1 becomes positions 0 to 1000, and 0.25 lands on 250.
        slider->setRangeF(min, max);
        slider->setValueF(defaultValue);
        // Set explicitly, since a default equal to the slider's current position emits no signal
        // and would leave the edit empty.
        m_floatEdit->setText(general(defaultValue));
        auto *validator = new QDoubleValidator(min, max, kFloatDecimals, m_floatEdit);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(numberLocale());
        m_floatEdit->setValidator(validator);
        connectParent(SIGNAL(valueChangedFloat(float)), SLOT(onValueChangedFloat(float)));
        break;
    }
    case QSliderF::Percent: {
        slider->setRange(0, 1000);
        slider->setValue(int(defaultValue));
        // This text fixes the final position, because its change handler multiplies by ten: a
        // default of 50 first puts the slider at 50, showing "5", then "50" moves it to 500.
        m_percentEdit->setText(general(defaultValue));
        auto *validator = new QDoubleValidator(0, 100, kPercentDecimals, m_percentEdit);
        validator->setLocale(numberLocale());
        m_percentEdit->setValidator(validator);
        connectParent(SIGNAL(valueChangedPercent(int)), SLOT(onValueChangedPercent(int)));
        break;
    }
    case QSliderF::Int:
        slider->setRange(int(min), int(max));
        slider->setValue(int(defaultValue));
        m_intEdit->setText(general(defaultValue));
        m_intEdit->setValidator(new QIntValidator(int(min), int(max), m_intEdit));
        connectParent(SIGNAL(valueChangedInt(int)), SLOT(onValueChangedInt(int)));
        break;
    }
}

// The slot is looked up in the parent's run-time class. During a parent's constructor that is the
// class being constructed, so slots of classes derived from it are not found. A parent without the
// slot is merely logged and left unconnected.
void QShaderRange::connectParent(const char *signal, const char *slot)
{
    QWidget *owner = parentWidget();
    if (!owner)
        return;
    // SLOT() prefixes the signature with its type code.
    const QByteArray signature = QMetaObject::normalizedSignature(slot + 1);
    if (owner->metaObject()->indexOfSlot(signature) < 0) {
        qDebug("QShaderRange: %s has no slot %s", owner->metaObject()->className(), signature.constData());
        return;
    }
    if (!connect(slider, signal, owner, slot))
        qWarning("QShaderRange: cannot connect %s to %s", signal + 1, signature.constData());
}

void QShaderRange::onValueChangedFloat(float value)
{
    m_floatEdit->setText(general(value));
    floatValue = value;
}

void QShaderRange::onValueChangedInt(int value)
{
    m_intEdit->setText(QString("%1").arg(value));
    wholeValue = value;
}

void QShaderRange::onValueChangedPercent(int tenths)
{
    m_percentEdit->setText(general(float(tenths) / 10.0f));
    wholeValue = tenths;
}

void QShaderRange::onValueChangedFloatEdit()
{
    slider->setValueF(numberLocale().toFloat(m_floatEdit->text()));
}

void QShaderRange::onValueChangedIntEdit()
{
    slider->setValue(m_intEdit->text().toInt(nullptr, 10));
}

void QShaderRange::onValueChangedPercentEdit()
{
    // Rounded, not truncated: 50.3 is 502.99997 in binary and must give 503.
    const double tenths = std::round(double(numberLocale().toFloat(m_percentEdit->text())) * 10.0);
    // Bounded before the cast, since converting a double outside int's range is undefined.
    slider->setValue(int(qBound(-1.0e9, tenths, 1.0e9)));
}

QLineEdit *QShaderRange::editOfType() const
{
    switch (slider->type()) {
    case QSliderF::Int: return m_intEdit;
    case QSliderF::Float: return m_floatEdit;
    default: return m_percentEdit;
    }
}

// Calls the handlers directly, so the parent hears nothing. With a maximum of 1 and the slider
// already there, typing 5 changes no position and emits nothing; only this call puts "1" back.
void QShaderRange::showSliderValue()
{
    switch (slider->type()) {
    case QSliderF::Int: onValueChangedInt(int(slider->value())); break;
    case QSliderF::Float: onValueChangedFloat(slider->value()); break;
    case QSliderF::Percent: onValueChangedPercent(int(slider->value())); break;
    }
}

bool QShaderRange::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editOfType()) {
        const bool commit = event->type() == QEvent::KeyPress
            && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
        if (commit || event->type() == QEvent::FocusOut)
            showSliderValue();
    }
    return QWidget::eventFilter(watched, event);
}

void QShaderRange::resizeEvent(QResizeEvent *)
{
    QLineEdit *shown = editOfType();
    for (QLineEdit *edit : {m_intEdit, m_floatEdit, m_percentEdit}) {
        edit->setGeometry(0, 0, kEditWidth, height());
        edit->setVisible(edit == shown);
    }
    // At width 200 the slider gets 152; below 48 it gets 0, not a negative width.
    slider->setGeometry(kEditWidth, 0, qMax(width() - kEditWidth, 0), height());
}
