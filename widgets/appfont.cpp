/*
 * Registers the embedded font and fits point sizes to the desktop's density. loadAppFont comes
 * before appFont, which otherwise asks for the fallback family. systemFontSize comes before the
 * one-argument validateFontSize, which relies on the g_fontFactor and g_widgetFontSize set there.
 */
#include "appfont.h"

#include "fontprop.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QFontMetrics>
#include <QWidget>

#include <cstdlib>

QFontProp g_appFont;
QString g_appFontFamily;
int g_widgetFontSize = 8;
double g_fontFactor = 1.0;
int g_cxWindow = 0;

namespace {

const char *const kFontResource = ":/font/Libertine.ttf";
const char *const kFallbackFamily = "Linux Libertine";
const int kAppFontSize = 10;
const int kReferenceDpi = 96;
const int kDenseDpi = 144;   // from here on sizes are scaled down
const int kMediumDpi = 120;  // here every size is the widget font size

int desktopDensity()
{
    return QApplication::desktop()->logicalDpiY();
}

} // namespace

void loadAppFont()
{
    const int id = g_appFont.add(kFontResource);
    if (id < 0) {
        qDebug() << "Unable to add font from resource";
        return;
    }
    const QStringList families = g_appFont.families(id);
    qDebug() << "\nAdded font from resource, families are:";
    for (const QString &family : families)
        qDebug() << family;
    if (!families.isEmpty())
        g_appFontFamily = families.first();
}

QFont appFont(QWidget *)
{
    const QString family = g_appFontFamily.isEmpty() ? QString(kFallbackFamily) : g_appFontFamily;
    g_appFont.use(family, "normal", false, validateFontSize(kAppFontSize), 0);
    return g_appFont.get();
}

// Call it once per window: at 144 dpi an 8 point font becomes 12, and a second call would take 12
// as the base. g_widgetFontSize keeps the unscaled size.
void systemFontSize(QWidget *mainWindow)
{
    if (!mainWindow)
        return;
    const int dpi = desktopDensity();
    g_widgetFontSize = mainWindow->font().pointSize();
    g_fontFactor = double(dpi) / kReferenceDpi;
    if (dpi >= kDenseDpi) {
        QFont font = mainWindow->font();
        font.setPointSize(int(g_widgetFontSize * g_fontFactor));
        mainWindow->setFont(font);
        g_cxWindow += dpi / 2;
    }
}

// With a factor of 1.5, 18 becomes 12, while 10 gives 6 and is raised to a widget size of 8.
int validateFontSize(int pointSize)
{
    const int dpi = desktopDensity();
    if (dpi >= kDenseDpi)
        return qMax(int(pointSize / g_fontFactor), g_widgetFontSize);
    if (dpi == kMediumDpi)
        return g_widgetFontSize;
    return pointSize;
}

// Lowers the size point by point until the text is no wider than rect; height plays no part. font
// is left at the returned size, and 1 is accepted unmeasured.
int validateFontSize(QRect rect, QFont &font, QString text, int pointSize)
{
    const int wanted = std::abs(rect.right() - rect.left() + 1);
    int size = qMax(pointSize, 1);
    font.setPointSize(size);
    while (size > 1) {
        const QRect bounds = QFontMetrics(font).boundingRect(text);
        if (std::abs(bounds.right() - bounds.left() + 1) <= wanted)
            break;
        font.setPointSize(--size);
    }
    return size;
}
