#pragma once

#include <QSettings>

// Copies every key of from into to (the value read from from, under the
// same key); keys of to that from lacks are left alone. With carries, only
// the keys it accepts are copied.
void copySettings(QSettings &to, QSettings &from, bool (*carries)(const QString &key) = nullptr);

// The keys a scope preset carries: the panel layout and each quadrant's
// scope type and options ("quadrants/..."), the scope and set-up choices of
// the group "Settings" (not its remembered folders), the safe areas, the
// audio routing scenes and range, and the board values ("System Config/...",
// "ProfileIncludesSystem"). Never the UI stream, the network source, the
// update check, the board choice or window positions: a preset from
// elsewhere must not turn on streaming or change where the program connects.
bool presetCarriesKey(const QString &key);
