#pragma once

// The event files as the HTTP commands serve them: only regular "*.csv"
// files whose real path lies inside the event folder, at most 64 MiB,
// cut as the event viewer cuts them, always answered as valid JSON. The
// rows are written out as JSON text while the file is read, a piece at a
// time: a request holds about a MiB however large the file.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace http {

constexpr int64_t kMaxEventFileBytes = 64 * 1024 * 1024;

// The names of the folder's event files as indented JSON text; the empty
// list when there is no folder (an empty path).
QByteArray listEventFiles(const QString &folder);

// A reply written out in pieces as it is made, so that a large one is
// never held whole.
class ReplyStream
{
public:
    virtual ~ReplyStream() = default;
    // Up to room bytes of the reply into buffer: their count, 0 at the end,
    // -1 when the reply stops short (a read error, or the program closing).
    virtual int64_t read(char *buffer, std::size_t room) = 0;
};

struct EventFileRead {
    bool refused = false; // the name is not one the folder may serve
    QString error;        // the file could not be served (not opened, too large): why
    QString reason;       // the same without the file's name: what such errors are counted by
    // Otherwise: head, the rows as indented JSON text, then tail, read from
    // the file piece by piece (at most about a MiB held at a time). stopped
    // is asked before each piece; once it answers true the reply stops.
    std::unique_ptr<ReplyStream> rows;
};

EventFileRead openEventFile(const QString &folder, const QByteArray &name, const QByteArray &head,
                            const QByteArray &tail, std::function<bool()> stopped);

// Appends text (UTF-8) as a JSON string, escaped as QJsonDocument does.
void appendJsonString(QByteArray &json, const QByteArray &text);

} // namespace http
