#pragma once
#include <QFont>
#include <QRect>
#include <QString>

class QFontProp;
class QWidget;

// The program's embedded font and the desktop's logical density. Density is
// always the desktop's logical vertical DPI, read afresh on every call.
extern QFontProp g_appFont;
extern QString g_appFontFamily;   // empty until loadAppFont succeeds
extern int g_widgetFontSize;      // main window font size as systemFontSize found it
extern double g_fontFactor;       // density / 96
extern int g_cxWindow;            // extra width widgets add to their fixed sizes

void loadAppFont();
QFont appFont(QWidget *widget = nullptr);
void systemFontSize(QWidget *mainWindow);
int validateFontSize(int pointSize);
int validateFontSize(QRect rect, QFont &font, QString text, int pointSize);
