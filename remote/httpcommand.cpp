#include "httpcommand.h"

#include "httpeventfiles.h"

#include <zivereraz.h>

#include <cstdio>
#include <cstring>

namespace http {

namespace {

const char kMarker[] = "korvanecmd?";

bool validQuadrant(int column, int row)
{
    return column >= 0 && column <= 2 && row >= 0 && row <= 1;
}

// A quadrant the current layout shows.
bool shownQuadrant(int column, int row, int count)
{
    const int columns = count == 6 ? 3 : count >= 2 ? 2 : 1;
    const int rows = count >= 4 ? 2 : 1;
    return column >= 0 && column < columns && row >= 0 && row < rows;
}

unsigned int refuse(QByteArray &reply, const char *why);

unsigned int answer(QByteArray &reply, QByteArray text)
{
    reply = std::move(text);
    return static_cast<unsigned int>(reply.size());
}

unsigned int refuse(QByteArray &reply, const char *why)
{
    return answer(reply, errorReply(QString::fromLatin1(why)));
}

unsigned int setSetting(const Parameters &p, CommandTarget &target, QByteArray &reply)
{
    if (!p.key)
        return refuse(reply, "no key");
    if (!validQuadrant(p.x, p.y))
        return refuse(reply, "no such panel");
    if (!p.hasValue) {
        const Button *button = findWord(buttons(), p.key);
        if (!button)
            return refuse(reply, "unknown key");
        if (!target.menuButton(button->id, p.x, p.y))
            return kBusy;
        return answer(reply, plainReply(0));
    }
    bool ok = true;
    if (const SettingKey *setting = findWord(settingKeys(), p.key)) {
        if (setting->kind == SettingKind::Int && (p.value < setting->least || p.value > setting->most))
            return refuse(reply, "value out of range");
        if (setting->kind == SettingKind::Bool) {
            bool state = false;
            ok = target.menuValueBool(setting->item, p.x, p.y, p.value != 0, state);
        } else {
            int state = 0;
            ok = target.menuValueInt(setting->item, p.x, p.y, p.value, state);
        }
    } else if (const DisplayMode *mode = findWord(displayModes(), p.key)) {
        ok = target.setMonitorMode(mode->mode);
    } else {
        return refuse(reply, "unknown key");
    }
    return ok ? answer(reply, plainReply(p.value)) : kBusy;
}

unsigned int getSetting(const Parameters &p, CommandTarget &target, QByteArray &reply)
{
    const SettingKey *setting = p.key ? findWord(settingKeys(), p.key) : nullptr;
    // A display mode has no query: it answers 0 like the keys without one.
    if (!setting && p.key && findWord(displayModes(), p.key))
        return answer(reply, plainReply(0));
    if (!setting)
        return refuse(reply, p.key ? "unknown key" : "no key");
    if (!validQuadrant(p.x, p.y))
        return refuse(reply, "no such panel");
    if (!setting->query)
        return answer(reply, plainReply(0));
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

// The event must stand right behind the command word; a scan that does
// not find all its numbers posts nothing. False when nothing was posted.
bool remoteInput(const char *text, CommandTarget &target)
{
    RemoteInput in;
    if (std::sscanf(text, "MouseMove=%d,%d,%d,%d", &in.x, &in.y, &in.left, &in.right) == 4) {
        in.kind = RemoteInput::MouseMove;
    } else if (std::sscanf(text, "MouseButton=%d,%d,%d,%d,%d", &in.x, &in.y, &in.left, &in.right, &in.press) ==
               5) {
        in.kind = RemoteInput::MouseButton;
    } else if (std::sscanf(text, "KeyDown=%d,%d,%d", &in.key, &in.shift, &in.control) == 3) {
        in.kind = RemoteInput::KeyDown;
    } else if (std::sscanf(text, "KeyUp=%d", &in.key) == 1) {
        in.kind = RemoteInput::KeyUp;
    } else {
        return false;
    }
    target.postInput(in);
    return true;
}

} // namespace

bool readNumber(const char *text, int &number)
{
    number = 0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    const int64_t limit = negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
    int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > limit)
            return false;
    }
    number = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

int readNumber(const char *text)
{
    int number = 0;
    readNumber(text, number);
    return number;
}

Parameters readParameters(const char *request)
{
    Parameters p;
    bool fits = true;
    if (const char *x = std::strstr(request, "x="))
        fits = readNumber(x + 2, p.x) && fits;
    if (const char *y = std::strstr(request, "y="))
        fits = readNumber(y + 2, p.y) && fits;
    if (const char *key = std::strstr(request, "key="))
        p.key = key + 4;
    if (const char *value = std::strstr(request, "value=")) {
        p.hasValue = true;
        fits = readNumber(value + 6, p.value) && fits;
    }
    p.overflow = !fits;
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

unsigned int dispatch(const char *request, CommandTarget &target, QByteArray &reply)
{
    const char *marker = request ? std::strstr(request, kMarker) : nullptr;
    if (!marker)
        return kNoCommand;
    const char *word = marker + sizeof kMarker - 1;
    const Parameters p = readParameters(request);
    const CommandWord *command = findWord(commands(), word);
    if (!command)
        return refuse(reply, "unknown command");
    if (p.overflow)
        return refuse(reply, "number out of range");

    switch (command->command) {
    case Command::GetScopeNumber:
        return answer(reply, valueReply(target.panelCount()));
    case Command::SetScopeNumber: {
        int count = 0;
        if (!p.key || !readNumber(p.key, count) || (count != 1 && count != 2 && count != 4 && count != 6))
            return refuse(reply, "unsupported panel count");
        if (!target.setScopeNumber(count))
            return kBusy;
        return answer(reply, plainReply(0));
    }
    case Command::SetScope: {
        if (!validQuadrant(p.x, p.y))
            return refuse(reply, "no such panel");
        const ScopeName *scope = p.key ? findWord(scopeNames(), p.key) : nullptr;
        if (p.key && !scope)
            return refuse(reply, "unknown scope");
        if (!target.setScope(p.x, p.y, scope))
            return kBusy;
        return answer(reply, plainReply(0));
    }
    case Command::GetScope: {
        const int count = target.panelCount();
        if (!shownQuadrant(p.x, p.y, count))
            return refuse(reply, "no such panel");
        const int panel = p.x + (count == 4 ? 2 : 3) * p.y;
        return answer(reply, valueReply(static_cast<int>(target.drawType(panel))));
    }
    case Command::SetMeters:
    case Command::GetMeters:
        return answer(reply, plainReply(0));
    case Command::GetEventFiles:
        return answer(reply, listReply(listEventFiles(target.eventFilesPath())));
    case Command::GetEventFile: {
        const char *name = word + std::strlen(command->word);
        // The rows are written straight behind the reply's head: a large
        // file is held once as text, never as a tree of values.
        QByteArray text = listReply(QByteArray());
        text.chop(2);
        const EventFileRead read =
            readEventFile(target.eventFilesPath(), QByteArray(name, int(std::strcspn(name, " "))), text);
        if (read.refused)
            return refuse(reply, "refused file name");
        if (!read.error.isEmpty()) {
            // Logged and answered only: nothing opens on the operator's screen.
            ErrOut("Event file not readable: %s", read.error.toUtf8().constData());
            return answer(reply, errorReply(read.error));
        }
        text += "\n}";
        return answer(reply, std::move(text));
    }
    case Command::SetSetting:
        return setSetting(p, target, reply);
    case Command::GetSetting:
        return getSetting(p, target, reply);
    case Command::RemoteInput:
        if (!remoteInput(word + std::strlen(command->word), target))
            return refuse(reply, "unreadable input");
        return answer(reply, plainReply(0));
    }
    return refuse(reply, "unknown command");
}

} // namespace http
