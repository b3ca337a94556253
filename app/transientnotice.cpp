/*
 * Styles a label as a bordered box and places it at the bottom left of a given area, where it
 * hides itself when its timer runs out.
 */
#include "transientnotice.h"

#include "kvColor.h"

namespace {

constexpr int kMargin = 12;
constexpr int kPadding = 8;
constexpr int kBorderWidth = 2;
constexpr int kPointSize = 11;
const QColor kText(255, 255, 255);
const QColor kBackground(20, 20, 20);
const QColor kBorder(35, 225, 215);

} // namespace

TransientNotice::TransientNotice(QWidget *parent) : QLabel(parent)
{
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    QString sheet;
    AppendStyle(sheet, "color", kText);
    AppendStyle(sheet, "background-color", kBackground);
    sheet += QStringLiteral("border-width: %1px; border-style: solid; padding: %2px; font: %3pt;")
                 .arg(kBorderWidth)
                 .arg(kPadding)
                 .arg(kPointSize);
    AppendStyle(sheet, "border-color", kBorder);
    setStyleSheet(sheet);
    m_hide.setSingleShot(true);
    m_hide.setInterval(kShownMs);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void TransientNotice::showText(const QString &text, const QRect &area)
{
    setText(text);
    adjustSize();
    // The full text is set and measured first, so a short notice stays narrow. In an area 300 wide
    // the box gets at most 276 pixels, and 256 remain for text after padding and border.
    const int width = qMin(this->width(), qMax(0, area.width() - 2 * kMargin));
    // A path longer than the area keeps its end, the file's name, in view.
    setText(fontMetrics().elidedText(text, Qt::ElideMiddle, width - 2 * (kPadding + kBorderWidth)));
    setGeometry(area.left() + kMargin, area.bottom() - kMargin - height(), width, height());
    show();
    raise();
    // Restarts the time for a notice already up. Under a hidden parent the label is not visible
    // yet, and showEvent starts the timer later.
    if (isVisible())
        m_hide.start();
}

void TransientNotice::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    m_hide.start();
}
