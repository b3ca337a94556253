#include "httptables.h"

#include "optioncatalogue.h"
#include "scopetypes.h"

#include <cctype>
#include <cstring>
#include <iterator>
#include <vector>

namespace http {

namespace {

template <typename T, std::size_t N> Table<T> table(const T (&rows)[N])
{
    return {rows, N};
}

const CommandWord kCommands[] = {
    {"getscopenumber", Command::GetScopeNumber}, {"setscopenumber=", Command::SetScopeNumber},
    {"setscope=", Command::SetScope},            {"getscope=", Command::GetScope},
    {"setmeters=", Command::SetMeters},          {"getmeters=", Command::GetMeters},
    {"geteventfiles", Command::GetEventFiles},   {"geteventfile=", Command::GetEventFile, true},
    {"setsetting=", Command::SetSetting},        {"getsetting=", Command::GetSetting},
    {"remoteinput&", Command::RemoteInput, true}, {"getscopetypes", Command::GetScopeTypes},
};

constexpr SettingKind B = SettingKind::Bool;
constexpr SettingKind I = SettingKind::Int;

// The settings that are no catalogue option: numbers, and the switches of
// groups and views the catalogue leaves to their own tables.
// (The display mode is a place in the panel menu's list of 20 modes, the
// sync position a value of the position fields, 0 to 999.)
const SettingKey kOtherSettingKeys[] = {
    {"intensity", 3, I, true, OptionRange(0, 100)},
    {"brightness", 5, I, true, OptionRange(0, 100)},
    {"displaymode", 106, I, false, OptionRange(0, 19)},
    {"freeze", 107, B, true},
    {"lineselect", 108, B, true},
    {"syncposx", 2103, I, true, OptionRange(0, 999)},
    {"syncposy", 2104, I, true, OptionRange(0, 999)},
};

// A radio group's number item takes its members' places.
struct GroupMember {
    int type;
    uint32_t group;
};
constexpr GroupMember kGroupMembers[] = {
#define VIREMO_MEMBER(slot, key, group, bit, type, ...) {type, group},
    VIREMO_GROUP_OPTIONS(VIREMO_MEMBER)
#undef VIREMO_MEMBER
};

OptionRange groupPlaces(int type, uint32_t group)
{
    int members = 0;
    for (const GroupMember &m : kGroupMembers)
        members += m.type == type && m.group == group;
    return OptionRange(0, members - 1);
}

const DisplayMode kDisplayModes[] = {
    {"display_none", 0},         {"display_luma", 1},        {"display_red", 2},
    {"display_green", 3},        {"display_blue", 4},        {"display_edges", 8},
    {"display_expt", 9},         {"display_false", 24},      {"display_alpha", 17},
    {"display_focus", 10},       {"display_zebraluma", 5},   {"display_zerbachroma", 6},
    {"display_clip", 7},         {"display_lut1d", 11},      {"display_lut3d", 12},
    {"display_calibrate", 13},   {"display_hdrfalse", 14},   {"display_weightedrgb", 25},
    {"display_weighted", 15},    {"display_flipflop", 16},   {"display_opacity", 18},
    {"display_keyluma", 19},     {"display_keygreen", 20},   {"display_keychroma", 22},
    {"display_keydespill", 23},  {"display_neutral", 40},
};

const Button kButtons[] = {
    {"histocalibset", 504}, {"histocalibreset", 505}, {"histoemureset", 508},
    {"histoemuload", 509},  {"histocurveset", 510},   {"histocurveclear", 511},
};

} // namespace

Table<ScopeName> scopeNames()
{
    // The scope-type table's words in its order, then the other words that
    // name a type (none of them begins another word, so their place does not
    // change a match).
    static const std::vector<ScopeName> rows = [] {
        std::vector<ScopeName> out;
        for (const scopetype::Row *row = scopetype::begin(); row != scopetype::end(); ++row) {
            if (!row->httpName)
                continue;
            if (row->control == scopetype::SurroundMeters)
                out.push_back({row->httpName, row->control, ScopeAction::SurroundMeter, nullptr});
            else
                out.push_back({row->httpName, row->control, ScopeAction::Show, row->slot});
        }
        const auto alias = [&out](const char *word, scopetype::Code control) {
            out.push_back({word, control, ScopeAction::Show, scopetype::find(control)->slot});
        };
        alias("gamut", scopetype::Chromaticity);
        alias("stream", scopetype::StreamInfo);
        // The data view is no scope type; its word has always carried the
        // surround meters' number, which nothing stores.
        out.push_back({"data", scopetype::SurroundMeters, ScopeAction::Data, nullptr});
        return out;
    }();
    return {rows.data(), rows.size()};
}
Table<SettingKey> settingKeys()
{
    // The catalogue's Bool settings (each of a row's names answers its first
    // menu item), its groups', fields' and number items' Int settings, then
    // the others. A key matches a word as a whole, so the order does not
    // change a match.
    static const std::vector<SettingKey> rows = [] {
        std::vector<SettingKey> out;
#define VIREMO_VIEW(slot, signal, key, label, control, view, menu, http, ...) out.push_back({http, menu, B, true});
        VIREMO_VIEW_OPTIONS(VIREMO_VIEW)
#undef VIREMO_VIEW
        const auto add = [&out](const OptionWords &words, const OptionMenus &menus) {
            for (const char *word : words)
                out.push_back({word, menus.first(), B, true});
        };
#define VIREMO_SETTING(slot, key, label, control, kind, bits, types, quiet, menus, http, ...) add(http, menus);
        VIREMO_ALL_OPTIONS(VIREMO_SETTING)
#undef VIREMO_SETTING
#define VIREMO_MEMBER(slot, key, group, bit, type, control, button, menus, http, ...) add(http, menus);
        VIREMO_GROUP_OPTIONS(VIREMO_MEMBER)
#undef VIREMO_MEMBER
#define VIREMO_MARKS(slot, key, control, type, hundredOff, otherOff, menus, http, ...) add(http, menus);
        VIREMO_MARKS_OPTIONS(VIREMO_MARKS)
#undef VIREMO_MARKS
#define VIREMO_GROUP(type, group, menu, http) out.push_back({http, menu, I, true, groupPlaces(type, group)});
        VIREMO_OPTION_GROUPS(VIREMO_GROUP)
#undef VIREMO_GROUP
        const auto addNumber = [&out](const FieldItem &number) {
            if (number.http)
                out.push_back({number.http, number.item, I, number.query, number.range});
        };
#define VIREMO_FIELD(slot, key, kind, control, field, shift, graticule, types, quiet, load, config, number, ...) \
    addNumber(number);
        VIREMO_FIELD_OPTIONS(VIREMO_FIELD)
#undef VIREMO_FIELD
        // A number item sets its option on for any number but 0: 0 and 1.
#define VIREMO_NUMBER(key, menu, http) out.push_back({http, menu, I, true});
        VIREMO_OPTION_NUMBERS(VIREMO_NUMBER)
#undef VIREMO_NUMBER
#define VIREMO_TYPE(slot, key, control, type, menu, http, ...) out.push_back({http, menu, I, true, kHistogramTypes});
        VIREMO_TYPE_OPTIONS(VIREMO_TYPE)
#undef VIREMO_TYPE
        out.insert(out.end(), std::begin(kOtherSettingKeys), std::end(kOtherSettingKeys));
        return out;
    }();
    return {rows.data(), rows.size()};
}
Table<DisplayMode> displayModes() { return table(kDisplayModes); }
Table<Button> buttons() { return table(kButtons); }

const CommandWord *findCommand(const char *text)
{
    for (const CommandWord &row : kCommands) {
        if (!beginsWith(text, row.word))
            continue;
        const char behind = text[std::strlen(row.word)];
        if (row.text || behind == '\0' || behind == '&')
            return &row;
    }
    return nullptr;
}

bool sameWord(const char *text, const char *word)
{
    return beginsWith(text, word) && text[std::strlen(word)] == '\0';
}

bool beginsWith(const char *text, const char *word)
{
    for (; *word; ++word, ++text) {
        if (!*text)
            return false;
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*word)))
            return false;
    }
    return true;
}

} // namespace http
