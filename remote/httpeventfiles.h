#pragma once

// The event files as the HTTP commands serve them: only regular "*.csv"
// files whose real path lies inside the event folder, at most 64 MiB,
// cut as the event viewer cuts them, always answered as valid JSON. The
// rows are written as JSON text while the file is read (never held as a
// tree of values), and one large file is read at a time.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace http {

constexpr int64_t kMaxEventFileBytes = 64 * 1024 * 1024;

// The names of the folder's event files as indented JSON text; the empty
// list when there is no folder (an empty path).
QByteArray listEventFiles(const QString &folder);

struct EventFileRead {
    bool refused = false; // the name is not one the folder may serve
    QString error;        // the file could not be opened: its error text
};

// Appends the rows as indented JSON text to json ("[\n]\n" when the file
// is too large or on error).
EventFileRead readEventFile(const QString &folder, const QByteArray &name, QByteArray &json);

// Appends text (UTF-8) as a JSON string, escaped as QJsonDocument does.
void appendJsonString(QByteArray &json, const QByteArray &text);

} // namespace http
