/*
 * Assembles Qt style sheet text for the option panel's drop-downs, value edits, push buttons and
 * check boxes. Fading greys pass through grey(), which reads the dim level at each call, and font
 * sizes go through validateFontSize. The results are plain strings that keep the level they were
 * built with, so a widget needs a new sheet when the level changes. Place markers are filled by
 * chained arg calls, each taking the lowest number left, so the calls must follow the numbers and
 * not the order in the text.
 */
#include "panelstyles.h"

#include "appfont.h"
#include "dim.h"
#include "kvColor.h"

#include <QColor>

namespace panelstyles {
namespace {

// Read by radioEdit alone; the other Tahoma sheets spell the name in their text, so a new family
// has to be entered there too.
const char *const kFamily = "Tahoma";
const int kRadioEditPointSize = 10;
const int kPushPointSize = 12;
const int kCheckLabelPointSize = 12;

// Greys of the drop-down sheet.
const int kComboBackground = 84;
const int kComboAlternate = 59;
const int kComboSelectionBackground = 171;
const int kComboBorder = 119;
// Greys of the value-edit sheet, normal and disabled.
const int kEditBackground = 170;
const int kEditAlternate = 100;
const int kEditSelection = 200;
const int kEditSelectionBackground = 55;
const int kEditBorder = 10;
const int kEditDisabledText = 50;
const int kEditDisabledBackground = 100;

// Text and background arrive already faded and the point size already corrected, whereas the
// remaining greys are faded here. A raw grey passed in would stay at full brightness.
QString editInner(int pointSize, int text, int background)
{
    return QStringLiteral("color: rgb(%2, %2, %2);\n"
                          "background-color: rgb(%3, %3, %3);\n"
                          "alternate-background-color: rgb(%4, %4, %4);\n"
                          "selection-color: rgb(%5, %5, %5);\n"
                          "selection-background-color: rgb(%6, %6, %6);\n"
                          "border-color: rgb(%7, %7, %7);\n"
                          "font: %1pt \"Tahoma\";")
        .arg(pointSize)
        .arg(text)
        .arg(background)
        .arg(grey(kEditAlternate))
        .arg(grey(kEditSelection))
        .arg(grey(kEditSelectionBackground))
        .arg(grey(kEditBorder));
}

} // namespace

int grey(int k)
{
    // Level 0 leaves the grey unchanged and level 255 makes it 0. Level 51 gives a factor of 0.8,
    // so 84 becomes 67.2 and is cut to 67.
    const float factor = 1.0f - float(getDim()) / 255.0f;
    return int(float(k) * factor);
}

QString combo(int minListWidth, int pointSize)
{
    // The text fades from white by plain subtraction, while selected text stays black at every
    // level.
    const QString inner = QStringLiteral("color: rgb(%2, %2, %2);\n"
                                         "background-color: rgb(%3, %3, %3);\n"
                                         "alternate-background-color: rgb(%4, %4, %4);\n"
                                         "selection-color: rgb(%5, %5, %5);\n"
                                         "selection-background-color: rgb(%6, %6, %6);\n"
                                         "border: 1px solid rgb(%7, %7, %7);\n"
                                         "font: %1pt \"Tahoma\";")
                              .arg(validateFontSize(pointSize))
                              .arg(255 - getDim())
                              .arg(grey(kComboBackground))
                              .arg(grey(kComboAlternate))
                              .arg(0)
                              .arg(grey(kComboSelectionBackground))
                              .arg(grey(kComboBorder));
    // The first arg fills both %1 markers at once. The inner text must hold no marker of its own,
    // as the next arg would look there too.
    return QStringLiteral("QComboBox {%1} QAbstractItemView{%1 min-width: %2}").arg(inner).arg(minListWidth);
}

QString lineEdit(int minListWidth, int pointSize)
{
    const int size = validateFontSize(pointSize);
    // The disabled block differs from the normal one in text and background only: 50 on 100
    // instead of 0 on 170, before dimming.
    return QStringLiteral("QLineEdit {%1} QLineEdit::disabled {%3} QAbstractItemView{%1 min-width: %2}")
        .arg(editInner(size, 0, grey(kEditBackground)))
        .arg(minListWidth)
        .arg(editInner(size, grey(kEditDisabledText), grey(kEditDisabledBackground)));
}

QString radioEdit()
{
    // Without a selector the declarations apply to the widget given the sheet and to its children.
    // The colours are those of lineEdit's enabled block.
    return QStringLiteral("color: rgb(%3, %3, %3);\n"
                          "background-color: rgb(%4, %4, %4);\n"
                          "alternate-background-color: rgb(%5, %5, %5);\n"
                          "selection-color: rgb(%6, %6, %6);\n"
                          "selection-background-color: rgb(%7, %7, %7);\n"
                          "border-color: rgb(%8, %8, %8);\n"
                          "font: %1pt \"%2\";")
        .arg(validateFontSize(kRadioEditPointSize))
        .arg(QLatin1String(kFamily))
        .arg(0)
        .arg(grey(kEditBackground))
        .arg(grey(kEditAlternate))
        .arg(grey(kEditSelection))
        .arg(grey(kEditSelectionBackground))
        .arg(grey(kEditBorder));
}

QString push()
{
    // These numbers equal the value-edit greys at level 0 but are written out, so changing those
    // constants does not reach them.
    return QStringLiteral("color: rgb(0, 0, 0);\n"
                          "background-color: rgb(170, 170, 170);\n"
                          "alternate-background-color: rgb(100, 100, 100);\n"
                          "selection-color: rgb(200, 200, 200);\n"
                          "selection-background-color: rgb(55, 55, 55);\n"
                          "border-color: rgb(10, 10, 10);\n"
                          "font: %1pt \"Times New Roman\";")
        .arg(validateFontSize(kPushPointSize));
}

QString checkLabel()
{
    const int dim = getDim();
    QString sheet;
    // Fading works through alpha here: level 100 leaves the white at alpha 155. The background has
    // alpha 0, so whatever lies beneath shows through.
    AppendStyle(sheet, "color", QColor(255, 255, 255, 255 - dim));
    AppendStyle(sheet, "background-color", QColor(240, 240, 240, 0));
    AppendStyle(sheet, "border-color", QColor(0, 0, 0, 255));
    sheet += QStringLiteral("font: %1pt \"Tahoma\";").arg(validateFontSize(kCheckLabelPointSize));
    return sheet;
}

} // namespace panelstyles
