#pragma once
#include <QPalette>
#include <QProxyStyle>

class QPainterPath;
class QStyleOptionSlider;

// The program's dark look, proxied over the application's default style:
// bevelled push buttons, check boxes and radio buttons from resource images,
// slim scroll bars in the accent colour and a textured dark palette. Every
// element it draws ends with the dim overlay. Not installed application-wide:
// windows that want it set it on themselves. GUI thread only.
class QVmoStyle : public QProxyStyle
{
    Q_OBJECT
public:
    QVmoStyle();

    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    void polish(QPalette &palette) override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

    static QString treeStyle(int unused);
    static void setTexture(QPalette &palette, QPalette::ColorRole role, QPixmap const &pixmap);
    void setDrawDefaultProgress(bool);

private:
    void drawPushButtonPanel(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    void drawRadio(const QStyleOption *option, QPainter *painter, const QWidget *widget, bool checked) const;
    void drawCheck(const QStyleOption *option, QPainter *painter, const QWidget *widget, bool checked) const;
    void drawIndicatorAndText(SubElement indicator, SubElement contents, int textGap, const QString &image,
                              const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    void drawSBControl(ControlElement element, const QStyleOptionSlider *option, QPainter *painter,
                       const QWidget *widget) const;
    void drawScrollBarElement(ControlElement element, const QStyleOptionSlider *option, QPainter *painter) const;
    static QPainterPath scrollPath(ControlElement element, const QRect &rect, bool vertical);
};

extern QVmoStyle *g_pVmoStyle;
