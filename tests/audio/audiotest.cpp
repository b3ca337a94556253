/*
 * Gives each audio test a freshly reset simulated board and empty settings, and closes and clears
 * them afterwards. Tests set prepared answers and push sound into the simulator, then read back
 * from its journal which values were set. The open channel is held in the global g_dChanInt.
 */
#include "audiotest.h"

#include "VmoStyle.h"
#include "dim.h"
#include "settingsvmo.h"
#include "viremoresources.h"

#include <zivereraz.h>
#include <zivereraz_test.h>

#include <limits>

void AudioTest::SetUp()
{
    initViremoResources();
    // Created once and kept for later tests in the process.
    if (!g_pVmoStyle)
        g_pVmoStyle = new QVmoStyle;
    g_dim = 0;
    QSettingsVmo().clear();
    zivTestReset();
    // The shared store lives in this process's own folder; each test starts
    // without a loudness set-up.
    kvCFGDeleteValue(KVCFG_SHARED, "HKX\\Advanced", "AudioMeters");
    felmarSimReset();
    felmarSimSetJournalCapacity(8192);
    openBoard();
}

void AudioTest::TearDown()
{
    // The channel is closed before the simulator under it is reset.
    closeBoard();
    felmarSimReset();
    zivTestReset();
    QSettingsVmo().clear();
}

void AudioTest::openBoard()
{
    g_dChanInt = avOpen(1, 0xFFFF, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
    ASSERT_NE(g_dChanInt, 0u);
}

void AudioTest::closeBoard()
{
    // Teardown also runs when opening failed, and then there is no channel to close.
    if (g_dChanInt)
        avClose(&g_dChanInt);
}

std::vector<MEDIACMD> AudioTest::sent(uint32_t valueId) const
{
    std::vector<MEDIACMD> blocks;
    for (size_t i = 0; i < felmarSimJournalCount(); ++i) {
        FELMAR_SIM_BLOCK entry{};
        // Keeps journal order and drops reads of the same value.
        if (felmarSimJournalEntry(i, &entry) == 0 && entry.received.valueId == valueId
            && entry.received.command == MCMD_SET_VALUE)
            blocks.push_back(entry.received);
    }
    return blocks;
}

void AudioTest::answer(uint32_t valueId, int32_t value2, int32_t extra2)
{
    FELMAR_SIM_ANSWER a{};
    // Marks which two fields the answer fills in.
    a.words = FELMAR_SIM_VALUE2 | FELMAR_SIM_EXTRA2;
    a.value2 = value2;
    a.extra2 = extra2;
    a.result = sizeof(MEDIACMD);
    felmarSimSetAnswer(valueId, &a);
}

void AudioTest::feedSquare(uint32_t channelMask, double level)
{
    constexpr unsigned kChannels = 16;
    constexpr size_t kFrames = 48000 * 3 / 10;
    // Level runs from 0 to 1: 0.5 gives 1073741823, while more than 1 would overflow the sample
    // type.
    const auto peak = int32_t(level * std::numeric_limits<int32_t>::max());
    std::vector<int32_t> samples(kFrames * kChannels, 0);
    // The sign flips every frame for 14400 frames, 0.3 seconds at 48 kHz. Mask 0x5 drives channels
    // 0 and 2; the others stay silent.
    for (size_t f = 0; f < kFrames; ++f)
        for (unsigned c = 0; c < kChannels; ++c)
            if (channelMask & (1u << c))
                samples[f * kChannels + c] = (f % 2) ? peak : -peak;
    felmarSimPushAudio(samples.data(), kFrames, kChannels);
}
