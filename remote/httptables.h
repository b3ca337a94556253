#pragma once

// The words of the HTTP command interface and what they stand for. Every
// word matches only as a whole (any case): a command word is followed by
// the parameters ("&") or the end, or by the command's own text; a key's
// word (scope, setting, mode, button) is the whole key.

#include "optioncatalogue.h"

#include <cstddef>

namespace http {

enum class Command {
    GetScopeNumber,
    SetScopeNumber,
    SetScope,
    GetScope,
    SetMeters,
    GetMeters,
    GetEventFiles,
    GetEventFile,
    GetScopeTypes,
    SetSetting,
    GetSetting,
    RemoteInput,
};

struct CommandWord {
    const char *word;
    Command command;
    // The command's own text stands right behind the word (an event file's
    // name, an input event).
    bool text = false;
};

// How "setscope=" applies a scope name.
enum class ScopeAction {
    Show,          // store the type, call the show slot with column and row
    SurroundMeter, // store the type, then show it on a later turn of the GUI
    Data,          // switch to the data view; nothing is stored
};

struct ScopeName {
    const char *word;
    int type;
    ScopeAction action;
    const char *slot; // the main window's show slot for ScopeAction::Show
};

enum class SettingKind { Bool, Int };

struct SettingKey {
    const char *word;
    unsigned int item;
    SettingKind kind;
    bool query;
    // The numbers the item takes (a bool item: 0 and 1); others are refused.
    OptionRange range = OptionRange(0, 1);
};

struct DisplayMode {
    const char *word;
    int mode;
};

struct Button {
    const char *word;
    unsigned int id;
};

template <typename T> struct Table {
    const T *rows;
    std::size_t count;
    const T *begin() const { return rows; }
    const T *end() const { return rows + count; }
};

Table<ScopeName> scopeNames();
Table<SettingKey> settingKeys();
Table<DisplayMode> displayModes();
Table<Button> buttons();

bool beginsWith(const char *text, const char *word);
bool sameWord(const char *text, const char *word);

// The command the text behind the marker names; null if none.
const CommandWord *findCommand(const char *text);

// The row whose word is the whole text (any case); null if none.
template <typename T> const T *findWholeWord(const Table<T> &table, const char *text)
{
    for (const T &row : table)
        if (row.word && sameWord(text, row.word))
            return &row;
    return nullptr;
}

} // namespace http
