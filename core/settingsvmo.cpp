#include "settingsvmo.h"

#include "settingsfile.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <QPointer>
#include <QTimer>

#include <memory>

QString m_Scopeinstance;

namespace {

const QString kGroup = QStringLiteral("Settings");
// How long the open settings object gathers writes before it writes the
// file: a burst of remote commands, or a drag of a slider, costs one file
// write (each is a whole-file rewrite with a disk sync).
constexpr int kWriteDelayMs = 200;

// Writes what is pending; a file that cannot be written is said, not
// taken for written.
void writeOut(QSettings &settings)
{
    saveSettings(settings);
    if (settings.status() != QSettings::NoError)
        qWarning("settings: cannot write %s", qPrintable(settings.fileName()));
}

class OpenSettings
{
public:
    void read(const QString &group, const std::function<void(const QSettings &)> &work)
    {
        QMutexLocker lock(&m_mutex);
        QSettings &settings = open();
        InGroup in(settings, group);
        work(settings);
    }
    void write(const QString &group, const std::function<void(QSettings &)> &work)
    {
        QMutexLocker lock(&m_mutex);
        QSettings &settings = open();
        {
            InGroup in(settings, group);
            work(settings);
        }
        // Without an application the file is written at once.
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) {
            writeOut(settings);
            return;
        }
        // A write queued with an application that has gone since is queued
        // again.
        if (m_syncQueuedOn == app)
            return;
        m_syncQueuedOn = app;
        QMetaObject::invokeMethod(
            app, [this] { QTimer::singleShot(kWriteDelayMs, QCoreApplication::instance(), [this] { sync(); }); },
            Qt::QueuedConnection);
    }

private:
    struct InGroup {
        InGroup(QSettings &settings, const QString &group) : m_settings(settings), m_open(!group.isEmpty())
        {
            if (m_open)
                m_settings.beginGroup(group);
        }
        ~InGroup()
        {
            if (m_open)
                m_settings.endGroup();
        }
        QSettings &m_settings;
        bool m_open;
    };

    // Keeps the settings object's own write-behind (the file written at the
    // next event-loop turn after each change) from running: the open
    // object's writes are gathered for kWriteDelayMs instead. Its destructor
    // still writes what is pending.
    class HoldWrites : public QObject
    {
    protected:
        bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::UpdateRequest; }
    };

    QSettings &open()
    {
        if (!m_settings) {
            m_settings = std::make_unique<QSettingsVmo>();
            m_hold.moveToThread(m_settings->thread());
            m_settings->installEventFilter(&m_hold);
        }
        return *m_settings;
    }
    void sync()
    {
        QMutexLocker lock(&m_mutex);
        m_syncQueuedOn = nullptr;
        if (m_settings)
            writeOut(*m_settings);
    }

    QMutex m_mutex;
    HoldWrites m_hold;
    std::unique_ptr<QSettingsVmo> m_settings;
    QPointer<QCoreApplication> m_syncQueuedOn;
};

OpenSettings &openSettings()
{
    // The check's state is made first, so that it outlives the open object,
    // which writes what is pending when the process ends.
    checkSettingsFile();
    static OpenSettings instance;
    return instance;
}

// Reads the key, storing the default first when it is missing.
QVariant valueOrStore(const QString &key, const QVariant &defaultValue)
{
    QVariant value;
    readSettings(kGroup, [&](const QSettings &settings) {
        if (settings.contains(key))
            value = settings.value(key, defaultValue);
    });
    if (value.isValid())
        return value;
    writeSettings(kGroup, [&](QSettings &settings) {
        if (!settings.contains(key))
            settings.setValue(key, defaultValue);
        value = settings.value(key, defaultValue);
    });
    return value;
}

void storeIfPresent(const QString &key, const QVariant &value)
{
    writeSettings(kGroup, [&](QSettings &settings) {
        if (settings.contains(key))
            settings.setValue(key, value);
    });
}

} // namespace

void readSettings(const QString &group, const std::function<void(const QSettings &)> &work)
{
    openSettings().read(group, work);
}

void writeSettings(const QString &group, const std::function<void(QSettings &)> &work)
{
    openSettings().write(group, work);
}

QSettingsVmo::QSettingsVmo() : QSettings(workingSettingsFile(), QSettings::NativeFormat) {}

// What this object changed reaches the user's file before it goes; the
// settings library's own save at its end then finds nothing left to do.
QSettingsVmo::~QSettingsVmo()
{
    saveSettings(*this);
}

int intViremo(QString key, int defaultValue)
{
    return valueOrStore(key, defaultValue).toInt();
}

void setIntViremo(QString key, int value)
{
    storeIfPresent(key, value);
}

double doubleViremo(QString key, double defaultValue)
{
    return valueOrStore(key, defaultValue).toDouble();
}

void setDoubleViremo(QString key, double value)
{
    storeIfPresent(key, value);
}

void recentPath(QString key, QString path)
{
    writeSettings(kGroup, [&](QSettings &settings) { settings.setValue(key, path); });
}

QString recentPath(QString key)
{
    QString path;
    readSettings(kGroup, [&](const QSettings &settings) { path = settings.value(key).toString(); });
    return path;
}
