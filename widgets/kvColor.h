#pragma once
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

class QPainter;
class QPixmap;
class QWidget;

// The scope accent colour and the colour, geometry and painting helpers the
// widgets and the style share. The program exports them for the outside
// libraries linked with it. GUI thread only.
extern QColor g_appColor;    // set at start-up from DiscoverColor(255, true)
extern QColor g_appColorD;   // the colour DiscoverColor found last

// Colour arithmetic.
QColor scpColor(int alpha);
void setScpColor(QColor color);
QColor AlphaColor(QColor color, int alpha);
QColor BlendColor(QColor first, QColor second, int percent);
QColor Darken(QColor color, int amount);
QColor Lighten(QColor color, int amount);
int Brightness(int r, int g, int b);
bool IsTooDark(int r, int g, int b);
void AppendStyle(QString &style, char const *property, QColor color);
QColor DiscoverColor(int alpha, bool read);

// Widget and pixmap geometry.
QWidget *getUltimateParent(QWidget *widget);
void getScreenOffset(QWidget *widget, QPoint &offset);
void initPixmap(QPixmap **pixmap, QSize size, QColor color);
QRegion pixmapRegion(QPixmap const &pixmap);

// Glossy buttons and shaded frames.
void drawAeroButton(QPainter *painter, QRect rect, QColor color, double opacity, bool noHighlight, int radius);
void drawAeroButton(QPainter *painter, QWidget *widget, QColor color, double opacity, bool noHighlight, int radius);
void fillTexture(QPainter *painter, QRect rect, QString pixmapPath);
void fillShine(QPainter *painter, QRect rect, int highlight, bool rounded);
void fillFrameSq(QPainter *painter, QWidget *widget, bool vertical, int amount, int alpha);
void fillFrameSq(QPixmap **pixmap, QWidget *widget, bool vertical, int amount, int alpha);
void fillFrame(QPixmap **pixmap, QRect rect, bool vertical, int amount, int alpha, bool squareBottom);
void fillFrame(QPixmap **pixmap, QWidget *widget, bool vertical, int amount, int alpha, bool squareBottom);
void fillFrameCr(QPainter *painter, QRect rect, QColor color, bool vertical, bool order, int amount);
void fillFrameCr(QPainter *painter, QWidget *widget, QColor color, bool vertical, bool order, int amount);
void fillFrameCr(QPixmap **pixmap, QWidget *widget, QColor color, bool vertical, bool order, int amount);
void fillInnerGlow(QPainter *painter, QRect rect, int radius, int alpha);
