// The simulated board: one capture input, its channels and every value the
// program has set. All of it lives in one State behind one mutex; each entry
// point of the library takes the lock for its whole call, so the helpers
// here assume it is held.
#pragma once

#include "felmar_sim.h"

#include <pontel.h>
#include <zedarezadu_sim.h>

#include <deque>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace felmar {

class Engine;
struct BoardFacts;

namespace playback {
class Player;
}

struct Channel {
    uint64_t handle = 0;
    uint32_t videoMask = 0;
    uint32_t audioMask = 0;
    uint32_t flags = 0;
    std::string name;
    int transport = AV_STATE_STOP;
    // Set for a playback channel (avOpen with AV_OPEN_PLAYBACK).
    std::shared_ptr<playback::Player> player;
};

// Words of a set, read back by later gets of the same identifier.
struct StoredValue {
    int32_t value, value2, value3;
};

// Active picture region as the program last set it: left, right, top,
// bottom, right and bottom one past the region. Unset: the whole raster.
struct Region {
    bool set = false;
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};

// The IP back end (board type 1): the source text last set. Its flows,
// clock and video type live in the store (ipvideo.cpp).
struct IpBackEnd {
    std::string source;
    // The last flow set was for good: the clock that follows it is saved too.
    bool saveClock = false;
};

// The board's answers the pages show, taken once per input frame, and the
// board clock's last moment with a signal (boardfacts.cpp).
struct PageFactsCache {
    std::shared_ptr<const BoardFacts> facts;
    uint32_t frame = 0;
    bool signalSeen = false;
    uint32_t signalSeenMs = 0;
};

struct State {
    std::mutex mutex;
    uint32_t board = 0;
    bool noBoard = false;
    uint32_t inputFormat = FELMAR_SIM_DEFAULT_FORMAT;
    uint32_t systemFormat = FELMAR_SIM_DEFAULT_FORMAT;
    uint32_t clockOriginMs = vsyncGetCurMs();
    uint64_t handleCount = 0;
    std::vector<Channel> channels;
    std::map<std::pair<uint32_t, int32_t>, StoredValue> stored; // (valueId, panel or -1)
    std::map<uint32_t, FELMAR_SIM_ANSWER> scripted;
    Region region;
    std::deque<FELMAR_SIM_BLOCK> journal;
    size_t journalCapacity = FELMAR_SIM_JOURNAL_DEFAULT;
    IpBackEnd ip;
    PageFactsCache pageFacts;
};

State &state();
// The scope engine, started on first use; its clock reads the state, so
// it is never asked to settle while the state's lock is held.
Engine &engine();
void resetState(State &s);

Channel *findChannel(State &s, uint64_t handle);
// The format the input carries: the script's, else the one set by the
// control header; FELMAR_SIM_NO_SIGNAL without a signal.
uint32_t inputFormatNow(const State &s);
bool hasSignal(const State &s);
// Raster of a format, the default one when the code is unknown.
VIDSIGNALRASTER rasterOf(uint32_t format);
VIDSIGNALRASTER systemRaster(const State &s);
// The clock runs at the input's rate, or the system's without a signal.
VIDSIGNALRASTER clockRaster(const State &s);

uint32_t frameCount(const State &s);
uint32_t frameTimeMs(const State &s, uint32_t frame);
// Timecode of the current frame as a frame number of the input's timecode
// type; -1 without a signal.
int32_t currentTimecode(const State &s);

void fillVideoRecord(const State &s, HKXVIDEO *video);
void fillAudioRecord(const Channel &channel, uint32_t mask, HKXAUDIO *audio);

// Carries out a block whose tag and size have been checked; capacity is the
// number of bytes of the block the size allows. Returns avSetMode's result.
int64_t carryOut(State &s, Channel &channel, MEDIACMD *cmd, uint32_t capacity);

// Answers the IP back end's identifiers (type, flows, clock); false for any
// other identifier.
bool answerIpVideo(State &s, MEDIACMD *cmd, uint32_t capacity, int64_t *result);

// A number of the IP set-up's store ("HKX\\Internal0\\IpConfig"); 0 when unset.
uint32_t ipConfigNumber(const std::string &name);

// What the board answers the status view and the IP set-up, for the pages
// of the input frame `frame` (taken again with the next frame).
std::shared_ptr<const BoardFacts> boardFacts(State &s, uint32_t frame);

// Fills a line-data payload with samples or ancillary packets of the
// current frame.
int64_t answerLineData(const State &s, MEDIACMD *cmd, uint32_t capacity);

// The board values the engine answers: draw state and scope structure,
// fills, frame grabs and stills, board select, frame time.
int64_t answerDrawType(State &s, MEDIACMD *cmd, uint32_t capacity);
int64_t answerFill(State &s, MEDIACMD *cmd);
int64_t answerFrameFile(State &s, MEDIACMD *cmd, uint32_t capacity);
int64_t answerBoardSelect(State &s, MEDIACMD *cmd, uint32_t capacity);
int64_t answerFrameTime(MEDIACMD *cmd);
// Passes a set of a value the engine follows on to it.
void engineFollowsSet(const MEDIACMD &cmd, uint32_t textCapacity = 0);
// The picture's monitor mode and its parameters (a set of MCV_MONITOR_MODE).
void followMonitorCommand(const MEDIACMD &cmd, uint32_t capacity);

constexpr uint32_t kLtcUserBits = 0x20240101;
constexpr uint32_t kVitcUserBits = 0x00000001;

} // namespace felmar
