#pragma once

// The per-user application settings and the typed accessors of its group
// "Settings". The accessors, and the other stores read often (the scope
// layout's quadrants), go through the program's one open settings object:
// opening a settings object reads the file when it changed and writes it
// when writes are pending, which the panels' polls and the remote commands
// must not pay each time. Settings objects of one file share their values
// within the process, so a value written through any of them is seen by all
// at once. Any thread may call them.

#include <QSettings>
#include <QString>

#include <functional>

// Application name of the settings store; empty, so every window reaches the
// organisation-level store of "Korvane".
extern QString m_Scopeinstance;

class QSettingsVmo : public QSettings
{
    Q_OBJECT
public:
    QSettingsVmo();
    ~QSettingsVmo() override;
};

// Runs work on the open settings object inside group (empty: the root),
// under its lock; work must not call these functions again.
void readSettings(const QString &group, const std::function<void(const QSettings &)> &work);
// The same for writes. They reach the file a fifth of a second later, from
// the event loop, so a burst of writes (remote commands, a reset of ninety
// keys) costs one file write; at once when there is no application object.
// Opening any other settings object of the file writes what is pending.
void writeSettings(const QString &group, const std::function<void(QSettings &)> &work);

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
