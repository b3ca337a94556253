/*
 * Keeps each quadrant's display options as keys in a settings group of its own and translates
 * between panel numbers and quadrants. The option catalogue's macros are expanded once into a
 * sorted key table, from which the key list and the defaults are derived; seeding, resetting and
 * full reads walk these. Reads and writes of option values ask the tile lookup first, while
 * seeding and storing a type work without it. Reads by panel turn the panel into a quadrant
 * through the numbering tables, then take the same path as reads by quadrant.
 */
#include "quadrantstore.h"

#include "optioncatalogue.h"
#include "optionword.h"
#include "scopetypes.h"
#include "settingsvmo.h"

#include <QPoint>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

const QString kGroup = QStringLiteral("quadrants");
const QString kCountKey = QStringLiteral("count_quad");
const QString kLastKey = QStringLiteral("last_quad");
const QString kTypeKey = QStringLiteral("type");
constexpr int kLayoutCount = 6;

struct Quadrant {
    int column;
    int row;
};

// Quadrants in the order each layout numbers them as panels.
const Quadrant kSix[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
const Quadrant kFour[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
const Quadrant kThree[] = {{0, 0}, {1, 0}, {2, 0}, {1, 1}};
const Quadrant kTwo[] = {{0, 0}, {1, 0}};

// Matched by index to kSix when the store is empty: quadrant 00 gets Picture and quadrant 21 gets
// Histogram.
const int kDefaultTypes[] = {scopetype::Picture,     scopetype::Chromaticity, scopetype::Vector,
                             scopetype::AudioMeters, scopetype::WaveRGB,      scopetype::Histogram};

struct Numbering {
    const Quadrant *quadrants;
    int size;
};

// A null table marks a count without numbering, 1 included; callers then treat quadrant 00 as the
// answer. Count 3 has four entries, since quadrant 11 is its panel 3.
Numbering numbering(int count)
{
    switch (count) {
    case 6: return {kSix, 6};
    case 4: return {kFour, 4};
    case 3: return {kThree, 4};
    case 2: return {kTwo, 2};
    default: return {nullptr, 0};
    }
}

// The radio groups' members, a group's in the catalogue's order: storing one
// member on stores the others off.
const QVector<QStringList> &exclusiveGroups()
{
    static const QVector<QStringList> groups = [] {
        struct Member {
            const char *key;
            uint32_t group;
            uint32_t type;
        };
        const Member members[] = {
#define VIREMO_MEMBER(slot, key, group, bit, type, ...) {key, group, type},
            VIREMO_GROUP_OPTIONS(VIREMO_MEMBER)
#undef VIREMO_MEMBER
        };
        QVector<QStringList> out;
        QVector<std::pair<uint32_t, uint32_t>> names; // each group's (type, field)
        for (const Member &member : members) {
            // The group value alone does not identify a group: the same value under two scope
            // types makes two groups. names and out grow together, so one index serves both.
            const std::pair<uint32_t, uint32_t> name(member.type, member.group);
            int index = names.indexOf(name);
            if (index < 0) {
                index = names.size();
                names.append(name);
                out.append(QStringList());
            }
            out[index].append(QString::fromLatin1(member.key));
        }
        return out;
    }();
    return groups;
}

// A stored value as the readers take it: a sync pattern that names no
// pattern (0, as an older store or a hand-edited file may hold) reads as the
// default pattern, which the panel, the option panel and the remote then
// show alike; the board would call it "not recognised".
QVariant readable(const QString &key, const QVariant &value)
{
    static const QString kSyncPatternKey = QStringLiteral("syncpattern");
    if (!value.isValid() || key != kSyncPatternKey || isSyncPatternWord(optionWord(value)))
        return value;
    return QuadrantStore::defaultOf(key);
}

QString quadPath(int column, int row)
{
    return kGroup + QLatin1Char('/') + QuadrantStore::quadGroup(column, row);
}

} // namespace

QuadrantStore::QuadrantStore(TileLookup tileExists) : m_tileExists(std::move(tileExists)) {}

namespace {

QVariant storedDefault(NoDefaultValue)
{
    return QVariant();
}

// Takes values of other types as they are; the two plain overloads win for NoDefaultValue and
// OptionDefault.
template <typename T> QVariant storedDefault(T value)
{
    return QVariant(value);
}

// Off becomes a bool and Zero an int, and the difference matters to write: a stored text "0" does
// not match false. Unstored gives an invalid value, so the key is listed but not seeded.
QVariant storedDefault(OptionDefault on)
{
    switch (on) {
    case OptionDefault::Off: return false;
    case OptionDefault::On: return true;
    case OptionDefault::Zero: return 0;
    case OptionDefault::Unstored: break;
    }
    return QVariant();
}

struct StoredKey {
    int position;
    const char *key;
    QVariant value; // invalid: no default
};

// Every key a quadrant stores, in its place, with its default.
const QVector<StoredKey> &storedKeys()
{
    // Built on the first call; C++ initialises a function's static once even when threads meet
    // here, and the table is only read afterwards. The sort does not preserve the order of equal
    // positions, so positions must be distinct for a fixed key order.
    static const QVector<StoredKey> keys = [] {
        QVector<StoredKey> rows;
#define VIREMO_VIEW(slot, signal, key, label, control, view, menu, http, position) \
        rows.append({position, key, false});
        VIREMO_VIEW_OPTIONS(VIREMO_VIEW)
#undef VIREMO_VIEW
#define VIREMO_OPTION(slot, key, label, control, kind, bits, types, quiet, menus, http, on, preset, config, position) \
        rows.append({position, key, storedDefault(OptionDefault::on)});
        VIREMO_ALL_OPTIONS(VIREMO_OPTION)
#undef VIREMO_OPTION
#define VIREMO_MEMBER(slot, key, group, bit, type, control, button, menus, http, on, position) \
        rows.append({position, key, storedDefault(on)});
        VIREMO_GROUP_OPTIONS(VIREMO_MEMBER)
#undef VIREMO_MEMBER
#define VIREMO_FIELD(slot, key, kind, control, field, shift, graticule, types, quiet, load, config, number, on, \
                     position) \
        rows.append({position, key, storedDefault(on)});
        VIREMO_FIELD_OPTIONS(VIREMO_FIELD)
#undef VIREMO_FIELD
#define VIREMO_MARKS(slot, key, control, type, hundredOff, otherOff, menus, http, on, position) \
        rows.append({position, key, storedDefault(on)});
        VIREMO_MARKS_OPTIONS(VIREMO_MARKS)
#undef VIREMO_MARKS
#define VIREMO_TYPE(slot, key, control, type, menu, http, preset, position) rows.append({position, key, QVariant()});
        VIREMO_TYPE_OPTIONS(VIREMO_TYPE)
#undef VIREMO_TYPE
#define VIREMO_VALUE(key, position, value) rows.append({position, key, storedDefault(value)});
        VIREMO_STORED_VALUES(VIREMO_VALUE)
#undef VIREMO_VALUE
        std::sort(rows.begin(), rows.end(),
                  [](const StoredKey &a, const StoredKey &b) { return a.position < b.position; });
        return rows;
    }();
    return keys;
}

} // namespace

const QStringList &QuadrantStore::allItems()
{
    static const QStringList items = [] {
        QStringList keys;
        for (const StoredKey &stored : storedKeys())
            keys.append(QString::fromLatin1(stored.key));
        return keys;
    }();
    return items;
}

// Keys with an invalid default are left out, so the seeding loop does not create them, although
// allItems still lists them.
const QuadrantStore::Defaults &QuadrantStore::defaults()
{
    // Coded options are stored as 32-bit ints (storedWord), in position.
    static const Defaults table = [] {
        Defaults rows;
        for (const StoredKey &stored : storedKeys())
            if (stored.value.isValid())
                rows.append({QString::fromLatin1(stored.key), stored.value});
        return rows;
    }();
    return table;
}

QVariant QuadrantStore::defaultOf(const QString &key)
{
    for (const auto &entry : defaults())
        if (entry.first == key)
            return entry.second;
    return QVariant();
}

// An unknown type has no row and gives an empty list, just like a type without presets.
QuadrantStore::Defaults QuadrantStore::typePresets(int type)
{
    const scopetype::Row *row = scopetype::find(type);
    switch (row ? row->presets : scopetype::Presets::None) {
    case scopetype::Presets::Waveform:
        return {{"intensity", 30}};
    case scopetype::Presets::WaveformRGB:
        return {{"intensity", 30}, {"showparadergb", true}, {"showparade", true}};
    case scopetype::Presets::Histogram: {
        // The RGB flag agrees with the preset type (RGB).
        Defaults presets{{"rgbhistogram", true}};
#define VIREMO_TYPE(slot, key, control, type, menu, http, preset, ...) presets.append({key, preset});
        VIREMO_TYPE_OPTIONS(VIREMO_TYPE)
#undef VIREMO_TYPE
        return presets;
    }
    case scopetype::Presets::Chromaticity: {
        Defaults presets;
#define VIREMO_PRESET(slot, key, label, control, kind, bits, types, quiet, menus, http, on, preset, ...) \
        if (preset) \
            presets.append({key, true});
        VIREMO_CHROMATICITY_OPTIONS(VIREMO_PRESET)
#undef VIREMO_PRESET
        return presets;
    }
    case scopetype::Presets::Plot:
        return {{"intensity", 10}};
    case scopetype::Presets::None:
        break;
    }
    return {};
}

// Returns -1 outside 0 to 5.
int QuadrantStore::defaultType(int position)
{
    if (position < 0 || position >= int(std::size(kDefaultTypes)))
        return -1;
    return kDefaultTypes[position];
}

// Column comes first: column 2, row 1 gives "quad21". Changing the form would orphan the values
// already stored.
QString QuadrantStore::quadGroup(int column, int row)
{
    return QStringLiteral("quad%1%2").arg(column).arg(row);
}

// Does not ask the tile lookup, because the window calls this before it has created its tiles.
bool QuadrantStore::createDefaults() const
{
    QSettingsVmo settings;
    // Must be taken before the first write below, which creates the group.
    const bool fresh = !settings.childGroups().contains(kGroup);
    if (fresh) {
        settings.setValue(kGroup + '/' + kCountKey, kLayoutCount);
        settings.setValue(kGroup + '/' + kLastKey, QStringLiteral("00"));
    }
    int next = 0;
    for (const Quadrant &q : kSix) {
        // Needs the matching endGroup in each round; otherwise the next quadrant's path would nest
        // inside this one.
        settings.beginGroup(quadPath(q.column, q.row));
        for (const auto &entry : defaults())
            if (!settings.contains(entry.first))
                settings.setValue(entry.first, entry.second);
        // The type key must have no default in the catalogue: one would have been stored by the
        // loop above, and this branch would not run.
        if (!settings.contains(kTypeKey)) {
            const int type = defaultType(next++);
            settings.setValue(kTypeKey, type);
            // Written after the defaults and without a contains check, so that a preset replaces
            // the default just seeded, such as intensity 30 for a waveform.
            for (const auto &preset : typePresets(type))
                settings.setValue(preset.first, preset.second);
        }
        settings.endGroup();
    }
    return fresh;
}

// Writes one key into the open quadrant group with the exclusive-group rule.
// A value the store already holds in the same form is not written again, so
// a quadrant load, which stores every pushed value back, touches no file.
void QuadrantStore::write(QSettings &settings, const QString &key, const QVariant &value)
{
    // The recursion goes one level deep, because the nested calls pass false and skip this block.
    if (value == QVariant(true)) {
        for (const QStringList &group : exclusiveGroups()) {
            if (!isContainedIn(key, group))
                continue;
            for (const QString &other : group)
                if (other != key)
                    write(settings, other, false);
        }
    }
    const QVariant stored = settings.value(key);
    // Values read back from a file may be text, so a stored "30" counts as equal to the int 30 and
    // "true" to the bool true. Other type differences count as a change. Two invalid values are
    // equal, so resetting an absent key that has no default writes nothing.
    const bool same = stored.isValid() == value.isValid()
                      && (stored.userType() == value.userType()
                              ? stored == value
                              : stored.userType() == QMetaType::QString && value.isValid()
                                    && value.userType() != QMetaType::QString
                                    && stored.toString() == value.toString());
    if (!same)
        settings.setValue(key, value);
}

void QuadrantStore::setScopeValue(const QString &key, const QVariant &value, int column, int row) const
{
    if (!m_tileExists(column, row))
        return;
    writeSettings(quadPath(column, row), [&](QSettings &settings) { write(settings, key, value); });
}

QVariant QuadrantStore::scopeValue(const QString &key, int column, int row) const
{
    if (!m_tileExists(column, row))
        return QVariant();
    QVariant value;
    // The result is captured by reference, so this relies on readSettings running the callback
    // before it returns.
    readSettings(quadPath(column, row), [&](const QSettings &settings) { value = readable(key, settings.value(key)); });
    return value;
}

// Stores the type alone: no tile check, and the type's presets are left to the caller.
void QuadrantStore::storeType(int column, int row, int type)
{
    QSettingsVmo settings;
    settings.setValue(quadPath(column, row) + QLatin1Char('/') + kTypeKey, type);
}

void QuadrantStore::setToDefaultValues(int column, int row) const
{
    if (!m_tileExists(column, row))
        return;
    writeSettings(quadPath(column, row), [](QSettings &settings) {
        // Each default goes through write, so a default of true also clears the other keys of its
        // group, whether they come earlier or later in the list.
        for (const QString &key : allItems())
            if (key != kTypeKey)
                write(settings, key, defaultOf(key));
    });
}

QScopeParamList QuadrantStore::paramsOf(int column, int row) const
{
    if (!m_tileExists(column, row))
        return QScopeParamList();
    QScopeParamList list;
    list.reserve(allItems().size() + 1);
    list.append({QStringLiteral("quad"), QPoint(column, row)});
    // An absent key is appended with an invalid value, so every quadrant's list has the same
    // length and order.
    readSettings(quadPath(column, row), [&list](const QSettings &settings) {
        for (const QString &key : allItems())
            list.append({key, readable(key, settings.value(key))});
    });
    return list;
}

QScopeParamList QuadrantStore::scopeParams(int column, int row, int count, int *displayIndex) const
{
    const int panel = panelOfQuadrant(count, column, row);
    if (panel >= 0 && displayIndex)
        *displayIndex = panel;
    // A quadrant the layout hides still gets its list: with count 2, quadrant 01 has panel -1 but
    // is read as usual. Only a coordinate of -1 ends here.
    if (panel < 0 && (column == -1 || row == -1))
        return QScopeParamList();
    return paramsOf(column, row);
}

QScopeParamList QuadrantStore::scopeParamsOfPanel(int displayIndex, int count, int *outIndex) const
{
    int column = 0;
    int row = 0;
    if (!quadrantOfPanel(count, displayIndex, &column, &row))
        return QScopeParamList();
    // With an unnumbered count each panel shows quadrant 00, so panel 3 of count 1 is reported as
    // 0.
    if (outIndex)
        *outIndex = numbering(count).quadrants ? displayIndex : 0;
    return paramsOf(column, row);
}

bool QuadrantStore::panelValue(int displayIndex, int count, const QString &key, QPoint *quad,
                               QVariant *value) const
{
    int column = 0;
    int row = 0;
    // The tile is checked here as well as in scopeValue, so that false means no quadrant, while
    // true with an invalid value means the key is not stored. On false the outputs stay untouched.
    if (!quadrantOfPanel(count, displayIndex, &column, &row) || !m_tileExists(column, row))
        return false;
    *quad = QPoint(column, row);
    *value = scopeValue(key, column, row);
    return true;
}

int panelOfQuadrant(int count, int column, int row)
{
    const Numbering layout = numbering(count);
    if (!layout.quadrants)
        return 0;
    for (int i = 0; i < layout.size; ++i)
        if (layout.quadrants[i].column == column && layout.quadrants[i].row == row)
            return i;
    // For example, count 3 shows quadrant 11 as panel 3 but does not show quadrant 01.
    return -1;
}

bool quadrantOfPanel(int count, int panel, int *column, int *row)
{
    const Numbering layout = numbering(count);
    // Checked before the range test, so even a negative panel succeeds here.
    if (!layout.quadrants) {
        *column = 0;
        *row = 0;
        return true;
    }
    if (panel < 0 || panel >= layout.size)
        return false;
    *column = layout.quadrants[panel].column;
    *row = layout.quadrants[panel].row;
    return true;
}

// Must agree with the size numbering gives for count 3; other counts pass through unchecked.
int builtPanels(int count)
{
    return count == 3 ? 4 : count;
}

bool isContainedIn(const QString &key, const QStringList &list)
{
    return list.contains(key, Qt::CaseSensitive);
}
