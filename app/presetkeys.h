#pragma once

// What a scope preset may give the settings: the keys a preset carries
// (README's list, key by key: a quadrant's options, the named settings,
// the board values), each value within the range of the control it sets.

#include <QSettings>
#include <QString>

// A preset file larger than this is refused unread: a preset of six full
// quadrants, the scenes and the board values holds a few tens of KiB.
constexpr qint64 kMaxPresetBytes = 1024 * 1024;

// Whether a preset carries the key.
bool presetCarriesKey(const QString &key);

struct PresetTaken {
    int leftOut = 0;   // keys no preset carries
    int defaulted = 0; // values no control takes
};

// Copies into settings every key of preset that a preset carries. A value
// the key's control does not take gets the key's default; a key without
// one keeps what settings hold.
PresetTaken takePreset(QSettings &settings, const QSettings &preset);
