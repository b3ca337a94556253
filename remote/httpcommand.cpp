/*
 * Finds a command in the text of an HTTP request, carries it out through a CommandTarget and
 * writes a JSON answer. dispatch is the way in: it reads the parameters, looks up the command
 * word, checks the input and only then calls the target. The helpers return either the size of the
 * reply they wrote or kBusy when the target did not take the call, and dispatch hands that number
 * on. An event file is the exception: it is answered through a stream, with kStream as the result.
 */
#include "httpcommand.h"

#include "httpeventfiles.h"
#include "scopetypes.h"

#include <zivereraz.h>
#include <zivereraz_logburst.h>

#include <cstring>
#include <initializer_list>

namespace http {

namespace {

const char kMarker[] = "korvanecmd?";
const char kUnreadableInput[] = "unreadable input";
// The key codes a remote key may carry: Qt's, from the space on, the code
// of an unknown key excluded.
constexpr int kFirstKeyCode = Qt::Key_Space;
constexpr int kLastKeyCode = Qt::Key_unknown - 1;

// A quadrant the current layout shows.
bool shownQuadrant(int column, int row, int count)
{
    // Six panels stand as 3 by 2, four as 2 by 2, two side by side and one alone. With two panels,
    // column 1, row 0 is shown, but column 0, row 1 is not.
    const int columns = count == 6 ? 3 : count >= 2 ? 2 : 1;
    const int rows = count >= 4 ? 2 : 1;
    return column >= 0 && column < columns && row >= 0 && row < rows;
}

unsigned int refuse(QByteArray &reply, const char *why);

unsigned int answer(QByteArray &reply, QByteArray text)
{
    // The size is taken from reply, not from text, which has been moved from by then.
    reply = std::move(text);
    return static_cast<unsigned int>(reply.size());
}

unsigned int refuse(QByteArray &reply, const char *why)
{
    return answer(reply, errorReply(QString::fromLatin1(why)));
}

// Handles three kinds of key. With a value, the key is a monitor display mode or else a panel
// setting; without one, it is a menu button. The checks go from key to panel to range, so the
// first thing wrong decides the error text and the target is not called until all have passed.
unsigned int setSetting(const Parameters &p, CommandTarget &target, QByteArray &reply)
{
    if (!p.hasKey)
        return refuse(reply, "no key");
    const QByteArray &key = p.key;
    // Display modes are looked up before the panel check, so x and y play no part for them. The
    // value has to be present but only comes back in the reply; the mode itself is chosen by the
    // key.
    if (p.hasValue) {
        // A monitor display mode is the board's, not a panel's.
        if (const DisplayMode *mode = findWholeWord(displayModes(), key.constData()))
            return target.setMonitorMode(mode->mode) ? answer(reply, plainReply(p.value)) : kBusy;
    }
    const SettingKey *setting = p.hasValue ? findWholeWord(settingKeys(), key.constData()) : nullptr;
    const Button *button = p.hasValue ? nullptr : findWholeWord(buttons(), key.constData());
    if (!setting && !button)
        return refuse(reply, "unknown key");
    // The panel count is asked for on each request, because the layout can change between two of
    // them.
    if (!shownQuadrant(p.x, p.y, target.panelCount()))
        return refuse(reply, "no such panel");
    if (button)
        return target.menuButton(button->id, p.x, p.y) ? answer(reply, plainReply(0)) : kBusy;
    if (!setting->range.holds(p.value))
        return refuse(reply, "value out of range");
    // The state the target returns is not used: a successful reply repeats the value that was
    // asked for. A bool setting takes a nonzero value as on.
    bool ok = true;
    if (setting->kind == SettingKind::Bool) {
        bool state = false;
        ok = target.menuValueBool(setting->item, p.x, p.y, p.value != 0, state);
    } else {
        int state = 0;
        ok = target.menuValueInt(setting->item, p.x, p.y, p.value, state);
    }
    return ok ? answer(reply, plainReply(p.value)) : kBusy;
}

// Reads one setting of one panel without changing it. A known key that has no query is answered
// with a plain 0 and the target is not asked, whereas an unknown key is an error.
unsigned int getSetting(const Parameters &p, CommandTarget &target, QByteArray &reply)
{
    if (!p.hasKey)
        return refuse(reply, "no key");
    const SettingKey *setting = findWholeWord(settingKeys(), p.key.constData());
    // A display mode has no query: it answers 0 like the keys without one.
    if (!setting && findWholeWord(displayModes(), p.key.constData()))
        return answer(reply, plainReply(0));
    if (!setting)
        return refuse(reply, "unknown key");
    if (!shownQuadrant(p.x, p.y, target.panelCount()))
        return refuse(reply, "no such panel");
    if (!setting->query)
        return answer(reply, plainReply(0));
    // The same bit as CFPSettingItem::kQuery. ORed into the item id it asks for the state only, so
    // the false and 0 passed along are not new values.
    constexpr unsigned int kQuery = 0x40000000u;
    int state = 0;
    if (setting->kind == SettingKind::Bool) {
        bool on = false;
        if (!target.menuValueBool(setting->item | kQuery, p.x, p.y, false, on))
            return kBusy;
        state = on ? 1 : 0;
    } else if (!target.menuValueInt(setting->item | kQuery, p.x, p.y, 0, state)) {
        return kBusy;
    }
    return answer(reply, valueReply(state));
}

// An input event's numbers: "name=" right at the start of the text, then
// exactly as many whole numbers as the event has, separated by ",", up to
// the end or the next "&". Null when all were read, else why not.
const char *readEvent(const char *text, const char *name, std::initializer_list<int *> numbers)
{
    if (!beginsWith(text, name))
        return kUnreadableInput;
    QByteArray values(text + std::strlen(name));
    // Whatever follows the first "&" is dropped, so "10,20,1,0&x=5" still reads as four numbers.
    values.truncate(values.indexOf('&') < 0 ? values.size() : values.indexOf('&'));
    const QList<QByteArray> pieces = values.split(',');
    // An empty piece counts too: "10,,1,0" gives four pieces, passes here and is then refused by
    // readNumber.
    if (pieces.size() != int(numbers.size()))
        return kUnreadableInput;
    int i = 0;
    // Numbers are stored as they are read, so after a failure the earlier ones are already filled
    // in. The caller must not use the event when a reason comes back.
    for (int *number : numbers) {
        const NumberRead read = readNumber(pieces[i++], *number);
        if (read != NumberRead::Read)
            return read == NumberRead::TooLarge ? "number out of range" : kUnreadableInput;
    }
    return nullptr;
}

// The event must stand right behind the command word, with all its numbers
// and nothing else. Null when it was posted, else why not.
const char *remoteInput(const char *text, CommandTarget &target)
{
    RemoteInput in;
    const char *why = kUnreadableInput;
    // Each entry lists the fields of the local event in the order the numbers arrive in the text,
    // so changing the order here changes the command's format. The pointers lead into that local
    // event, which therefore has to be declared before the table.
    const struct {
        RemoteInput::Kind kind;
        const char *name;
        std::initializer_list<int *> numbers;
    } events[] = {
        {RemoteInput::MouseMove, "MouseMove=", {&in.x, &in.y, &in.left, &in.right}},
        {RemoteInput::MouseButton, "MouseButton=", {&in.x, &in.y, &in.left, &in.right, &in.press}},
        {RemoteInput::KeyDown, "KeyDown=", {&in.key, &in.shift, &in.control}},
        {RemoteInput::KeyUp, "KeyUp=", {&in.key}},
    };
    // The names end in "=" and none begins another, so at most one entry can match. If none does,
    // the reason set at the start stands and the input is refused.
    for (const auto &event : events) {
        if (!beginsWith(text, event.name))
            continue;
        why = readEvent(text, event.name, event.numbers);
        in.kind = event.kind;
        break;
    }
    if (why)
        return why;
    // The range applies to key events only, as a mouse event never fills in the key code.
    const bool key = in.kind == RemoteInput::KeyDown || in.kind == RemoteInput::KeyUp;
    if (key && (in.key < kFirstKeyCode || in.key > kLastKeyCode))
        return "key code out of range";
    target.postInput(in);
    return nullptr;
}

// The scope types "setscope=" takes, in the scope-type table's order, each
// with the draw types "getscope=" answers for a panel that shows it.
QByteArray scopeTypesList()
{
    // The text is put together by hand. The flag is cleared only after a row has been written, so
    // skipped rows leave no stray comma, and with no named row at all the result is still a valid
    // empty array.
    QByteArray json("[\n");
    bool first = true;
    for (const scopetype::Row *row = scopetype::begin(); row != scopetype::end(); ++row) {
        if (!row->httpName)
            continue;
        json += first ? "    { \"name\": " : ",\n    { \"name\": ";
        appendJsonString(json, row->httpName);
        json += ", \"types\": [";
        const std::vector<int32_t> types = scopetype::drawTypesShowing(row->control);
        for (size_t i = 0; i < types.size(); ++i)
            json += (i ? ", " : "") + QByteArray::number(types[i]);
        json += "] }";
        first = false;
    }
    json += first ? "]\n" : "\n]\n";
    return json;
}

} // namespace

// Accepts an optional sign followed by decimal digits and nothing else: an empty text, a lone "-"
// or a blank is not a number. The output is 0 unless the result is Read.
NumberRead readNumber(const QByteArray &text, int &number)
{
    number = 0;
    const char *c = text.constData();
    const char *end = c + text.size();
    const bool negative = c < end && *c == '-';
    if (c < end && (*c == '+' || *c == '-'))
        ++c;
    if (c == end)
        return NumberRead::NotANumber;
    // The negative side reaches one further: "-2147483648" is read, while "2147483648" is too
    // large.
    const int64_t limit = negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
    int64_t magnitude = 0;
    bool tooLarge = false;
    for (; c < end; ++c) {
        if (*c < '0' || *c > '9')
            return NumberRead::NotANumber;
        // Adding stops once the limit is passed, so a long row of digits cannot overflow the
        // 64-bit sum. The loop still runs to the end, because a later wrong character makes the
        // text not a number rather than too large: "99999999999x" gives NotANumber.
        if (!tooLarge)
            magnitude = magnitude * 10 + (*c - '0');
        tooLarge = tooLarge || magnitude > limit;
    }
    if (tooLarge)
        return NumberRead::TooLarge;
    // The sign is applied in 64 bits, since 2147483648 would not fit an int before it is negated.
    number = static_cast<int>(negative ? -magnitude : magnitude);
    return NumberRead::Read;
}

// Collects x, y, key and value from the pieces between "&" signs. The first of each name counts
// and repeats are ignored, as are other names and pieces without "=". A bad number does not stop
// the reading; it is noted in refusal for dispatch to judge.
Parameters readParameters(const char *command)
{
    Parameters p;
    bool seenX = false, seenY = false;
    // Only the first bad number is reported, so the error text does not depend on what follows it.
    const auto number = [&p](const QByteArray &text, int &into) {
        const NumberRead read = readNumber(text, into);
        if (read != NumberRead::Read && !p.refusal)
            p.refusal = read == NumberRead::TooLarge ? "number out of range" : "not a whole number";
    };
    // The first piece is the command word itself.
    const QList<QByteArray> pieces = QByteArray(command).split('&');
    for (int i = 1; i < pieces.size(); ++i) {
        const QByteArray &piece = pieces[i];
        const int equals = piece.indexOf('=');
        if (equals < 0)
            continue;
        // The piece is split at its first "=", so a text may hold more of them: "key=a=b" gives
        // the key "a=b".
        const QByteArray name = piece.left(equals);
        const QByteArray text = piece.mid(equals + 1);
        if (name == "x" && !seenX) {
            seenX = true;
            number(text, p.x);
        } else if (name == "y" && !seenY) {
            seenY = true;
            number(text, p.y);
        } else if (name == "key" && !p.hasKey) {
            p.hasKey = true;
            p.key = text;
        } else if (name == "value" && !p.hasValue) {
            p.hasValue = true;
            number(text, p.value);
        }
    }
    return p;
}

QByteArray plainReply(int value)
{
    return QByteArray("{ \"response\": ") + QByteArray::number(value) + " }";
}

QByteArray valueReply(int value)
{
    return QByteArray("{\n \"response\": 0,\n \"value\": ") + QByteArray::number(value) + "\n}";
}

// The text goes in as it is, without quoting, so it has to be complete JSON already. dispatch
// relies on the ending being exactly a line break and a brace when it cuts this reply open for an
// event file.
QByteArray listReply(const QByteArray &json)
{
    return QByteArray("{\n \"response\": 0,\n \"value\": ") + json + "\n}";
}

QByteArray errorReply(const QString &text)
{
    QByteArray reply("{ \"response\": -1, \"error\": ");
    appendJsonString(reply, text.toUtf8());
    return reply + " }";
}

// The result tells the caller where the answer is: kNoCommand when the request holds no command
// marker, kStream when stream has been set, kBusy when the target did not take the call, and
// otherwise the size of reply.
unsigned int dispatch(const char *request, CommandTarget &target, QByteArray &reply,
                      std::unique_ptr<ReplyStream> &stream)
{
    const char *marker = request ? std::strstr(request, kMarker) : nullptr;
    if (!marker)
        return kNoCommand;
    // sizeof counts the terminating zero of the marker, hence the minus one.
    const char *word = marker + sizeof kMarker - 1;
    // Parameters are read before the word is looked up, but a bad one is only reported once the
    // command is known. An unknown command is therefore named as such even if its numbers are bad
    // too.
    const Parameters p = readParameters(word);
    const CommandWord *command = findCommand(word);
    if (!command)
        return refuse(reply, "unknown command");
    // (An event file's name is no parameter: it may hold "&" and "=".)
    if (p.refusal && command->command != Command::GetEventFile)
        return refuse(reply, p.refusal);

    switch (command->command) {
    case Command::GetScopeNumber:
        return answer(reply, valueReply(target.panelCount()));
    // The panel count comes in the key parameter, not in value. Without a key it stays 0 and is
    // refused as unsupported.
    case Command::SetScopeNumber: {
        int count = 0;
        const NumberRead read = p.hasKey ? readNumber(p.key, count) : NumberRead::Read;
        if (read != NumberRead::Read)
            return refuse(reply, read == NumberRead::TooLarge ? "number out of range" : "not a whole number");
        if (count != 1 && count != 2 && count != 4 && count != 6)
            return refuse(reply, "unsupported panel count");
        if (!target.setScopeNumber(count))
            return kBusy;
        return answer(reply, plainReply(0));
    }
    case Command::SetScope: {
        if (!shownQuadrant(p.x, p.y, target.panelCount()))
            return refuse(reply, "no such panel");
        // A missing key is passed to the target as a null scope, while a key that matches no name
        // is refused here.
        const ScopeName *scope = p.hasKey ? findWholeWord(scopeNames(), p.key.constData()) : nullptr;
        if (p.hasKey && !scope)
            return refuse(reply, "unknown scope");
        if (!target.setScope(p.x, p.y, scope))
            return kBusy;
        return answer(reply, plainReply(0));
    }
    case Command::GetScope: {
        const int count = target.panelCount();
        if (!shownQuadrant(p.x, p.y, count))
            return refuse(reply, "no such panel");
        // Numbers the panels row by row. Column 1, row 1 is panel 3 with four panels (1 + 2 * 1)
        // and panel 4 with six (1 + 3 * 1). With one or two panels the row is 0, so the factor
        // does not matter.
        const int panel = p.x + (count == 4 ? 2 : 3) * p.y;
        return answer(reply, valueReply(static_cast<int>(target.drawType(panel))));
    }
    case Command::SetMeters:
    case Command::GetMeters:
        return answer(reply, plainReply(0));
    case Command::GetEventFiles:
        return answer(reply, listReply(listEventFiles(target.eventFilesPath())));
    case Command::GetScopeTypes:
        return answer(reply, listReply(scopeTypesList()));
    case Command::GetEventFile: {
        // The name runs to the end: it may hold blanks. A request line
        // handed in whole ends in its protocol version, which is cut.
        const char *name = word + std::strlen(command->word);
        const char *version = std::strstr(name, " HTTP/");
        // The rows are written out as the file is read, behind the reply's
        // head: a large file is never held whole.
        QByteArray head = listReply(QByteArray());
        // Takes off the closing line break and brace, which are passed separately below as the
        // tail to go after the rows.
        head.chop(2);
        EventFileRead read =
            openEventFile(target.eventFilesPath(), version ? QByteArray(name, int(version - name)) : QByteArray(name),
                          head, "\n}", target.closing());
        // A refused name is answered with a fixed text and not logged; a failure with an error
        // text is both logged and returned.
        if (read.refused)
            return refuse(reply, "refused file name");
        if (!read.error.isEmpty()) {
            // Logged and answered only: nothing opens on the operator's screen.
            // Once per burst: a peer may ask for a missing file at will.
            static ziv::LogBurst notServed;
            // The burst object is static so that it lasts from one request to the next; a new one
            // each time could not hold back repeats.
            notServed.log(read.reason.toStdString(), "Event file not served: " + read.error.toStdString());
            return answer(reply, errorReply(read.error));
        }
        // The caller takes over ownership of the stream, and reply is left as it was passed in.
        stream = std::move(read.rows);
        return kStream;
    }
    case Command::SetSetting:
        return setSetting(p, target, reply);
    case Command::GetSetting:
        return getSetting(p, target, reply);
    case Command::RemoteInput:
        if (const char *why = remoteInput(word + std::strlen(command->word), target))
            return refuse(reply, why);
        return answer(reply, plainReply(0));
    }
    return refuse(reply, "unknown command");
}

} // namespace http
