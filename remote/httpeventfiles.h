#pragma once

// The event files as the HTTP commands serve them: only regular "*.csv"
// files whose real path lies inside the event folder, at most 64 MiB,
// cut as the event viewer cuts them, always answered as valid JSON.

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdint>

namespace http {

constexpr int64_t kMaxEventFileBytes = 64 * 1024 * 1024;

// The names of the folder's event files as indented JSON text.
QByteArray listEventFiles(const QDir &folder);

struct EventFileRead {
    bool refused = false; // the name is not one the folder may serve
    QString error;        // the file could not be opened: its error text
    QByteArray json;      // the rows as indented JSON text ("[\n]\n" on error)
};

EventFileRead readEventFile(const QDir &folder, const QByteArray &name);

} // namespace http
