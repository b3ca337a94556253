// How the simulated board answers each command and value identifier.
//
// Every identifier the board knows has a row in kValues: gets of a plain row
// read back the words of the last set (per panel where the row says so) or
// the row's defaults; rows marked computed answer from the simulated input.
// Identifiers without a row are unsupported: value -1, result -1.
#include "audio/audiofeed.h"
#include "boards.h"
#include "engine/engine.h"
#include "events/detector.h"
#include "simstate.h"
#include "video/captions.h"

#include <zivereraz.h>
#include <zivereraz_sim.h>

#include <algorithm>
#include <iterator>
#include <cstring>

namespace felmar {
namespace {

// The three words are what a get of a plain row answers until a set has been stored. In a computed
// row no get reads them, because getValue turns to answerComputed before it looks at defaults.
struct ValueRow {
    uint32_t id;
    int32_t value, value2, value3;
    bool perPanel;  // sets and gets are kept apart by `index`
    bool computed;  // gets answered from the input, not from stored words
};

// Formats the simulated board can be set to (MCV_SIGNAL_FORMAT value2).
constexpr int32_t kFormatFamilies = 0x1 | 0x2 | 0x10 | 0x40 | 0x200 | 0x400 | 0x1000 | 0x2000;
constexpr int32_t kVideoInputs = 0x100 | 0x4000 | 0x100000;   // SDI, second SDI, HDMI
constexpr int32_t kColourFormats = 0x1000000 | 0x2000 | 0x800000 | 0x40000000;
constexpr int32_t kYCbCr422 = 0x1000000;
constexpr int32_t kAudioInputs = 0x100 | 0x400 | 0x40;           // AES, embedded, silence
constexpr int32_t kConversions = 0x1 | 0x2 | 0x8;                // direct, to SD, to 1080
// Sixteen bits at two per pair make eight pairs, which matches the sixteen channels of
// audio::kMaxChannels.
constexpr int32_t kAllAudioPairs = 0xFFFF;                        // two bits per pair
constexpr int32_t kChannelCounts = 0xC0 | 0xC000;                 // 8 and 16 channels
// Its row uses this both as the selected output and as the whole offer, so the board names no
// other output to choose.
constexpr int32_t kSdiOutputOnly = 256;
constexpr int32_t kDefaultBrightness = 50;
// MCV_CAPTION_STATUS value2: CEA-708 captions.
constexpr int32_t kCaptions708 = 0x1000;
constexpr int32_t kReferenceNone = 1;
constexpr int32_t kReferenceInput = 4;

// The table is the last place carryOut looks: scripted answers, IP video, the engine and the audio
// side come first. A row is still needed for a value that one of them only partly handles.
// MCV_DRAW_TYPE, for example, is read from the engine, but its sets are stored through its row,
// per panel.
const ValueRow kValues[] = {
    {MCV_TC_TYPE, -1, -1, -1, false, true},
    {MCV_CAPTION_DECODE, 1, -1, 0, false, false},
    {MCV_AUDIO_CHANNELS, 0xFF, -1, -1, false, false},
    {MCV_AUDIO_INPUT, 0x400, kAudioInputs, -1, false, false},
    {MCV_AUDIO_PAIRS_AVAILABLE, -1, -1, -1, false, true},
    {MCV_AUDIO_MONITOR_PAIR, 0, -1, -1, false, false},
    {MCV_AUDIO_SCALE, 0, 3, 0, false, false},
    {MCV_AUDIO_PROC_AMP, 0, -1, -1, false, false},
    {MCV_FREEZE_MODE, 0, 0, -1, false, false},
    {MCV_OUTPUT_SELECT, kSdiOutputOnly, kSdiOutputOnly, -1, false, false},
    {MCV_CONVERSION, 1, kConversions, -1, false, false},
    {MCV_UPCONVERT_MODE, 1, 0x1F, -1, false, false},
    {MCV_PICTURE_MODE, 1, 0xF, -1, false, false},
    {MCV_FIELD_LINE_OFFSETS, -1, -1, -1, false, true},
    {MCV_VIDEO_INPUT, 0x100, kVideoInputs, -1, false, false},
    {MCV_INPUT_SIGNAL, -1, -1, -1, false, true},
    {MCV_VIDEO_PROC_AMP, 0, -1, -1, false, false},
    {MCV_VIDEO_OUTPUT, 0x100, 0x100, -1, false, false},
    {MCV_OUTPUT_GENLOCK, 0, -1, -1, false, false},
    {MCV_OUTPUT_GENLOCK_SOURCE, 64, -1, -1, false, false},
    {MCV_REFERENCE_STATUS, -1, -1, -1, false, true},
    {MCV_ACTIVE_LINES, -1, -1, -1, false, true},
    {MCV_ACTIVE_WIDTH, -1, -1, -1, false, true},
    {MCV_BIT_DEPTH, 10, -1, -1, false, false},
    {MCV_VIDEO_ENCODE_FORMAT, 128, -1, -1, false, false},
    {MCV_AUDIO_ENCODE_FORMAT, 1, -1, -1, false, false},
    {MCV_ALPHA_CHROMA_SOURCE, 1, 0x1, -1, false, false},
    {MCV_COMPRESSION_TYPE, kYCbCr422, kColourFormats, -1, false, false},
    {MCV_VIDEO_STANDARD, 0, -1, -1, false, false},
    {MCV_CONFIG_SWITCH, 0, -1, -1, false, false},
    {MCV_VBLANK_ENABLE, 0, -1, -1, false, false},
    {MCV_AUDIO_BIT_SIZE, 24, -1, -1, false, false},
    {MCV_AUDIO_FREQUENCY, 48000, -1, -1, false, false},
    {MCV_12G_TYPE, 0, 0x1, -1, false, false},
    {MCV_SIGNAL_FORMAT, -1, -1, -1, false, true},
    {MCV_COMP_TYPE, 0, -1, -1, false, false},
    {MCV_LTC, -1, -1, -1, false, true},
    {MCV_VITC, -1, -1, -1, false, true},
    {MCV_RP188, -1, -1, -1, false, true},
    {MCV_RP215, -1, -1, -1, false, true},
    {MCV_RP215_INK, -1, -1, -1, false, true},
    {MCV_AFD, 0, -1, -1, false, false},
    {MCV_CAPTION_STATUS, 0, 0, -1, false, true},
    {MCV_SCAN_TYPE, 0, 0x300, -1, false, false},
    {MCV_VPID, -1, -1, -1, false, true},
    {MCV_EVENT_LOG_PATH, -1, -1, -1, false, true},
    {MCV_EVENT_LIMITS, 0, -1, -1, false, true},
    {MCV_SETUP_TITLE, -1, -1, -1, false, true},
    {MCV_RENDER_ENABLE, 0, -1, -1, false, false},
    {MCV_VIDEO_DELAY, -1, 0, -1, false, false},
    {MCV_DRAW_OBJECT, 0, 0, 0, false, false},
    {MCV_DRAW_RECORD, DT_PICTURE_VIEW, int32_t(DF_SENT), 10, true, false},
    {MCV_ACTIVE_REGION, -1, -1, -1, false, true},
    {MCV_FILL_TEXTURE, -1, -1, -1, true, true},
    {MCV_PANEL_QUALITY, 100, kDefaultBrightness, -1, true, false},
    {MCV_LINE_DATA, -1, -1, -1, false, true},
    {MCV_FRAME_FILE, -1, -1, -1, false, true},
    {MCV_FREEZE, 0, -1, -1, true, false},
    {MCV_COLOR_SPACE, 8, 0, 8, false, false},
    {MCV_SCOPE_VBLANK, 0, -1, -1, false, false},
    {MCV_MONITOR_MODE, 0, -1, -1, false, false},
    {MCV_DRAW_TYPE, -1, -1, -1, true, true},
    {MCV_HS_FILE, -1, -1, -1, false, true},
    {MCV_MODE_WORD, 3, -1, -1, false, false},
    {MCV_FRAME_TIME, -1, -1, -1, false, true},
    {MCV_BOARD_SELECT, -1, -1, -1, false, true},
    {MCV_AVSYNC_POS, -1, 50, 50, true, false},
    {MCV_AVSYNC_DISTANCE, -1, 0, 0, true, false},
    {MCV_AVSYNC_CLOCK, -1, -1, -1, true, false},
};

// Values the engine answers in both directions.
int64_t answerEngineValue(State &s, MEDIACMD *cmd, uint32_t capacity, bool *handled)
{
    *handled = true;
    // carryOut lets only get and set through to here, so anything that is not a get is a set.
    const bool get = cmd->command == MCMD_GET_VALUE;
    switch (cmd->valueId) {
    case MCV_FILL_TEXTURE:
        // Only a set is the engine's. A get leaves with handled false, finds its computed row and
        // ends in the default case of answerComputed, which answers -1.
        if (!get)
            return answerFill(s, cmd);
        break;
    case MCV_FRAME_FILE:
        return answerFrameFile(s, cmd, capacity);
    case MCV_BOARD_SELECT:
        return answerBoardSelect(s, cmd, capacity);
    case MCV_DRAW_TYPE:
        if (get)
            return answerDrawType(s, cmd, capacity);
        break;
    case MCV_FRAME_TIME:
        if (get)
            return answerFrameTime(cmd);
        break;
    case MCV_LINE_DATA:
        if (get)
            return answerLineData(s, cmd, capacity);
        break;
    case MCV_MONITOR_MODE:
        // The engine acts on the new mode, but the call still ends with handled false, so setValue
        // stores the words and a later get can read them back.
        if (!get)
            followMonitorCommand(*cmd, capacity); // and stored as any value
        break;
    default:
        break;
    }
    *handled = false;
    // The caller ignores this result, because handled is false on this path.
    return -1;
}

// Copies the region into the engine's settings. setValue calls it after each change it makes to
// s.region; without that the engine would go on using the old edges.
void followRegion(const State &s)
{
    engine().change([&](EngineSettings &e) {
        e.regionSet = s.region.set;
        e.regionL = s.region.left;
        e.regionR = s.region.right;
        e.regionT = s.region.top;
        e.regionB = s.region.bottom;
    });
}

// Identifiers whose value2 answers what the board offers: a set chooses the
// value and leaves the offer as it is.
bool offersInValue2(uint32_t id)
{
    // A set of an identifier missing from this list overwrites value2 with the caller's word. For
    // MCV_CONVERSION, whose offer is 0x1 | 0x2 | 0x8 = 0xB, a set of value 2 with value2 0 is
    // stored as 2, 0xB, -1, so the next get still reports the whole offer.
    static const uint32_t kOffers[] = {MCV_VIDEO_INPUT,   MCV_ALPHA_CHROMA_SOURCE, MCV_COMPRESSION_TYPE,
                                       MCV_AUDIO_INPUT,   MCV_OUTPUT_SELECT,       MCV_CONVERSION,
                                       MCV_UPCONVERT_MODE, MCV_PICTURE_MODE,       MCV_12G_TYPE,
                                       MCV_SCAN_TYPE};
    return std::find(std::begin(kOffers), std::end(kOffers), id) != std::end(kOffers);
}

// Returns the first row with this identifier, so a second row for the same one would never be
// reached. Null means the board does not know the identifier, and carryOut then answers -1.
const ValueRow *findRow(uint32_t id)
{
    for (const ValueRow &row : kValues)
        if (row.id == id)
            return &row;
    return nullptr;
}

// Writes answer words into the block and flags them in validMask; text is
// kept within the bytes the block's size allows.
class Reply {
public:
    Reply(MEDIACMD *cmd, uint32_t textCapacity) : m_cmd(cmd), m_textCapacity(textCapacity) {}

    // aux, extra2 and extra3 write their word without touching validMask, while the other setters
    // also raise their flag. Bits are only ever added, so those the request came with stay set.
    Reply &aux(int32_t v) { m_cmd->aux = v; return *this; }
    Reply &extra1(int32_t v) { m_cmd->extra1 = v; return flag(MCMD_VALID_EXTRA1); }
    Reply &extra2(int32_t v) { m_cmd->extra2 = v; return *this; }
    Reply &extra3(int32_t v) { m_cmd->extra3 = v; return *this; }
    Reply &index(int32_t v) { m_cmd->index = v; return flag(MCMD_VALID_INDEX); }
    Reply &value(int32_t v) { m_cmd->value = v; return flag(MCMD_VALID_VALUE); }
    Reply &value2(int32_t v) { m_cmd->value2 = v; return flag(MCMD_VALID_VALUE2); }
    Reply &value3(int32_t v) { m_cmd->value3 = v; return flag(MCMD_VALID_VALUE3); }
    Reply &text(const char *t)
    {
        if (m_textCapacity == 0)
            return *this;
        // One byte is kept for the terminator: with a capacity of 16, a text of 20 characters is
        // cut to 15. A capacity of 0 leaves no room even for that, so the text is then neither
        // written nor flagged.
        const size_t n = std::min(std::strlen(t), size_t(m_textCapacity) - 1);
        std::memcpy(m_cmd->text, t, n);
        m_cmd->text[n] = '\0';
        return flag(MCMD_VALID_TEXT);
    }
    Reply &flag(uint32_t bits) { m_cmd->validMask |= bits; return *this; }
    // Reads the request's own flag. Ask before calling text(), which raises the same bit.
    bool textWanted() const { return m_cmd->validMask & MCMD_VALID_TEXT; }

private:
    MEDIACMD *m_cmd;
    uint32_t m_textCapacity;
};

// Answers with the words a test has scripted. a.words picks which fields are written, and the
// fields left out keep what the caller sent. The script's result is returned as it is, so a test
// can also script a failure.
int64_t applyScript(const FELMAR_SIM_ANSWER &a, MEDIACMD *cmd, uint32_t capacity)
{
    Reply r(cmd, capacity);
    if (a.words & FELMAR_SIM_AUX) r.aux(a.aux);
    if (a.words & FELMAR_SIM_EXTRA1) r.extra1(a.extra1);
    if (a.words & FELMAR_SIM_EXTRA2) r.extra2(a.extra2);
    if (a.words & FELMAR_SIM_EXTRA3) r.extra3(a.extra3);
    if (a.words & FELMAR_SIM_INDEX) r.index(a.index);
    if (a.words & FELMAR_SIM_VALUE) r.value(a.value);
    if (a.words & FELMAR_SIM_VALUE2) r.value2(a.value2);
    if (a.words & FELMAR_SIM_VALUE3) r.value3(a.value3);
    if (a.words & FELMAR_SIM_TEXT) {
        // One byte longer than the script's field and zeroed, so a text that fills the whole field
        // still ends in a terminator before Reply measures it.
        char text[sizeof a.text + 1] = {};
        std::memcpy(text, a.text, sizeof a.text);
        r.text(text);
    }
    cmd->validMask |= a.validMask;
    return a.result;
}

// Gives the second half of the key in s.stored. A row that is not per panel always uses -1,
// whatever index the caller sent, so all callers share one entry.
int32_t panelKey(const ValueRow &row, const MEDIACMD *cmd)
{
    return row.perPanel ? cmd->index : -1;
}

// The words of the last set of an identifier, falling back to the set for
// all panels (index -1) and then to the row's defaults.
StoredValue storedOrDefault(const State &s, const ValueRow &row, int32_t key)
{
    // A panel's own words win over those set for all panels, even when the latter were set
    // afterwards. With MCV_PANEL_QUALITY set to 80 for panel 2 and then to 60 for index -1, panel
    // 2 still reads 80 and a panel without words of its own reads 60.
    auto it = s.stored.find({row.id, key});
    if (it == s.stored.end())
        it = s.stored.find({row.id, -1});
    if (it != s.stored.end())
        return it->second;
    return {row.value, row.value2, row.value3};
}

// SMPTE ST 352 payload identifier of the input: 4:2:2 10-bit YCbCr.
int32_t payloadId(const VIDSIGNALRASTER &r)
{
    // The first byte follows the height; 0xC0 remains for heights that none of the branches name.
    // At 1080 lines the integer division decides between the codes: 60000 / 1001 gives 59 and
    // selects 0x89 for a progressive raster, while 30 / 1 is not above 30 and stays at 0x85.
    uint32_t byte1 = 0xC0;
    if (r.height <= 576)
        byte1 = 0x81;
    else if (r.height == 720)
        byte1 = 0x84;
    else if (r.height == 1080)
        byte1 = (!r.interlaced && r.rate / r.scale > 30) ? 0x89 : 0x85;
    static const struct { uint32_t rate, scale, code; } kRateCodes[] = {
        {24000, 1001, 2}, {24, 1, 3}, {25, 1, 5}, {30000, 1001, 6}, {30, 1, 7},
        {48000, 1001, 8}, {48, 1, 8}, {50, 1, 9}, {60000, 1001, 10}, {60, 1, 11}};
    // Stays 0 when rate and scale match no entry exactly.
    uint32_t rateCode = 0;
    for (const auto &c : kRateCodes)
        if (c.rate == r.rate && c.scale == r.scale)
            rateCode = c.code;
    const uint32_t byte2 = (r.interlaced ? 0x00u : 0xC0u) | rateCode;
    // The first byte lands in the top eight bits. A progressive 1080 raster at 60000/1001 has
    // bytes 0x89 and 0xC0 | 10 = 0xCA, which gives 0x89CA0001. The word is negative as an int32_t,
    // so its sign says nothing about success.
    return int32_t(byte1 << 24 | byte2 << 16 | 0x00u << 8 | 0x01u);
}

// Frame number, user bits and timecode type in value, value2 and value3.
void answerTimecode(const State &s, Reply &r, uint32_t userBits)
{
    // A negative number means there is no timecode. It is still written to value, but value2 and
    // value3 then keep the caller's words and are not flagged by this answer.
    const int32_t tc = currentTimecode(s);
    r.value(tc);
    if (tc >= 0)
        r.value2(int32_t(userBits)).value3(int32_t(clockRaster(s).tcType));
}

// Gets whose answer comes from the simulated input or the board's state.
int64_t answerComputed(State &s, MEDIACMD *cmd, uint32_t capacity)
{
    Reply r(cmd, capacity);
    // Two rasters are in play: this one belongs to the format the board is set to and answers the
    // size and line values even without a signal, while clockRaster supplies the timecode type and
    // the payload identifier, which are given only when there is a signal or a timecode.
    const VIDSIGNALRASTER sys = systemRaster(s);
    const bool signal = hasSignal(s);
    char name[VID_SIGNAL_FORMAT_TEXT_CHARS + 1];
    switch (cmd->valueId) {
    case MCV_TC_TYPE:
        r.value(signal ? int32_t(clockRaster(s).tcType) : -1);
        break;
    case MCV_FIELD_LINE_OFFSETS:
        r.value(0).value2(sys.fieldLine1).value3(sys.fieldLine2).extra2(sys.interlaced ? 0x100 : 0);
        break;
    case MCV_INPUT_SIGNAL: {
        const uint32_t input = inputFormatNow(s);
        // The text is filled in only when the request flagged it. Without a signal an empty text
        // replaces whatever the caller's buffer held, so no stale format name remains beside the
        // -1.
        r.value(signal ? int32_t(input) : -1);
        if (r.textWanted())
            r.text(signal ? vidSignalFormatToStr20(input, name) : "");
        break;
    }
    case MCV_SIGNAL_FORMAT:
        r.value(int32_t(s.systemFormat)).value2(kFormatFamilies);
        if (r.textWanted())
            r.text(vidSignalFormatToStr20(s.systemFormat, name));
        break;
    case MCV_ACTIVE_LINES:
        r.value(int32_t(sys.height)).value2(int32_t(sys.height));
        break;
    case MCV_ACTIVE_WIDTH:
        r.value(int32_t(sys.width)).value2(int32_t(sys.width));
        break;
    case MCV_REFERENCE_STATUS:
        if (signal)
            r.value(0).value2(kReferenceInput).text("Locked to input");
        else
            r.value(-1).value2(kReferenceNone);
        break;
    case MCV_LTC:
        answerTimecode(s, r, kLtcUserBits);
        break;
    case MCV_VITC:
        answerTimecode(s, r, kVitcUserBits);
        break;
    case MCV_RP188: {
        answerTimecode(s, r, kLtcUserBits);
        const int32_t tc = currentTimecode(s);
        // extra2 repeats the frame number, negative when there is none. The second set of user
        // bits and the type in index follow only with a real timecode.
        r.extra2(tc);
        if (tc >= 0)
            r.extra3(int32_t(kVitcUserBits)).index(int32_t(clockRaster(s).tcType));
        break;
    }
    case MCV_RP215:
        r.value(-1).extra2(-1).extra1(0);
        break;
    case MCV_RP215_INK:
        r.extra1(0);
        break;
    case MCV_CAPTION_STATUS: {
        // Captions are detected when the frame carries caption packets; a
        // distribution packet names CEA-708, and the CEA-608 channels are
        // not told apart (the mask leaves them out).
        const CaptionPackets captions = signal ? captionPackets(engine().currentFrame().anc) : CaptionPackets{};
        // The condition covers both kinds of packet: CEA-608 alone gives value 1 with value2 0,
        // and a distribution packet gives value 1 with value2 0x1000.
        r.value(captions.cdp || captions.cea608 ? 1 : 0).value2(captions.cdp ? kCaptions708 : 0);
        break;
    }
    case MCV_VPID:
        if (signal)
            r.value(0).value2(payloadId(clockRaster(s))).value3(0).text("SMPTE 352 payload identifier");
        else
            r.value(-1);
        break;
    case MCV_EVENT_LOG_PATH: {
        // The file event detection writes now: today's.
        char path[KVOS_MAX_PATH] = {};
        const bool named = zivEventLogPath(path, sizeof path) == 0;
        r.value(0).value2(named ? 1 : 0).text(named ? path : "");
        break;
    }
    case MCV_EVENT_LIMITS:
        // The answer itself carries no limits; the detector is asked for them, and value 0 only
        // acknowledges the request.
        events::detector().requestLimits();
        r.value(0);
        break;
    case MCV_ACTIVE_REGION: {
        // Stands in while no region is set. For a 1920 x 1080 format it answers left 0, right
        // 1920, top 0 and bottom 1080, with right and bottom exclusive. Left and top are also
        // repeated in extra1 and aux.
        const Region whole{true, 0, int32_t(sys.width), 0, int32_t(sys.height)};
        const Region &region = s.region.set ? s.region : whole;
        r.extra2(region.left).extra3(region.right).value2(region.top).value3(region.bottom);
        r.extra1(region.left).aux(region.top).index(0).value(0);
        break;
    }
    case MCV_AUDIO_PAIRS_AVAILABLE:
        r.value(0).value2(kAllAudioPairs).extra3(kChannelCounts);
        break;
    case MCV_SETUP_TITLE:
        r.value(0).text(boardName(s.board));
        break;
    case MCV_HS_FILE: {
        // The folder where the H/S scope's calibration, curve and emulation
        // files are looked for; the board reads and writes them by path.
        char folder[KVOS_MAX_PATH];
        if (kvOSGetDocumentsDir(folder) != 0) {
            r.value(-1);
            return -1;
        }
        r.value(0).text(folder);
        break;
    }
    default:
        // Reached by computed rows that have no case above, such as a get of MCV_FILL_TEXTURE.
        // They answer exactly like an identifier without a row.
        r.value(-1);
        return -1;
    }
    // The block's own size is the result of a successful command, and -1 that of a failed one.
    return cmd->size;
}

int64_t setValue(State &s, const ValueRow &row, MEDIACMD *cmd, uint32_t capacity)
{
    switch (row.id) {
    case MCV_SIGNAL_FORMAT: {
        VIDSIGNALRASTER raster;
        // The raster is filled only to find out whether the format is known. The check comes
        // before any state changes, so a refused set leaves the format and the region as they
        // were.
        if (vidSignalFormatRaster(uint32_t(cmd->value), &raster) != 0) {
            cmd->value = -1;
            return -1;
        }
        s.systemFormat = uint32_t(cmd->value);
        // The old region's edges were given in the old format's pixels: a right edge of 1920 would
        // lie outside a frame 1280 wide. A new format therefore starts from the whole frame.
        s.region = Region{};
        followRegion(s);
        break;
    }
    case MCV_ACTIVE_REGION: {
        // A set with the words left at -1, or one whose mask carries no
        // region words, asks for the whole frame; its right and bottom edges
        // (exclusive) come back in extra3 and value3.
        const bool carries = (cmd->validMask & (MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3)) != 0;
        // All four words must be -1. If only some are, the set counts as a real region and the
        // words are taken as they stand, without a range check.
        const bool unset = cmd->extra2 == -1 && cmd->extra3 == -1 && cmd->value2 == -1 && cmd->value3 == -1;
        const bool whole = !carries || unset;
        s.region = whole ? Region{} : Region{true, cmd->extra2, cmd->extra3, cmd->value2, cmd->value3};
        followRegion(s);
        if (whole) {
            const VIDSIGNALRASTER sys = systemRaster(s);
            cmd->extra2 = 0;
            cmd->extra3 = int32_t(sys.width);
            cmd->value2 = 0;
            cmd->value3 = int32_t(sys.height);
        }
        break;
    }
    default:
        if (offersInValue2(row.id))
            s.stored[{row.id, panelKey(row, cmd)}] = {cmd->value, row.value2, row.value3};
        else
            s.stored[{row.id, panelKey(row, cmd)}] = {cmd->value, cmd->value2, cmd->value3};
        // Runs for each plain set once its words are stored. The two cases above do not pass here;
        // they reach the engine through followRegion.
        engineFollowsSet(*cmd, capacity);
        break;
    }
    return cmd->size;
}

int64_t getValue(State &s, const ValueRow &row, MEDIACMD *cmd, uint32_t capacity)
{
    if (row.computed)
        return answerComputed(s, cmd, capacity);
    const StoredValue v = storedOrDefault(s, row, panelKey(row, cmd));
    // All three words are flagged as valid, including a default of -1.
    Reply(cmd, capacity).value(v.value).value2(v.value2).value3(v.value3);
    return cmd->size;
}

} // namespace

// Carries out one command on a channel. Transport commands change only that channel's state; gets
// and sets are offered to each source of answers in turn, and the first that takes the command
// decides the result.
int64_t carryOut(State &s, Channel &channel, MEDIACMD *cmd, uint32_t capacity)
{
    switch (cmd->command) {
    case MCMD_CLOSE:
        return cmd->size;
    case MCMD_PLAY:
        channel.transport = AV_STATE_PLAY;
        return cmd->size;
    case MCMD_PAUSE:
        channel.transport = AV_STATE_PAUSE;
        return cmd->size;
    case MCMD_STOP:
        channel.transport = AV_STATE_STOP;
        return cmd->size;
    case MCMD_STATUS:
        // The transport state is returned in the command field itself, so the block no longer
        // holds MCMD_STATUS afterwards and must be given its command again before it is reused.
        cmd->command = uint32_t(channel.transport);
        Reply(cmd, capacity).value(currentTimecode(s));
        return cmd->size;
    case MCMD_GET_VALUE:
    case MCMD_SET_VALUE:
        break;
    default:
        return -1;
    }

    // A script is found by identifier alone, so it answers sets as well as gets. A scripted set is
    // neither stored nor passed to the engine.
    const auto script = s.scripted.find(cmd->valueId);
    if (script != s.scripted.end())
        return applyScript(script->second, cmd, capacity);
    int64_t ipResult = -1;
    if (answerIpVideo(s, cmd, capacity, &ipResult))
        return ipResult;
    bool handled = false;
    const int64_t engineResult = answerEngineValue(s, cmd, capacity, &handled);
    if (handled)
        return engineResult;
    // Without a signal nothing is measured: the levels fall to unsupported.
    const bool measured = cmd->valueId != MCV_AUDIO_LEVELS || hasSignal(s);
    // False does not mean that nothing happened: a set of MCV_AUDIO_SCALE has already reloaded the
    // meters by then, and the table below still has to store its words. MCV_AUDIO_LEVELS without a
    // signal skips this call, finds no row and so answers -1.
    int64_t audioResult = -1;
    if (measured && audio::answer(cmd, capacity, channel.audioMask, &audioResult))
        return audioResult;
    const ValueRow *row = findRow(cmd->valueId);
    if (!row) {
        cmd->value = -1;
        return -1;
    }
    return cmd->command == MCMD_SET_VALUE ? setValue(s, *row, cmd, capacity)
                                          : getValue(s, *row, cmd, capacity);
}

} // namespace felmar
