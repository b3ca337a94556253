/*
 * Filters a scope preset on its way into the settings. takePreset passes each key and value to
 * judge, which looks first in the table of named keys and then at the key patterns, and answers
 * whether the key is known, whether its value is acceptable and what the default is. An accepted
 * value is copied, a refused one is replaced by the default where there is one, and an unknown key
 * is only counted. presetCarriesKey asks the same judge, so both functions agree on which keys
 * belong to a preset.
 */
#include "presetkeys.h"

#include "overlayrules.h"
#include "quadrantstore.h"
#include "quadrantvalues.h"

#include <QRegularExpression>
#include <QVariant>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// How a named key's value is judged: a whole number within least..most (or
// among the listed values), a switch (on or off), a fraction of the picture
// or a zoom.
enum class Check { Whole, Listed, Switch, Fraction, Zoom };

// least and most count for Whole only. Listed looks in listed, while Switch, Fraction and Zoom
// have their limits in ruleTakes. A row that gives just a key and Whole accepts the full int
// range.
struct KeyRule {
    const char *key;
    Check check;
    qint64 least = INT_MIN;
    qint64 most = INT_MAX;
    std::vector<qint64> listed = {};
    // An invalid QVariant means no default, which takePreset tests with isValid; a default of 0 is
    // valid and gets written.
    QVariant fallback = {}; // the default; none: the settings keep theirs
};

// The largest unsigned 32-bit value. It exceeds INT_MAX, which is why the limits are qint64.
constexpr qint64 kAnyWord = 0xFFFFFFFFLL;

// The table is built at the first call and shared afterwards, so the pointers namedRule returns
// stay valid for the whole run.
const std::vector<KeyRule> &keyRules()
{
    static const std::vector<KeyRule> rules = {
        {"ProfileIncludesSystem", Check::Whole, INT_MIN, INT_MAX, {}, 0},
        {"audio_range", Check::Whole, 0, 3, {}, 0},
        {"ShowTimes", Check::Whole, 0, 3, {}, 0},
        {"UseConstant", Check::Whole, INT_MIN, INT_MAX, {}, 0},
        {"ShowAll", Check::Whole, INT_MIN, INT_MAX, {}, 0},
        {"Settings/AutoFollowInput", Check::Switch, 0, 1, {}, 1},
        {"Settings/ScopeVBlank", Check::Switch, 0, 1, {}, 1},
        {"Settings/StartMaximized", Check::Switch, 0, 1, {}, 0},
        {"Settings/color_space_chosen", Check::Whole},
        {"Settings/color_space", Check::Whole},
        {"Settings/color_transfer", Check::Whole},
        {"Settings/AudioChannels", Check::Whole, 1, 32},
        {"Settings/AudioPair", Check::Whole, 0, 15, {}, 0},
        {"Settings/freeze_type", Check::Listed, 0, 0, {0, 1, 2, 3, 7, 8}, 0},
        {"Settings/ccType", Check::Whole, 0, INT_MAX, {}, 0},
        {"Settings/audioScaleType", Check::Whole, 0, INT_MAX},
        {"Settings/mag", Check::Zoom, 0, 0, {}, 1.0},
        {"System Config/SignalFormat", Check::Whole, 0},
        {"System Config/CompType", Check::Whole, 0},
        {"System Config/VidInSelect", Check::Whole, 0},
        {"System Config/VidOutSelect", Check::Whole, 0},
        {"System Config/VidOutGenlock", Check::Whole, 0},
        {"System Config/VidOutGenlockSource", Check::Whole, 0},
        {"System Config/VideoEncodeFormat", Check::Whole, 0},
        {"System Config/AudioEncodeFormat", Check::Whole, 0},
        {"System Config/AlphaChromaSource", Check::Whole, 0},
        {"System Config/CompressionType", Check::Whole, 0},
        {"System Config/VideoStandard", Check::Whole, 0},
        {"System Config/VBlankEnable", Check::Whole, 0, 1},
        {"System Config/AudioBitSize", Check::Listed, 0, 0, {16, 20, 24, 32}},
        {"System Config/AudioFrequency", Check::Listed, 0, 0, {32000, 44100, 48000, 88200, 96000, 192000}},
        {"quadrants/count_quad", Check::Listed, 0, 0, {1, 2, 4, 6}, 6},
        {"scenes/last_scene", Check::Whole, 0, 9, {}, 0},
    };
    return rules;
}

// The keys of patterns (a quadrant's options, the scenes' arrays, the safe
// areas): the numbers a pattern holds are checked by its own rule.
const QRegularExpression kQuadrantKey(QStringLiteral("^quadrants/quad([0-2])([01])/([^/]+)$"));
const QRegularExpression kLastQuadrant(QStringLiteral("^quadrants/last_quad$"));
const QRegularExpression kQuadrantName(QStringLiteral("^[0-2][01]$"));
const QRegularExpression kSceneSize(QStringLiteral("^scenes/scene([1-9])/size$"));
// The middle number runs from 1 to 32, in step with the largest size accepted for a scene. The
// pattern alone lets the two scene numbers differ; judge compares them.
const QRegularExpression kSceneWord(QStringLiteral("^scenes/scene([1-9])/([1-9]|[12][0-9]|3[0-2])/scene([1-9])$"));
const QRegularExpression kSafeArea(
    QStringLiteral("^(SafeGraphic|SafeAction|TitleAction)/(left|right|top|bottom)$"));

// Going through text lets a number and its written form be judged alike. Surrounding blanks are
// ignored, while an empty value or one such as "1.5" fails.
bool wholeNumber(const QVariant &value, qint64 &number)
{
    bool ok = false;
    number = value.toString().trimmed().toLongLong(&ok);
    return ok;
}

bool realNumber(const QVariant &value, double &number)
{
    bool ok = false;
    number = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(number);
}

bool ruleTakes(const KeyRule &rule, const QVariant &value)
{
    qint64 whole = 0;
    double real = 0;
    switch (rule.check) {
    case Check::Whole: return wholeNumber(value, whole) && whole >= rule.least && whole <= rule.most;
    case Check::Listed:
        if (!wholeNumber(value, whole))
            return false;
        for (qint64 listed : rule.listed)
            if (listed == whole)
                return true;
        return false;
    case Check::Switch: {
        const QString text = value.toString().trimmed();
        // A bool turns into "true" or "false" as text, so both ways of writing a switch pass.
        // Anything else, such as "2", is refused.
        return text == "0" || text == "1" || text == "true" || text == "false";
    }
    case Check::Fraction: return realNumber(value, real) && real >= 0.0 && real <= 1.0;
    case Check::Zoom: return realNumber(value, real) && real >= panel::kZoomMin && real <= panel::kZoomMax;
    }
    return false;
}

const KeyRule *namedRule(const QString &key)
{
    for (const KeyRule &rule : keyRules())
        if (key == QLatin1String(rule.key))
            return &rule;
    return nullptr;
}

// How the key's value is judged, and its default: known is false for a key
// no preset carries.
struct Judged {
    // A default-built Judged stands for an unknown key, which is what the bare {} returns in judge
    // rely on.
    bool known = false;
    bool taken = false;
    QVariant fallback;
};

Judged judge(const QString &key, const QVariant &value)
{
    if (const KeyRule *rule = namedRule(key))
        return {true, ruleTakes(*rule, value), rule->fallback};
    const QRegularExpressionMatch quadrant = kQuadrantKey.match(key);
    if (quadrant.hasMatch()) {
        const QString option = quadrant.captured(3);
        // An option the quadrants do not store makes the whole key unknown, so it counts as left
        // out and not as defaulted.
        if (!quadrantvalues::storesKey(option))
            return {};
        return {true, quadrantvalues::takes(option, value), QuadrantStore::defaultOf(option)};
    }
    // The value is matched as text, since "01" would lose its zero as a number. "21" passes and
    // "22" does not.
    if (kLastQuadrant.match(key).hasMatch())
        return {true, kQuadrantName.match(value.toString()).hasMatch(), QStringLiteral("00")};
    if (kSceneSize.match(key).hasMatch())
        return {true, ruleTakes({"", Check::Whole, 0, 32}, value), {}};
    const QRegularExpressionMatch word = kSceneWord.match(key);
    // "scenes/scene3/12/scene3" is known, while "scenes/scene3/12/scene4" falls through to the end
    // and is unknown.
    if (word.hasMatch() && word.captured(1) == word.captured(3))
        return {true, ruleTakes({"", Check::Whole, 0, kAnyWord}, value), {}};
    if (kSafeArea.match(key).hasMatch())
        return {true, ruleTakes({"", Check::Fraction}, value), {}};
    return {};
}

} // namespace

bool presetCarriesKey(const QString &key)
{
    // Whether a key is known depends on the key alone, so an empty value serves here and the
    // verdict on it is ignored.
    return judge(key, QVariant()).known;
}

PresetTaken takePreset(QSettings &settings, const QSettings &preset)
{
    PresetTaken taken;
    // Only keys present in the preset are visited; the others keep what settings hold.
    const QStringList keys = preset.allKeys();
    for (const QString &key : keys) {
        const QVariant value = preset.value(key);
        const Judged judged = judge(key, value);
        if (!judged.known) {
            ++taken.leftOut;
            continue;
        }
        if (judged.taken) {
            settings.setValue(key, value);
            continue;
        }
        // The count rises even where no default exists. A Settings/ScopeVBlank of 5 becomes 1,
        // whereas a Settings/AudioChannels of 40 is counted and the settings' own value stays.
        ++taken.defaulted;
        if (judged.fallback.isValid())
            settings.setValue(key, judged.fallback);
    }
    return taken;
}
