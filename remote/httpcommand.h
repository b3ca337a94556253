#pragma once

// The HTTP command interface: reading a request text and carrying out its
// command on a narrow target, so that a fake stands in for the main window
// in tests. The dispatcher itself runs on the server's threads and keeps no
// state; the target decides which thread does the work.

#include "httpeventfiles.h"
#include "httptables.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdint>

namespace http {

// Results besides a reply's length.
constexpr unsigned int kNoCommand = 0xFFFFFFFFu; // no marker: no reply
constexpr unsigned int kBusy = 0xFFFFFFFEu;      // the GUI did not answer in time
constexpr unsigned int kStream = 0xFFFFFFFDu;    // the reply is a stream

struct RemoteInput {
    enum Kind { MouseMove, MouseButton, KeyDown, KeyUp } kind = MouseMove;
    int x = 0, y = 0, left = 0, right = 0, press = 0;
    int key = 0, shift = 0, control = 0;
};

// What the commands act on. The operations that change something answer
// false when they could not run (closing, or the GUI thread did not take
// them in time); nothing has changed then.
class CommandTarget
{
public:
    virtual ~CommandTarget() = default;

    // Read-only status the GUI thread publishes.
    virtual int panelCount() = 0;
    virtual uint32_t drawType(int panel) = 0;

    virtual bool setScopeNumber(int count) = 0;
    // Selects quadrant (column, row) in the scope configuration window and,
    // with a scope name, applies it; column 0..2 and row 0..1.
    virtual bool setScope(int column, int row, const ScopeName *scope) = 0;
    virtual bool menuValueBool(unsigned int id, int column, int row, bool value, bool &result) = 0;
    virtual bool menuValueInt(unsigned int id, int column, int row, int value, int &result) = 0;
    virtual bool menuButton(unsigned int id, int column, int row) = 0;
    virtual bool setMonitorMode(int mode) = 0;

    // The event folder; empty when there is none (nothing is listed then).
    virtual QString eventFilesPath() = 0;
    // Whether the program has begun to close: a streamed reply stops then.
    // The test may outlive the target (a stream asks it while it is sent).
    virtual std::function<bool()> closing() = 0;
    // Posts one input event to the GUI; does not wait.
    virtual void postInput(const RemoteInput &input) = 0;
};

// The four parameters, each read by its name between the "&" separators
// behind the command word, in any order (the first of a name counts).
struct Parameters {
    int x = 0;
    int y = 0;
    bool hasKey = false;
    QByteArray key;              // the text of "key=" up to the next "&"
    bool hasValue = false;
    int value = 0;
    const char *refusal = nullptr; // why a number was refused; null when all read
};

enum class NumberRead { Read, NotANumber, TooLarge };
// A whole decimal number: an optional sign and digits, nothing else, that
// fits in 32 bits. Anything else is refused (number 0), never cut or
// wrapped.
NumberRead readNumber(const QByteArray &text, int &number);
// The parameters of the text behind the marker.
Parameters readParameters(const char *command);

// Carries out one request. Answers the reply's length with the reply in
// reply, kStream with a reply written out piece by piece in stream (an
// event file's rows), kNoCommand without the marker (reply untouched) or
// kBusy.
unsigned int dispatch(const char *request, CommandTarget &target, QByteArray &reply,
                      std::unique_ptr<ReplyStream> &stream);

// The reply texts. A refused command answers the error reply, which a
// client tells from every success by its "error" member.
QByteArray plainReply(int value);
QByteArray valueReply(int value);
QByteArray listReply(const QByteArray &json);
QByteArray errorReply(const QString &text);

} // namespace http
