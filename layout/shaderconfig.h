#pragma once

// The "Monitor Settings" dialog. This least dialog is what the main window
// creates, hides and shows until the monitor display modes exist.

#include <QDialog>

class QShaderConfig : public QDialog
{
    Q_OBJECT
public:
    explicit QShaderConfig(QWidget *parent);

    // Makes the entry for the display mode current (no such entry: none).
    void setByKeyCommand(int mode);
    int currentMode() const { return m_mode; }

public slots:
    void onValueChangedInt(int);
    void onValueChangedFloat(float);
    void onValueChangedPercent(int);

private:
    int m_mode = -1;
};
