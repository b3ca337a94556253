// The routing window: scenes in the settings, the blocks it sends, the range
// and the state it keeps on closing.
#include "audiorouting.h"
#include "audiotest.h"
#include "appfont.h"
#include "settingsvmo.h"

#include <QComboBox>
#include <QTreeWidget>

#include <memory>

namespace {

class Routing : public AudioTest
{
protected:
    // The window is destroyed before the base class takes down the set-up that it uses.
    void TearDown() override
    {
        window.reset();
        AudioTest::TearDown();
    }
    // Building the window loads the scenes and sends the current one, so a test must store its
    // settings before calling this and clear the journal after it.
    QAudioChannelsWidget *build()
    {
        window = std::make_unique<QAudioChannelsWidget>(QStringLiteral("Audio Routing"), nullptr);
        return window.get();
    }
    // Reads the settings directly instead of asking the window. The array and the value in each
    // entry share the name "sceneN". An entry beyond the stored size gives 0, the same as an
    // output with no source.
    static uint32_t storedWord(int scene, int entry)
    {
        QSettingsVmo settings;
        settings.beginGroup(QStringLiteral("scenes"));
        const QString name = QStringLiteral("scene%1").arg(scene);
        const int size = settings.beginReadArray(name);
        uint32_t word = 0;
        if (entry < size) {
            settings.setArrayIndex(entry);
            word = uint32_t(settings.value(name).toULongLong());
        }
        settings.endArray();
        return word;
    }
    // Row 0 is "Default", so the row number is also the scene number. Changing the current row
    // applies the scene as a user's choice would.
    void select(int scene)
    {
        window->sceneList()->setCurrentItem(window->sceneList()->topLevelItem(scene));
    }
    std::unique_ptr<QAudioChannelsWidget> window;
};

TEST_F(Routing, FirstStartStoresNineIdentityScenesAndSendsDefault)
{
    build();
    QTreeWidget *list = window->sceneList();
    ASSERT_EQ(list->topLevelItemCount(), 10);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Default"));
    EXPECT_EQ(list->topLevelItem(9)->text(0), QStringLiteral("Scene 9"));
    for (int s = 1; s <= 9; ++s)
        EXPECT_EQ(storedWord(s, 31), 0x80000000u) << s;
    const std::vector<MEDIACMD> routes = sent(MCV_AUDIO_ROUTE);
    ASSERT_EQ(routes.size(), 32u);
    for (int o = 0; o < 32; ++o) {
        EXPECT_EQ(routes[size_t(o)].extra3, o);
        // Bit n of a mask stands for source n. The cast is needed because bit 31 makes the signed
        // value negative.
        EXPECT_EQ(uint32_t(routes[size_t(o)].value), 1u << o);
        EXPECT_EQ(routes[size_t(o)].validMask, 0x12140u);
    }
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Routing, ClickInAStoredSceneSendsAndStoresIt)
{
    build();
    select(3);
    felmarSimJournalClear();
    // The arguments are source and output. Adding source 2 to output 5 turns its mask from 0x20
    // into 0x24.
    window->channelAt(2, 5)->click();
    EXPECT_TRUE(window->channelAt(2, 5)->isOn());
    EXPECT_EQ(window->scenes().word(3, 5), (1u << 5) | (1u << 2));
    const std::vector<MEDIACMD> routes = sent(MCV_AUDIO_ROUTE);
    // One click sends all 32 outputs again, in order, so index 5 is output 5.
    ASSERT_EQ(routes.size(), 32u);
    EXPECT_EQ(uint32_t(routes[5].value), (1u << 5) | (1u << 2));
    EXPECT_EQ(storedWord(3, 5), (1u << 5) | (1u << 2));
    EXPECT_EQ(storedWord(4, 5), 1u << 5);
}

TEST_F(Routing, ClickWithoutBoardChangesOnlyCellAndMask)
{
    build();
    select(2);
    closeBoard();
    // The cell lies on the diagonal and starts on, so the click turns it off and leaves output 7
    // without a source.
    window->channelAt(7, 7)->click();
    EXPECT_FALSE(window->channelAt(7, 7)->isOn());
    EXPECT_EQ(window->scenes().word(2, 7), 0u);
    EXPECT_EQ(storedWord(2, 7), 1u << 7) << "nothing stored";
}

TEST_F(Routing, ClickInDefaultKeepsTheIdentity)
{
    build();
    felmarSimJournalClear();
    window->channelAt(1, 0)->click();
    EXPECT_FALSE(window->channelAt(1, 0)->isOn());
    EXPECT_TRUE(window->channelAt(0, 0)->isOn());
    EXPECT_EQ(window->scenes().word(0, 0), 1u);
    // Does not require any block to be sent, only that those sent carry the identity.
    for (const MEDIACMD &route : sent(MCV_AUDIO_ROUTE))
        EXPECT_EQ(uint32_t(route.value), 1u << route.extra3);
}

TEST_F(Routing, ScenesLoadByNumberWithinTheTable)
{
    {
        // The inner scope destroys this object, and so writes the settings out, before the window
        // is built and reads them.
        QSettingsVmo settings;
        settings.beginGroup(QStringLiteral("scenes"));
        struct Stored {
            int scene;
            int entries;
            // These are a full array, a short one, and two with numbers beyond the nine scenes,
            // the last also longer than 32 entries.
            uint32_t word;
        } arrays[] = {{1, 32, 0x3}, {2, 4, 0xF0}, {10, 32, 0xFF}, {12, 40, 0x1}};
        for (const Stored &a : arrays) {
            const QString name = QStringLiteral("scene%1").arg(a.scene);
            settings.beginWriteArray(name, a.entries);
            for (int i = 0; i < a.entries; ++i) {
                settings.setArrayIndex(i);
                settings.setValue(name, quint64(a.word));
            }
            settings.endArray();
        }
        // The group has to be closed first, or the full path below would end up as
        // scenes/scenes/last_scene.
        settings.endGroup();
        settings.setValue(QStringLiteral("scenes/last_scene"), 2);
    }
    build();
    EXPECT_EQ(window->sceneList()->topLevelItemCount(), 10) << "scene10 and scene12 do not fit";
    EXPECT_EQ(window->scenes().word(1, 0), 0x3u) << "scene1, though scene10 sorts second";
    EXPECT_EQ(window->scenes().word(2, 3), 0xF0u);
    EXPECT_EQ(window->scenes().word(2, 4), 0u) << "a short array routes nothing beyond it";
    EXPECT_EQ(window->scenes().word(3, 6), 1u << 6) << "a missing array is the identity";
    EXPECT_EQ(window->currentScene(), 2);
    // 0xF0 holds sources 4 to 7, so for output 3 the cell of source 4 is on and that of source 3
    // is off.
    EXPECT_TRUE(window->channelAt(4, 3)->isOn());
    EXPECT_FALSE(window->channelAt(3, 3)->isOn());
}

TEST_F(Routing, UnknownLastSceneAppliesDefault)
{
    QSettingsVmo().setValue(QStringLiteral("scenes/last_scene"), 12);
    build();
    // Only 0 to 9 are in the list, so the stored 12 selects Default.
    EXPECT_EQ(window->currentScene(), 0);
    EXPECT_TRUE(window->channelAt(9, 9)->isOn());
}

TEST_F(Routing, RangeFixesTheWindowAndHidesCellsOnly)
{
    build();
    EXPECT_EQ(window->audioRange(), 8);
    EXPECT_EQ(window->size(), QSize(380 + g_cxWindow, 320));
    window->show();
    EXPECT_TRUE(window->channelAt(7, 7)->isVisible());
    EXPECT_FALSE(window->channelAt(8, 0)->isVisible());
    felmarSimJournalClear();
    window->rangeCombo()->setCurrentIndex(3);
    EXPECT_EQ(window->size(), QSize(960 + g_cxWindow, 860));
    EXPECT_TRUE(window->channelAt(31, 31)->isVisible());
    // Cells outside the smaller range already held their routing while hidden; the wider range
    // only reveals them.
    EXPECT_TRUE(window->channelAt(31, 31)->isOn());
    EXPECT_EQ(journalSize(), 0u) << "a range change sends nothing";
    // The setting holds the list index, 3, and not the range of 32.
    EXPECT_EQ(QSettingsVmo().value(QStringLiteral("audio_range")).toInt(), 3);
}

TEST_F(Routing, ClosingStoresSceneAndWindowState)
{
    build();
    select(4);
    window->show();
    // Drops the blocks sent on building and on selecting, so the 32 routes counted below come from
    // closing() alone.
    felmarSimJournalClear();
    window->closing();
    QSettingsVmo settings;
    EXPECT_EQ(settings.value(QStringLiteral("scenes/last_scene")).toInt(), 4);
    // The window is still shown when closing() runs, and that state is what gets stored.
    EXPECT_TRUE(settings.value(QStringLiteral("Audio Routing/visible")).toBool());
    EXPECT_TRUE(settings.contains(QStringLiteral("Audio Routing/geometry")));
    const std::vector<MEDIACMD> routes = sent(MCV_AUDIO_ROUTE);
    ASSERT_EQ(routes.size(), 32u);
    EXPECT_EQ(uint32_t(routes[17].value), 1u << 17);
}

} // namespace
