/*
 * Keeps the scene masks in memory and moves them to and from the settings. Edits change only the
 * rows in memory until save writes one scene. Scene, output and source numbers are not checked by
 * the setters, so callers must keep them in range.
 */
#include "scenetable.h"

#include "settingsvmo.h"

namespace {

const QString kScenesGroup = QStringLiteral("scenes");

QString sceneName(int scene)
{
    return QStringLiteral("scene%1").arg(scene);
}

void writeArray(QSettings &settings, int scene, const SceneTable::Row &row)
{
    // The name serves as both array name and key, so load must build it the same way.
    const QString name = sceneName(scene);
    settings.beginWriteArray(name, SceneTable::kOutputs);
    for (int i = 0; i < SceneTable::kOutputs; ++i) {
        settings.setArrayIndex(i);
        settings.setValue(name, quint64(row[size_t(i)]));
    }
    settings.endArray();
}

} // namespace

void SceneTable::setSource(int scene, int source, int output, bool on)
{
    uint32_t &w = m_rows[size_t(scene)][size_t(output)];
    w = on ? (w | identity(source)) : (w & ~identity(source));
}

void SceneTable::setIdentity(int scene)
{
    for (int o = 0; o < kOutputs; ++o)
        m_rows[size_t(scene)][size_t(o)] = identity(o);
}

void SceneTable::load()
{
    setIdentity(0);
    QSettingsVmo settings;
    settings.beginGroup(kScenesGroup);
    // Seeding comes before the group list is read again below, so the new arrays are found in the
    // same call.
    if (settings.childGroups().isEmpty()) {
        Row identityRow;
        for (int o = 0; o < kOutputs; ++o)
            identityRow[size_t(o)] = identity(o);
        for (int s = 1; s <= kStoredScenes; ++s)
            writeArray(settings, s, identityRow);
    }
    const QStringList groups = settings.childGroups();
    for (int s = 1; s <= kStoredScenes; ++s) {
        const QString name = sceneName(s);
        // Skips before beginReadArray, which needs a matching endArray.
        if (!groups.contains(name)) {
            setIdentity(s);
            continue;
        }
        const int size = settings.beginReadArray(name);
        for (int i = 0; i < kOutputs; ++i) {
            // Zero stands for entries past the stored size; the identity default applies only when
            // an entry within it lacks its key.
            uint32_t mask = 0;
            if (i < size) {
                settings.setArrayIndex(i);
                mask = uint32_t(settings.value(name, quint64(identity(i))).toULongLong());
            }
            m_rows[size_t(s)][size_t(i)] = mask;
        }
        settings.endArray();
    }
    settings.endGroup();
}

void SceneTable::save(int scene) const
{
    if (scene < 1 || scene > kStoredScenes)
        return;
    QSettingsVmo settings;
    settings.beginGroup(kScenesGroup);
    writeArray(settings, scene, m_rows[size_t(scene)]);
    settings.endGroup();
}
