// Menu values (the numeric option interface of the front panel and the HTTP
// interface) and the A/V sync values of the main window's option side.
#include "paneloptions.h"

#include "boardgateway.h"
#include "drawflagword.h"
#include "mediacmdblock.h"
#include "optioncatalogue.h"
#include "optionword.h"
#include "quadrantstore.h"
#include "settingsvmo.h"

#include <zivereraz.h>

#include <QPoint>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

using namespace DrawFlags;

namespace {

constexpr uint32_t kItemMask = 0x0FFFFFFF;
// The histogram type's number item.
constexpr uint32_t kHistoTypeItem = optionMenuItem("histotype");
constexpr uint32_t kPositionMask = MCMD_MASK_VALUES;
constexpr uint32_t kTextMask = MCMD_MASK_VALUE_TEXT;
// Room for text in a block, its terminating zero excluded.
constexpr size_t kMaxText = sizeof(MEDIACMD::text) - 1;

enum class BoolKind { Flag, Inverted, GroupMember, View, Freeze, LineSelect, YCbMarks };

struct BoolItem {
    OptionMenus items;
    BoolKind kind;
    uint32_t bit;
    // The quadrant store's key, where the Scope Config window keeps the
    // box's state; null for what no quadrant stores.
    const char *key = nullptr;
    ViewSwitch view = ViewSwitch::ActionSafe;
    uint32_t group = 0; // a group member's field; the marks' other bit
};

// A catalogue row's menu items set its bit as the row's kind says: the parade
// and the overlay are plain flags here (the overlay item does not turn the
// parade on).
constexpr BoolKind boolKind(OptionKind kind)
{
    return kind == OptionKind::Inverted ? BoolKind::Inverted : BoolKind::Flag;
}

const BoolItem kBoolItems[] = {
#define VIREMO_VIEW(slot, signal, key, label, control, view, menu, ...) \
    {OptionMenus(menu), BoolKind::View, 0, key, ViewSwitch::view},
    VIREMO_VIEW_OPTIONS(VIREMO_VIEW)
#undef VIREMO_VIEW
#define VIREMO_VIEW(slot, signal, key, label, control, view, menu, ...) \
    {OptionMenus(menu), BoolKind::View, 0, nullptr, ViewSwitch::view},
    VIREMO_UNSTORED_VIEW_OPTIONS(VIREMO_VIEW)
#undef VIREMO_VIEW
    {OptionMenus(107), BoolKind::Freeze, 0},
    {OptionMenus(108), BoolKind::LineSelect, 0},
    // Full scale and the Rec. 601 triangle are the same bit.
#define VIREMO_ITEM(slot, key, label, control, kind, bits, types, quiet, menus, ...) \
    {menus, boolKind(OptionKind::kind), bits, key},
    VIREMO_ALL_OPTIONS(VIREMO_ITEM)
#undef VIREMO_ITEM
#define VIREMO_MEMBER(slot, key, group, bit, type, control, button, menus, ...) \
    {menus, BoolKind::GroupMember, bit, key, ViewSwitch::ActionSafe, group},
    VIREMO_GROUP_OPTIONS(VIREMO_MEMBER)
#undef VIREMO_MEMBER
#define VIREMO_MARKS(slot, key, control, type, hundredOff, otherOff, menus, ...) \
    {menus, BoolKind::YCbMarks, hundredOff, key, ViewSwitch::ActionSafe, otherOff},
    VIREMO_MARKS_OPTIONS(VIREMO_MARKS)
#undef VIREMO_MARKS
};

// A radio group's number item: the group and its members' bits in order.
struct GroupItem {
    uint32_t item;
    uint32_t type;
    uint32_t group;
};

const GroupItem kGroupItems[] = {
#define VIREMO_GROUP(type, group, menu, http) {menu, type, group},
    VIREMO_OPTION_GROUPS(VIREMO_GROUP)
#undef VIREMO_GROUP
};

struct GroupMember {
    uint32_t type;
    uint32_t group;
    uint32_t bit;
    const char *key;
};

const GroupMember kGroupMembers[] = {
#define VIREMO_MEMBER(slot, key, group, bit, type, ...) {type, group, bit, key},
    VIREMO_GROUP_OPTIONS(VIREMO_MEMBER)
#undef VIREMO_MEMBER
};


// The bit of the group's member at the place; 0 (the group cleared) past
// either end.
uint32_t memberBit(const GroupItem &group, int place)
{
    int i = 0;
    for (const GroupMember &member : kGroupMembers)
        if (member.type == group.type && member.group == group.group && i++ == place)
            return member.bit;
    return 0;
}

// The place of the first member whose bit the word holds; with none, the
// member without a bit (the linear scale) or else the last member.
int memberPlace(const GroupItem &group, uint32_t word)
{
    int place = 0;
    int unset = -1;
    for (const GroupMember &member : kGroupMembers) {
        if (member.type != group.type || member.group != group.group)
            continue;
        if (member.bit == 0)
            unset = place;
        else if (word & member.bit)
            return place;
        ++place;
    }
    return unset >= 0 ? unset : place - 1;
}

const GroupMember &memberOfKey(const char *key)
{
    for (const GroupMember &member : kGroupMembers)
        if (std::strcmp(member.key, key) == 0)
            return member;
    return kGroupMembers[0];
}

// A field's number item: the field, the graticule column, and the item;
// the store's key and how far its value is shifted into the field; the
// stored default.
struct FieldNumber {
    FieldKind kind;
    uint32_t field;
    bool graticule;
    FieldItem number;
    const char *key;
    int shift;
    uint32_t defaultValue;
};

const FieldNumber kFieldNumbers[] = {
#define VIREMO_FIELD(slot, key, kind, control, field, shift, graticule, types, quiet, load, config, number, on, ...) \
    {FieldKind::kind, field, graticule, number, key, shift, uint32_t(on)},
    VIREMO_FIELD_OPTIONS(VIREMO_FIELD)
#undef VIREMO_FIELD
};

// An option's number item: the option's bit, set when the option is on
// unless the row is Inverted.
struct NumberFlag {
    uint32_t item;
    uint32_t bit;
    bool inverted;
    const char *key;
};

const NumberFlag kNumberFlags[] = {
#define VIREMO_NUMBER(key, menu, http) \
    {menu, optionFlag(key).bits, optionFlag(key).kind == OptionKind::Inverted, key},
    VIREMO_OPTION_NUMBERS(VIREMO_NUMBER)
#undef VIREMO_NUMBER
};

// A field item answers in the numbers it is set in: the number its field
// in the panel's word holds; when that is none of the item's numbers (the
// panel shows a type whose word holds other options in those bits, or a
// word no entry sets), the number of the quadrant's stored value, which the
// field takes when its type is shown; else the default's.
int fieldAnswer(const FieldNumber &field, uint32_t word, const QVariant &stored)
{
    const FieldItem &item = field.number;
    const int number = item.answer(word, field.field);
    if (item.range.holds(number))
        return number;
    const int kept = item.answer(optionWord(stored, field.defaultValue) << field.shift, field.field);
    return item.range.holds(kept) ? kept : item.answer(field.defaultValue << field.shift, field.field);
}

// The number items of the panel itself, apart from the catalogue's
// rows: the trace intensity and the graticule brightness, each with its
// store key.
struct LevelItem {
    uint32_t item;
    int which; // as PanelOptions::setLevel
    const char *key;
};
const LevelItem kLevelItems[] = {{3, 0, "intensity"}, {5, 2, "gratBrightness"}};

uint32_t itemOf(const GroupItem &row) { return row.item; }
uint32_t itemOf(const NumberFlag &row) { return row.item; }
uint32_t itemOf(const FieldNumber &row) { return row.number.item; }
uint32_t itemOf(const LevelItem &row) { return row.item; }

// A number item's row in one of the tables above; null for none (item 0
// is no item).
template <typename Row, std::size_t N> const Row *rowOfItem(const Row (&rows)[N], uint32_t item)
{
    for (const Row &row : rows)
        if (item != 0 && itemOf(row) == item)
            return &row;
    return nullptr;
}
// Monitor display modes by menu index.
const int kDisplayModes[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 13, 16, 17, 18, 19, 20, 22, 23, 24, 40};

} // namespace

bool PanelOptions::menuValueBool(uint32_t id, int column, int row, bool value)
{
    const uint32_t item = id & kItemMask;
    const bool query = (id & MVI_QUERY) != 0;
    const BoolItem *found = nullptr;
    for (const BoolItem &entry : kBoolItems)
        if (entry.items.has(item))
            found = &entry;
    if (!found)
        return false;
    switch (found->kind) {
    case BoolKind::View: {
        // A stored switch is the quadrant's: the picture view takes it while
        // the quadrant shows the picture (as a replay of that panel does),
        // and another quadrant's value waits in the store for the quadrant's
        // picture, so a replay of the picture's panel never undoes it.
        const int panel = panelOf(column, row);
        const uint32_t type = panel >= 0 ? m_state.type[panel] & DT_TYPE_MASK : 0;
        const bool picture = type == DT_PICTURE || type == DT_PICTURE_VIEW;
        if (!query) {
            storeOption(column, row, found->key, value);
            if (picture || !found->key)
                m_view.setViewSwitch(found->view, value);
        }
        if (picture || !found->key || !store())
            return m_view.viewSwitch(found->view);
        return optionWord(store()->scopeValue(QString::fromLatin1(found->key), column, row)) != 0;
    }
    case BoolKind::Freeze:
        return m_view.isFrozen();
    case BoolKind::LineSelect:
        return m_state.lineSelect;
    default:
        break;
    }
    const int panel = panelOf(column, row);
    if (panel < 0)
        return false;
    uint32_t &word = m_state.flags[panel];
    if (!query) {
        switch (found->kind) {
        case BoolKind::Flag: setFlag(column, row, found->bit, value); break;
        case BoolKind::Inverted: setFlag(column, row, found->bit, !value); break;
        case BoolKind::GroupMember: setGroupMember(column, row, found->group, found->bit, value); break;
        case BoolKind::YCbMarks:
            setFlag(column, row, found->bit, !value);
            setFlag(column, row, found->group, value);
            break;
        default: break;
        }
        if (found->kind == BoolKind::GroupMember)
            storeGroup(column, row, memberOfKey(found->key).type, found->group);
        else
            storeOption(column, row, found->key, value);
    }
    switch (found->kind) {
    case BoolKind::Inverted: return (word & found->bit) == 0;
    // Both marks shown (a new word) reads as 100 % marks.
    case BoolKind::YCbMarks: return (word & found->group) || !(word & found->bit);
    default: return (word & found->bit) != 0;
    }
}

int PanelOptions::menuValueInt(uint32_t id, int column, int row, int v)
{
    const uint32_t item = id & kItemMask;
    const bool query = (id & MVI_QUERY) != 0;
    // Items that look up no panel.
    if (item == 106) {
        if (!query && v >= 0 && v < int(std::size(kDisplayModes)))
            sendMonitorMode(kDisplayModes[v]);
        return 0;
    }
    const FieldNumber *field = rowOfItem(kFieldNumbers, item);
    const NumberFlag *flag = rowOfItem(kNumberFlags, item);
    const LevelItem *level = rowOfItem(kLevelItems, item);
    static const uint32_t kPanelItems[] = {kHistoTypeItem, 1001, 1002, 1003, 2103, 2104};
    if (!field && !flag && !level &&
        std::find(std::begin(kPanelItems), std::end(kPanelItems), item) == std::end(kPanelItems))
        return 0;
    const int panel = panelOf(column, row);
    if (panel < 0)
        return 0;
    const uint32_t u = uint32_t(v);
    // Each value set is stored as the Scope Config window stores its
    // control's (the slot's value: a field's value shifted back, a box's
    // state), so the window, a rebuild and a query all read the same value.
    if (!query && field && field->kind == FieldKind::AudioPair) {
        m_view.setAudioMon(v);
        storeOption(column, row, field->key, storedWord(u));
    } else if (!query && field) {
        if (field->number.changes(v)) {
            setField(column, row, field->field, field->number.fieldValue(v), field->graticule);
            storeOption(column, row, field->key,
                        storedWord((m_state.flags[panel] & field->field) >> field->shift));
        }
        // Choosing the surround display also chooses its layout: 5.1 or 7.1.
        if (field->field == DF_METER_VTYPE && (v == 1 || v == 2)) {
            const uint32_t config = v == 1 ? 3 : 102;
            setField(column, row, DF_METER_CONFIG, config, true);
            storeOption(column, row, "audmeterconfig", storedWord(config));
        }
    } else if (!query && flag) {
        setFlag(column, row, flag->bit, (v != 0) != flag->inverted);
        storeOption(column, row, flag->key, v != 0);
    } else if (!query && level) {
        setLevel(column, row, level->which, v);
        storeOption(column, row, level->key, storedWord(u));
    } else if (!query) {
        switch (item) {
        case kHistoTypeItem:
            m_state.flags[panel] = withHistogramType(m_state.flags[panel], v);
            push(panel);
            storeOption(column, row, "histotype", storedWord(u));
            break;
        // The position just stored is the answer: no second read of the store.
        case 2103:
        case 2104: return sendAVSyncPos(panel, u, item == 2103) ? v : 0;
        default:
            if (const GroupItem *group = rowOfItem(kGroupItems, item)) {
                setGroupMember(column, row, group->group, memberBit(*group, v), true);
                storeGroup(column, row, group->type, group->group);
            }
            break;
        }
    }
    const uint32_t w = m_state.flags[panel];
    if (field && field->kind == FieldKind::AudioPair)
        return optionInt(storedValue(panel, field->key));
    if (field)
        return fieldAnswer(*field, w, storedValue(panel, field->key));
    if (flag)
        return ((w & flag->bit) != 0) != flag->inverted ? 1 : 0;
    if (level)
        return int(level->which == 0 ? m_state.intensity[panel] : m_state.gratBrightness[panel]);
    switch (item) {
    case kHistoTypeItem: return histogramType(w);
    case 2103: return optionInt(storedValue(panel, "syncposx"));
    case 2104: return optionInt(storedValue(panel, "syncposy"));
    default: break;
    }
    if (const GroupItem *group = rowOfItem(kGroupItems, item))
        return memberPlace(*group, w);
    return 0;
}

void PanelOptions::storeOption(int column, int row, const char *key, const QVariant &value)
{
    if (key && store())
        store()->setScopeValue(QString::fromLatin1(key), value, column, row);
}

// A radio group's members (of the scope type's group) are stored each as
// its button, from the panel's word: on when the word holds its bit (the
// member without a bit: when it holds none of the group's).
void PanelOptions::storeGroup(int column, int row, uint32_t type, uint32_t group)
{
    const int panel = panelOf(column, row);
    if (panel < 0)
        return;
    const uint32_t word = m_state.flags[panel] & group;
    for (const GroupMember &member : kGroupMembers)
        if (member.group == group && member.type == type)
            storeOption(column, row, member.key, member.bit ? (word & member.bit) == member.bit : word == 0);
}

QVariant PanelOptions::storedValue(int panel, const char *key) const
{
    QPoint quad;
    QVariant stored;
    return store() && store()->panelValue(panel, layoutCount(), QString::fromLatin1(key), &quad, &stored) ? stored
                                                                                                       : QVariant();
}

bool PanelOptions::sendAVSyncPos(unsigned panel, unsigned value, bool isX)
{
    // The quadrant and the other axis' stored position: two keys, not the
    // quadrant's whole list.
    QPoint quad;
    QVariant other;
    const QString otherKey = isX ? QStringLiteral("syncposy") : QStringLiteral("syncposx");
    // A panel the layout does not show keeps every quadrant's position.
    if (!store() || !store()->panelValue(int(panel), layoutCount(), otherKey, &quad, &other))
        return false;
    MEDIACMD cmd = mediaCmdGet(MCV_AVSYNC_POS, kPositionMask);
    cmd.index = int32_t(panel);
    SetMode(&cmd);
    const QString key = isX ? QStringLiteral("syncposx") : QStringLiteral("syncposy");
    store()->setScopeValue(key, storedWord(value), quad.x(), quad.y());
    cmd.value2 = isX ? int32_t(value) : optionInt(other);
    cmd.value3 = isX ? optionInt(other) : int32_t(value);
    cmd.command = MCMD_SET_VALUE;
    SetMode(&cmd);
    return true;
}

void PanelOptions::sendAVSyncCptDist(unsigned panel, float distance)
{
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_AVSYNC_DISTANCE, kPositionMask);
    cmd.index = int32_t(panel);
    const float whole = std::trunc(distance);
    cmd.value2 = int32_t(uint32_t(int64_t(whole)));
    cmd.value3 = int32_t(uint32_t(int64_t((distance - whole) * 100.0f)));
    SetMode(&cmd);
}

void PanelOptions::sendAVSyncSrcClock(unsigned panel, const QString &host)
{
    const QByteArray text = host.toUtf8();
    if (size_t(text.size()) > kMaxText) {
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(gen): %s\n\r",
                  "A/V sync time source host name too long; not sent");
        return;
    }
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_AVSYNC_CLOCK, kTextMask);
    cmd.index = int32_t(panel);
    std::memcpy(cmd.text, text.constData(), size_t(text.size()));
    cmd.text[text.size()] = '\0';
    SetMode(&cmd);
}

void PanelOptions::onBoardTypeChanged()
{
    for (int panel = 0; panel < PanelDrawState::kPanels; ++panel) {
        if ((m_state.type[panel] & DT_TYPE_MASK) != DT_AV_SYNC)
            continue;
        int reported = -1;
        const QScopeParamList params = store() ? paramsOfPanel(panel, &reported) : QScopeParamList();
        sendAVSyncPos(panel, optionWord(params.getValueOf(QStringLiteral("syncposx"))), true);
        sendAVSyncPos(panel, optionWord(params.getValueOf(QStringLiteral("syncposy"))), false);
        sendAVSyncCptDist(panel, params.getValueOf(QStringLiteral("synccapturevalue")).toFloat());
        sendAVSyncSrcClock(panel, params.getValueOf(QStringLiteral("syncsrcclock")).toString());
    }
}
