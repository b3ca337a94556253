// The library's entry points: each takes the simulator's one lock for its
// whole call, checks what it was handed and leaves the rest to the state.
#include "audio/audiofeed.h"
#include "engine/engine.h"
#include "events/detector.h"
#include "events/script.h"
#include "journalfile.h"
#include "playback.h"
#include "simstate.h"

#include <pontel_sim.h>

#include <algorithm>
#include <cstring>

using namespace felmar;

namespace {

constexpr size_t kMaxChannels = 16;
constexpr size_t kMaxNameBytes = 4096;
// The low 32 bits are zero and take the running count, so a count of 1 gives 0x5EED00000001. No
// handle is 0, which avOpen returns for a refused open.
constexpr uint64_t kHandleBase = 0x5EED00000000ull;

// The caller holds s.mutex. The oldest entries make room for the new one. A capacity of 0 must
// return early: the loop's condition would hold even for an empty journal, and pop_front would run
// on it.
void record(State &s, const FELMAR_SIM_BLOCK &entry)
{
    if (s.journalCapacity == 0)
        return;
    while (s.journal.size() >= s.journalCapacity)
        s.journal.pop_front();
    s.journal.push_back(entry);
}

} // namespace

extern "C" {

int avSetActiveBoard(uint32_t board)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.board = board;
    return 0;
}

uint32_t avGetActiveBoard(void)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.board;
}

uint64_t avOpen(uint32_t videoMask, uint32_t audioMask, uint32_t flags, const char *name,
                uint32_t, uint32_t, uint32_t)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Comes before the refusal below, so refused opens are passed to the journal too.
    journalOpen(s.board, videoMask, audioMask, name);
    if (s.noBoard || s.channels.size() >= kMaxChannels)
        return 0;
    Channel channel;
    channel.handle = kHandleBase | ++s.handleCount;
    if (flags & AV_OPEN_PLAYBACK) {
        // A playback channel plays the program's frames; it is never the
        // main channel.
        channel.videoMask = videoMask;
        channel.flags = flags;
        channel.player = std::make_shared<playback::Player>();
        s.channels.push_back(channel);
        return channel.handle;
    }
    // Only bit 0 is kept, and a mask of 0 stands for it: 0 and 3 both become 1, while 2 becomes 0.
    channel.videoMask = videoMask ? videoMask & 1u : 1u;
    channel.audioMask = audioMask & 0xFFFFu;
    channel.flags = flags;
    // strnlen stops at 4096 bytes, so a longer name is cut there and the read goes no further.
    if (name)
        channel.name.assign(name, strnlen(name, kMaxNameBytes));
    if (s.channels.empty()) {
        // The main channel: the script's time starts, the limits are read,
        // the store names the input that plays.
        script::timeline().markOpened(vsyncGetCurMs());
        events::detector().requestLimits();
        Input::storeDefault();
    }
    s.channels.push_back(channel);
    return channel.handle;
}

int avClose(uint64_t *handle)
{
    if (!handle)
        return -1;
    State &s = state();
    // A unique_lock, because the lock has to be given up before the function ends.
    std::unique_lock<std::mutex> lock(s.mutex);
    journalClose();
    // The search reads the caller's handle, so it must finish before the handle is zeroed. The
    // handle is zeroed even when no channel matches and the answer is -1.
    const auto it = std::find_if(s.channels.begin(), s.channels.end(),
                                 [&](const Channel &c) { return c.handle == *handle; });
    *handle = 0;
    if (it == s.channels.end())
        return -1;
    // A player's thread ends outside the simulator's lock.
    std::shared_ptr<playback::Player> player = std::move(it->player);
    // The player was moved out first; otherwise erasing the channel could drop the last reference
    // while the lock is still held. If another thread still holds a copy from playerOf, the player
    // ends with that copy instead.
    s.channels.erase(it);
    lock.unlock();
    player.reset();
    return 0;
}

int avChannels(uint64_t *handle, uint32_t *videoMask, uint32_t *audioMask, uint32_t *infoMask)
{
    if (!handle)
        return -1;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const Channel *c = findChannel(s, *handle);
    if (!c)
        return -1;
    if (videoMask)
        *videoMask = c->videoMask;
    if (audioMask)
        *audioMask = c->audioMask;
    if (infoMask)
        *infoMask = 1;
    return 0;
}

int avGetInfo(uint64_t *handle, uint32_t mask, uint32_t kind, void *record)
{
    if (!handle || !record)
        return -1;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const Channel *c = findChannel(s, *handle);
    if (!c)
        return -1;
    // The kind alone decides which structure the record is taken for, so the caller must pass one
    // of the matching type.
    switch (kind) {
    case AV_INFO_VIDEO:
        fillVideoRecord(s, static_cast<HKXVIDEO *>(record));
        return 0;
    case AV_INFO_AUDIO:
        fillAudioRecord(*c, mask, static_cast<HKXAUDIO *>(record));
        return 0;
    default:
        return -1;
    }
}

// Copies the block before it is carried out and again afterwards, because carryOut gets the
// caller's block itself and can write into it. A non-null block reaches record() even with a wrong
// tag or an unknown handle; its result is then -1.
int64_t avSetMode(uint64_t *handle, MEDIACMD *cmd)
{
    if (!cmd)
        return -1;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);

    FELMAR_SIM_BLOCK entry{};
    entry.handle = handle ? *handle : 0;
    const bool tagOk = cmd->tag == MEDIACMD_TAG;
    // Kept in a local, so both copies and the payload length rest on the size as received, even if
    // the block is changed on the way.
    const uint32_t size = cmd->size;
    // Only a block with the right tag is trusted to be as long as it says.
    const uint32_t copied = tagOk ? std::min<uint32_t>(size, sizeof(MEDIACMD)) : 0;
    if (copied)
        std::memcpy(&entry.received, cmd, copied);
    else {
        // Reached for a wrong tag or a size of 0: just these two fields are noted, and
        // receivedBytes stays 0.
        entry.received.tag = cmd->tag;
        entry.received.size = size;
    }
    entry.receivedBytes = copied;

    // The size check must come before the subtraction, which is unsigned and would wrap to a huge
    // payload length for a block shorter than the head. The handle is not looked up yet, so a set
    // on an unknown one is journalled too.
    if (tagOk && size >= MEDIACMD_HEAD_BYTES && cmd->command == MCMD_SET_VALUE)
        journalSet(*cmd, size - MEDIACMD_HEAD_BYTES);

    int64_t result = -1;
    Channel *channel = findChannel(s, entry.handle);
    if (channel && tagOk && size >= MEDIACMD_HEAD_BYTES)
        result = channel->player ? channel->player->setMode(*cmd)
                                 : carryOut(s, *channel, cmd, size - MEDIACMD_HEAD_BYTES);

    entry.result = result;
    if (copied)
        std::memcpy(&entry.answer, cmd, copied);
    record(s, entry);
    return result;
}

int avFrame(uint64_t handle, uint32_t, uint32_t, FRAME_INFO *info, uint32_t)
{
    if (!info)
        return -1;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!findChannel(s, handle))
        return -1;
    std::memset(info, 0, sizeof *info);
    // A negative timecode goes out as its unsigned pattern, -1 as 0xFFFFFFFF, and the user bits
    // keep the zeros from memset.
    const int32_t tc = currentTimecode(s);
    info->ltcFrame = uint32_t(tc);
    info->vitcFrame = uint32_t(tc);
    if (tc >= 0) {
        info->ltcUserBits = kLtcUserBits;
        info->vitcUserBits = kVitcUserBits;
    }
    return 0;
}

int avStatus(uint64_t handle, uint32_t, uint32_t)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const Channel *c = findChannel(s, handle);
    return c ? c->transport : -1;
}

int kvAvHalCompileShaders(void)
{
    // The board computes its images on the CPU and only uploads them, so
    // there is no shader to compile.
    return 0;
}

void felmarSimReset(void)
{
    // One lock spans all the resets, so no entry point that takes it sees a half-reset simulator.
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    resetState(s);
    script::timeline().reset();
    audio::restoreDefaults();
    journalReset();
    engine().reset();
}

// Does not take the simulator's lock, unlike felmarSimReset, which holds it while resetting the
// engine.
void felmarSimSettle(void)
{
    engine().settle();
}

// Returns the plane's size in bytes whether or not it was copied. A caller can pass null data to
// learn the size, then call again with a buffer; one that is too small is left untouched, so the
// result must be compared with capacity.
int64_t felmarSimPanelPlane(int32_t panel, int32_t plane, FELMAR_SIM_PLANE *info, void *data, size_t capacity)
{
    const PanelImagePtr image = engine().image(panel);
    if (!image || plane < 0 || plane >= int32_t(image->planes.size()))
        return -1;
    const Plane &p = image->planes[size_t(plane)];
    if (info) {
        info->width = p.width;
        info->height = p.height;
        info->r16 = p.r16;
        info->colour = p.colour;
        info->planes = int32_t(image->planes.size());
        info->answerWidth = image->layout.answerW;
        info->answerHeight = image->layout.answerH;
    }
    if (data && capacity >= p.data.size())
        std::memcpy(data, p.data.data(), p.data.size());
    return int64_t(p.data.size());
}

void felmarSimSetNoBoard(int noBoard)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.noBoard = noBoard != 0;
}

// The format and the clock origin change under one lock, so no other locked call pairs the new
// format with the old origin.
void felmarSimSetInputFormat(uint32_t format)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.inputFormat = format;
    s.clockOriginMs = vsyncGetCurMs();
}

size_t felmarSimJournalCount(void)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.journal.size();
}

// Index 0 is the oldest entry. Once the journal is full, each new record drops that one and moves
// the rest down by one.
int felmarSimJournalEntry(size_t index, FELMAR_SIM_BLOCK *entry)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!entry || index >= s.journal.size())
        return -1;
    *entry = s.journal[index];
    return 0;
}

void felmarSimJournalClear(void)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.journal.clear();
}

// Shrinking drops the oldest entries at once; 0 empties the journal and makes record() keep
// nothing.
void felmarSimSetJournalCapacity(size_t capacity)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.journalCapacity = capacity;
    while (s.journal.size() > capacity)
        s.journal.pop_front();
}

void felmarSimSetAnswer(uint32_t valueId, const FELMAR_SIM_ANSWER *answer)
{
    if (!answer)
        return;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.scripted[valueId] = *answer;
}

void felmarSimClearAnswer(uint32_t valueId)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.scripted.erase(valueId);
}

uint32_t felmarSimFrameCount(void)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return frameCount(s);
}

// Counts from the current frame's number, not from the current time: at frame 10, advancing by 5
// sets the time of frame 15.
void felmarSimAdvanceFrames(uint32_t frames)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    pontelSimSetTime(frameTimeMs(s, frameCount(s) + frames));
}

} // extern "C"

namespace {

// The player of a playback channel; null for any other handle.
std::shared_ptr<playback::Player> playerOf(const uint64_t *handle)
{
    if (!handle)
        return nullptr;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const Channel *c = findChannel(s, *handle);
    // The returned copy keeps the player alive after the lock is released, so an avClose on
    // another thread cannot destroy it during the caller's use. The three calls below therefore
    // run the player's own methods outside the simulator's lock.
    return c ? c->player : nullptr;
}

} // namespace

int avSetInfo(uint64_t *handle, uint32_t, uint32_t kind, void *record)
{
    const auto player = playerOf(handle);
    if (!player || !record || kind != AV_INFO_VIDEO)
        return -1;
    return player->setInfo(*static_cast<const HKXVIDEO *>(record));
}

int avGetPlayFrame(uint64_t *handle, uint32_t, uint32_t, DFRAME **frame, uint32_t bytes)
{
    const auto player = playerOf(handle);
    // Without a player the caller's pointer is cleared, so it does not keep an earlier frame; with
    // one, frame goes to getFrame as it came, null included.
    if (frame && !player)
        *frame = nullptr;
    return player ? player->getFrame(frame, bytes) : -1;
}

int avPutPlayFrame(uint64_t *handle, uint32_t, uint32_t, DFRAME *frame, uint32_t)
{
    const auto player = playerOf(handle);
    return player ? player->putFrame(frame) : -1;
}
