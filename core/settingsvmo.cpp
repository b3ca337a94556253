#include "settingsvmo.h"

#include <QCoreApplication>
#include <QMutex>

#include <memory>

QString m_Scopeinstance;

namespace {

const QString kGroup = QStringLiteral("Settings");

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
        // Without an application (or after it has gone, dropping a queued
        // sync) the file is written at once.
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) {
            m_syncQueued = false;
            settings.sync();
            return;
        }
        if (m_syncQueued)
            return;
        m_syncQueued = true;
        QMetaObject::invokeMethod(app, [this] { sync(); }, Qt::QueuedConnection);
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

    QSettings &open()
    {
        if (!m_settings)
            m_settings = std::make_unique<QSettingsVmo>();
        return *m_settings;
    }
    void sync()
    {
        QMutexLocker lock(&m_mutex);
        m_syncQueued = false;
        if (m_settings)
            m_settings->sync();
    }

    QMutex m_mutex;
    std::unique_ptr<QSettingsVmo> m_settings;
    bool m_syncQueued = false;
};

OpenSettings &openSettings()
{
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

QSettingsVmo::QSettingsVmo() : QSettings(QStringLiteral("Korvane"), m_Scopeinstance, nullptr) {}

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
