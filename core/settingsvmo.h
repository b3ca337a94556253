#pragma once

// The per-user application settings and the typed accessors of its group
// "Settings". Every accessor opens its own short-lived settings object, so
// any thread may call them; nothing is cached between calls.

#include <QSettings>
#include <QString>

// Application name of the settings store; empty, so every window reaches the
// organisation-level store of "Korvane".
extern QString m_Scopeinstance;

class QSettingsVmo : public QSettings
{
    Q_OBJECT
public:
    QSettingsVmo();
};

// The stored value as int (0 for a text that is no number); a missing key is
// stored with the default, which is returned.
int intViremo(QString key, int defaultValue);
// Changes the key only when it exists already.
void setIntViremo(QString key, int value);
double doubleViremo(QString key, double defaultValue);
void setDoubleViremo(QString key, double value);
// Remembers a folder under the key.
void recentPath(QString key, QString path);
// The remembered folder, empty when none; writes nothing.
QString recentPath(QString key);
