#pragma once

// The HTTP command interface: reading a request text and carrying out its
// command on a narrow target, so that a fake stands in for the main window
// in tests. The dispatcher itself runs on the server's threads and keeps no
// state; the target decides which thread does the work.

#include "httptables.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdint>

namespace http {

// Results besides a reply's length.
constexpr unsigned int kNoCommand = 0xFFFFFFFFu; // no marker: no reply
constexpr unsigned int kBusy = 0xFFFFFFFEu;      // the GUI did not answer in time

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
    // Posts one input event to the GUI; does not wait.
    virtual void postInput(const RemoteInput &input) = 0;
};

// The four parameters as the request text gives them.
struct Parameters {
    int x = 0;
    int y = 0;
    const char *key = nullptr;   // text behind "key=", null when missing
    bool hasValue = false;
    int value = 0;
    bool overflow = false;       // x, y or value lies outside 32 bits
};

// The decimal number at text: leading blanks and a sign, digits up to the
// first non-digit; 0 without digits. False (number 0) when it does not fit
// in 32 bits: such a number is refused, never wrapped.
bool readNumber(const char *text, int &number);
int readNumber(const char *text);
Parameters readParameters(const char *request);

// Carries out one request. Answers the reply's length with the reply in
// reply, kNoCommand without the marker (reply untouched) or kBusy.
unsigned int dispatch(const char *request, CommandTarget &target, QByteArray &reply);

// The reply texts. A refused command answers the error reply, which a
// client tells from every success by its "error" member.
QByteArray plainReply(int value);
QByteArray valueReply(int value);
QByteArray listReply(const QByteArray &json);
QByteArray errorReply(const QString &text);

} // namespace http
