#include "panelscopetype.h"

#include "quadrantstore.h"
#include "settingsvmo.h"

#include <QMetaObject>

void PanelScopeType::store(int column, int row, int type) const
{
    QSettingsVmo settings;
    settings.setValue(QStringLiteral("quadrants/") + QuadrantStore::quadGroup(column, row) + QStringLiteral("/type"),
                      type);
}

void PanelScopeType::show(int column, int row, const char *slot) const
{
    if (m_showTarget && slot)
        QMetaObject::invokeMethod(m_showTarget, slot, Qt::DirectConnection, Q_ARG(int, column), Q_ARG(int, row));
}

void PanelScopeType::apply(int column, int row, int type, const char *slot) const
{
    store(column, row, type);
    show(column, row, slot);
}
