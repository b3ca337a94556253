#include "quadrantvalues.h"

#include "optioncatalogue.h"
#include "overlayrules.h"
#include "quadrantstore.h"

#include <mediacmd.h>

#include <QByteArray>

#include <cmath>
#include <cstring>

namespace quadrantvalues {

namespace {

enum class Kind { Box, Field, Histogram, Target, Level, Fraction, Zoom, Position, Distance, Host, Whole };

struct Rule {
    const char *key;
    Kind kind;
    uint32_t field; // Field: the draw-word field; Target: its mask
    int shift;      // Field: how far the stored value is shifted into it
    FieldItem number; // Field: the number item whose numbers set it
};

Rule plain(const char *key, Kind kind, uint32_t field = 0)
{
    return {key, kind, field, 0, FieldItem()};
}

// The sliders' and views' ranges of the quadrant's own numbers.
constexpr int kLevelMax = 100;
constexpr int kPositionMax = 999;
constexpr std::size_t kHostBytes = sizeof(MEDIACMD::text) - 1;

const Rule kRules[] = {
#define VIREMO_VIEW(slot, signal, key, ...) plain(key, Kind::Box),
    VIREMO_VIEW_OPTIONS(VIREMO_VIEW)
#undef VIREMO_VIEW
#define VIREMO_ITEM(slot, key, ...) plain(key, Kind::Box),
    VIREMO_ALL_OPTIONS(VIREMO_ITEM)
#undef VIREMO_ITEM
#define VIREMO_MEMBER(slot, key, ...) plain(key, Kind::Box),
    VIREMO_GROUP_OPTIONS(VIREMO_MEMBER)
#undef VIREMO_MEMBER
#define VIREMO_MARKS(slot, key, ...) plain(key, Kind::Box),
    VIREMO_MARKS_OPTIONS(VIREMO_MARKS)
#undef VIREMO_MARKS
#define VIREMO_PARADE(type, key) plain(key, Kind::Box),
    VIREMO_PARADE_KEYS(VIREMO_PARADE)
#undef VIREMO_PARADE
#define VIREMO_SLOT(slot, key, bits) plain(key, Kind::Box),
    VIREMO_SLOT_OPTIONS(VIREMO_SLOT)
#undef VIREMO_SLOT
#define VIREMO_FIELD(slot, key, kind, control, field, shift, graticule, types, quiet, load, config, number, ...) \
    {key, Kind::Field, field, shift, number},
    VIREMO_FIELD_OPTIONS(VIREMO_FIELD)
#undef VIREMO_FIELD
#define VIREMO_TYPE(slot, key, ...) plain(key, Kind::Histogram),
    VIREMO_TYPE_OPTIONS(VIREMO_TYPE)
#undef VIREMO_TYPE
#define VIREMO_TARGET(slot, key, field, rules) plain(key, Kind::Target, field),
    VIREMO_TARGET_OPTIONS(VIREMO_TARGET)
#undef VIREMO_TARGET
    plain("type", Kind::Whole),         plain("composite", Kind::Whole),
    plain("intensity", Kind::Level),    plain("quality", Kind::Level),      plain("gratBrightness", Kind::Level),
    plain("mag", Kind::Zoom),           plain("panx", Kind::Fraction),      plain("pany", Kind::Fraction),
    plain("syncposx", Kind::Position),  plain("syncposy", Kind::Position),  plain("synccapturevalue", Kind::Distance),
    plain("syncsrcclock", Kind::Host),
};

const Rule *ruleOf(const QString &key)
{
    for (const Rule &rule : kRules)
        if (key == QLatin1String(rule.key))
            return &rule;
    return nullptr;
}

// A whole number as a settings file holds one (an int, or its text, a
// coded word sign-extended to 64 bits included).
bool wholeNumber(const QVariant &value, qint64 &number)
{
    bool ok = false;
    const QByteArray text = value.toString().toLatin1().trimmed();
    number = text.toLongLong(&ok);
    if (!ok)
        number = qint64(text.toULongLong(&ok));
    return ok;
}

bool finiteNumber(const QVariant &value, double &number)
{
    bool ok = false;
    number = value.toString().toLatin1().trimmed().toDouble(&ok);
    return ok && std::isfinite(number);
}

bool box(const QVariant &value)
{
    const QString text = value.toString().trimmed();
    return text == QLatin1String("true") || text == QLatin1String("false") || text == QLatin1String("1") ||
           text == QLatin1String("0");
}

// A stored field value is the field's bits of a word one of its numbers
// sets (shifted back as the store keeps it); the view's audio pair (no
// field) is the number itself.
bool fieldWord(const Rule &rule, const QVariant &value)
{
    qint64 number = 0;
    if (!wholeNumber(value, number))
        return false;
    const FieldItem &item = rule.number;
    if (rule.field == 0)
        return number == int(number) && item.range.holds(int(number));
    const uint32_t word = uint32_t(number) << rule.shift;
    if ((word & ~rule.field) != 0 || (word >> rule.shift) != uint32_t(number))
        return false;
    // A flag item, or no item, names only some of the drop-down's words: any
    // word of the field is one of its entries'. A number past a coded
    // item's end clears the field.
    if (!item.item || item.flag || (item.codes && item.pastEnd == PastEnd::Clears && word == 0))
        return true;
    const int n = item.answer(word, rule.field);
    return item.range.holds(n) && item.fieldValue(n) == word;
}

} // namespace

bool storesKey(const QString &key)
{
    return ruleOf(key) != nullptr;
}

bool takes(const QString &key, const QVariant &value)
{
    const Rule *rule = ruleOf(key);
    if (!rule)
        return false;
    qint64 whole = 0;
    double real = 0;
    switch (rule->kind) {
    case Kind::Box: return box(value);
    case Kind::Field: return fieldWord(*rule, value);
    case Kind::Histogram: return wholeNumber(value, whole) && kHistogramTypes.holds(int(whole)) && whole == int(whole);
    case Kind::Target: return wholeNumber(value, whole) && (uint64_t(whole) & ~uint64_t(rule->field)) == 0;
    case Kind::Level: return wholeNumber(value, whole) && whole >= 0 && whole <= kLevelMax;
    case Kind::Position: return wholeNumber(value, whole) && whole >= 0 && whole <= kPositionMax;
    case Kind::Fraction: return finiteNumber(value, real) && real >= 0.0 && real <= 1.0;
    case Kind::Zoom: return finiteNumber(value, real) && real >= panel::kZoomMin && real <= panel::kZoomMax;
    case Kind::Distance: return finiteNumber(value, real) && real >= 0.0;
    case Kind::Host: return value.toString().toUtf8().size() <= int(kHostBytes);
    case Kind::Whole: return wholeNumber(value, whole);
    }
    return false;
}

} // namespace quadrantvalues
