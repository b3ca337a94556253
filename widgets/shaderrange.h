#pragma once
#include <QWidget>

#include "sliderf.h"

class QLineEdit;

// One numeric parameter edited by dragging or typing: a QSliderF beside a
// small line edit for the same value, kept in step both ways. The slider's
// typed signal goes straight to the parent's slot of the same name
// (onValueChangedInt(int), onValueChangedFloat(float) or
// onValueChangedPercent(int)), connected after construction so that the
// parent hears only later moves. Owners read and set `slider` directly.
class QShaderRange : public QWidget
{
    Q_OBJECT
public:
    QShaderRange(QSliderF::Type type, float min, float max, float defaultValue, float tick, QWidget *parent);

    float floatValue = 0;   // last float value shown
    int wholeValue = 0;     // last integer or percent position shown
    QSliderF *slider = nullptr;

signals:
    void valueChangedInt(int value);
    void valueChangedFloat(float value);
    void valueChangedPercent(int value);

public slots:
    void onValueChangedFloat(float value);
    void onValueChangedInt(int value);
    void onValueChangedPercent(int tenths);
    void onValueChangedFloatEdit();
    void onValueChangedIntEdit();
    void onValueChangedPercentEdit();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectParent(const char *signal, const char *slot);
    QLineEdit *editOfType() const;
    void showSliderValue();

    float m_tick = 0;
    QLineEdit *m_intEdit = nullptr;
    QLineEdit *m_floatEdit = nullptr;
    QLineEdit *m_percentEdit = nullptr;
};
