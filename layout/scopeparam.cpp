/*
 * Finds a stored option by name, scanning from the front.
 */
#include "scopeparam.h"

QVariant QScopeParamList::getValueOf(QString name) const
{
    for (const QScopeParam &param : *this)
        if (param.name == name)
            return param.value;
    return QVariant();
}
