// The main window's option side against a recording scope view: rebuilds,
// show slots, handlers, menu values, without widgets or a board.
#include "drawflagword.h"
#include "httptables.h"
#include "optioncatalogue.h"
#include "optionreplay.h"
#include "optionword.h"
#include "paneloptions.h"
#include "quadrantstore.h"
#include "scopetypes.h"
#include "settingsvmo.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace DrawFlags;

namespace {

// Every call as text, in order.
class RecordingView : public ScopeViewPort
{
public:
    QStringList calls;
    bool switches[6] = {};
    unsigned heldFlags = 0;

    void setDisplayCount(long count) override { calls << QStringLiteral("count %1").arg(count); }
    void setDrawInfo(int panel, int column, int row, unsigned type, unsigned flags, unsigned intensity,
                     unsigned, unsigned, bool) override
    {
        calls << QStringLiteral("info %1 %2%3 type %4 flags %5 int %6")
                     .arg(panel).arg(column).arg(row).arg(type).arg(flags, 0, 16).arg(intensity);
    }
    void setDrawType(int panel, int column, int row, unsigned type, bool) override
    {
        calls << QStringLiteral("type %1 %2%3 %4").arg(panel).arg(column).arg(row).arg(type);
    }
    void setSingleDrawType(unsigned type) override { calls << QStringLiteral("single %1").arg(type); }
    void setDrawFlags(int panel, unsigned word, bool send) override
    {
        calls << QStringLiteral("flags %1 %2 %3").arg(panel).arg(word, 0, 16).arg(send);
    }
    unsigned getDrawFlags(int) override { return heldFlags; }
    void setQuality(int panel, unsigned v) override { calls << QStringLiteral("quality %1 %2").arg(panel).arg(v); }
    void setIntensity(int panel, unsigned v) override { calls << QStringLiteral("intensity %1 %2").arg(panel).arg(v); }
    void setGratBrightness(int panel, unsigned v) override { calls << QStringLiteral("bright %1 %2").arg(panel).arg(v); }
    void delayedReposition() override { calls << QStringLiteral("reposition"); }
    void forceUpdateGraticule(int panel) override { calls << QStringLiteral("graticule %1").arg(panel); }
    void forceUpdateGraticules() override { calls << QStringLiteral("graticules"); }
    void setViewSwitch(ViewSwitch which, bool on) override
    {
        switches[int(which)] = on;
        calls << QStringLiteral("switch %1 %2").arg(int(which)).arg(on);
    }
    bool viewSwitch(ViewSwitch which) override { return switches[int(which)]; }
    void setZoomLevel(int panel, double zoom) override { calls << QStringLiteral("zoom %1 %2").arg(panel).arg(zoom); }
    void setAudioMon(int pair) override { calls << QStringLiteral("audiomon %1").arg(pair); }
    void setDataMode(bool on) override { calls << QStringLiteral("datamode %1").arg(on); }
    bool isFrozen() override { return false; }

    QStringList starting(const QString &prefix) const { return calls.filter(QRegularExpression("^" + prefix)); }
};

struct Mirror : OptionMirror {
    QStringList calls;
    void setToggleValue(const QString &key, bool on) override { calls << key + "=" + (on ? "1" : "0"); }
    void setDropDownValue(const QString &key, int value) override { calls << key + "#" + QString::number(value); }
    void setFloatValue(const QString &key, float v) override { calls << key + "~" + QString::number(v); }
    void setStringValue(const QString &key, const QString &t) override { calls << key + "'" + t; }
};

int typeFlag(int type)
{
    return type == 1 ? 254 : (type == 8 || type == 1000 ? 2 : type);
}

class PanelOptionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QSettingsVmo().clear();
        store.createDefaults();
        for (int i = 0; i < 6; ++i) {
            intensity[i] = 64;
            update[i] = true;
        }
    }

    // The one option side of the fixture, over the layout count given.
    PanelOptions &options(int layoutCount)
    {
        layout.layoutCount = layoutCount;
        return m_options;
    }
    void put(const char *quad, const char *key, const QVariant &v)
    {
        store.setScopeValue(QString::fromLatin1(key), v, quad[0] - '0', quad[1] - '0');
    }

    QuadrantStore store{[](int c, int r) { return c >= 0 && c <= 2 && r >= 0 && r <= 1; }};
    struct Layout : PanelLayoutSource {
        explicit Layout(const QuadrantStore &s) : quadrants(s) {}
        const QuadrantStore *store() const override { return &quadrants; }
        int count() const override { return layoutCount; }
        const QuadrantStore &quadrants;
        int layoutCount = 0;
    } layout{store};
    RecordingView view;
    Mirror hidden, config;
    PanelDrawState state;
    uint32_t (&type)[6] = state.type;
    uint32_t (&flags)[6] = state.flags;
    uint32_t (&intensity)[6] = state.intensity;
    bool (&update)[6] = state.update;
    int &count = state.displayCount;

private:
    PanelOptions m_options{state, view, layout, typeFlag, &hidden, &config};
};

} // namespace

TEST_F(PanelOptionsTest, RebuildFromSixToThreeBuildsFourPanelsInOrder)
{
    options(6).checkDisplayCount();
    view.calls.clear();
    options(3).checkDisplayCount();
    EXPECT_EQ(count, 3);
    const QStringList infos = view.starting("info");
    ASSERT_EQ(infos.size(), 4);
    EXPECT_TRUE(infos[0].startsWith("info 0 00 type 1 "));
    EXPECT_TRUE(infos[1].startsWith("info 1 10 type 7 "));
    EXPECT_TRUE(infos[2].startsWith("info 2 20 type 2 "));
    EXPECT_TRUE(infos[3].startsWith("info 3 11 type 4 ")) << infos[3].toStdString();
    EXPECT_EQ(view.calls.first(), "count 3");
    EXPECT_EQ(view.calls.last(), "graticules");
    // Equal counts: nothing at all.
    view.calls.clear();
    options(3).checkDisplayCount();
    EXPECT_TRUE(view.calls.isEmpty());
}

TEST_F(PanelOptionsTest, BothRoadsComposeTheSameWord)
{
    const struct {
        const char *quad;
        int type;
        QVector<QPair<const char *, QVariant>> stored;
    } cases[] = {
        {"21", 6, {{"rgbhistogram", true}, {"histotype", 4}, {"hsv", false}, {"spectra", true}, {"overlap", true}}},
        {"20", 2, {{"lowpass", true}, {"graticule", false}}},
        {"01", 19, {{"transient", 1}, {"audtscale", 4}}},
        {"11", 132, {{"amplog", true}, {"scalerlog", true}}},
        {"10", 31, {{"synctone", storedWord(0x80000000u)}, {"syncpattern", storedWord(0x23000000)}, {"graticule", false}}},
        {"00", 128, {{"audspecscale", storedWord(0x2000)}, {"audspecstereo", true}}},
    };
    for (const auto &c : cases) {
        SetUp();
        count = 0;
        put(c.quad, "type", c.type);
        for (const auto &kv : c.stored)
            put(c.quad, kv.first, kv.second);
        options(6).checkDisplayCount();
        const int panel = panelOfQuadrant(6, c.quad[0] - '0', c.quad[1] - '0');
        const uint32_t rebuilt = flags[panel];
        flags[panel] = 0x5A5A5A5A;
        ASSERT_TRUE(options(6).showQuadrant(c.quad[0] - '0', c.quad[1] - '0', PanelOptions::Show::Stored));
        EXPECT_EQ(flags[panel], rebuilt) << c.quad;
    }
}

// Each row of the option catalogue reaches its own bit by its stored key, by
// each of its menu items and by each of its HTTP names, both ways: a reader
// that took the wrong column, treated an inverted bit as a plain one, or left
// out a row's second menu item or name, would miss. The view rows reach their
// view switch and replay effect the same ways.
// Every HTTP name answers the option's first menu item, as a Bool setting.
static void expectBoolSettings(const OptionWords &words, const OptionMenus &menus)
{
    for (const char *word : words) {
        const http::SettingKey *setting = http::findWholeWord(http::settingKeys(), word);
        ASSERT_NE(setting, nullptr) << word;
        EXPECT_STREQ(setting->word, word);
        EXPECT_EQ(setting->item, menus.first()) << word;
        EXPECT_EQ(setting->kind, http::SettingKind::Bool) << word;
    }
}

// The draw-flag bit of every on/off option key, written out from the
// draw-flag tables (not taken from the catalogue, which is what is tested):
// the mask and whether the bit is set when the option is off.
struct TableBit {
    const char *key;
    uint32_t mask;
    bool setWhenOff;
};
const TableBit kTableBits[] = {
    {"graticule", 0x80000000u, true},
    // Vector.
    {"lumastick", 0x10000000u, true}, {"anglemarker", 0x08000000u, true}, {"skintone", 0x04000000u, true},
    {"marks100", 0x02000000u, true}, {"marks75", 0x01000000u, true}, {"connect", 0x00400000u, false},
    {"lowpass", 0x00200000u, false}, {"8bitprocessing", 0x00080000u, false}, {"color", 0x00000004u, false},
    // Waveform.
    {"overlay", 0x40000000u, false}, {"showparade", 0x20000000u, false}, {"fullscale", 0x01000000u, false},
    {"st2084", 0x00100000u, false}, {"onlyluma", 0x00000002u, false}, {"scopewhite", 0x00000001u, false},
    // Histogram.
    {"overlap", 0x80000000u, false}, {"rgbhistogram", 0x40000000u, false}, {"hsv", 0x10000000u, false},
    {"spectra", 0x08000000u, false}, {"showcurve", 0x00000010u, false},
    // Chromaticity.
    {"triangle601", 0x01000000u, false}, {"triangle709", 0x02000000u, false}, {"triangle2020", 0x04000000u, false},
    {"trianglep3", 0x08000000u, false}, {"triangle_ACESAP0", 0x00400000u, false},
    {"triangle_ACESAP1", 0x00000100u, false}, {"triangle_ARRIWIDEGAMUT3", 0x00000200u, false},
    {"triangle_BMDWIDEGAMUT5", 0x00001000u, false}, {"triangle_DAVINCIWIDEGAMUT", 0x00002000u, false},
    {"triangle_CANONCINEMAGAMUT", 0x00004000u, false}, {"triangle_VGAMUT", 0x00008000u, false},
    {"triangle_REDWIDEGAMUTRGB", 0x00010000u, false}, {"triangle_SGAMUT", 0x00020000u, false},
    {"triangle_PROPHOTORGB", 0x00040000u, false}, {"triangle_ADOBERGB", 0x00080000u, false},
    {"invertchromacity", 0x00100000u, false}, {"blackchromacity", 0x00200000u, true},
    // Audio meters, A/V sync, audio spectrum.
    {"transient", 0x00000008u, false}, {"syncreadqr", 0x00000004u, false}, {"syncshowpos", 0x00000002u, true},
    {"syncposprc", 0x00000001u, true}, {"audspecshowres", 0x00010000u, false},
};

const TableBit *tableBit(const char *key)
{
    for (const TableBit &b : kTableBits)
        if (std::strcmp(b.key, key) == 0)
            return &b;
    return nullptr;
}

TEST_F(PanelOptionsTest, CatalogueRowsReachTheirBitByStoreMenuAndHttp)
{
    const struct {
        const char *key;
        OptionKind kind;
        uint32_t bits;
        OptionTypes types;
        OptionTypes quiet;
        OptionMenus menus;
        OptionWords http;
    } rows[] = {
#define VIREMO_ROW(slot, key, label, control, kind, bits, types, quiet, menus, http, ...) \
    {key, OptionKind::kind, bits, types, quiet, menus, http},
        VIREMO_ALL_OPTIONS(VIREMO_ROW)
#undef VIREMO_ROW
    };
    // Every bit of the tables has its row, and no row is without its bit.
    for (const TableBit &b : kTableBits)
        EXPECT_TRUE(std::any_of(std::begin(rows), std::end(rows),
                                [&b](const auto &row) { return std::strcmp(row.key, b.key) == 0; }))
            << b.key;
    const int panel = panelOfQuadrant(6, 1, 0);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        const TableBit *table = tableBit(row.key);
        ASSERT_NE(table, nullptr) << "a row whose bit the tables do not give";
        EXPECT_EQ(row.bits, table->mask);
        EXPECT_EQ(row.kind == OptionKind::Inverted, table->setWhenOff);
        const uint32_t mask = table->mask;
        expectBoolSettings(row.http, row.menus);
        // Every type that replays the key, mirrored or not.
        std::vector<uint32_t> types(row.types.begin(), row.types.end());
        types.insert(types.end(), row.quiet.begin(), row.quiet.end());
        ASSERT_FALSE(types.empty());
        for (const bool on : {true, false}) {
            const uint32_t expected = on != table->setWhenOff ? mask : 0;
            for (const uint32_t type : types) {
                SetUp();
                count = 0;
                put("10", "type", int(type));
                // The other rows stored the other way; an overlay stored on
                // would turn the parade on as well, so it stays off.
                for (const auto &other : rows)
                    put("10", other.key, other.kind == OptionKind::Overlay ? false : !on);
                put("10", row.key, on);
                // A histogram's stored type, replayed after its flags, sets
                // the RGB and luma bits again: it is stored to agree.
                if (type == DT_HISTOGRAM)
                    put("10", "histotype", histogramType(expected));
                options(6).checkDisplayCount();
                EXPECT_EQ(flags[panel] & mask, expected) << "stored " << on << " type " << type;
            }
            for (const uint32_t item : row.menus) {
                flags[panel] = on ? 0 : ~0u;
                EXPECT_EQ(options(6).menuValueBool(item, 1, 0, on), on) << item;
                EXPECT_EQ(flags[panel] & mask, expected) << "menu " << item << " " << on;
                EXPECT_EQ(flags[panel] & ~mask, on ? 0 : ~mask) << "menu " << item << " " << on;
            }
        }
    }

    const struct {
        const char *key;
        ViewSwitch view;
        OptionReplay::Effect effect;
        uint32_t menu;
        const char *http;
    } views[] = {
#define VIREMO_VIEW(slot, signal, key, label, control, view, menu, http, ...) \
    {key, ViewSwitch::view, OptionReplay::Effect::view, menu, http},
        VIREMO_VIEW_OPTIONS(VIREMO_VIEW)
#undef VIREMO_VIEW
    };
    // The view takes a switch set for the quadrant that shows the picture.
    put("10", "type", DT_PICTURE);
    count = 0;
    options(6).checkDisplayCount();
    for (const auto &row : views) {
        SCOPED_TRACE(row.key);
        const http::SettingKey *setting = http::findWholeWord(http::settingKeys(), row.http);
        ASSERT_NE(setting, nullptr);
        EXPECT_EQ(setting->item, row.menu);
        for (const bool on : {true, false}) {
            for (const uint32_t type : {uint32_t(DT_PICTURE), uint32_t(DT_PICTURE_VIEW)}) {
                uint32_t word = 0;
                const OptionReplay::Step step = OptionReplay::replayOption(type, row.key, on, word);
                EXPECT_TRUE(step.applied);
                EXPECT_EQ(step.effect, row.effect);
            }
            EXPECT_EQ(options(6).menuValueBool(row.menu, 1, 0, on), on);
            EXPECT_EQ(view.switches[int(row.view)], on);
        }
    }

    // A view switch that is never stored: no stored key, no replay, no HTTP
    // setting; its menu item switches the view.
    const struct {
        const char *key;
        ViewSwitch view;
        uint32_t menu;
    } unstored[] = {
#define VIREMO_VIEW(slot, signal, key, label, control, view, menu, ...) {key, ViewSwitch::view, menu},
        VIREMO_UNSTORED_VIEW_OPTIONS(VIREMO_VIEW)
#undef VIREMO_VIEW
    };
    for (const auto &row : unstored) {
        SCOPED_TRACE(row.key);
        EXPECT_FALSE(QuadrantStore::allItems().contains(QLatin1String(row.key)));
        EXPECT_EQ(http::findWholeWord(http::settingKeys(), row.key), nullptr);
        uint32_t word = 0;
        EXPECT_FALSE(OptionReplay::replayOption(DT_PICTURE, row.key, true, word).applied);
        for (const bool on : {true, false}) {
            EXPECT_EQ(options(6).menuValueBool(row.menu, 1, 0, on), on);
            EXPECT_EQ(view.switches[int(row.view)], on);
        }
    }

    // A radio group's member: stored on, it stores the group's other members
    // off and replays as the group's one member; its menu items set it alone.
    const struct {
        const char *key;
        uint32_t group;
        uint32_t bit;
        uint32_t type;
        OptionMenus menus;
        OptionWords http;
    } members[] = {
#define VIREMO_MEMBER(slot, key, group, bit, type, control, button, menus, http, ...) \
    {key, group, bit, type, menus, http},
        VIREMO_GROUP_OPTIONS(VIREMO_MEMBER)
#undef VIREMO_MEMBER
    };
    for (const auto &member : members) {
        SCOPED_TRACE(member.key);
        expectBoolSettings(member.http, member.menus);
        SetUp();
        count = 0;
        put("10", "type", int(member.type));
        // Every other member of the group stored on first, then this one.
        for (const auto &other : members)
            if (other.group == member.group && other.type == member.type)
                put("10", other.key, true);
        put("10", member.key, true);
        for (const auto &other : members) {
            if (other.group == member.group && other.type == member.type) {
                EXPECT_EQ(QSettingsVmo().value(QStringLiteral("quadrants/quad10/") + other.key).toBool(),
                          std::string(other.key) == member.key)
                    << other.key;
            }
        }
        options(6).checkDisplayCount();
        EXPECT_EQ(flags[panel] & member.group, member.bit);
        for (const uint32_t item : member.menus) {
            flags[panel] = ~0u;
            EXPECT_TRUE(options(6).menuValueBool(item, 1, 0, true)) << item;
            EXPECT_EQ(flags[panel], ~member.group | member.bit) << item;
        }
    }

    // A group's number item (and its HTTP Int setting) chooses the member at
    // a place and answers the place; a place past either end clears the group.
    const struct {
        uint32_t type;
        uint32_t group;
        uint32_t item;
        const char *http;
    } groups[] = {
#define VIREMO_GROUP(type, group, menu, http) {type, group, menu, http},
        VIREMO_OPTION_GROUPS(VIREMO_GROUP)
#undef VIREMO_GROUP
    };
    for (const auto &group : groups) {
        SCOPED_TRACE(group.http);
        const http::SettingKey *setting = http::findWholeWord(http::settingKeys(), group.http);
        ASSERT_NE(setting, nullptr);
        EXPECT_EQ(setting->item, group.item);
        EXPECT_EQ(setting->kind, http::SettingKind::Int);
        std::vector<uint32_t> bits;
        for (const auto &member : members)
            if (member.type == group.type && member.group == group.group)
                bits.push_back(member.bit);
        ASSERT_GE(bits.size(), 2u);
        for (int place = 0; place < int(bits.size()); ++place) {
            flags[panel] = ~0u;
            EXPECT_EQ(options(6).menuValueInt(group.item, 1, 0, place), place);
            EXPECT_EQ(flags[panel], ~group.group | bits[size_t(place)]) << place;
        }
        for (const int place : {-1, int(bits.size())}) {
            flags[panel] = ~0u;
            options(6).menuValueInt(group.item, 1, 0, place);
            EXPECT_EQ(flags[panel], ~group.group) << place;
        }
    }

    // An option's number item (an HTTP Int setting): any number but 0 sets
    // the option on; it answers the option's state as 1 or 0, as it is set.
    const struct {
        const char *key;
        uint32_t item;
        const char *http;
    } numbers[] = {
#define VIREMO_NUMBER(key, menu, http) {key, menu, http},
        VIREMO_OPTION_NUMBERS(VIREMO_NUMBER)
#undef VIREMO_NUMBER
    };
    for (const auto &number : numbers) {
        SCOPED_TRACE(number.key);
        const auto row = std::find_if(std::begin(rows), std::end(rows),
                                      [&](const auto &r) { return std::string(r.key) == number.key; });
        ASSERT_NE(row, std::end(rows));
        const http::SettingKey *setting = http::findWholeWord(http::settingKeys(), number.http);
        ASSERT_NE(setting, nullptr);
        EXPECT_EQ(setting->item, number.item);
        EXPECT_EQ(setting->kind, http::SettingKind::Int);
        const bool inverted = row->kind == OptionKind::Inverted;
        for (const int value : {1, 0, -3}) {
            const bool on = value != 0;
            for (const uint32_t before : {0u, ~0u}) {
                flags[panel] = before;
                const uint32_t bit = on != inverted ? row->bits : 0;
                EXPECT_EQ(options(6).menuValueInt(number.item, 1, 0, value), int(on)) << value;
                EXPECT_EQ(flags[panel], (before & ~row->bits) | bit) << value;
            }
        }
    }
}

// A field: its stored value replays into the field of each type that replays
// it (the stored value shifted into place), its number item sets the field
// from a number and answers from the word, and its HTTP name is that item's
// Int setting. The audio pair is no field of the word: its item reaches the
// view.
TEST_F(PanelOptionsTest, FieldRowsReachTheirFieldByStoreMenuAndHttp)
{
    const struct {
        const char *key;
        FieldKind kind;
        uint32_t field;
        int shift;
        OptionTypes types;
        OptionTypes quiet;
        FieldItem number;
        QVariant on;
    } rows[] = {
#define VIREMO_FIELD(slot, key, kind, control, field, shift, graticule, types, quiet, load, config, number, on, ...) \
    {key, FieldKind::kind, field, shift, types, quiet, number, QVariant(on)},
        VIREMO_FIELD_OPTIONS(VIREMO_FIELD)
#undef VIREMO_FIELD
    };
    const int panel = panelOfQuadrant(6, 1, 0);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(QuadrantStore::defaultOf(QString::fromLatin1(row.key)), row.on);
        // A number item has an HTTP setting (the capture unit has neither).
        ASSERT_EQ(row.number.item != 0, row.number.http != nullptr);
        if (row.number.http) {
            const http::SettingKey *setting = http::findWholeWord(http::settingKeys(), row.number.http);
            ASSERT_NE(setting, nullptr);
            EXPECT_STREQ(setting->word, row.number.http);
            EXPECT_EQ(setting->item, row.number.item);
            EXPECT_EQ(setting->kind, http::SettingKind::Int);
        }
        if (row.kind == FieldKind::AudioPair) {
            view.calls.clear();
            EXPECT_EQ(options(6).menuValueInt(row.number.item, 1, 0, 3), 3);
            EXPECT_EQ(view.calls, QStringList{"audiomon 3"});
            continue;
        }
        // The field's lowest bit and its whole mask, each stored and replayed
        // in every type that replays the key, over a word of the other bits.
        const uint32_t low = row.field & (~row.field + 1);
        std::vector<uint32_t> types(row.types.begin(), row.types.end());
        types.insert(types.end(), row.quiet.begin(), row.quiet.end());
        ASSERT_FALSE(types.empty());
        for (const uint32_t value : {low, row.field}) {
            for (const uint32_t type : types) {
                SetUp();
                count = 0;
                put("10", "type", int(type));
                put("10", row.key, storedWord(value >> row.shift));
                options(6).checkDisplayCount();
                // A stored sync pattern that names no pattern replays as the default one.
                const bool noPattern = std::strcmp(row.key, "syncpattern") == 0 && !isSyncPatternWord(value);
                const uint32_t expected = noPattern ? uint32_t(row.on.toLongLong()) : value;
                EXPECT_EQ(flags[panel] & row.field, expected) << "stored " << value << " type " << type;
            }
        }
        if (row.number.item == 0)
            continue;
        // The number item: a number whose field value is the lowest bit (a
        // flag item's: its flag) sets that alone, and the item answers the
        // number it was set with.
        const uint32_t target = row.number.flag ? row.number.flag : low;
        int number = row.number.flag ? 1 : int(low >> row.number.in);
        for (int code = 0; code < row.number.codeCount; ++code)
            if (row.number.fieldValue(code) == target)
                number = code;
        ASSERT_EQ(row.number.fieldValue(number), target);
        // (A number none of the item's entries sets answers as the default.)
        const int answered = row.number.range.holds(number)
                                 ? number
                                 : row.number.answer(uint32_t(row.on.toLongLong()) << row.shift, row.field);
        for (const uint32_t before : {0u, ~row.field}) {
            flags[panel] = before;
            EXPECT_EQ(options(6).menuValueInt(row.number.item, 1, 0, number), answered);
            EXPECT_EQ(flags[panel] & row.field, target);
            // Nothing else changes, but the surround display's layout.
            if (row.field != DF_METER_VTYPE) {
                EXPECT_EQ(flags[panel] & ~row.field, before & ~row.field);
            }
        }
        // A number past a coded item's end clears the field or leaves it.
        if (row.number.codes) {
            flags[panel] = ~0u;
            options(6).menuValueInt(row.number.item, 1, 0, row.number.codeCount);
            EXPECT_EQ(flags[panel], row.number.pastEnd == PastEnd::Keeps ? ~0u : ~row.field);
        }
    }
}

// The marks' one value shows one mark and hides the other: stored and
// replayed, by its menu items and by its HTTP name; a word with both marks
// shown answers on.
TEST_F(PanelOptionsTest, MarksRowsReachTheirBitsByStoreMenuAndHttp)
{
    const struct {
        const char *key;
        uint32_t type;
        uint32_t hundredOff;
        uint32_t otherOff;
        OptionMenus menus;
        OptionWords http;
        bool on;
    } rows[] = {
#define VIREMO_MARKS(slot, key, control, type, hundredOff, otherOff, menus, http, on, ...) \
    {key, type, hundredOff, otherOff, menus, http, on},
        VIREMO_MARKS_OPTIONS(VIREMO_MARKS)
#undef VIREMO_MARKS
    };
    const int panel = panelOfQuadrant(6, 1, 0);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(QuadrantStore::defaultOf(QString::fromLatin1(row.key)), QVariant(row.on));
        expectBoolSettings(row.http, row.menus);
        ASSERT_GT(row.menus.size, 0);
        // The two bits are the vectorscope's marks boxes' (the Scope Config
        // window shows the choice through their slots).
        EXPECT_EQ(row.hundredOff, optionFlag("marks100").bits);
        EXPECT_EQ(row.otherOff, optionFlag("marks75").bits);
        const uint32_t both = row.hundredOff | row.otherOff;
        for (const bool on : {true, false}) {
            const uint32_t expected = on ? row.otherOff : row.hundredOff;
            SetUp();
            count = 0;
            put("10", "type", int(row.type));
            put("10", row.key, on);
            options(6).checkDisplayCount();
            EXPECT_EQ(flags[panel] & both, expected) << "stored " << on;
            for (const uint32_t item : row.menus) {
                const uint32_t before = ~both | (both & ~expected);
                flags[panel] = before;
                EXPECT_EQ(options(6).menuValueBool(item, 1, 0, on), on) << item;
                EXPECT_EQ(flags[panel], (before & ~both) | expected) << "menu " << item << " " << on;
            }
        }
        flags[panel] = ~both;
        const uint32_t query = 0x40000000;
        EXPECT_TRUE(options(6).menuValueBool(row.menus.first() | query, 1, 0, false));
        EXPECT_EQ(flags[panel], ~both);
    }
}

// The histogram's type: each number stored and replayed, and by its number
// item, sets the type's flags; its HTTP name is the item's Int setting; a new
// panel takes the preset, the store no default.
TEST_F(PanelOptionsTest, TypeRowsReachTheirFlagsByStoreMenuAndHttp)
{
    const struct {
        const char *key;
        uint32_t type;
        uint32_t menu;
        const char *http;
        int preset;
    } rows[] = {
#define VIREMO_TYPE(slot, key, control, type, menu, http, preset, ...) {key, type, menu, http, preset},
        VIREMO_TYPE_OPTIONS(VIREMO_TYPE)
#undef VIREMO_TYPE
    };
    const int panel = panelOfQuadrant(6, 1, 0);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_TRUE(QuadrantStore::allItems().contains(QLatin1String(row.key)));
        EXPECT_FALSE(QuadrantStore::defaultOf(QString::fromLatin1(row.key)).isValid());
        const QPair<QString, QVariant> preset(QString::fromLatin1(row.key), row.preset);
        EXPECT_TRUE(QuadrantStore::typePresets(int(row.type)).contains(preset));
        const http::SettingKey *setting = http::findWholeWord(http::settingKeys(), row.http);
        ASSERT_NE(setting, nullptr);
        EXPECT_STREQ(setting->word, row.http);
        EXPECT_EQ(setting->item, row.menu);
        EXPECT_EQ(setting->kind, http::SettingKind::Int);
        const uint32_t typeFlags = DF_RGB_HISTOGRAM | DF_ONLY_LUMA | DF_HSV | DF_SPECTRA;
        for (int number = 0; number <= 4; ++number) {
            SetUp();
            count = 0;
            put("10", "type", int(row.type));
            put("10", row.key, number);
            // The H/S flag, stored after the type, is replayed over it: it is
            // stored to agree.
            put("10", "hsv", (withHistogramType(0, number) & DF_HSV) != 0);
            options(6).checkDisplayCount();
            EXPECT_EQ(flags[panel] & typeFlags, withHistogramType(0, number) & typeFlags) << "stored " << number;
            flags[panel] = 0;
            EXPECT_EQ(options(6).menuValueInt(row.menu, 1, 0, number), number);
            EXPECT_EQ(flags[panel], withHistogramType(0, number)) << "menu " << number;
        }
    }
}

// Options only the Scope Config window's slot reaches: no listed key, replay
// or HTTP setting names them; a flag's main-window slot sets its bit alone.
TEST_F(PanelOptionsTest, SlotRowsSetTheirBitAndAreNotListed)
{
    const char *const slotOnly[] = {
#define VIREMO_SLOT(slot, key, ...) key,
        VIREMO_SLOT_OPTIONS(VIREMO_SLOT) VIREMO_TARGET_OPTIONS(VIREMO_SLOT)
#undef VIREMO_SLOT
    };
    for (const char *key : slotOnly) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(QuadrantStore::allItems().contains(QLatin1String(key)));
        EXPECT_EQ(http::findWholeWord(http::settingKeys(), key), nullptr);
        for (const uint32_t type : {DT_WAVE, DT_HISTOGRAM}) {
            uint32_t word = 0;
            EXPECT_FALSE(OptionReplay::replayOption(type, key, true, word).applied) << type;
        }
    }
    const struct {
        const char *key;
        uint32_t bits;
    } rows[] = {
#define VIREMO_SLOT(slot, key, bits) {key, bits},
        VIREMO_SLOT_OPTIONS(VIREMO_SLOT)
#undef VIREMO_SLOT
    };
    const int panel = panelOfQuadrant(6, 1, 0);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        for (const uint32_t before : {0u, ~0u}) {
            flags[panel] = before;
            options(6).setShowIllegal(1, 0, before == 0);
            EXPECT_EQ(flags[panel], before ^ row.bits);
        }
    }
}

// A quadrant's stored values: every key once, the type first; each default
// belongs to a stored key.
TEST_F(PanelOptionsTest, StoredKeysAreUniqueAndDefaultsBelongToThem)
{
    const QStringList &items = QuadrantStore::allItems();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.first(), "type");
    EXPECT_EQ(QSet<QString>(items.begin(), items.end()).size(), items.size());
    for (const auto &entry : QuadrantStore::defaults()) {
        EXPECT_TRUE(items.contains(entry.first)) << entry.first.toStdString();
        EXPECT_EQ(QuadrantStore::defaultOf(entry.first), entry.second) << entry.first.toStdString();
    }
}

TEST_F(PanelOptionsTest, ShowSlotOnAQuadrantTheLayoutHidesLogsAndChangesNothing)
{
    options(4).checkDisplayCount();
    view.calls.clear();
    const uint32_t before[6] = {type[0], type[1], type[2], type[3], type[4], type[5]};
    EXPECT_FALSE(options(4).showQuadrant(2, 1, PanelOptions::Show::Stored));
    EXPECT_TRUE(view.calls.isEmpty());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(type[i], before[i]);
}

TEST_F(PanelOptionsTest, ShowSlotsMapTypesAndAQuadrantWithoutTypeStops)
{
    options(6).checkDisplayCount();
    EXPECT_EQ(type[0], 1u); // the rebuild keeps Picture as 1
    options(6).showQuadrant(0, 0, PanelOptions::Show::Picture);
    EXPECT_EQ(type[0], 254u);
    put("10", "type", 8);
    options(6).showQuadrant(1, 0, PanelOptions::Show::Stored);
    EXPECT_EQ(type[1], 2u);
    {
        QSettingsVmo settings;
        settings.remove("quadrants/quad20/type");
    }
    view.calls.clear();
    EXPECT_TRUE(options(6).showQuadrant(2, 0, PanelOptions::Show::Stored));
    EXPECT_TRUE(view.calls.isEmpty());
}

TEST_F(PanelOptionsTest, SetTypeMirrorsAppliedValuesIntoTheHiddenPanel)
{
    options(6).checkDisplayCount();
    put("10", "type", 31);
    options(6).showQuadrant(1, 0, PanelOptions::Show::Stored);
    EXPECT_TRUE(hidden.calls.contains("syncpattern#" + QString::number(0x3000000)));
    EXPECT_TRUE(hidden.calls.contains("syncsrcclock'pool.ntp.org"));
    EXPECT_TRUE(hidden.calls.contains("synccapturevalue~0"));
    EXPECT_FALSE(hidden.calls.filter("transient").size());
    // Quality record, data mode off and the panel's graticule follow.
    EXPECT_EQ(view.calls.last(), "graticule 1");
    EXPECT_TRUE(view.calls.contains("datamode 0"));
}

TEST_F(PanelOptionsTest, HandlersChangeTheRightPanelAndOnlyShownOnes)
{
    const struct {
        int layout;
        int column, row;
        int panel; // -1: nothing changes
    } cases[] = {{6, 0, 1, 3}, {4, 0, 1, 2}, {2, 0, 1, -1}, {1, 2, 1, 0}};
    for (const auto &c : cases) {
        SetUp();
        count = 0;
        for (uint32_t &f : flags)
            f = 0;
        options(c.layout).checkDisplayCount();
        for (uint32_t &f : flags)
            f = 0;
        view.calls.clear();
        options(c.layout).setInverted(c.column, c.row, DF_GRATICULE_OFF, false);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(flags[i], i == c.panel ? DF_GRATICULE_OFF : 0u) << c.layout << " panel " << i;
        EXPECT_EQ(view.calls.size(), c.panel < 0 ? 0 : 1);
    }
}

TEST_F(PanelOptionsTest, ParadeOffUnticksOverlayAndOverlayOnTicksParade)
{
    options(6).checkDisplayCount();
    flags[4] = 0;
    options(6).setOverlay(1, 1, true);
    EXPECT_EQ(flags[4], DF_OVERLAY | DF_PARADE);
    EXPECT_EQ(config.calls, QStringList{"showparade=1"});
    options(6).setParade(1, 1, false);
    EXPECT_EQ(flags[4] & DF_PARADE, 0u);
    EXPECT_TRUE(config.calls.contains("overlay=0"));
}

TEST_F(PanelOptionsTest, UpdateFlagOffStoresTheWordWithoutSending)
{
    options(6).checkDisplayCount();
    update[2] = false;
    view.calls.clear();
    options(6).setFlag(2, 0, DF_COLOR, true);
    EXPECT_EQ(view.calls, QStringList{QStringLiteral("flags 2 %1 0").arg(flags[2], 0, 16)});
}

TEST_F(PanelOptionsTest, HistogramTargetClearsByWhatTheBoardHolds)
{
    options(6).checkDisplayCount();
    const struct {
        unsigned held;
        uint32_t before, value, after;
    } cases[] = {{0x10000, 0x30000, 0x40000, 0x60000},
                 {0x20000, 0x70000, 0x10000, 0x50000},
                 {0x40000, 0x70000, 0, 0x30000},
                 {0, 0x70000, 0x20000, 0x20000}};
    for (const auto &c : cases) {
        view.heldFlags = c.held;
        flags[5] = c.before;
        options(6).setHistoTarget(2, 1, c.value);
        EXPECT_EQ(flags[5], c.after) << c.held;
    }
}

// The target row's rules for held bits of several rules: the first rule
// whose bit the board holds decides, and the white line's rule clears the
// black one too; bits outside the field match no rule.
TEST(HistogramTargetRow, FirstHeldBitDecidesWhatIsCleared)
{
    const struct {
        uint32_t held, clears;
    } cases[] = {{0x30000, 0x10000}, {0x50000, 0x10000}, {0x60000, 0x30000},
                 {0x20000, 0x30000}, {0x80000, 0x70000}, {0, 0x70000}};
    for (const auto &c : cases) {
#define VIREMO_TARGET(slot, key, field, rules) \
    EXPECT_EQ(targetClears(rules, field, c.held), c.clears) << std::hex << c.held;
        VIREMO_TARGET_OPTIONS(VIREMO_TARGET)
#undef VIREMO_TARGET
    }
}

// Each number item answers in the numbering it is set in (a coded item the
// place of its code, a shifted field its number, the spectrum's window and
// scale their codes, the monitored pair the pair set).
TEST_F(PanelOptionsTest, MenuValuesAgainstTheWord)
{
    options(6).checkDisplayCount();
    const uint32_t Q = 0x40000000;
    const struct {
        uint32_t id;
        int value;
        uint32_t wordBefore;
        uint32_t wordAfter;
        int answer;
    } ints[] = {
        {309, 1, 0, 0x700, 1},
        {2101, 3, 0, 0x01000000, 3},
        {1601, 2, 0, 0x20000000 | 102, 2},
        {1602, 102, 0, 102, 102},
        {1602 | Q, -1, 103, 103, 103},
        {1003, 0, 0x04000000, 0, 0},
        {1003 | Q, -1, 0x02000000, 0x02000000, 2},
        {301, 2, 0, 0x10000000, 2},
        {501, 4, DF_SPECTRA, DF_HSV | DF_ONLY_LUMA, 4},
        {2102, 1, 0, 0x80000000u, 1},
        {2105, 0, 0, DF_SYNC_POS_ABSOLUTE, 0},
        {1603, 3, 0, 0x300, 3},
        {306, 1, 0, 0x02000000, 1},
        {1501, 4, 0, 4, 4},
        {1301, 0x03000000, 0, 0x03000000, 0x03000000},
        // 3 is no window's code: it clears the field, which answers as the
        // default window (a number the setting takes).
        {1301, 3, 0, 0, 0x03000000},
        {1308, 0x2000, 0, 0x2000, 0x2000},
        {1309, 0x300, 0, 0x300, 0x300},
        {1302, 2, 0, 0, 2},
        {2103, 17, 0, 0, 17},
        {2104, -5, 0, 0, -5},
        {2103 | Q, -1, 0, 0, 17},
        {2104 | Q, -1, 0, 0, -5},
        {7777, 1, 0, 0, 0},
    };
    for (const auto &c : ints) {
        flags[0] = c.wordBefore;
        EXPECT_EQ(options(6).menuValueInt(c.id, 0, 0, c.value), c.answer) << c.id;
        EXPECT_EQ(flags[0], c.wordAfter) << c.id;
    }
    const struct {
        uint32_t id;
        bool value;
        uint32_t wordBefore, wordAfter;
        bool answer;
    } bools[] = {
        {201 | Q, true, DF_GRATICULE_OFF, DF_GRATICULE_OFF, false},
        {201, false, 0, DF_GRATICULE_OFF, false},
        {201, true, DF_GRATICULE_OFF, 0, true},
        {0x10000000 | 302, true, 0, DF_PARADE, true},
        {0x400000, true, 0, 0, false},
        {1102, true, DF_POLAR, DF_LISSAJOUS, true},
        {1401, true, 0, DF_MARKS75_OFF, true},
        {1401, false, 0, DF_MARKS100_OFF, false},
        {1401 | Q, false, 0, 0, true},
    };
    for (const auto &c : bools) {
        flags[0] = c.wordBefore;
        EXPECT_EQ(options(6).menuValueBool(c.id, 0, 0, c.value), c.answer) << c.id;
        EXPECT_EQ(flags[0], c.wordAfter) << c.id;
    }
    // A quadrant the layout does not show answers 0.
    EXPECT_EQ(options(2).menuValueInt(3 | Q, 2, 1, -1), 0);
    EXPECT_EQ(options(2).menuValueInt(2103, 2, 1, 9), 0);
    EXPECT_EQ(options(6).menuValueInt(2103 | Q, 2, 1, -1), 50) << "the hidden quadrant's position is kept";
    EXPECT_EQ(options(6).menuValueInt(3 | Q, 1, 1, -1), int(intensity[4]));
}

// The set-up's PQ transfer turns the PQ scale on in the waveform panels
// shown, stored as its box stores it, and the SDR one off again; the other
// panels and the word's other bits keep theirs.
TEST_F(PanelOptionsTest, PqTransferSetsTheScaleOfEveryShownWaveform)
{
    options(6).checkDisplayCount();
    const uint32_t types[6] = {DT_WAVE, DT_VECTOR, DT_WAVE_RGB, DT_WAVE, DT_CHROMATICITY, DT_HISTOGRAM};
    for (int i = 0; i < 6; ++i) {
        type[i] = types[i];
        flags[i] = DF_ONLY_LUMA;
    }
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        EXPECT_EQ(options(6).choosePqScale(on).size(), 2u);
        for (int i = 0; i < 6; ++i) {
            const bool wave = types[i] == DT_WAVE;
            EXPECT_EQ(flags[i], DF_ONLY_LUMA | (wave && on ? DF_ST2084 : 0u)) << "panel " << i;
            int column = 0, row = 0;
            ASSERT_TRUE(quadrantOfPanel(6, i, &column, &row));
            if (wave) {
                EXPECT_EQ(store.scopeValue("st2084", column, row).toBool(), on) << "panel " << i;
            }
        }
    }
}

TEST_F(PanelOptionsTest, LevelGraticulesFollowTheTypeBits)
{
    type[0] = 2;
    type[1] = 19;
    type[2] = 4;
    type[3] = 128;
    type[4] = 0x40000;
    type[5] = 254;
    options(6).refreshLevelGraticules();
    EXPECT_EQ(view.calls, (QStringList{"graticule 1", "graticule 2", "graticule 5"}));
}

TEST_F(PanelOptionsTest, DataViewSavesAndRestoresPanelZero)
{
    type[0] = 2;
    options(6).enterDataView();
    options(6).enterDataView();
    EXPECT_EQ(type[0], 8u);
    EXPECT_TRUE(options(6).leaveDataView());
    EXPECT_EQ(type[0], 2u);
    EXPECT_FALSE(options(6).leaveDataView());
}

TEST_F(PanelOptionsTest, LevelSlidersKeepEveryPanelInItsOwnCell)
{
    const struct {
        int layout;
        QStringList types;
    } cases[] = {
        {6, {"type 0 00 2", "type 1 10 3", "type 2 20 4", "type 3 01 5", "type 4 11 6", "type 5 21 7"}},
        {3, {"type 0 00 2", "type 1 10 3", "type 2 20 4", "type 3 11 5"}},
    };
    for (const auto &c : cases) {
        for (int i = 0; i < 6; ++i)
            type[i] = uint32_t(2 + i);
        count = c.layout;
        view.calls.clear();
        options(c.layout).trackAll(0, 40);
        EXPECT_EQ(view.starting("type"), c.types) << c.layout;
        EXPECT_EQ(view.starting("intensity").size(), c.types.size()) << c.layout;
    }
}

namespace {

// The draw types a panel may hold: every code of the board's numbering and
// the ones beyond it (the picture view, the data view, ...).
std::vector<uint32_t> everyTypeCode()
{
    std::vector<uint32_t> types;
    for (uint32_t t = 1; t <= 40; ++t)
        types.push_back(t);
    for (uint32_t t : {128u, 129u, 130u, 131u, 132u, 0x40000u})
        types.push_back(t);
    return types;
}

} // namespace

// Every HTTP setting with a query, through the menu values as the remote
// calls them: each number the setting takes reads back as it was set, and
// a panel rebuilt from its quadrant's store (which the Scope Config window
// shows) reads it back too, in a scope type that replays the option.
TEST_F(PanelOptionsTest, EverySettingReadsBackAsSetAndFromTheStore)
{
    const std::vector<uint32_t> types = everyTypeCode();
    for (const http::SettingKey &key : http::settingKeys()) {
        // Freeze and line select only answer their state.
        if (!key.query || key.item == 107 || key.item == 108)
            continue;
        SCOPED_TRACE(key.word);
        const OptionRange &range = key.range;
        std::vector<int> numbers(range.values, range.values + range.count);
        if (!range.values)
            numbers = {range.least, range.most, (range.least + range.most + 1) / 2};
        const auto set = [&](int number) {
            if (key.kind == http::SettingKind::Bool)
                return int(options(6).menuValueBool(key.item, 1, 0, number != 0));
            return options(6).menuValueInt(key.item, 1, 0, number);
        };
        const auto get = [&] {
            if (key.kind == http::SettingKind::Bool)
                return int(options(6).menuValueBool(key.item | MVI_QUERY, 1, 0, false));
            return options(6).menuValueInt(key.item | MVI_QUERY, 1, 0, 0);
        };
        for (const int number : numbers) {
            SetUp();
            bool restored = false;
            for (auto t = types.begin(); t != types.end() && !restored; ++t) {
                put("10", "type", int(*t));
                count = 0;
                options(6).checkDisplayCount();
                set(number);
                EXPECT_EQ(get(), number) << "type " << *t;
                count = 0;
                options(6).checkDisplayCount();
                restored = get() == number;
            }
            EXPECT_TRUE(restored) << number << " is not read back from the store in any type";
        }
    }
}

// What a query answers is a number the setting takes, on a panel of every
// type (a panel of another type holds other options in a field's bits, and
// a new quadrant holds only the defaults).
TEST_F(PanelOptionsTest, EveryAnswerIsANumberTheSettingTakes)
{
    const std::vector<uint32_t> types = everyTypeCode();
    for (const uint32_t t : types) {
        SetUp();
        put("10", "type", int(t));
        count = 0;
        options(6).checkDisplayCount();
        for (const http::SettingKey &key : http::settingKeys()) {
            if (!key.query)
                continue;
            const int answer = key.kind == http::SettingKind::Bool
                                   ? int(options(6).menuValueBool(key.item | MVI_QUERY, 1, 0, false))
                                   : options(6).menuValueInt(key.item | MVI_QUERY, 1, 0, 0);
            EXPECT_TRUE(key.range.holds(answer)) << key.word << " answers " << answer << " on type " << t;
        }
    }
}

// A view switch set for a quadrant that does not show the picture is that
// quadrant's: a later replay of the picture's panel (a rebuild, a type
// change) leaves it as set, and the picture keeps its own quadrant's.
TEST_F(PanelOptionsTest, AViewSwitchOfAnotherQuadrantSurvivesThePicturesReplay)
{
    constexpr uint32_t kActionSafe = 101;
    put("10", "type", 1);
    put("10", "actionsafe", true);
    put("00", "type", 3);
    count = 0;
    options(6).checkDisplayCount();
    ASSERT_TRUE(view.switches[int(ViewSwitch::ActionSafe)]);
    EXPECT_FALSE(options(6).menuValueBool(kActionSafe, 0, 0, false));
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        count = 0;
        options(6).checkDisplayCount();
        EXPECT_FALSE(options(6).menuValueBool(kActionSafe | MVI_QUERY, 0, 0, false)) << rebuild;
        EXPECT_TRUE(options(6).menuValueBool(kActionSafe | MVI_QUERY, 1, 0, false)) << rebuild;
        EXPECT_TRUE(view.switches[int(ViewSwitch::ActionSafe)]) << rebuild;
    }
    // The quadrant's own picture takes it when the quadrant shows one.
    put("00", "type", 1);
    put("10", "type", 3);
    count = 0;
    options(6).checkDisplayCount();
    EXPECT_FALSE(view.switches[int(ViewSwitch::ActionSafe)]);
}
