#include "quadrantstore.h"

#include "optioncatalogue.h"
#include "settingsvmo.h"

#include <QPoint>

#include <iterator>

namespace {

const QString kGroup = QStringLiteral("quadrants");
const QString kCountKey = QStringLiteral("count_quad");
const QString kLastKey = QStringLiteral("last_quad");
const QString kTypeKey = QStringLiteral("type");
constexpr int kLayoutCount = 6;
// The default time source of the A/V sync display: a public NTP pool.
const char *const kDefaultTimeHost = "pool.ntp.org";

// Scope types (the option panel's codes).
enum : int {
    kPicture = 1, kVector = 2, kWave = 3, kWaveRGB = 4, kHistogram = 6, kChromaticity = 7,
    kAudioMeters = 19, kYCbCrVector = 22, kChannelPlot = 23, kYCPeak = 24, kLumaPeak = 29
};

struct Quadrant {
    int column;
    int row;
};

// Quadrants in the order each layout numbers them as panels.
const Quadrant kSix[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
const Quadrant kFour[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
const Quadrant kThree[] = {{0, 0}, {1, 0}, {2, 0}, {1, 1}};
const Quadrant kTwo[] = {{0, 0}, {1, 0}};

const int kDefaultTypes[] = {kPicture, kChromaticity, kVector, kAudioMeters, kWaveRGB, kHistogram};

struct Numbering {
    const Quadrant *quadrants;
    int size;
};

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

const QStringList kExclusiveGroups[] = {
    {QStringLiteral("lissajousxy"), QStringLiteral("lissajous"), QStringLiteral("polar")},
    {QStringLiteral("amplinear"), QStringLiteral("amplog")},
    {QStringLiteral("scalelinear"), QStringLiteral("scalesqrt"), QStringLiteral("scalecbrt"),
     QStringLiteral("scalelog"), QStringLiteral("scalerlog")},
    {QStringLiteral("audspecmono"), QStringLiteral("audspecstereo")},
    {QStringLiteral("audspecamplin"), QStringLiteral("audspecamplog")},
};

QString quadPath(int column, int row)
{
    return kGroup + QLatin1Char('/') + QuadrantStore::quadGroup(column, row);
}

} // namespace

QuadrantStore::QuadrantStore(TileLookup tileExists) : m_tileExists(std::move(tileExists)) {}

const QStringList &QuadrantStore::allItems()
{
    static const QStringList items = {
        "type", "graticule", "actionsafe", "titlesafe", "graphicsafe", "pictureframe",
        "activeregion", "8bitprocessing", "marks100", "marks75", "marksYCb100", "connect",
#define VIREMO_KEY(slot, key, ...) key,
        VIREMO_CHROMATICITY_OPTIONS(VIREMO_KEY)
#undef VIREMO_KEY
        "anglemarker", "skintone", "lumastick", "showparade",
        "mag", "onlyluma", "lissajousxy", "lissajous", "polar", "amplinear", "amplog",
        "scalelinear", "scalesqrt", "scalecbrt", "scalelog", "scalerlog", "intensity", "quality",
        "gratBrightness", "panx", "pany", "st2084", "scopewhite", "fullscale", "rgbhistogram",
        "histotype", "showcurve", "hsv", "spectra", "overlap", "overlay", "color", "mvscale",
        "hilox2", "lowpass", "composite", "nitsscale", "audvtype", "audmeterconfig",
        "audmeteroffset", "audtscale", "audspecwindow", "audspecmono", "audspecstereo",
        "audspecchan", "audspecshowres", "audspecamplin", "audspecamplog", "audspecscale",
        "audspecfunc", "syncpattern", "synctone", "syncposx", "syncposy", "syncposprc",
        "syncshowpos", "syncreadqr", "syncclock", "synccaptureunit", "synccapturevalue",
        "transient", "syncsrcclock"};
    return items;
}

const QuadrantStore::Defaults &QuadrantStore::defaults()
{
    // Coded options are stored as 32-bit ints (storedWord), in position.
    static const Defaults table = [] {
        Defaults rows = {
        {"graticule", true}, {"actionsafe", false}, {"titlesafe", false},
        {"graphicsafe", false}, {"pictureframe", false}, {"activeregion", false},
        {"8bitprocessing", true}, {"marksYCb100", true}};
#define VIREMO_DEFAULT(slot, key, label, control, kind, bits, types, menu, http, on, preset) \
        if (OptionDefault::on != OptionDefault::Unstored) \
            rows.append({key, OptionDefault::on == OptionDefault::On});
        VIREMO_VECTOR_OPTIONS(VIREMO_DEFAULT)
        VIREMO_CHROMATICITY_OPTIONS(VIREMO_DEFAULT)
#undef VIREMO_DEFAULT
        rows += Defaults{
        {"showparade", false}, {"mag", 1.0}, {"onlyluma", false},
        {"lissajousxy", true}, {"amplinear", true}, {"scalelinear", true}, {"intensity", 50},
        {"quality", 100}, {"gratBrightness", 50}, {"panx", 0.5}, {"pany", 0.5},
        {"st2084", false}, {"scopewhite", false}, {"fullscale", false},
        {"rgbhistogram", false}, {"hsv", false}, {"spectra", false}, {"overlap", false},
        {"color", false}, {"mvscale", 0}, {"hilox2", 0}, {"nitsscale", 0},
        {"audvtype", 0x10000000}, {"audmeterconfig", 3}, {"audmeteroffset", 0},
        {"audtscale", 1}, {"audspecwindow", 0x3000000}, {"audspecmono", true},
        {"audspecstereo", false}, {"audspecchan", 0}, {"audspecshowres", true},
        {"audspecamplin", true}, {"audspecamplog", false}, {"audspecscale", 0x1000},
        {"audspecfunc", 0}, {"syncpattern", 0x3000000}, {"synctone", 0}, {"syncposx", 50},
        {"syncposy", 50}, {"syncposprc", true}, {"syncshowpos", true}, {"syncreadqr", false},
        {"syncclock", 0}, {"synccaptureunit", 0}, {"synccapturevalue", 0.0f},
        {"transient", 0}, {"syncsrcclock", QString::fromLatin1(kDefaultTimeHost)}};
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

QuadrantStore::Defaults QuadrantStore::typePresets(int type)
{
    switch (type) {
    case kWave:
        return {{"intensity", 30}};
    case kWaveRGB:
        return {{"intensity", 30}, {"showparadergb", true}, {"showparade", true}};
    case kHistogram:
        return {{"rgbhistogram", true}, {"histotype", 1}};
    case kChromaticity: {
        Defaults presets;
#define VIREMO_PRESET(slot, key, label, control, kind, bits, types, menu, http, on, preset) \
        if (preset) \
            presets.append({key, true});
        VIREMO_CHROMATICITY_OPTIONS(VIREMO_PRESET)
#undef VIREMO_PRESET
        return presets;
    }
    case kYCbCrVector:
    case kChannelPlot:
    case kYCPeak:
    case kLumaPeak:
        return {{"intensity", 10}};
    default:
        return {};
    }
}

int QuadrantStore::defaultType(int position)
{
    if (position < 0 || position >= int(std::size(kDefaultTypes)))
        return -1;
    return kDefaultTypes[position];
}

QString QuadrantStore::quadGroup(int column, int row)
{
    return QStringLiteral("quad%1%2").arg(column).arg(row);
}

bool QuadrantStore::createDefaults() const
{
    QSettingsVmo settings;
    const bool fresh = !settings.childGroups().contains(kGroup);
    if (fresh) {
        settings.setValue(kGroup + '/' + kCountKey, kLayoutCount);
        settings.setValue(kGroup + '/' + kLastKey, QStringLiteral("00"));
    }
    int next = 0;
    for (const Quadrant &q : kSix) {
        settings.beginGroup(quadPath(q.column, q.row));
        for (const auto &entry : defaults())
            if (!settings.contains(entry.first))
                settings.setValue(entry.first, entry.second);
        if (!settings.contains(kTypeKey)) {
            const int type = defaultType(next++);
            settings.setValue(kTypeKey, type);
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
    if (value == QVariant(true)) {
        for (const QStringList &group : kExclusiveGroups) {
            if (!isContainedIn(key, group))
                continue;
            for (const QString &other : group)
                if (other != key)
                    write(settings, other, false);
        }
    }
    const QVariant stored = settings.value(key);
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
    readSettings(quadPath(column, row), [&](const QSettings &settings) { value = settings.value(key); });
    return value;
}

void QuadrantStore::setToDefaultValues(int column, int row) const
{
    if (!m_tileExists(column, row))
        return;
    writeSettings(quadPath(column, row), [](QSettings &settings) {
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
    readSettings(quadPath(column, row), [&list](const QSettings &settings) {
        for (const QString &key : allItems())
            list.append({key, settings.value(key)});
    });
    return list;
}

QScopeParamList QuadrantStore::scopeParams(int column, int row, int count, int *displayIndex) const
{
    const int panel = panelOfQuadrant(count, column, row);
    if (panel >= 0 && displayIndex)
        *displayIndex = panel;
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
    if (outIndex)
        *outIndex = numbering(count).quadrants ? displayIndex : 0;
    return paramsOf(column, row);
}

bool QuadrantStore::panelValue(int displayIndex, int count, const QString &key, QPoint *quad,
                               QVariant *value) const
{
    int column = 0;
    int row = 0;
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
    return -1;
}

bool quadrantOfPanel(int count, int panel, int *column, int *row)
{
    const Numbering layout = numbering(count);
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

int builtPanels(int count)
{
    return count == 3 ? 4 : count;
}

bool isContainedIn(const QString &key, const QStringList &list)
{
    return list.contains(key, Qt::CaseSensitive);
}
