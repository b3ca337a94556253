/*
 * Calls a named window slot synchronously, skipping a null receiver or name.
 */
#include "panelscopetype.h"

#include <QMetaObject>

void PanelScopeType::show(int column, int row, const char *slot) const
{
    if (m_showTarget && slot)
        QMetaObject::invokeMethod(m_showTarget, slot, Qt::DirectConnection, Q_ARG(int, column), Q_ARG(int, row));
}
