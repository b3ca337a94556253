#pragma once

// The option panel's layout: for each scope type, which option controls it
// shows and where each control stands on the panel's fixed pixel grid. It
// reads the panel's control arrays (filled as the panel builds its controls;
// a control not built is skipped) and shows, hides and places them. GUI
// thread only.

class QCheckBox;
class QComboBox;
class QCustomSlider;
class QFontButton;
class QLineEdit;
class QPaintLabel;
class QRadioButton;
class QRadioGroup;
class QRect;

class ControlGroupLayout
{
public:
    // The panel's controls by kind, indexed by the panel's ids.
    struct Controls {
        QCheckBox *const *checks;
        QComboBox *const *dropDowns;
        QPaintLabel *const *captions;
        QFontButton *const *buttons;
        QLineEdit *const *edits;
        QRadioGroup *const *groups;
        QRadioButton *const *radios;
        QCustomSlider *const *sliders;
    };
    explicit ControlGroupLayout(const Controls &controls)
        : m_controls(controls)
    {
    }

    // Hides the controls no type keeps across a selection, then shows the
    // type's own: the H/S scope's rows while `hsScope`, the pixel-position
    // rows while `positionPattern`.
    void show(int type, bool hsScope, bool positionPattern) const;
    // Puts every control in its place for the type; the loudness "Config"
    // button takes the given height.
    void place(int type, int loudnessConfigHeight) const;
    // The place of one check box for the type.
    QRect checkPlace(int check, int type) const;

private:
    Controls m_controls;
};
