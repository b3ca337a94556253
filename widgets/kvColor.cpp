/*
 * Keeps the accent colours and supplies colour arithmetic and widget and pixmap geometry.
 * DiscoverColor fills and returns g_appColorD but leaves g_appColor alone; that one is replaced by
 * setScpColor and read by scpColor. Out-of-range components are treated in three ways:
 * checkedColor yields an invalid colour, shiftChannels leaves the channel unchanged, and
 * AlphaColor clamps.
 */
#include "kvColor.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>
#include <QSettings>
#include <QWidget>

#include <cmath>
#include <cstdlib>

QColor g_appColor(255, 255, 255);
QColor g_appColorD;

namespace {

const int kTooDark = 2024;
const int kRegionThreshold = 30;   // summed RGB difference that counts as shape

bool isComponent(int v)
{
    return v >= 0 && v <= 255;
}

// An invalid colour where a component is out of range, as QColor would give,
// but without QColor's warning.
QColor checkedColor(int r, int g, int b, int a)
{
    if (!isComponent(r) || !isComponent(g) || !isComponent(b) || !isComponent(a))
        return QColor();
    return QColor(r, g, b, a);
}

// Adds delta to each channel; a channel that would leave 0..255 keeps its value.
QColor shiftChannels(const QColor &color, int delta)
{
    auto shift = [delta](int v) { return isComponent(v + delta) ? v + delta : v; };
    return QColor(shift(color.red()), shift(color.green()), shift(color.blue()), color.alpha());
}

} // namespace

QColor scpColor(int alpha)
{
    return checkedColor(g_appColor.red(), g_appColor.green(), g_appColor.blue(), alpha);
}

void setScpColor(QColor color)
{
    g_appColor = color;
}

QColor AlphaColor(QColor color, int alpha)
{
    color.setAlpha(qBound(0, alpha, 255));
    return color;
}

// 25 percent between channels 100 and 200 gives 125. Alpha comes from first alone, and a
// percentage outside 0..100 extrapolates, which can end in an invalid colour.
QColor BlendColor(QColor first, QColor second, int percent)
{
    const double p = percent / 100.0;
    auto mix = [p](int a, int b) { return int(a * (1.0 - p) + b * p); };
    return checkedColor(mix(first.red(), second.red()), mix(first.green(), second.green()),
                        mix(first.blue(), second.blue()), first.alpha());
}

// Darkening (100, 20, 50) by 30 gives (70, 20, 20): the middle channel would go negative and so
// stays.
QColor Darken(QColor color, int amount)
{
    return shiftChannels(color, -amount);
}

QColor Lighten(QColor color, int amount)
{
    return shiftChannels(color, amount);
}

// The weighted root is not scaled to 255: white gives 4064. Grey 127 gives 2024 and just passes
// IsTooDark's limit, while grey 126 gives 2008 and is too dark.
int Brightness(int r, int g, int b)
{
    return int(std::sqrt(61.0 * r * r + 176.0 * g * g + 17.0 * b * b));
}

bool IsTooDark(int r, int g, int b)
{
    return Brightness(r, g, b) < kTooDark;
}

// The closing semicolon lets calls be chained on one string.
void AppendStyle(QString &style, char const *property, QColor color)
{
    style += QString::asprintf("%s:rgba(%i,%i,%i,%i);", property, color.red(), color.green(),
                               color.blue(), color.alpha());
}

// With read false the colour found last is reused and only its alpha changes. A store without
// "red" gives white; a missing green or blue counts as 0.
QColor DiscoverColor(int alpha, bool read)
{
    if (read) {
        // The accent colour is shared with a sister program through its store.
        QSettings other("Korvane", "Tembrolux");
        if (other.contains("red")) {
            g_appColorD = checkedColor(other.value("red").toInt(), other.value("green").toInt(),
                                       other.value("blue").toInt(), alpha);
        } else {
            g_appColorD = QColor(255, 255, 255);
        }
    }
    if (g_appColorD.isValid() && isComponent(alpha))
        g_appColorD.setAlpha(alpha);
    return g_appColorD;
}

QWidget *getUltimateParent(QWidget *widget)
{
    while (widget && widget->parentWidget())
        widget = widget->parentWidget();
    return widget;
}

void getScreenOffset(QWidget *widget, QPoint &offset)
{
    offset = QPoint(0, 0);
    for (; widget; widget = widget->parentWidget())
        offset += widget->pos();
}

// Owns what *pixmap points to, so the pointer must be null or come from new; an uninitialised one
// would be deleted.
void initPixmap(QPixmap **pixmap, QSize size, QColor color)
{
    delete *pixmap;
    *pixmap = new QPixmap(size);
    (*pixmap)->fill(color);
}

// Takes the top left pixel as background, so that corner must lie outside the shape. A pixel
// differing by 10 in each channel reaches the threshold of 30 and belongs to the region. A null
// pixmap gives an empty region.
QRegion pixmapRegion(QPixmap const &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return QRegion();
    QImage mask(image.size(), QImage::Format_Mono);
    // Index 1 is black because a bitmap's dark pixels are the set ones, and QRegion is built from
    // those.
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mask.fill(0);   // white: outside the shape
    const QRgb corner = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int diff = std::abs(qRed(line[x]) - qRed(corner))
                + std::abs(qGreen(line[x]) - qGreen(corner))
                + std::abs(qBlue(line[x]) - qBlue(corner));
            if (diff >= kRegionThreshold)
                mask.setPixel(x, y, 1);
        }
    }
    mask.save("mask.png", "png");
    return QRegion(QBitmap::fromImage(mask));
}
