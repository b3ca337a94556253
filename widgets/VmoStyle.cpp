/*
 * A Qt style that lays its own look over the platform's default style: textured push buttons,
 * image-based radio and check indicators, and flat scroll bars on black. Qt calls the polish
 * methods to set up widgets and palette, and the draw methods for each element; what is not
 * handled here goes on to QProxyStyle. Push buttons take their fills from the brushes that
 * polish(QPalette &) installs. A scroll bar is split into pieces by drawComplexControl, and each
 * piece comes back through drawControl to be painted. The custom painters save and restore the
 * painter and call kvDrawDim after their own drawing.
 */
#include "VmoStyle.h"

#include "appfont.h"
#include "dim.h"
#include "kvColor.h"

#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>
#include <QPushButton>
#include <QStyleOption>
#include <QWidget>

// The constructor does not store itself here, so this stays null until it is assigned.
QVmoStyle *g_pVmoStyle = nullptr;

namespace {

const char *const kButtonImage = ":/image/button.png";
const char *const kRadioChecked = ":/image/radio_checked.png";
const char *const kRadioUnchecked = ":/image/radio_unchecked.png";
const char *const kCheckChecked = ":/image/checked.png";
const char *const kCheckUnchecked = ":/image/unchecked.png";

const QColor kMidGrey(215, 215, 215);
const QColor kBase(74, 74, 74);
const QColor kHighlight(125, 125, 125);
const QColor kDisabledText(130, 130, 130);
// Alpha 63 of 255 darkens what lies beneath by about a quarter.
const QColor kDarkLayer(0, 0, 0, 63);
const int kDisabledDarkFactor = 200;
const qreal kButtonRadius = 3;
const int kBevel = 3;
const int kRadioTextGap = 3;
const int kCheckTextGap = 8;
const int kLabelPointSize = 8;
const int kDenseLabelPointSize = 6;
const int kComboFrameWidth = 2;
const int kScrollBarExtra = 4;
const int kScrollAlpha = 220;

// Prefers the whole widget to the rectangle being drawn, and falls back to the option when there
// is no widget.
QRect dimRect(const QStyleOption *option, const QWidget *widget)
{
    return widget ? widget->rect() : option->rect;
}

// Matches subclasses too, and gives false for a null widget.
bool isButtonOrCombo(const QWidget *widget)
{
    return qobject_cast<const QPushButton *>(widget) || qobject_cast<const QComboBox *>(widget);
}

// Pairs each drawable scroll bar piece with the sub-control flag used for hit testing and
// activity. SC_None doubles as the answer "not a piece handled here", on which isScrollBarPart
// relies.
QStyle::SubControl subControlOf(QStyle::ControlElement element)
{
    switch (element) {
    case QStyle::CE_ScrollBarAddLine: return QStyle::SC_ScrollBarAddLine;
    case QStyle::CE_ScrollBarSubLine: return QStyle::SC_ScrollBarSubLine;
    case QStyle::CE_ScrollBarAddPage: return QStyle::SC_ScrollBarAddPage;
    case QStyle::CE_ScrollBarSubPage: return QStyle::SC_ScrollBarSubPage;
    case QStyle::CE_ScrollBarSlider: return QStyle::SC_ScrollBarSlider;
    default: return QStyle::SC_None;
    }
}

bool isScrollBarPart(QStyle::ControlElement element)
{
    return subControlOf(element) != QStyle::SC_None;
}

} // namespace

// A null base makes QProxyStyle use the default native style. The cast is needed to pick the
// QStyle constructor over the one taking a style name.
QVmoStyle::QVmoStyle()
    : QProxyStyle(static_cast<QStyle *>(nullptr))
{
}

// WA_Hover makes Qt repaint the widget when the mouse enters or leaves; drawPushButtonPanel needs
// that to show its hover bevel.
void QVmoStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (isButtonOrCombo(widget))
        widget->setAttribute(Qt::WA_Hover, true);
}

void QVmoStyle::unpolish(QWidget *widget)
{
    if (isButtonOrCombo(widget))
        widget->setAttribute(Qt::WA_Hover, false);
    QProxyStyle::unpolish(widget);
}

// Discards the incoming palette and builds a new one. The order counts: Window must be black
// before the disabled brush is derived from it, and the disabled loop must come last because
// setTexture also writes the Disabled group.
void QVmoStyle::polish(QPalette &palette)
{
    const QPixmap button(kButtonImage);
    QPixmap grey(button.size());
    grey.fill(kMidGrey);

    palette = QPalette(Qt::white);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Base, kBase);
    palette.setColor(QPalette::Highlight, kHighlight);
    palette.setColor(QPalette::Window, Qt::black);
    setTexture(palette, QPalette::Button, button);
    setTexture(palette, QPalette::Mid, grey);

    // darker(200) halves the brightness, which leaves the black Window colour black, so the roles
    // below turn black when disabled.
    const QBrush disabled(palette.brush(QPalette::Window).color().darker(kDisabledDarkFactor));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::Base, QPalette::Button, QPalette::Mid})
        palette.setBrush(QPalette::Disabled, role, disabled);
}

// Gives the role a pixmap brush in all three colour groups while keeping each group's own RGB. The
// alpha drops by getDim(): 255 with a dim of 40 becomes 215, and the bounds keep it within 0 to
// 255.
void QVmoStyle::setTexture(QPalette &palette, QPalette::ColorRole role, QPixmap const &pixmap)
{
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled, QPalette::Inactive}) {
        QColor color = palette.brush(group, role).color();
        color.setAlpha(qBound(0, color.alpha() - getDim(), 255));
        palette.setBrush(group, role, QBrush(color, pixmap));
    }
}

QString QVmoStyle::treeStyle(int)
{
    // Each arg() call replaces the lowest-numbered marker left, so the three zeros fill %1, %2 and
    // %3 in turn and the text is black.
    return QString("QTreeWidget { color: rgb(%1,%2,%3); background-color: rgba(0,0,0,0); "
                   "alternate-background-color: rgba(0,0,0,0); selection-color: rgba(55,55,55,255); "
                   "selection-background-color: rgba(255,255,255,255); border-color: rgba(0,0,0,0); "
                   "font: 11pt \"Tahoma\"; }\n")
        .arg(0)
        .arg(0)
        .arg(0);
}

void QVmoStyle::setDrawDefaultProgress(bool)
{
}

int QVmoStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ComboBoxFrameWidth:
        return kComboFrameWidth;
    case PM_ScrollBarExtent:
        // Widens whatever the base style answers, so the bar still follows the platform's own
        // size.
        return QProxyStyle::pixelMetric(metric, option, widget) + kScrollBarExtra;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int QVmoStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                         QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_EtchDisabledText:
        return true;
    case SH_DitherDisabledText:
        return false;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void QVmoStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    if (element == PE_PanelButtonCommand)
        drawPushButtonPanel(option, painter, widget);
    else
        QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// Fills a rounded rectangle, strokes its outline twice under different clips to get a light and a
// dark bevel edge, then strokes it once more unclipped as the border.
void QVmoStyle::drawPushButtonPanel(const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    const QRect r = option->rect;
    const bool sunken = option->state & State_Sunken;
    const bool on = option->state & State_On;
    const bool hover = option->state & State_MouseOver;
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    const bool flat = button && (button->features & QStyleOptionButton::Flat);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(r, kButtonRadius, kButtonRadius);

    QBrush fill;
    bool darkLayer = false;
    // A flat button shows the window brush, darkened while pressed or checked. Others use the Mid
    // texture for both states, with the dark layer only when checked and not held down, so a
    // latched button looks darker than one being pressed.
    if (flat) {
        fill = option->palette.window();
        darkLayer = sunken || on;
    } else if (sunken || on) {
        fill = option->palette.mid();
        darkLayer = on && !sunken;
    } else {
        fill = option->palette.button();
    }
    painter->fillPath(path, fill);
    if (darkLayer)
        painter->fillPath(path, kDarkLayer);

    // Hovering strengthens the light edge and weakens the dark one, which makes the button seem
    // more raised.
    QPen light(QColor(255, 255, 255, hover ? 191 : 127), 1);
    QPen dark(QColor(0, 0, 0, hover ? 63 : 127), 1);
    // Exchanging the pens puts the dark edge at the top left, so the button looks pushed in.
    if (sunken || on)
        std::swap(light, dark);

    // The top-left bevel edge and its complement, mirrored for right-to-left.
    QPolygon topLeft;
    // The two polygons share a slanted inner edge. For a rectangle at 0,0 of 80 by 24, right() is
    // 79 and bottom() is 23, so this one runs (0,0), (79,0), (76,3), (3,20), (0,23).
    topLeft << r.topLeft() << r.topRight() << QPoint(r.right() - kBevel, r.top() + kBevel)
            << QPoint(r.left() + kBevel, r.bottom() - kBevel) << r.bottomLeft();
    QPolygon bottomRight;
    bottomRight << r.topRight() << r.bottomRight() << r.bottomLeft()
                << QPoint(r.left() + kBevel, r.bottom() - kBevel) << QPoint(r.right() - kBevel, r.top() + kBevel);
    if (option->direction == Qt::RightToLeft) {
        // Reflects x about the middle of the rectangle: with left 0 and right 79, x 76 becomes 3.
        auto mirror = [&r](QPolygon polygon) {
            for (QPoint &p : polygon)
                p.setX(r.left() + r.right() - p.x());
            return polygon;
        };
        topLeft = mirror(topLeft);
        bottomRight = mirror(bottomRight);
    }
    painter->setBrush(Qt::NoBrush);
    // The pen is centred on the path, so clipping to the path keeps the inner half of the stroke,
    // and the polygon then limits it to one side.
    painter->setClipPath(path);
    painter->setClipRegion(QRegion(topLeft), Qt::IntersectClip);
    painter->setPen(light);
    painter->drawPath(path);
    // Setting the path again replaces the former clip. Intersecting with the first polygon still
    // in force would leave almost nothing of the second edge.
    painter->setClipPath(path);
    painter->setClipRegion(QRegion(bottomRight), Qt::IntersectClip);
    painter->setPen(dark);
    painter->drawPath(path);
    // The border needs its full stroke, and the dim call below covers a rectangle that can reach
    // beyond the rounded path.
    painter->setClipping(false);
    painter->setPen(QPen(option->palette.color(QPalette::WindowText), 1));
    painter->drawPath(path);

    kvDrawDim(painter, dimRect(option, widget));
    painter->restore();
}

// Chooses by option type first, since qstyleoption_cast gives null for a mismatch; an element that
// arrives with another kind of option falls through to the base style.
void QVmoStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                            const QWidget *widget) const
{
    if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
        const bool checked = button->state & State_On;
        if (element == CE_RadioButton) {
            drawRadio(option, painter, widget, checked);
            return;
        }
        // The label element takes the same route as the full check box, so it draws the indicator
        // as well as the text.
        if (element == CE_CheckBox || element == CE_CheckBoxLabel) {
            drawCheck(option, painter, widget, checked);
            return;
        }
    }
    if (const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
        if (isScrollBarPart(element)) {
            drawSBControl(element, slider, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void QVmoStyle::drawRadio(const QStyleOption *option, QPainter *painter, const QWidget *widget, bool checked) const
{
    drawIndicatorAndText(SE_RadioButtonIndicator, SE_RadioButtonContents, kRadioTextGap,
                         checked ? kRadioChecked : kRadioUnchecked, option, painter, widget);
}

void QVmoStyle::drawCheck(const QStyleOption *option, QPainter *painter, const QWidget *widget, bool checked) const
{
    drawIndicatorAndText(SE_CheckBoxIndicator, SE_CheckBoxContents, kCheckTextGap,
                         checked ? kCheckChecked : kCheckUnchecked, option, painter, widget);
}

// Shared by radio buttons and check boxes. The base style supplies the layout; the image is
// centred over its indicator box, and the text is moved right to clear the image.
void QVmoStyle::drawIndicatorAndText(SubElement indicator, SubElement contents, int textGap, const QString &image,
                                     const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    const QPixmap pixmap(image);
    const QRect box = baseStyle()->subElementRect(indicator, option, widget);
    // Half the height by which the image exceeds the box, used for the x offset too. An image 19
    // high over a box 13 high gives 3, so a box at y 4 puts the image at y 1.
    const int half = (pixmap.height() - box.height()) / 2;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (indicator == SE_CheckBoxIndicator)
        painter->setRenderHint(QPainter::TextAntialiasing);
    // The clamp keeps a box near the left edge from pushing the image to a negative x, where it
    // would be cut off.
    painter->drawPixmap(qMax(box.x() - half, 0), box.y() - half, pixmap);

    QRect text = baseStyle()->subElementRect(contents, option, widget);
    // With a box whose right() is 12 and half 3, radio text starts at 18 and check box text at 23.
    text.setLeft(box.right() + half + textGap);
    QFont font = widget ? widget->font() : painter->font();
    font.setPointSize(g_cxWindow >= 1 ? kDenseLabelPointSize : kLabelPointSize);
    painter->setFont(font);
    painter->setBrush(Qt::NoBrush);
    // The widget's own state wins over the option's flag, which counts only when there is no
    // widget.
    const bool enabled = widget ? widget->isEnabled() : bool(option->state & State_Enabled);
    painter->setPen(enabled ? QColor(Qt::white) : kDisabledText);
    if (button)
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, button->text);

    kvDrawDim(painter, dimRect(option, widget));
    painter->restore();
}

// Takes over scroll bars only. It paints the background, then sends each requested piece through
// drawControl with its own copy of the option.
void QVmoStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                   const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }

    painter->save();
    painter->setPen(Qt::NoPen);
    // Both stops are black, so the background is one flat colour.
    QLinearGradient black(bar->rect.topLeft(), bar->rect.bottomLeft());
    black.setColorAt(0, Qt::black);
    black.setColorAt(1, Qt::black);
    painter->fillRect(bar->rect, black);

    QStyleOptionSlider state = *bar;
    // An empty range leaves nothing to scroll, so the pieces are drawn as disabled even if the bar
    // is enabled. The change is made on a copy because the option is const.
    if (state.minimum == state.maximum)
        state.state &= ~State_Enabled;

    // The page areas are not listed, so the groove beside the slider keeps the black background.
    const struct { SubControl sub; ControlElement element; } parts[] = {
        {SC_ScrollBarSubLine, CE_ScrollBarSubLine},
        {SC_ScrollBarAddLine, CE_ScrollBarAddLine},
        {SC_ScrollBarSlider, CE_ScrollBarSlider},
    };
    for (const auto &part : parts) {
        if (!(bar->subControls & part.sub))
            continue;
        // A fresh copy for each piece keeps one piece's rectangle and cleared flags from carrying
        // over to the next.
        QStyleOptionSlider piece = state;
        piece.rect = proxy()->subControlRect(control, &state, part.sub, widget);
        if (piece.rect.isEmpty())
            continue;
        // The pressed and hover flags describe the bar as a whole; only the active piece may keep
        // them, or all would light up together.
        if (!(bar->activeSubControls & part.sub))
            piece.state &= ~(State_Sunken | State_MouseOver);
        // Going through proxy() lets a style wrapped around this one step in; otherwise the call
        // lands in drawControl above and goes on to drawSBControl.
        proxy()->drawControl(part.element, &piece, painter, widget);
    }

    kvDrawDim(painter, dimRect(option, widget));
    painter->restore();
}

void QVmoStyle::drawSBControl(ControlElement element, const QStyleOptionSlider *option, QPainter *painter,
                              const QWidget *) const
{
    drawScrollBarElement(element, option, painter);
}

void QVmoStyle::drawScrollBarElement(ControlElement element, const QStyleOptionSlider *option,
                                     QPainter *painter) const
{
    const SubControl sub = subControlOf(element);
    // The slider is left out, so hovering does not brighten it; it changes only when pressed or
    // disabled.
    const bool active = element != CE_ScrollBarSlider && (option->activeSubControls & sub);
    const bool disabled = !(option->state & State_Enabled);
    const bool sunken = option->state & State_Sunken;
    const bool vertical = option->orientation != Qt::Horizontal;

    int lighten = 32;
    int fillAlpha = kScrollAlpha;
    // The first match wins: active, then disabled, then sunken. A pressed arrow is active and so
    // gets fill alpha 200, while a pressed slider gets 255.
    if (active) {
        lighten = 64;
        fillAlpha = 200;
    } else if (disabled) {
        fillAlpha = 80;
    } else if (sunken) {
        lighten = 64;
        fillAlpha = 255;
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The outline keeps its fixed alpha, so a disabled piece fades in its fill but not in its
    // edge.
    painter->setPen(Lighten(scpColor(kScrollAlpha), lighten));
    painter->setBrush(scpColor(fillAlpha));
    painter->drawPath(scrollPath(element, option->rect, vertical));
    kvDrawDim(painter, option->rect);
    painter->restore();
}

QPainterPath QVmoStyle::scrollPath(ControlElement element, const QRect &rect, bool vertical)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    switch (element) {
    case CE_ScrollBarSlider:
        // Leaves 3 pixels free on the left and 4 on the right: a rectangle 20 wide gives a slider
        // 13 wide. Both orientations use the same insets.
        path.addRoundedRect(QRectF(rect.x() + 3, rect.y(), rect.width() - 7, rect.height()), 3, 3);
        break;
    case CE_ScrollBarAddPage:
    case CE_ScrollBarSubPage:
        path.addRect(rect);
        break;
    case CE_ScrollBarAddLine:
    case CE_ScrollBarSubLine: {
        // Arrows sit 4 pixels inside their button. For a 20 by 20 rectangle at 0,0 the vertical
        // add arrow is (4,4), (16,4), (10,16), pointing down.
        const QRectF r = QRectF(rect).adjusted(4, 4, -4, -4);
        const bool add = element == CE_ScrollBarAddLine;
        QPolygonF triangle;
        if (vertical && add)
            triangle << r.topLeft() << r.topRight() << QPointF(r.center().x(), r.bottom());
        else if (vertical)
            triangle << r.bottomLeft() << r.bottomRight() << QPointF(r.center().x(), r.top());
        else if (add)
            triangle << r.topLeft() << r.bottomLeft() << QPointF(r.right(), r.center().y());
        else
            triangle << r.topRight() << r.bottomRight() << QPointF(r.left(), r.center().y());
        path.addPolygon(triangle);
        path.closeSubpath();
        break;
    }
    // Another element gets an empty path, and drawing that paints nothing.
    default:
        break;
    }
    return path;
}
