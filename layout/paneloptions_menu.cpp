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
constexpr uint32_t MVI_QUERY = 0x40000000;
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
    {OptionMenus(menu), BoolKind::View, 0, ViewSwitch::view},
    VIREMO_VIEW_SWITCHES(VIREMO_VIEW)
#undef VIREMO_VIEW
    {OptionMenus(107), BoolKind::Freeze, 0},
    {OptionMenus(108), BoolKind::LineSelect, 0},
    // Full scale and the Rec. 601 triangle are the same bit.
#define VIREMO_ITEM(slot, key, label, control, kind, bits, types, quiet, menus, ...) \
    {menus, boolKind(OptionKind::kind), bits},
    VIREMO_ALL_OPTIONS(VIREMO_ITEM)
#undef VIREMO_ITEM
#define VIREMO_MEMBER(slot, key, group, bit, type, control, button, menus, ...) \
    {menus, BoolKind::GroupMember, bit, ViewSwitch::ActionSafe, group},
    VIREMO_GROUP_OPTIONS(VIREMO_MEMBER)
#undef VIREMO_MEMBER
#define VIREMO_MARKS(slot, key, control, type, hundredOff, otherOff, menus, ...) \
    {menus, BoolKind::YCbMarks, hundredOff, ViewSwitch::ActionSafe, otherOff},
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
};

const GroupMember kGroupMembers[] = {
#define VIREMO_MEMBER(slot, key, group, bit, type, ...) {type, group, bit},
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

// A field's number item: the field, the graticule column, and the item.
struct FieldNumber {
    FieldKind kind;
    uint32_t field;
    bool graticule;
    FieldItem number;
};

const FieldNumber kFieldNumbers[] = {
#define VIREMO_FIELD(slot, key, kind, control, field, shift, graticule, types, quiet, load, config, number, ...) \
    {FieldKind::kind, field, graticule, number},
    VIREMO_FIELD_OPTIONS(VIREMO_FIELD)
#undef VIREMO_FIELD
};

// An option's number item: the option's bit, set when the option is on
// unless the row is Inverted.
struct NumberFlag {
    uint32_t item;
    uint32_t bit;
    bool inverted;
};

const NumberFlag kNumberFlags[] = {
#define VIREMO_NUMBER(key, menu, http) {menu, optionFlag(key).bits, optionFlag(key).kind == OptionKind::Inverted},
    VIREMO_OPTION_NUMBERS(VIREMO_NUMBER)
#undef VIREMO_NUMBER
};

uint32_t itemOf(const GroupItem &row) { return row.item; }
uint32_t itemOf(const NumberFlag &row) { return row.item; }
uint32_t itemOf(const FieldNumber &row) { return row.number.item; }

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
    case BoolKind::View:
        if (!query)
            m_view.setViewSwitch(found->view, value);
        return m_view.viewSwitch(found->view);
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
    if (field && field->kind == FieldKind::AudioPair) {
        if (!query)
            m_view.setAudioMon(v);
        return 0;
    }
    const NumberFlag *flag = rowOfItem(kNumberFlags, item);
    static const uint32_t kPanelItems[] = {3, 5, kHistoTypeItem, 1001, 1002, 1003, 2103, 2104};
    if (!field && !flag &&
        std::find(std::begin(kPanelItems), std::end(kPanelItems), item) == std::end(kPanelItems))
        return 0;
    const int panel = panelOf(column, row);
    if (panel < 0)
        return 0;
    const uint32_t u = uint32_t(v);
    if (!query && field) {
        if (field->number.changes(v))
            setField(column, row, field->field, field->number.fieldValue(v), field->graticule);
        // Choosing the surround display also chooses its layout: 5.1 or 7.1.
        if (field->field == DF_METER_VTYPE) {
            if (v == 1)
                setField(column, row, DF_METER_CONFIG, 3, true);
            else if (v == 2)
                setField(column, row, DF_METER_CONFIG, 102, true);
        }
    } else if (!query && flag) {
        setFlag(column, row, flag->bit, (v != 0) != flag->inverted);
    } else if (!query) {
        switch (item) {
        case 3: setLevel(column, row, 0, v); break;
        case 5: setLevel(column, row, 2, v); break;
        case kHistoTypeItem:
            m_state.flags[panel] = withHistogramType(m_state.flags[panel], v);
            push(panel);
            break;
        // The position just stored is the answer: no second read of the store.
        case 2103:
        case 2104: return sendAVSyncPos(panel, u, item == 2103) ? v : 0;
        default:
            if (const GroupItem *group = rowOfItem(kGroupItems, item))
                setGroupMember(column, row, group->group, memberBit(*group, v), true);
            break;
        }
    }
    const uint32_t w = m_state.flags[panel];
    if (field)
        return field->number.answer(w);
    if (flag)
        return flag->inverted ? ((w & flag->bit) ? 0 : 1) : int(w & flag->bit);
    switch (item) {
    case 3: return int(m_state.intensity[panel]);
    case 5: return int(m_state.gratBrightness[panel]);
    case kHistoTypeItem: return histogramType(w);
    case 2103:
    case 2104: {
        QPoint quad;
        QVariant stored;
        const QString key = item == 2103 ? QStringLiteral("syncposx") : QStringLiteral("syncposy");
        return store()->panelValue(panel, layoutCount(), key, &quad, &stored) ? optionInt(stored) : 0;
    }
    default: break;
    }
    if (const GroupItem *group = rowOfItem(kGroupItems, item))
        return memberPlace(*group, w);
    return 0;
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
