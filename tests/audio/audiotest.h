#pragma once

// Shared set-up of the meter and routing tests: an empty settings store and
// configuration store, the simulated board with a 16-channel capture open and
// a journal of what reached it.

#include "boardgateway.h"

#include <felmar.h>
#include <felmar_sim.h>
#include <mcvalues.h>

#include <gtest/gtest.h>

#include <vector>

class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    void openBoard();
    void closeBoard();
    // MCMD_SET_VALUE blocks of one value id the board received, oldest first.
    std::vector<MEDIACMD> sent(uint32_t valueId) const;
    // Every block the board received (get and set), oldest first.
    size_t journalSize() const { return felmarSimJournalCount(); }
    // A scripted answer of value2 (and extra2) for a value id.
    void answer(uint32_t valueId, int32_t value2, int32_t extra2 = 0);
    // Feeds 300 ms of a square wave of `level` (0..1) on the given channels
    // of 16, the others silent.
    void feedSquare(uint32_t channelMask, double level);
};
