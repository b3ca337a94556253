/*
 * Swaps tabs for three spaces in the painted option only, after the base class fills its text.
 */
#include "valuetextdelegate.h"

namespace {
const QString kTabGap = QStringLiteral("   ");
}

void ValueTextDelegate::initStyleOption(QStyleOptionViewItem *option,
                                        const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->text.replace(QLatin1Char('\t'), kTabGap);
}
