#pragma once

// The "Monitor Settings" dialog: the picture monitor's display mode (single
// channels, zebra, clipping, focus assist, calibration, keys, false colour
// ...) and that mode's parameters, sent to the board layer as one
// MCV_MONITOR_MODE command whenever the mode or any parameter changes. No
// accept or cancel: every change takes effect at once. GUI thread only.

#include <drawflags.h>

#include <QColor>
#include <QDialog>
#include <QVariant>

class QCheckBox;
class QColorButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShaderRange;

class QShaderConfig : public QDialog
{
    Q_OBJECT
public:
    // The parameter ranges in their order.
    enum Range {
        RngLuma, RngHighLuma, RngLowLuma, RngSmoothing, RngOpacity, RngIntensity, RngBrightness,
        RngContrast, RngSaturation, RngWarmth, RngGamma, RngChroma, RngHueDiff, RngSatDiff,
        RngLightness, RangeCount
    };
    enum Check { ChkInterlaced, ChkInvert, ChkFullRange, ChkFlip, ChkFlop, CheckCount };
    enum Radio { RadBasic, RadPrimatte, RadUltimatte, RadMask, RadioCount };

    explicit QShaderConfig(QWidget *parent);

    // Follows a key command's mode: a listed mode becomes the current entry
    // (its parameters are sent when that changes the entry); a mode the list
    // lacks shows no entry and sends nothing (the key has sent it already).
    // Flip Flop with neither Flip nor Flop checked checks Flop and sends it.
    void setByKeyCommand(int mode);
    // The mode last selected or set by a key; 0 before any.
    int currentMode() const { return m_mode.isValid() ? m_mode.toInt() : 0; }

    QComboBox *modeList() const { return m_modes; }
    QShaderRange *range(Range id) const { return m_ranges[id]; }
    QCheckBox *checkBox(Check id) const { return m_checks[id]; }
    QRadioButton *radio(Radio id) const { return m_radios[id]; }
    QColorButton *colorButton() const { return m_colour; }
    QLineEdit *fileField() const { return m_file; }
    QPushButton *browseButton() const { return m_browse; }

    // Replaces the file dialog (tests); an empty function restores it.
    using FileDialog = QString (*)(QWidget *parent, const QString &folder);
    static void setFileDialog(FileDialog dialog);

public slots:
    void onItemSelected(int index);
    void onBrowseFile();
    void onValueChangedInt(int);
    void onValueChangedFloat(float);
    void onValueChangedPercent(int);
    void onCheckChanged(bool);
    void updateShader();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void initRange(Range id, const QString &label, int type, float min, float max, float def);
    float rangeValue(Range id) const;
    void enableForMode(int mode);

    QComboBox *m_modes = nullptr;
    QVariant m_mode;
    QColorButton *m_colour = nullptr;
    QColor m_clipColour{QRgb(MDM_START_CLIP_COLOUR)};
    QColor m_focusColour{QRgb(MDM_START_FOCUS_COLOUR)};
    QColor m_keyColour{QRgb(MDM_START_KEY_COLOUR)};
    QColor m_despillColour{QRgb(MDM_START_KEY_COLOUR)};
    QPushButton *m_browse = nullptr;
    QLineEdit *m_file = nullptr;
    QLabel *m_labels[RangeCount] = {};
    QShaderRange *m_ranges[RangeCount] = {};
    QCheckBox *m_checks[CheckCount] = {};
    QRadioButton *m_radios[RadioCount] = {};
};
