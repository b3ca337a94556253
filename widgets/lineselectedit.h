#pragma once
#include <QWidget>

class QLineEdit;
class QSpinButton;

// A compact integer field for a line or pixel number: a centred edit with
// "+" over "-" at its right edge, a closed range, stepping by keys and the
// wheel, and a clamp that writes the nearest limit back. A committed value
// is reported by valueChanged(int); setValue() emits nothing. The first
// click on the number focuses the field (enabling it when it was disabled)
// and selects the whole number, so that what is typed replaces it.
class QLineSelectEdit : public QWidget
{
    Q_OBJECT
public:
    explicit QLineSelectEdit(QWidget *parent);

    int value() const;
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    bool validate();
    bool setRange(int min, int max);
    bool setValue(int value);
    void updateDimness();

public slots:
    void increment(int n);
    void increment();
    void decrement(int n);
    void decrement();

signals:
    void valueChanged(int value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int textValue() const;
    void step(int delta);
    void stripLeadingZeros();
    void takeFocusByClick();

    QLineEdit *m_edit;
    QSpinButton *m_plus;
    QSpinButton *m_minus;
    int m_minimum = -1;
    int m_maximum = 0;
    bool m_focusedByClick = false;
};
