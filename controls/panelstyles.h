#pragma once
#include <QString>

// The option panel's style sheets, built afresh from the dim level of the
// moment (getDim): greys fade with the level, fonts are corrected for the
// display's density. Nothing is cached.
namespace panelstyles {

// k scaled by the dim factor 1 - dim/255 in single precision, truncated.
int grey(int k);

// Drop-down sheet for a minimum list width, font at the given point size.
QString combo(int minListWidth, int pointSize);
// Value-edit sheet with its disabled variant.
QString lineEdit(int minListWidth, int pointSize);
// A radio group's value-edit sheet (no selector wrapper).
QString radioEdit();
// The fixed sheet of a push-style radio-group button and its edit; it does
// not follow the dim level.
QString push();
// The option check boxes' sheet: white text fading with the level.
QString checkLabel();

} // namespace panelstyles
