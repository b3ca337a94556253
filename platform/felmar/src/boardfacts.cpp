// The board's answers the pages show, asked through the same answers the
// program's status view and IP set-up get (scripted answers included), once
// per input frame.
#include "audio/audiofeed.h"
#include "engine/boardfacts.h"
#include "engine/engine.h"
#include "events/script.h"
#include "simstate.h"

#include <mcvalues.h>
#include <pontel.h>
#include <zivereraz.h>

#include <algorithm>
#include <cstring>

namespace felmar {
namespace {

// The two masks and kinds below are the request side of ask(): kAsk marks an ordinary value
// request, and the kinds travel in the value field of a flow request.
constexpr uint32_t kAsk = MCMD_VALID_VALUECMD;
constexpr int32_t kVideoReceive = 0x1000, kAudioReceive = 0x2000, kAncReceive = 0x4000;
// Upper limit on the audio flows askIp() requests, whatever the configured channel total works out
// to.
constexpr int kMostAudioFlows = 8;
// Bit of the answered validMask that askFlow() needs to see before it reads index as the channel
// count.
constexpr int32_t kIndexAnswered = 0x20;

// A get of `id` answered as the program's poll would see it.
MEDIACMD ask(State &s, uint32_t id, uint32_t mask = kAsk, int32_t value = -1, int32_t extra1 = 0)
{
    // The fields a caller does not set start at -1 rather than 0, because the readers below take
    // -1 as "no answer" for a format, a lock or a timecode.
    MEDIACMD cmd;
    std::memset(&cmd, 0, sizeof cmd);
    cmd.tag = MEDIACMD_TAG;
    cmd.size = MEDIACMD_BYTES;
    cmd.command = MCMD_GET_VALUE;
    cmd.valueId = id;
    cmd.validMask = mask;
    cmd.aux = cmd.extra2 = cmd.extra3 = cmd.index = cmd.value2 = cmd.value3 = -1;
    cmd.value = value;
    cmd.extra1 = extra1;
    // The channel lives only for this one request, so nothing carried out here can leave a trace
    // in a real channel.
    Channel board; // the values asked here are the board's, not a channel's
    board.audioMask = 0xFFFF;
    carryOut(s, board, &cmd, sizeof cmd.text);
    // The last byte is forced to NUL, so an answer that fills the text block still ends inside it.
    cmd.text[sizeof cmd.text - 1] = '\0';
    return cmd;
}

std::string textOf(const MEDIACMD &cmd)
{
    return std::string(cmd.text, strnlen(cmd.text, sizeof cmd.text));
}

TimecodeFacts timecodeOf(int32_t frame, int32_t bits, int32_t type)
{
    // Frame -1 means no timecode: the user bits and type then keep their defaults instead of
    // showing leftover answer fields as data.
    TimecodeFacts t;
    t.frame = frame;
    if (frame != -1) {
        t.userBits = uint32_t(bits);
        t.type = uint32_t(type);
    }
    return t;
}

// The three texts of a flow answer: destination, source, interface.
void flowTexts(const MEDIACMD &cmd, FlowFacts *f)
{
    std::string *out[3] = {&f->destination, &f->source, &f->interface};
    // The texts lie back to back, each with its own NUL. With "abc", "de" and "f" the starts are
    // 0, 4 and 7. A text that runs to the end of the block pushes the position past it, and the
    // remaining outputs are left as they were.
    size_t at = 0;
    for (std::string *t : out) {
        if (at >= sizeof cmd.text)
            break;
        const size_t n = strnlen(cmd.text + at, sizeof cmd.text - at);
        t->assign(cmd.text + at, n);
        at += n + 1;
    }
}

bool askFlow(State &s, int32_t kind, int number, FlowFacts::Kind k, FlowFacts *f)
{
    // The kind goes out in value and the flow number in extra1; a returned value of 0 means there
    // is no such flow, and f is then untouched.
    const MEDIACMD cmd = ask(s, MCV_IP_FLOW, kAsk, kind, number);
    if (cmd.value == 0)
        return false;
    f->kind = k;
    f->number = number;
    flowTexts(cmd, f);
    f->sourcePort = uint32_t(cmd.value3);
    f->destinationPort = uint32_t(cmd.value2);
    f->flags = uint32_t(cmd.extra3);
    if (cmd.validMask & kIndexAnswered)
        f->channels = uint32_t(cmd.index) & 0xFFFF;
    // f is filled in even when the destination is empty and the result is false; askIp() relies on
    // that to learn the channel count of such a flow.
    return !f->destination.empty();
}

void askIp(State &s, BoardFacts *b)
{
    // Only a type of 1 is an IP board. For the others the clock, format and flows stay at their
    // defaults.
    const MEDIACMD type = ask(s, MCV_IP_VIDEO_TYPE, kAsk | MCMD_VALID_TEXT);
    b->ipBoard = type.value == 1;
    if (!b->ipBoard)
        return;
    b->ipSource = textOf(type);
    const MEDIACMD clock = ask(s, MCV_IP_CLOCK);
    b->clockType = uint32_t(clock.value);
    b->clockDomain = uint32_t(clock.value3);
    b->ipFormat = ipConfigNumber("SignalFormat");
    FlowFacts f;
    if (askFlow(s, kVideoReceive, 0, FlowFacts::Kind::Video, &f))
        b->flows.push_back(f);
    // The audio flows the set-up carries: its channels over channels per flow.
    uint32_t audioFlows = 0;
    // Flow 0 is asked first just for its channel count, which counts even if the flow has no
    // destination.
    FlowFacts first;
    if (askFlow(s, kAudioReceive, 0, FlowFacts::Kind::Audio, &first) || first.channels) {
        const uint32_t total = ipConfigNumber("ReceiveAudTotalChannels");
        // 16 channels in all at 8 per flow give 2 flows; 64 at 2 would give 32 and is held to 8. A
        // count of zero skips the division and stands for one flow.
        audioFlows = first.channels ? std::min<uint32_t>(total / first.channels, kMostAudioFlows) : 1;
    }
    // At least flow 0 is asked, also when the division gave 0, as 4 channels at 8 per flow do. A
    // flow without a destination is left out, but those after it are still asked.
    for (uint32_t n = 0; n < std::max<uint32_t>(audioFlows, 1); ++n) {
        FlowFacts a;
        if (askFlow(s, kAudioReceive, int(n), FlowFacts::Kind::Audio, &a))
            b->flows.push_back(a);
    }
    FlowFacts anc;
    if (askFlow(s, kAncReceive, 0, FlowFacts::Kind::Anc, &anc))
        b->flows.push_back(anc);
}

// The colour in use and the shown picture's own facts.
void pictureFacts(BoardFacts *b)
{
    const ColourSettings colour = engine().settings().colour;
    b->colourSpace = colour.space;
    b->colourTransfer = colour.transfer;
    // The pointer keeps the picture alive while its facts are copied; with no picture shown the
    // facts stay at their defaults.
    if (const FramePtr shown = engine().currentFrame().picture)
        b->picture = shown->facts;
}

BoardFacts take(State &s)
{
    BoardFacts b;
    // Read once, so the time reported and the time used for the script lookup further down are the
    // same.
    b.nowMs = vsyncGetCurMs();
    const MEDIACMD input = ask(s, MCV_INPUT_SIGNAL, kAsk | MCMD_VALID_TEXT);
    b.inputFormat = input.value;
    b.signal = input.value != -1;
    b.inputName = textOf(input);
    const Input::Fault fault = engine().input().fault();
    b.faultInput = fault.input;
    b.faultReason = fault.reason;
    b.soundGaps = engine().input().soundGaps();
    const MEDIACMD system = ask(s, MCV_SIGNAL_FORMAT, kAsk | MCMD_VALID_TEXT);
    b.systemFormat = system.value;
    b.systemName = textOf(system);
    b.raster = clockRaster(s);
    b.videoInput = ask(s, MCV_VIDEO_INPUT).value;
    b.bitDepth = ask(s, MCV_BIT_DEPTH).value;
    const MEDIACMD vpid = ask(s, MCV_VPID);
    // The two VPID words are taken only from a real answer; otherwise they keep their defaults.
    if (vpid.value != -1) {
        b.vpid = vpid.value2;
        b.vpidB = vpid.value3;
    }
    const MEDIACMD reference = ask(s, MCV_REFERENCE_STATUS, kAsk | MCMD_VALID_TEXT);
    // The code is kept whether or not the reference is locked, while the text is taken only when
    // it is.
    b.referenceCode = reference.value2;
    b.referenceLocked = reference.value != -1;
    if (b.referenceLocked)
        b.referenceText = textOf(reference);
    const MEDIACMD ltc = ask(s, MCV_LTC);
    b.ltc = timecodeOf(ltc.value, ltc.value2, ltc.value3);
    const MEDIACMD vitc = ask(s, MCV_VITC);
    b.vitc = timecodeOf(vitc.value, vitc.value2, vitc.value3);
    // One answer carries two timecodes: the first in value, value2 and value3, the second in
    // extra2, extra3 and index.
    const MEDIACMD atc = ask(s, MCV_RP188);
    b.atcLtc = timecodeOf(atc.value, atc.value2, atc.value3);
    b.atcVitc = timecodeOf(atc.extra2, atc.extra3, atc.index);
    const MEDIACMD afd = ask(s, MCV_AFD);
    b.afd = afd.value;
    b.afdCode = afd.value3;
    b.afdBar = afd.value2;
    b.audioChannels = audio::carriedChannels();
    pictureFacts(&b);
    const script::Now now = script::timeline().now(b.nowMs);
    if (now.anc)
        b.ancFile = now.anc->path;
    askIp(s, &b);
    return b;
}

} // namespace

// Returns the facts for an input frame, gathering them with take() only when the frame number
// differs from the cached one or nothing is cached yet. Calls for the same frame share one object.
std::shared_ptr<const BoardFacts> boardFacts(State &s, uint32_t frame)
{
    PageFactsCache &c = s.pageFacts;
    const uint32_t now = vsyncGetCurMs();
    const bool signal = hasSignal(s);
    // Noted on each call, before the cache is looked at, so the time of the last signal stays
    // current even when the cached facts are returned.
    if (signal) {
        c.signalSeenMs = now;
        c.signalSeen = true;
    }
    if (!c.facts || c.frame != frame) {
        auto b = std::make_shared<BoardFacts>(take(s));
        // Seen last at 9500 and now 12000 gives 2500 ms; if no signal was ever seen, the count
        // runs from the clock's origin. The unsigned difference stays right when the millisecond
        // counter wraps.
        b->lostForMs = b->signal ? 0 : now - (c.signalSeen ? c.signalSeenMs : s.clockOriginMs);
        // A new object replaces the old one instead of changing it, so a caller still holding the
        // previous facts sees them unchanged.
        c.facts = std::move(b);
        c.frame = frame;
    }
    return c.facts;
}

} // namespace felmar
