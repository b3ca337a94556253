// The draw-flag vocabulary, option words, the quadrant store and the option
// replay, without widgets.
#include "drawflagword.h"
#include "optionreplay.h"
#include "optionword.h"
#include "quadrantstore.h"
#include "settingsvmo.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPoint>

#include <gtest/gtest.h>

#include <cmath>

using namespace DrawFlags;
using OptionReplay::Effect;
using OptionReplay::Push;

namespace {

// Gives each test a new store over cleared settings. raw() and put() go around the store with a
// settings object of their own, so a test can check what was really stored, or plant values
// without the store's rules being applied.
class StoreTest : public testing::Test
{
protected:
    // Runs after the store member is constructed and before the test body, so a test that needs
    // the defaults must call createDefaults() itself.
    void SetUp() override { QSettingsVmo().clear(); }
    // The predicate tells the store which tiles exist: columns 0 to 2 and rows 0 to 1. Column 3 is
    // therefore no tile, which the exclusive-group test relies on.
    QuadrantStore store{[](int c, int r) { return c >= 0 && c <= 2 && r >= 0 && r <= 1; }};

    // path is relative to "quadrants/", as in "quad11/type". A key that was never stored comes
    // back as an invalid QVariant, which is how the tests tell "unset" from a stored false or 0.
    static QVariant raw(const QString &path)
    {
        QSettingsVmo settings;
        return settings.value(QStringLiteral("quadrants/") + path);
    }
    static void put(const QString &path, const QVariant &value)
    {
        QSettingsVmo settings;
        settings.setValue(QStringLiteral("quadrants/") + path, value);
    }
};

} // namespace

// An option word is the low 32 bits of the number, whatever form it was stored in: 0x1234567890
// gives 0x34567890, and 2.9 is cut to 2. Text may have spaces around it, "true" reads as 1, and
// text that is no number gives 0 here, where no default is passed.
TEST(OptionWord, ReadsEveryFormTheSettingsAndPresetsCarry)
{
    const struct {
        QVariant value;
        uint32_t word;
    } cases[] = {
        {QVariant(), 0},
        {QVariant(int32_t(0x80000000u)), 0x80000000u},
        {QVariant(qulonglong(0xFFFFFFFF80000000ull)), 0x80000000u}, // sign-extended 64-bit
        {QVariant(qulonglong(2147483648ull)), 0x80000000u},         // zero-extended pattern
        {QVariant(QStringLiteral("18446744071562067968")), 0x80000000u}, // text beyond the int range
        {QVariant(QStringLiteral("-2147483648")), 0x80000000u},
        {QVariant(QStringLiteral("50331648")), 0x03000000u},
        {QVariant(QStringLiteral(" 7 ")), 7},
        {QVariant(QStringLiteral("true")), 1},
        {QVariant(QStringLiteral("false")), 0},
        {QVariant(QStringLiteral("abc")), 0},
        {QVariant(true), 1},
        {QVariant(-1), 0xFFFFFFFFu},
        {QVariant(2.9), 2},
        {QVariant(qlonglong(0x1234567890LL)), 0x34567890u},
    };
    for (const auto &c : cases)
        EXPECT_EQ(optionWord(c.value), c.word) << c.value.toString().toStdString();
}

// The accepted range runs from the signed 64-bit minimum to the unsigned maximum. So 1e19, above
// 2^63 but below 2^64, still yields its low 32 bits, while -1e19 lies below -2^63 and gives the
// default, as do 2^64 itself, NaN, infinity and an invalid value.
TEST(OptionWord, NumbersBeyondSixtyFourBitsReadAsTheDefault)
{
    // Not zero, so that falling back to the default cannot be mistaken for a word that came out as
    // 0.
    constexpr uint32_t kDefault = 50;
    const struct {
        QVariant value;
        uint32_t word;
    } cases[] = {
        // Within 64 bits (unsigned above 2^63): the low 32 bits.
        {QVariant(1.5e19), 3470524416u},
        {QVariant(QStringLiteral("15000000000000000000.5")), 3470524416u},
        {QVariant(QStringLiteral("1e19")), 2313682944u},
        {QVariant(-9.2e18), uint32_t(uint64_t(int64_t(-9.2e18)))},
        // Beyond: the default.
        {QVariant(QStringLiteral("99999999999999999999")), kDefault},
        {QVariant(QStringLiteral("-99999999999999999999")), kDefault},
        {QVariant(QStringLiteral("18446744073709551616")), kDefault},
        {QVariant(1e300), kDefault},
        {QVariant(-1e19), kDefault},
        {QVariant(std::nan("")), kDefault},
        {QVariant(QStringLiteral("inf")), kDefault},
        {QVariant(), kDefault},
    };
    for (const auto &c : cases)
        EXPECT_EQ(optionWord(c.value, kDefault), c.word) << c.value.toString().toStdString();
    // The signed variant falls back in the same way.
    EXPECT_EQ(optionInt(QVariant(QStringLiteral("1e40")), 100), 100);
}

TEST(DrawFlagWord, FieldsGroupsAndHistogramTypes)
{
    // The value is passed already shifted into place: 7 in the offset field is 0x700.
    EXPECT_EQ(withField(0, DF_METER_OFFSET, 7u << DF_METER_OFFSET_SHIFT), 0x700u);
    // A stray value cannot spill into the neighbours.
    EXPECT_EQ(withField(0x100, DF_METER_CONFIG, 0x1FF), 0x1FFu);
    // The field is the low byte, so 0x1FF is cut to 0xFF. In the check before, bit 0x100 is
    // present only because the old word had it.
    EXPECT_EQ(withField(0x0, DF_METER_CONFIG, 0x1FF), 0xFFu);
    // Choosing a member first clears the whole group, so member 0 is expressed by having none of
    // the group's bits set.
    EXPECT_EQ(withGroupMember(0x0F000000u, DF_SCALE, 0, true), 0u);
    // Setting a type also drops DF_SPECTRA, not just the previous type's bits.
    EXPECT_EQ(withHistogramType(DF_SPECTRA | DF_RGB_HISTOGRAM, 4), DF_HSV | DF_ONLY_LUMA);
    // A type outside 0 to 4 leaves no type bits, but unrelated ones such as DF_COLOR survive.
    EXPECT_EQ(withHistogramType(DF_HSV | DF_COLOR, 9), DF_COLOR);
    const struct {
        uint32_t word;
        int type;
    } types[] = {{0, 0}, {DF_RGB_HISTOGRAM, 1}, {DF_HSV, 2}, {DF_ONLY_LUMA, 3}, {DF_HSV | DF_ONLY_LUMA, 4}};
    // Reading and writing must be inverse: type 4 is the two bits of types 2 and 3 together, so it
    // must not be read as either of them.
    for (const auto &t : types) {
        EXPECT_EQ(histogramType(t.word), t.type);
        EXPECT_EQ(withHistogramType(0, t.type), t.word);
    }
    EXPECT_EQ(syncPatternCode(3), 0x01);
    EXPECT_EQ(syncPatternCode(18), 0x16);
    // An index past the last pattern gives -1 rather than a code.
    EXPECT_EQ(syncPatternCode(19), -1);
}

// The same quadrant has different panel numbers in different layouts: column 0, row 1 is panel 3
// of six but panel 2 of four. A quadrant the layout does not show gives -1. Counts 1 and 5 give
// panel 0 here even for quadrants other than 00.
TEST(LayoutNumbering, PanelsByCount)
{
    const struct {
        int count, column, row, panel;
    } cases[] = {{6, 0, 0, 0}, {6, 2, 0, 2}, {6, 0, 1, 3}, {6, 2, 1, 5}, {4, 0, 1, 2}, {4, 1, 1, 3},
                 {4, 2, 0, -1}, {4, 2, 1, -1}, {3, 2, 0, 2}, {3, 1, 1, 3}, {3, 0, 1, -1},
                 {2, 1, 0, 1}, {2, 0, 1, -1}, {1, 2, 1, 0}, {5, 1, 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(panelOfQuadrant(c.count, c.column, c.row), c.panel)
            << c.count << " " << c.column << c.row;
        // The way back is tested only for layouts where a panel belongs to one quadrant. With
        // count 1, quadrant 21 is reported as panel 0, so the panel number alone could not lead
        // back to it.
        if (c.panel >= 0 && (c.count == 6 || c.count == 4 || c.count == 3 || c.count == 2)) {
            int column = -1, row = -1;
            ASSERT_TRUE(quadrantOfPanel(c.count, c.panel, &column, &row));
            EXPECT_EQ(QPoint(column, row), QPoint(c.column, c.row));
        }
    }
    // Count 3 builds a fourth panel, in line with the table above, where quadrant 11 is panel 3 in
    // that layout.
    EXPECT_EQ(builtPanels(3), 4);
    EXPECT_EQ(builtPanels(6), 6);
}

// On empty settings createDefaults() returns true and fills in three layers: the layout, the
// general defaults, and the presets of each quadrant's type. Where they overlap the preset wins:
// quad11 is type 4 and ends with intensity 30, while quad00 has no preset and keeps 50.
TEST_F(StoreTest, FirstStartSeedsLayoutDefaultsTypesAndPresets)
{
    EXPECT_TRUE(store.createDefaults());
    EXPECT_EQ(raw("count_quad").toInt(), 6);
    EXPECT_EQ(raw("last_quad").toString(), QStringLiteral("00"));
    const struct {
        const char *quad;
        int type;
    } types[] = {{"quad00", 1}, {"quad10", 7}, {"quad20", 2}, {"quad01", 19}, {"quad11", 4}, {"quad21", 6}};
    for (const auto &t : types) {
        EXPECT_EQ(raw(QString::fromLatin1(t.quad) + "/type").toInt(), t.type) << t.quad;
        EXPECT_EQ(raw(QString::fromLatin1(t.quad) + "/fullscale").toBool(), false);
        // An item without a default is not stored at all, so the key stays invalid instead of
        // reading as a stored false.
        EXPECT_FALSE(raw(QString::fromLatin1(t.quad) + "/composite").isValid());
    }
    // Adding or removing an option changes these counts. The 14 items beyond the defaults are
    // known to the store but have no default value, and the parameter list test expects one entry
    // more than the 91.
    EXPECT_EQ(QuadrantStore::defaults().size(), 77);
    EXPECT_EQ(QuadrantStore::allItems().size(), 91);
    EXPECT_EQ(raw("quad11/intensity").toInt(), 30);
    EXPECT_TRUE(raw("quad11/showparadergb").toBool());
    EXPECT_TRUE(raw("quad21/rgbhistogram").toBool());
    EXPECT_EQ(raw("quad21/histotype").toInt(), 1);
    EXPECT_TRUE(raw("quad10/invertchromacity").toBool());
    EXPECT_EQ(raw("quad00/intensity").toInt(), 50);
    // The parade preset belongs to type 4, so it must not turn up in a quadrant of type 1.
    EXPECT_FALSE(raw("quad00/showparadergb").isValid());
}

// Types without presets, and a number no type uses such as 999, must give an empty list rather
// than fall back to another type's presets.
TEST(QuadrantPresets, EachTypeStoresItsOwnPresets)
{
    using Presets = QuadrantStore::Defaults;
    const Presets wave{{"intensity", 30}};
    const Presets plot{{"intensity", 10}};
    const Presets none;
    // The stored type numbers, as the quadrant file holds them.
    const struct {
        int type;
        Presets presets;
    } cases[] = {
        {3, wave},  {4, {{"intensity", 30}, {"showparadergb", true}, {"showparade", true}}},
        {22, plot}, {23, plot}, {24, plot}, {29, plot},
        {1, none},  {2, none},  {5, none},  {17, none}, {25, none}, {26, none}, {0x40000, none}, {999, none},
    };
    // Compares the whole list, so an unexpected extra preset fails too; types 6 and 7 below are
    // checked for one entry only.
    for (const auto &c : cases)
        EXPECT_EQ(QuadrantStore::typePresets(c.type), c.presets) << c.type;
    // The histogram starts as RGB, the chromaticity diagram with its preset boxes.
    EXPECT_TRUE(QuadrantStore::typePresets(6).contains({"rgbhistogram", true}));
    EXPECT_TRUE(QuadrantStore::typePresets(7).contains({"invertchromacity", true}));
}

// createDefaults() returns false when settings already exist, and then only fills gaps.
TEST_F(StoreTest, SecondStartOverwritesNothingAndAMissingTypeTakesTheFirstDefault)
{
    store.createDefaults();
    put("quad00/intensity", 77);
    put("count_quad", 4);
    {
        QSettingsVmo settings;
        settings.remove(QStringLiteral("quadrants/quad10/type"));
    }
    EXPECT_FALSE(store.createDefaults());
    EXPECT_EQ(raw("quad00/intensity").toInt(), 77);
    EXPECT_EQ(raw("count_quad").toInt(), 4);
    // The repaired type is 1, the default of the first quadrant, and not the 7 that a first start
    // gives quad10.
    EXPECT_EQ(raw("quad10/type").toInt(), 1);
}

// Turning one member on writes false to the rest of its group, so at most one stays on. Turning
// one off touches nothing else, which means a group may end up with no member on.
TEST_F(StoreTest, ExclusiveGroupsWriteTheOthersFalseOnlyOnTrue)
{
    store.createDefaults();
    store.setScopeValue(QStringLiteral("polar"), true, 1, 0);
    EXPECT_FALSE(raw("quad10/lissajousxy").toBool());
    EXPECT_FALSE(raw("quad10/lissajous").toBool());
    // A number counts as on just as a bool does: 1 here must switch polar off.
    store.setScopeValue(QStringLiteral("lissajous"), 1, 1, 0);
    EXPECT_FALSE(raw("quad10/polar").toBool());
    store.setScopeValue(QStringLiteral("lissajousxy"), false, 1, 0);
    // Still 1 after lissajousxy was written false, since a false value leaves the other members
    // alone.
    EXPECT_EQ(raw("quad10/lissajous").toInt(), 1);
    store.setScopeValue(QStringLiteral("scalelog"), true, 2, 1);
    for (const char *k : {"scalelinear", "scalesqrt", "scalecbrt", "scalerlog"})
        EXPECT_FALSE(raw(QStringLiteral("quad21/") + k).toBool()) << k;
    // No tile: nothing written.
    store.setScopeValue(QStringLiteral("graticule"), false, 3, 0);
    EXPECT_FALSE(raw("quad30/graticule").isValid());
}

TEST_F(StoreTest, ParameterListsFollowTheLayoutNumbering)
{
    store.createDefaults();
    // 9 is no valid panel number, so finding it afterwards proves that the call left index
    // untouched.
    int index = 9;
    QScopeParamList list = store.scopeParams(2, 0, 4, &index);
    // The 91 known items plus the leading "quad" entry, which holds the tile's column and row. The
    // list is complete even though a four-panel layout does not show column 2; only index is left
    // alone.
    EXPECT_EQ(list.size(), 92);
    EXPECT_EQ(index, 9);
    EXPECT_EQ(list.first().name, QStringLiteral("quad"));
    EXPECT_EQ(list.at(1).name, QStringLiteral("type"));
    store.scopeParams(2, 0, 6, &index);
    EXPECT_EQ(index, 2);

    index = 9;
    // Column -1 is no tile, so the list is empty. The count still matters for index: with two
    // panels it is left alone, with one it becomes 0.
    EXPECT_TRUE(store.scopeParams(-1, 0, 2, &index).isEmpty());
    EXPECT_EQ(index, 9);
    EXPECT_TRUE(store.scopeParams(-1, 0, 1, &index).isEmpty());
    EXPECT_EQ(index, 0);

    index = 9;
    // A panel the layout lacks gives an empty list and leaves index as it was.
    EXPECT_TRUE(store.scopeParamsOfPanel(4, 4, &index).isEmpty());
    EXPECT_EQ(index, 9);
    list = store.scopeParamsOfPanel(5, 1, &index);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(list.getValueOf(QStringLiteral("quad")).toPoint(), QPoint(0, 0));
    list = store.scopeParamsOfPanel(3, 3, &index);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(list.getValueOf(QStringLiteral("quad")).toPoint(), QPoint(1, 1));
}

// A remote command writes one option and reads its quadrant back, the
// accessors read in between: the file is written from the event loop, not
// by each read while the write is pending.
TEST_F(StoreTest, ReadsAfterAWriteLeaveTheFileToTheEventLoop)
{
    store.createDefaults();
    const QString file = QSettingsVmo().fileName();
    // Reads the bytes on disk, not the values the settings objects hold in memory. An unreadable
    // file gives an empty array, which the assertion below rules out so that the later comparisons
    // mean something.
    const auto contents = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    int argc = 1;
    char name[] = "test_layout_model";
    char *argv[] = {name, nullptr};
    // QCoreApplication keeps references to argc and argv, so these locals are declared before it
    // and outlive it.
    QCoreApplication app(argc, argv);
    const QByteArray before = contents();
    ASSERT_FALSE(before.isEmpty());
    // Leaves the new value pending in memory; the checks up to the event loop must find 17 through
    // the accessors while the file still holds the old bytes.
    store.setScopeValue(QStringLiteral("syncposx"), storedWord(17), 0, 0);
    int panel = -1;
    EXPECT_EQ(store.scopeParams(0, 0, 6, &panel).getValueOf(QStringLiteral("syncposx")).toInt(), 17);
    EXPECT_EQ(store.scopeValue(QStringLiteral("syncposx"), 0, 0).toInt(), 17);
    EXPECT_EQ(intViremo(QStringLiteral("audioScaleType"), 0), 0);
    EXPECT_EQ(contents(), before) << "a read wrote the pending value";
    // The event loop writes the file a moment later.
    QDeadlineTimer patience(30000);
    // Events are processed until the file first differs from the bytes taken before the write.
    while (contents() == before && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value(QStringLiteral("quadrants/quad00/syncposx")).toInt(), 17);
    // The test only read this key, through intViremo(), yet it must be in the file along with the
    // written option.
    EXPECT_TRUE(QSettings(file, QSettings::IniFormat).contains(QStringLiteral("Settings/audioScaleType")));
}

// A key with a default gets it back, such as intensity 50 and lissajousxy true; polar has none and
// is switched off. The type must survive, or a reset would turn the tile into another scope.
TEST_F(StoreTest, ResetToDefaultsKeepsTheTypeAndClearsKeysWithoutDefault)
{
    store.createDefaults();
    put("quad21/polar", true);
    put("quad21/lissajousxy", false);
    put("quad21/intensity", 99);
    store.setToDefaultValues(2, 1);
    EXPECT_EQ(raw("quad21/type").toInt(), 6);
    EXPECT_EQ(raw("quad21/intensity").toInt(), 50);
    EXPECT_TRUE(raw("quad21/lissajousxy").toBool());
    // toBool() is false for a removed key as well as for a stored false, so either way of clearing
    // passes.
    EXPECT_FALSE(raw("quad21/polar").toBool());
}

// Each row replays one option on the word before and expects the word after, plus the kind of
// control update to push. An option the type does not have changes nothing and pushes nothing.
// Switching off need not undo switching on: for type 4, overlay true gives 0x60000000, and false
// then leaves 0x20000000.
TEST(OptionReplayTable, OneStoredOptionPerTypeAndKey)
{
    const struct {
        uint32_t type;
        const char *key;
        QVariant value;
        uint32_t before;
        uint32_t after;
        Push push;
    } cases[] = {
        {2, "graticule", false, 0, DF_GRATICULE_OFF, Push::Toggle},
        {2, "lowpass", true, 0, DF_LOWPASS, Push::Toggle},
        {2, "onlyluma", true, 0, 0, Push::None}, // not a Vector option
        {3, "mvscale", storedWord(0x10000000), 0, 0x10000000, Push::None},
        {3, "hilox2", storedWord(0x04000000), 0, 0x04000000, Push::None},
        {3, "scopewhite", true, 0, DF_SCOPE_WHITE, Push::Toggle}, // Waveform RGB row
        {4, "overlay", true, 0, 0x60000000, Push::Toggle},
        {4, "overlay", false, 0x60000000, 0x20000000, Push::Toggle},
        {4, "mvscale", storedWord(0x10000000), 0, 0, Push::None},
        {6, "histotype", 4, DF_SPECTRA | DF_RGB_HISTOGRAM, 0x10000002, Push::DropDown},
        {6, "overlap", false, DF_GRATICULE_OFF, 0, Push::Toggle},
        {6, "spectra", true, 0, DF_SPECTRA, Push::Toggle},
        {7, "blackchromacity", false, 0, DF_CHROMA_NOT_BLACK, Push::Toggle},
        {7, "triangle_ADOBERGB", true, 0, DF_TRI_ADOBE_RGB, Push::Toggle},
        {19, "transient", 1, 0, DF_METER_TRANSIENT, Push::None},
        {19, "transient", 0, DF_METER_TRANSIENT, 0, Push::None},
        {19, "audtscale", 4, 0, 4, Push::DropDown},
        {20, "audmeteroffset", 7, 0, 0x700, Push::DropDown},
        {20, "audmeterconfig", 0x1FF, 0x100, 0x1FF, Push::DropDown},
        {22, "marksYCb100", true, 0, DF_MARKS75_OFF, Push::None},
        {22, "marksYCb100", false, 0, DF_MARKS100_OFF, Push::None},
        {31, "synctone", storedWord(0x80000000u), 0, 0x80000000u, Push::DropDown},
        {31, "synctone", QVariant(QStringLiteral("18446744071562067968")), 0, 0x80000000u, Push::DropDown},
        {31, "syncpattern", storedWord(0x01000000), 0, 0x01000000, Push::DropDown},
        {31, "graticule", false, 0, 0, Push::None},
        {31, "syncposprc", false, 0, DF_SYNC_POS_ABSOLUTE, Push::None},
        {128, "audspecscale", storedWord(0x2000), 0x1000, 0x2000, Push::None},
        {128, "audspecstereo", true, DF_SPEC_MONO, DF_SPEC_STEREO, Push::Toggle},
        {130, "polar", true, DF_LISSAJOUS_XY, DF_POLAR, Push::Toggle},
        {130, "lissajous", false, DF_POLAR, DF_POLAR, Push::Toggle},
        {132, "amplog", true, DF_AMP_LINEAR, DF_AMP_LOG, Push::Toggle},
        {132, "scalecbrt", true, DF_SCALE_LOG, DF_SCALE_CBRT, Push::Toggle},
        {132, "scalelinear", true, DF_SCALE_LOG, 0, Push::Toggle},
        {0x40000, "graticule", false, 0, 0, Push::None},
        {8, "graticule", false, 0, 0, Push::None},
        {0xFF000002u, "graticule", false, 0, DF_GRATICULE_OFF, Push::Toggle}, // top byte ignored
    };
    for (const auto &c : cases) {
        // replayOption() changes the word in place, so it works on a copy of the row's start
        // value.
        uint32_t word = c.before;
        const auto step = OptionReplay::replayOption(c.type, QString::fromLatin1(c.key), c.value, word);
        EXPECT_EQ(word, c.after) << c.type << " " << c.key;
        // Compared as int so that a failure prints plain numbers for the enum.
        EXPECT_EQ(int(step.push), int(c.push)) << c.type << " " << c.key;
    }
}

// These keys act outside the draw word, which must stay 0. The type decides along with the key:
// actionsafe has an effect for type 1 and none for type 2.
TEST(OptionReplayTable, EffectsOfPictureAndAvSyncKeys)
{
    const struct {
        uint32_t type;
        const char *key;
        Effect effect;
    } cases[] = {{1, "actionsafe", Effect::ActionSafe},   {254, "activeregion", Effect::ActiveRegion},
                 {31, "syncposx", Effect::AvSyncPosX},    {31, "syncposy", Effect::AvSyncPosY},
                 {31, "synccapturevalue", Effect::AvSyncDistance},
                 {31, "syncsrcclock", Effect::AvSyncHost}, {2, "actionsafe", Effect::None},
                 {1, "mag", Effect::None}};
    for (const auto &c : cases) {
        uint32_t word = 0;
        EXPECT_EQ(int(OptionReplay::replayOption(c.type, QString::fromLatin1(c.key), true, word).effect),
                  int(c.effect))
            << c.key;
        EXPECT_EQ(word, 0u);
    }
}

// A whole list replayed: later keys decide shared bits.
TEST_F(StoreTest, ReplayOfAHistogramQuadrantComposesTheFinalWord)
{
    store.createDefaults();
    store.setScopeValue(QStringLiteral("rgbhistogram"), true, 2, 1);
    store.setScopeValue(QStringLiteral("histotype"), 4, 2, 1);
    store.setScopeValue(QStringLiteral("hsv"), false, 2, 1);
    store.setScopeValue(QStringLiteral("graticule"), false, 2, 1);
    int panel = -1;
    // One word is carried through the whole list, so an option sees the bits that earlier ones
    // left.
    uint32_t word = 0;
    for (const QScopeParam &p : store.scopeParams(2, 1, 6, &panel))
        OptionReplay::replayOption(DT_HISTOGRAM, p.name, p.value, word);
    // Column 2, row 1 is the last panel of the six-panel layout.
    EXPECT_EQ(panel, 5);
    EXPECT_EQ(word & (DF_HSV | DF_ONLY_LUMA | DF_RGB_HISTOGRAM), DF_ONLY_LUMA);
    EXPECT_EQ(word & DF_GRATICULE_OFF, 0u); // "overlap" false comes later
}
