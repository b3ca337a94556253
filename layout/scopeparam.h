#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// One stored option of a panel.
struct QScopeParam {
    QString name;
    QVariant value;
};

// One panel's stored options, "quad" (the quadrant's column and row) first.
class QScopeParamList : public QList<QScopeParam>
{
public:
    // The value of the first entry named name (case-sensitive); an invalid
    // QVariant when there is none.
    QVariant getValueOf(QString name) const;
};
