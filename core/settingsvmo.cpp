#include "settingsvmo.h"

QString m_Scopeinstance;

namespace {

const QString kGroup = QStringLiteral("Settings");

// Reads the key, storing the default first when it is missing.
QVariant valueOrStore(const QString &key, const QVariant &defaultValue)
{
    QSettingsVmo settings;
    settings.beginGroup(kGroup);
    if (!settings.contains(key))
        settings.setValue(key, defaultValue);
    const QVariant value = settings.value(key, defaultValue);
    settings.endGroup();
    return value;
}

void storeIfPresent(const QString &key, const QVariant &value)
{
    QSettingsVmo settings;
    settings.beginGroup(kGroup);
    if (settings.contains(key))
        settings.setValue(key, value);
    settings.endGroup();
}

} // namespace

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
    QSettingsVmo settings;
    settings.beginGroup(kGroup);
    settings.setValue(key, path);
    settings.endGroup();
}

QString recentPath(QString key)
{
    QSettingsVmo settings;
    settings.beginGroup(kGroup);
    const QString path = settings.value(key).toString();
    settings.endGroup();
    return path;
}
