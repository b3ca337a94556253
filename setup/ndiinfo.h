#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One discovered network source: its name first, then two descriptive texts.
struct QNdiInfo {
    QString name;
    QString address;
    QString description;
};
typedef QList<QNdiInfo> QNdiInfoList;
Q_DECLARE_METATYPE(QNdiInfoList)

// Process-wide lists of the discovered sources; empty at start.
extern QStringList g_ndiStrings;
extern QNdiInfoList g_ndiInfoList;
