#include "optionreplay.h"

#include "drawflagword.h"
#include "optioncatalogue.h"
#include "optionword.h"

#include <iterator>

using namespace DrawFlags;

namespace OptionReplay {

namespace {

enum class Kind { Flag, Inverted, Field, GroupMember, Effect, Overlay };

// One row of the replay table: the key, what it does to the word, and how
// its value is mirrored into the hidden option panel.
struct Row {
    const char *key;
    Kind kind;
    uint32_t bits;   // flag bit, field mask, or group member bit
    uint32_t group;  // the group's mask for group members
    Push push;
    Effect effect = Effect::None;
    int shift = 0;   // a field's stored value is shifted this far into place
};

constexpr Kind replayKind(OptionKind kind)
{
    switch (kind) {
    case OptionKind::Inverted: return Kind::Inverted;
    case OptionKind::Overlay: return Kind::Overlay;
    case OptionKind::Flag:
    case OptionKind::Parade: break;
    }
    return Kind::Flag;
}

// A catalogue option and the scope types that replay it, with the hidden
// panel's mirror (a check box's or a drop-down's push) and without.
struct CatalogueRow {
    Row row;
    OptionTypes types;
    OptionTypes quiet;
    Push mirror = Push::Toggle;
};

const CatalogueRow kCatalogue[] = {
#define VIREMO_VIEW(slot, signal, key, label, control, view, ...) \
    {{key, Kind::Effect, 0, 0, Push::Toggle, Effect::view}, OptionTypes(DT_PICTURE), OptionTypes()},
    VIREMO_VIEW_OPTIONS(VIREMO_VIEW)
#undef VIREMO_VIEW
#define VIREMO_ROW(slot, key, label, control, kind, bits, types, quiet, ...) \
    {{key, replayKind(OptionKind::kind), bits, 0, Push::Toggle}, types, quiet},
    VIREMO_ALL_OPTIONS(VIREMO_ROW)
#undef VIREMO_ROW
#define VIREMO_MEMBER(slot, key, group, bit, type, ...) \
    {{key, Kind::GroupMember, bit, group, Push::Toggle}, OptionTypes(type), OptionTypes()},
    VIREMO_GROUP_OPTIONS(VIREMO_MEMBER)
#undef VIREMO_MEMBER
#define VIREMO_FIELD(slot, key, kind, control, field, shift, graticule, types, quiet, ...) \
    {{key, Kind::Field, field, 0, Push::DropDown, Effect::None, shift}, types, quiet, Push::DropDown},
    VIREMO_FIELD_OPTIONS(VIREMO_FIELD)
#undef VIREMO_FIELD
};

// The tone's field overlaps the graticule bit, so the A/V sync display
// replays no graticule.
const Row kAvSync[] = {
    {"syncposx", Kind::Effect, 0, 0, Push::None, Effect::AvSyncPosX},
    {"syncposy", Kind::Effect, 0, 0, Push::None, Effect::AvSyncPosY},
    {"synccapturevalue", Kind::Effect, 0, 0, Push::Float, Effect::AvSyncDistance},
    {"syncsrcclock", Kind::Effect, 0, 0, Push::String, Effect::AvSyncHost},
};

struct Table {
    const Row *rows;
    int size;
};

template <size_t N>
Table table(const Row (&rows)[N])
{
    return {rows, int(N)};
}

Table tableOf(uint32_t type)
{
    switch (type) {
    case DT_AV_SYNC: return table(kAvSync);
    default: return {nullptr, 0};
    }
}

const Row *find(Table t, const QString &key)
{
    for (int i = 0; i < t.size; ++i)
        if (key == QLatin1String(t.rows[i].key))
            return &t.rows[i];
    return nullptr;
}

// The catalogue's row for the key, with the push the type gives it; null
// when the type does not replay the key.
const Row *findOption(uint32_t type, const QString &key, Push *push)
{
    if (type == DT_PICTURE_VIEW)
        type = DT_PICTURE;
    for (const CatalogueRow &option : kCatalogue) {
        if (key != QLatin1String(option.row.key))
            continue;
        if (option.types.has(type))
            *push = option.mirror;
        else if (option.quiet.has(type))
            *push = Push::None;
        else
            return nullptr;
        return &option.row;
    }
    return nullptr;
}

Step apply(const Row &row, const QVariant &value, uint32_t &word)
{
    const bool on = value.toBool();
    switch (row.kind) {
    case Kind::Flag: word = withFlag(word, row.bits, on); break;
    case Kind::Inverted: word = withInverted(word, row.bits, on); break;
    case Kind::Field: word = withField(word, row.bits, optionWord(value) << row.shift); break;
    case Kind::GroupMember:
        // A stored false leaves the group as the other members made it.
        if (on)
            word = withGroupMember(word, row.group, row.bits, true);
        break;
    case Kind::Effect: break;
    // The overlay is drawn over the parade: turning it on turns the parade
    // on; turning it off leaves the parade.
    case Kind::Overlay: word = on ? (word | row.bits | DF_PARADE) : (word & ~row.bits); break;
    }
    return {true, row.effect, row.push};
}

// The keys whose meaning is more than one table row.
bool replaySpecial(uint32_t type, const QString &key, const QVariant &value, uint32_t &word, Step &step)
{
#define VIREMO_TYPE(slot, typekey, control, scopetype, ...) \
    if (type == (scopetype) && key == QLatin1String(typekey)) { \
        word = withHistogramType(word, optionInt(value)); \
        step = {true, Effect::None, Push::DropDown}; \
        return true; \
    }
    VIREMO_TYPE_OPTIONS(VIREMO_TYPE)
#undef VIREMO_TYPE
#define VIREMO_MARKS(slot, markskey, control, markstype, hundredOff, otherOff, ...) \
    if (type == (markstype) && key == QLatin1String(markskey)) { \
        const bool hundred = value.toBool(); \
        word = withFlag(word, otherOff, hundred); \
        word = withFlag(word, hundredOff, !hundred); \
        step = {true, Effect::None, Push::None}; \
        return true; \
    }
    VIREMO_MARKS_OPTIONS(VIREMO_MARKS)
#undef VIREMO_MARKS
    return false;
}

} // namespace

Step replayOption(uint32_t typeWord, const QString &key, const QVariant &value, uint32_t &word)
{
    const uint32_t type = typeWord & DT_TYPE_MASK;
    Step step;
    if (replaySpecial(type, key, value, word, step))
        return step;
    Push push = Push::None;
    if (const Row *row = findOption(type, key, &push)) {
        step = apply(*row, value, word);
        step.push = push;
        return step;
    }
    if (const Row *row = find(tableOf(type), key))
        return apply(*row, value, word);
    return step;
}

} // namespace OptionReplay
