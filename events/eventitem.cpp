/*
 * Splits limit labels into name and default, and supplies the names of kinds and event types.
 */
#include "eventitem.h"

#include <eventkinds.h>

QEventItem::QEventItem(const QString &label, const QVariant &value, int type, int min, int max)
    : name(label), value(value), type(type), min(min), max(max)
{
    // "Time (1000)" gives the name "Time" and, with the brackets removed, the default 1000.0.
    const QStringList parts = label.split(' ');
    if (parts.size() > 1) {
        QString text = parts[1];
        text.remove('(').remove(')');
        defaultValue = text.toDouble();
        name = parts[0];
    }
}

void QEventItemList::setProperty(int index, const QVariant &value)
{
    if (index >= 0 && index < items.size())
        items[index].value = value;
}

QStringList ancEventTypes()
{
    // A type is stored by its place here, so reordering changes what stored numbers mean.
    return {"Missing", "Present", "Appeared", "Disappeared", "Changed", "Occurred"};
}

QStringList eventProps()
{
    QStringList names;
    for (const HkxEventKind &kind : kHkxEventKinds)
        names << kind.name;
    return names;
}
