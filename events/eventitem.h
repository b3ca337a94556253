#pragma once

// Event kinds and their limits as the event-limit dialog holds them.

#include "vmoexport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <vector>

// One limit or setting of one kind.
class QEventItem
{
public:
    enum ItemType { Int = 0, Float = 1, Percent = 2, AncEventType = 3, Switch = 4 };

    // "Lines (5)" gives the name "Lines" and the default 5.0; a single word
    // gives that name and no default.
    QEventItem(const QString &label, const QVariant &value, int type, int min, int max);

    QString name;
    QVariant value;
    QVariant defaultValue;
    int type = Int;
    int min = 0;
    int max = 0;
    bool critical = false;
};

// One event kind.
class QEventItemList
{
public:
    void setProperty(int index, const QVariant &value);

    QList<QEventItem> items;
    QString name;
    QString key;
    bool enabled = false;
};

// The sixteen audio and video kind names, in table order.
VIREMO_EXPORT QStringList eventProps();

// The event types an ancillary kind watches for, by their place.
QStringList ancEventTypes();

// The ancillary identifiers the ancillary-name library lists (DID in bits
// 8-23, SDID in bits 0-7), in its order.
std::vector<uint32_t> ancIdentifiers();
// The name the ancillary-name library gives the identifier's pair; false
// for a pair it does not know.
bool ancIdentifierName(uint32_t identifier, QString *name);
