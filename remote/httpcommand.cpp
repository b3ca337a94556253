#include "httpcommand.h"

#include "httpeventfiles.h"

#include <cstdio>
#include <cstring>

namespace http {

namespace {

const char kMarker[] = "korvanecmd?";

bool validQuadrant(int column, int row)
{
    return column >= 0 && column <= 2 && row >= 0 && row <= 1;
}

unsigned int answer(QByteArray &reply, QByteArray text)
{
    reply = std::move(text);
    return static_cast<unsigned int>(reply.size());
}

unsigned int setSetting(const Parameters &p, CommandTarget &target, QByteArray &reply)
{
    if (!p.key)
        return answer(reply, plainReply(0));
    if (!p.hasValue) {
        if (const Button *button = findWord(buttons(), p.key))
            if (!target.menuButton(button->id, p.x, p.y))
                return kBusy;
        return answer(reply, plainReply(0));
    }
    bool ok = true;
    if (const SettingKey *setting = findWord(settingKeys(), p.key)) {
        if (setting->kind == SettingKind::Bool) {
            bool state = false;
            ok = target.menuValueBool(setting->item, p.x, p.y, p.value != 0, state);
        } else {
            int state = 0;
            ok = target.menuValueInt(setting->item, p.x, p.y, p.value, state);
        }
    } else if (const DisplayMode *mode = findWord(displayModes(), p.key)) {
        ok = target.setMonitorMode(mode->mode);
    }
    return ok ? answer(reply, plainReply(p.value)) : kBusy;
}

unsigned int getSetting(const Parameters &p, CommandTarget &target, QByteArray &reply)
{
    const SettingKey *setting = p.key ? findWord(settingKeys(), p.key) : nullptr;
    if (!setting || !setting->query)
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
// not find all its numbers posts nothing.
void remoteInput(const char *text, CommandTarget &target)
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
        return;
    }
    target.postInput(in);
}

} // namespace

int readNumber(const char *text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    uint32_t number = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        number = number * 10u + static_cast<uint32_t>(*text - '0');
    return static_cast<int>(negative ? 0u - number : number);
}

Parameters readParameters(const char *request)
{
    Parameters p;
    if (const char *x = std::strstr(request, "x="))
        p.x = readNumber(x + 2);
    if (const char *y = std::strstr(request, "y="))
        p.y = readNumber(y + 2);
    if (const char *key = std::strstr(request, "key="))
        p.key = key + 4;
    if (const char *value = std::strstr(request, "value=")) {
        p.hasValue = true;
        p.value = readNumber(value + 6);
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

QByteArray listReply(const QByteArray &json)
{
    return QByteArray("{\n \"response\": 0,\n \"value\": ") + json + "\n}";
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
        return answer(reply, plainReply(0));

    switch (command->command) {
    case Command::GetScopeNumber:
        return answer(reply, valueReply(target.panelCount()));
    case Command::SetScopeNumber: {
        const int count = p.key ? readNumber(p.key) : 0;
        if ((count == 1 || count == 2 || count == 4 || count == 6) && !target.setScopeNumber(count))
            return kBusy;
        return answer(reply, plainReply(0));
    }
    case Command::SetScope:
        if (validQuadrant(p.x, p.y) && !target.setScope(p.x, p.y, p.key ? findWord(scopeNames(), p.key) : nullptr))
            return kBusy;
        return answer(reply, plainReply(0));
    case Command::GetScope: {
        if (!validQuadrant(p.x, p.y))
            return answer(reply, plainReply(0));
        const int panel = p.x + (target.panelCount() == 4 ? 2 : 3) * p.y;
        return answer(reply, valueReply(static_cast<int>(target.drawType(panel))));
    }
    case Command::SetMeters:
    case Command::GetMeters:
        return answer(reply, plainReply(0));
    case Command::GetEventFiles:
        return answer(reply, listReply(listEventFiles(target.eventFilesDir())));
    case Command::GetEventFile: {
        const char *name = word + std::strlen(command->word);
        EventFileRead read = readEventFile(target.eventFilesDir(), QByteArray(name, int(std::strcspn(name, " "))));
        if (read.refused)
            return answer(reply, plainReply(0));
        if (!read.error.isEmpty())
            target.showEventFileError(read.error);
        return answer(reply, listReply(read.json));
    }
    case Command::SetSetting:
        return setSetting(p, target, reply);
    case Command::GetSetting:
        return getSetting(p, target, reply);
    case Command::RemoteInput:
        remoteInput(word + std::strlen(command->word), target);
        return answer(reply, plainReply(0));
    }
    return answer(reply, plainReply(0));
}

} // namespace http
