#pragma once

#include <QSettings>

// Copies every key of from into to (the value read from from, under the
// same key); keys of to that from lacks are left alone. With carries, only
// the keys it accepts are copied.
void copySettings(QSettings &to, QSettings &from, bool (*carries)(const QString &key) = nullptr);
