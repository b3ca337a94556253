#pragma once

// The simulated board as a board test uses it: the board's clock set to the
// test's own start, the board reset to its state after loading, one channel
// opened (and, where asked, let settle); at the end the channel closed, the
// board reset again and the system clock given back. Requests go through the
// program's board client on the test's channel.
//
// Header only: each test links the board it tests (the shared library or
// the static core) and viremo_boardclient.

#include <boardclient.h>
#include <felmar.h>
#include <felmar_sim.h>
#include <pontel_sim.h>

#include <gtest/gtest.h>

#include <cstdint>

// How a test opens its channel.
struct SimChannel {
    uint64_t startMs = 0;
    uint32_t audioMask = 0xFFFF;
    uint32_t mode = AV_OPEN_CAPTURE;
    bool settle = true;
    // Where the handle goes: the test's own word, or the program's
    // g_dChanInt for a test of the program's senders.
    uint64_t *handle = nullptr;
};

class BoardChannelTest : public testing::Test {
protected:
    explicit BoardChannelTest(uint64_t startMs, uint32_t audioMask = 0xFFFF, bool settle = true)
        : BoardChannelTest(SimChannel{startMs, audioMask, AV_OPEN_CAPTURE, settle, nullptr})
    {
    }
    explicit BoardChannelTest(const SimChannel &channel)
        : m_channel(channel), m_handle(channel.handle ? channel.handle : &handle)
    {
    }

    void SetUp() override
    {
        pontelSimSetTime(m_channel.startMs);
        felmarSimReset();
        beforeOpen();
        *m_handle = avOpen(1, m_channel.audioMask, m_channel.mode, nullptr, 0, 0, 0);
        ASSERT_NE(*m_handle, 0u);
        if (m_channel.settle)
            felmarSimSettle();
    }
    void TearDown() override
    {
        if (*m_handle)
            avClose(m_handle);
        afterClose();
        felmarSimReset();
        pontelSimUseSystemClock();
    }

    // What a test needs between the reset and the open, and after the close.
    virtual void beforeOpen() {}
    virtual void afterClose() {}

    board::Client client() { return board::Client(sendOnChannel, m_handle); }
    // A get of one value with its answer words.
    MEDIACMD get(uint32_t valueId, uint32_t validMask = MCMD_VALID_VALUECMD, int64_t *result = nullptr)
    {
        MEDIACMD cmd = mediaCmdGet(valueId, validMask);
        const int64_t r = avSetMode(m_handle, &cmd);
        if (result)
            *result = r;
        return cmd;
    }

    // The test's own channel (unused when the program's is opened).
    uint64_t handle = 0;

private:
    static int64_t sendOnChannel(void *channel, MEDIACMD *cmd)
    {
        return avSetMode(static_cast<uint64_t *>(channel), cmd);
    }

    SimChannel m_channel;
    uint64_t *m_handle;
};
