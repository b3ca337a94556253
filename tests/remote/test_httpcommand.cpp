/*
 * Sends request strings to http::dispatch with a FakeCommandTarget behind it and compares the
 * reply text, the returned length or marker value, and the calls the target recorded. Most tests
 * go through run, which turns a buffered reply or a drained stream into one string that can be
 * compared as a literal. Fixed tables pin exact replies, and loops over the dispatcher's own name
 * tables try their words with numbers at and just past the limits. The HttpEventFiles tests build
 * a folder of files and links first, then list it and read from it, by direct calls or through a
 * request. Where the piece size, closing or memory use matters, a test calls dispatch itself and
 * reads the stream by hand.
 */
#include "fakecommandtarget.h"
#include "httpcommand.h"
#include "httpeventfiles.h"
#include "httptables.h"
#include "scopetypes.h"
#include "testfiles.h"

#include <zivereraz_test.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One request with the exact reply it must get. The reply is compared as a whole, so a changed
// space or line break fails the case.
struct Case {
    const char *request;
    const char *reply;
    // What the target must have recorded, in order. An empty list is a check too: the request must
    // be answered or refused without a recorded call.
    std::vector<std::string> calls;
};

// A streamed reply read to its end in pieces of room bytes; "stopped" when
// it stops short.
std::string drain(http::ReplyStream &stream, std::size_t room = 1000)
{
    // Collects the pieces in order until a read returns zero, the normal end, or a negative
    // number, the early stop.
    std::string all;
    std::vector<char> piece(room);
    for (;;) {
        const int64_t n = stream.read(piece.data(), room);
        // The marker is added after the bytes already received, so a failed comparison also shows
        // how far the stream came.
        if (n < 0)
            return all + "stopped";
        if (n == 0)
            return all;
        // A read may fill less than the room but never more. Only the n bytes just written are
        // appended, since the rest of the buffer still holds an earlier piece.
        EXPECT_LE(std::size_t(n), room);
        all.append(piece.data(), std::size_t(n));
    }
}

// Dispatches one request and returns the text a client would get, whichever way it is delivered.
// The raw return value goes to result when asked for, because kBusy and kNoCommand cannot be told
// from the text.
std::string run(const char *request, FakeCommandTarget &target, unsigned int *result = nullptr)
{
    // A known text goes in first, so a dispatch that leaves the buffer alone can be told from one
    // that writes an empty reply.
    QByteArray reply("untouched");
    std::unique_ptr<http::ReplyStream> stream;
    const unsigned int length = http::dispatch(request, target, reply, stream);
    if (result)
        *result = length;
    // With kStream the body is in the stream and not in reply. A missing stream becomes a text
    // that no expected reply equals, so the comparison fails instead of a null pointer being
    // followed.
    if (length == http::kStream)
        return stream ? drain(*stream) : "no stream";
    // A stream belongs to a kStream result only; with a buffered reply, a busy answer or no
    // command it must stay null.
    EXPECT_FALSE(stream) << request;
    // kNoCommand and kBusy are markers and not lengths. Other results must equal the size of the
    // reply: for "{ "response": 0 }" dispatch returns 17.
    if (length != http::kNoCommand && length != http::kBusy) {
        EXPECT_EQ(length, unsigned(reply.size())) << request;
    }
    return reply.toStdString();
}

// Replies that carry a value are laid out over several lines, while a bare success or a refusal is
// a single line. The fake starts with four panels, hence the 4.
const char kValue4[] = "{\n \"response\": 0,\n \"value\": 4\n}";
const char kNoPanel[] = R"({ "response": -1, "error": "no such panel" })";
const char kUnknownKey[] = R"({ "response": -1, "error": "unknown key" })";
// Three refusals deal with single numbers, and they are kept apart: 1e2 is not a whole decimal
// (kNotANumber), 2147483648 does not fit an int (kTooLarge), and 99999 fits but is more than
// intensity takes (kOutOfRange).
const char kOutOfRange[] = R"({ "response": -1, "error": "value out of range" })";
// The answer to a remoteinput event whose name is not recognised or whose list of numbers has the
// wrong form. MouseMove takes four numbers, so both 10,20,1 and 10,20,1,0,5 get it, and so does
// the trailing text in 66abc.
const char kUnreadable[] = R"({ "response": -1, "error": "unreadable input" })";
const char kTooLarge[] = R"({ "response": -1, "error": "number out of range" })";
const char kNotANumber[] = R"({ "response": -1, "error": "not a whole number" })";
const char kUnknownScope[] = R"({ "response": -1, "error": "unknown scope" })";
const char kUnknownCommand[] = R"({ "response": -1, "error": "unknown command" })";
// For key codes that are readable numbers but outside the accepted span: 0, -65 and 33554431 are
// refused, 33554430 is taken. 33554431 is 0x1ffffff, Qt's Key_unknown.
const char kBadKey[] = R"({ "response": -1, "error": "key code out of range" })";

} // namespace

// A position left out counts as 0, so "setscope=&y=1" lands on column 0, row 1. When a name is
// given twice the first one counts: "&y=1&x=1&y=0" lands on row 1. A refused request must leave
// the target's call list empty, so checks on the panel, the word and the number have to come
// before the call.
TEST(HttpCommand, RequestsAnswerTheirExactBytesAndCalls)
{
    // In the recorded calls, a query carries the setting's own number plus 1073741824 (2 to the
    // 30th): graticule is 201 when set and 1073742025 when asked for. The numbers just above 32
    // bits are chosen for what wrapping would make of them: 4294967361 would become 65, an
    // accepted key code, and 4294967297 would become 1, an accepted column and panel count.
    // display_weightedrgb and display_weighted stand next to each other because one word begins
    // the other; they must reach modes 25 and 15.
    const Case cases[] = {
        {"/korvanecmd?getscopenumber", kValue4, {}},
        {"/korvanecmd?GETSCOPENUMBER", kValue4, {}},
        {"/korvanecmd?setscopenumber=&key=6", "{ \"response\": 0 }", {"count 6"}},
        {"/korvanecmd?SETSCOPENUMBER=&key=2", "{ \"response\": 0 }", {"count 2"}},
        // A command word matches only as a whole: the number in the word
        // is no parameter, and a word that runs on names no command.
        {"/korvanecmd?setscopenumber=4", kUnknownCommand, {}},
        {"/korvanecmd?getscopenumberXYZ", kUnknownCommand, {}},
        {"/korvanecmd?getscopenumber&x=1", kValue4, {}},
        {"/korvanecmd?setscope=vector&x=1&y=0&key=vector", kUnknownCommand, {}},
        {"/korvanecmd?geteventfilesx", kUnknownCommand, {}},
        {"/korvanecmd?getmeters=1", kUnknownCommand, {}},
        {"/korvanecmd?setscopenumber=&key=3", R"({ "response": -1, "error": "unsupported panel count" })", {}},
        {"/korvanecmd?setscope=&x=1&y=1&key=vector", "{ \"response\": 0 }", {"scope 1,1 vector 2 0 showVector"}},
        {"/korvanecmd?setscope=&x=1&y=0&key=waveformRGB", "{ \"response\": 0 }",
         {"scope 1,0 waveformrgb 4 0 showWaveRGB"}},
        {"/korvanecmd?setscope=&x=0&y=0&key=waveform", "{ \"response\": 0 }", {"scope 0,0 waveform 3 0 showWave"}},
        {"/korvanecmd?setscope=&y=1&key=audiometerssurround", "{ \"response\": 0 }",
         {"scope 0,1 audiometerssurround 20 1"}},
        {"/korvanecmd?setscope=&y=1&key=audiometers", "{ \"response\": 0 }",
         {"scope 0,1 audiometers 19 0 showAudMeterT"}},
        // A scope word matches only as a whole.
        {"/korvanecmd?setscope=&y=1&key=audiometersX", kUnknownScope, {}},
        {"/korvanecmd?setscope=&y=1&key=vectorXYZ", kUnknownScope, {}},
        {"/korvanecmd?setscope=&y=1&key=vecto", kUnknownScope, {}},
        {"/korvanecmd?setscope=&x=1&y=0&key=data", "{ \"response\": 0 }", {"scope 1,0 data 20 2"}},
        {"/korvanecmd?setscope=&x=1&y=0&key=nonsense", kUnknownScope, {}},
        // Parameters are read by name, in any order: "key=" holds no "y=".
        {"/korvanecmd?setscope=&x=1&key=picture&y=1", "{ \"response\": 0 }", {"scope 1,1 picture 1 0 showPicture"}},
        {"/korvanecmd?setscope=&key=picture&y=1&x=1&y=0", "{ \"response\": 0 }", {"scope 1,1 picture 1 0 showPicture"}},
        {"/korvanecmd?setscope=&xx=1&ky=1&key=picture", "{ \"response\": 0 }", {"scope 0,0 picture 1 0 showPicture"}},
        {"/korvanecmd?setscope=&x=3&y=0&key=picture", kNoPanel, {}},
        {"/korvanecmd?setscope=&x=0&y=2&key=picture", kNoPanel, {}},
        {"/korvanecmd?setscope=&x=-1&y=0&key=picture", kNoPanel, {}},
        {"/korvanecmd?getscope=&x=1&y=1", "{\n \"response\": 0,\n \"value\": 4\n}", {}},
        {"/korvanecmd?getscope=&x=3&y=1", kNoPanel, {}},
        {"/korvanecmd?getscope=&x=0&y=2", kNoPanel, {}},
        {"/korvanecmd?setmeters=", "{ \"response\": 0 }", {}},
        {"/korvanecmd?getmeters=", "{ \"response\": 0 }", {}},
        {"/korvanecmd?whatever", R"({ "response": -1, "error": "unknown command" })", {}},
        {"/korvanecmd?setsetting=&x=0&y=1&key=graticule&value=1", "{ \"response\": 1 }", {"bool 201 0,1 1"}},
        {"/korvanecmd?setsetting=&key=graticule&x=0&y=1&value=1", "{ \"response\": 1 }", {"bool 201 0,1 1"}},
        {"/korvanecmd?setsetting=&value=0&key=graticule&y=1&x=1", "{ \"response\": 0 }", {"bool 201 1,1 0"}},
        {"/korvanecmd?setsetting=&y=0&key=graticulex&value=1", kUnknownKey, {}},
        {"/korvanecmd?setsetting=&y=0&key=intensity&value=-7", kOutOfRange, {}},
        {"/korvanecmd?setsetting=&y=0&key=ycbcrvectorcolor&value=0", "{ \"response\": 0 }", {"bool 505 0,0 0"}},
        {"/korvanecmd?setsetting=&y=0&key=display_luma&value=7", "{ \"response\": 7 }", {"mode 1"}},
        {"/korvanecmd?setsetting=&y=0&key=display_zerbachroma&value=1", "{ \"response\": 1 }", {"mode 6"}},
        {"/korvanecmd?setsetting=&y=0&key=display_weightedrgb&value=1", "{ \"response\": 1 }", {"mode 25"}},
        {"/korvanecmd?setsetting=&y=0&key=display_weighted&value=1", "{ \"response\": 1 }", {"mode 15"}},
        {"/korvanecmd?setsetting=&y=0&key=display_neutral&value=1", "{ \"response\": 1 }", {"mode 40"}},
        {"/korvanecmd?setsetting=&y=0&key=displaymode&value=3", "{ \"response\": 3 }", {"int 106 0,0 3"}},
        {"/korvanecmd?setsetting=&y=0&key=nothing&value=5", kUnknownKey, {}},
        {"/korvanecmd?setsetting=&y=0&key=graticule", kUnknownKey, {}},
        {"/korvanecmd?setsetting=&x=1&y=1&key=histocalibset", "{ \"response\": 0 }", {"button 504 1,1"}},
        {"/korvanecmd?setsetting=&y=0&key=histoemuload", "{ \"response\": 0 }", {"button 509 0,0"}},
        {"/korvanecmd?setsetting=&value=3", R"({ "response": -1, "error": "no key" })", {}},
        {"/korvanecmd?getsetting=&x=1&y=0&key=graticule", "{\n \"response\": 0,\n \"value\": 1\n}",
         {"bool 1073742025 1,0 0"}},
        {"/korvanecmd?getsetting=&y=0&key=intensity", "{\n \"response\": 0,\n \"value\": 42\n}",
         {"int 1073741827 0,0 0"}},
        {"/korvanecmd?getsetting=&y=0&key=maxhdr", "{ \"response\": 0 }", {}},
        // The waveform's PQ scale, the box beside "Max HDR".
        {"/korvanecmd?setsetting=&y=0&key=st2084&value=1", "{ \"response\": 1 }", {"bool 310 0,0 1"}},
        {"/korvanecmd?getsetting=&x=1&y=0&key=st2084", "{\n \"response\": 0,\n \"value\": 1\n}",
         {"bool 1073742134 1,0 0"}},
        {"/korvanecmd?getsetting=&y=0&key=displaymode", "{ \"response\": 0 }", {}},
        {"/korvanecmd?getsetting=&y=0&key=display_luma", "{ \"response\": 0 }", {}},
        {"/korvanecmd?getsetting=", R"({ "response": -1, "error": "no key" })", {}},
        {"/korvanecmd?remoteinput&KeyDown=65,1,0", "{ \"response\": 0 }", {"input 2 0,0,0,0,0 key 65,1,0"}},
        {"/korvanecmd?remoteinput&xKeyDown=65,1,0", kUnreadable, {}},
        {"/korvanecmd?remoteinput&KeyUp=66", "{ \"response\": 0 }", {"input 3 0,0,0,0,0 key 66,0,0"}},
        {"/korvanecmd?remoteinput&MouseMove=10,20,1,0", "{ \"response\": 0 }", {"input 0 10,20,1,0,0 key 0,0,0"}},
        {"/korvanecmd?remoteinput&MouseButton=5,6,0,1,1", "{ \"response\": 0 }", {"input 1 5,6,0,1,1 key 0,0,0"}},
        {"/korvanecmd?remoteinput&MouseMove=10,20,1", kUnreadable, {}},
        // An event's numbers are whole numbers that fit, all of them and no
        // more; a key code is one of Qt's.
        {"/korvanecmd?remoteinput&MouseMove=10,20,1,0,5", kUnreadable, {}},
        {"/korvanecmd?remoteinput&KeyDown=65,1,0x", kUnreadable, {}},
        {"/korvanecmd?remoteinput&KeyUp=66abc", kUnreadable, {}},
        {"/korvanecmd?remoteinput&KeyDown=4294967361,0,0", kTooLarge, {}},
        {"/korvanecmd?remoteinput&MouseMove=10,99999999999,1,0", kTooLarge, {}},
        {"/korvanecmd?remoteinput&KeyDown=0,0,0", kBadKey, {}},
        {"/korvanecmd?remoteinput&KeyUp=-65", kBadKey, {}},
        {"/korvanecmd?remoteinput&KeyUp=33554431", kBadKey, {}},
        {"/korvanecmd?remoteinput&KeyUp=33554430", "{ \"response\": 0 }", {"input 3 0,0,0,0,0 key 33554430,0,0"}},
        {"/korvanecmd?remoteinput&KeyDown=16777220,0,1", "{ \"response\": 0 }",
         {"input 2 0,0,0,0,0 key 16777220,0,1"}},
        // Numbers that do not fit are refused, never wrapped; values keep their ranges.
        {"/korvanecmd?setscope=&x=4294967297&y=0&key=vector", kTooLarge, {}},
        // ("y=" is found inside "key=": the number is read as the row too.)
        {"/korvanecmd?setscopenumber=&key=4294967297", kTooLarge, {}},
        // Only whole decimal numbers: anything else is refused, never read as its start.
        {"/korvanecmd?setsetting=&y=0&key=intensity&value=", kNotANumber, {}},
        {"/korvanecmd?setsetting=&y=0&key=intensity&value=1e2", kNotANumber, {}},
        {"/korvanecmd?setsetting=&y=0&key=intensity&value=0x10", kNotANumber, {}},
        {"/korvanecmd?setsetting=&y=0&key=intensity&value= 5", kNotANumber, {}},
        {"/korvanecmd?setscope=&x=0abc&y=0&key=vector", kNotANumber, {}},
        {"/korvanecmd?setscope=&x=0&y=&key=vector", kNotANumber, {}},
        {"/korvanecmd?setscopenumber=&key=4abc", kNotANumber, {}},
        {"/korvanecmd?setscopenumber=&key=", kNotANumber, {}},
        {"/korvanecmd?setsetting=&y=0&key=intensity&value=+50", "{ \"response\": 50 }", {"int 3 0,0 50"}},
        // Each setting takes its own numbers only (a drop-down's entries, a slider's bounds).
        {"/korvanecmd?setsetting=&y=0&key=audmetersscale&value=2147483647", kOutOfRange, {}},
        {"/korvanecmd?setsetting=&y=0&key=audmetersscale&value=3", kOutOfRange, {}},
        {"/korvanecmd?setsetting=&y=0&key=audmetersscale&value=4", "{ \"response\": 4 }", {"int 1501 0,0 4"}},
        {"/korvanecmd?setsetting=&y=0&key=graticule&value=2", kOutOfRange, {}},
        {"/korvanecmd?setsetting=&y=0&key=graticule&value=-1", kOutOfRange, {}},
        {"/korvanecmd?setsetting=&y=0&key=histogramtype&value=5", kOutOfRange, {}},
        {"/korvanecmd?setsetting=&y=0&key=audhistscale&value=4", "{ \"response\": 4 }", {"int 1003 0,0 4"}},
        {"/korvanecmd?setsetting=&y=0&key=audhistscale&value=5", kOutOfRange, {}},
        {"/korvanecmd?setsetting=&y=0&key=syncpattern&value=18", "{ \"response\": 18 }", {"int 2101 0,0 18"}},
        {"/korvanecmd?setsetting=&y=0&key=syncpattern&value=19", kOutOfRange, {}},
        {"/korvanecmd?setsetting=&y=0&key=audspecwindow&value=33554432", "{ \"response\": 33554432 }",
         {"int 1301 0,0 33554432"}},
        {"/korvanecmd?setsetting=&y=0&key=audspecwindow&value=2", kOutOfRange, {}},
        {"/korvanecmd?setsetting=&y=0&key=intensity&value=99999", kOutOfRange, {}},
        {"/korvanecmd?setsetting=&y=0&key=brightness&value=-2147483648", kOutOfRange, {}},
        {"/korvanecmd?setsetting=&y=0&key=brightness&value=2147483648", kTooLarge, {}},
        {"/korvanecmd?setsetting=&y=0&key=intensity&value=100", "{ \"response\": 100 }", {"int 3 0,0 100"}},
        {"/korvanecmd?setsetting=&x=5&y=0&key=graticule&value=1", kNoPanel, {}},
        {"/korvanecmd?getsetting=&x=0&y=9&key=graticule", kNoPanel, {}},
        {"/korvanecmd?getscope=&x=2&y=0", kNoPanel, {}},
        // Four panels: the third column is not shown, for any command.
        {"/korvanecmd?setscope=&x=2&y=0&key=vector", kNoPanel, {}},
        {"/korvanecmd?setsetting=&x=2&y=1&key=graticule&value=1", kNoPanel, {}},
        {"/korvanecmd?setsetting=&x=2&y=0&key=histocalibset", kNoPanel, {}},
        {"/korvanecmd?getsetting=&x=2&y=0&key=graticule", kNoPanel, {}},
        // The monitor's display mode belongs to no panel.
        {"/korvanecmd?setsetting=&x=2&y=0&key=display_red&value=1", "{ \"response\": 1 }", {"mode 2"}},
    };
    for (const Case &c : cases) {
        // A new target for each case, so its panel count and recorded calls owe nothing to the
        // case before.
        FakeCommandTarget target;
        EXPECT_EQ(run(c.request, target), c.reply) << c.request;
        EXPECT_EQ(target.calls, c.calls) << c.request;
    }
}

// Every command, scope, setting, mode and button name answers a success
// with a number it takes and a refusal with one it does not, and only a
// success reaches the window.
TEST(HttpCommand, EveryNameAnswersSuccessOrRefusal)
{
    // Runs one request on a fresh target. called asks for exactly one recorded call, so a command
    // that reaches the target twice fails as well as one that does not reach it.
    const auto check = [](const std::string &request, const std::string &reply, bool called) {
        FakeCommandTarget target;
        EXPECT_EQ(run(request.c_str(), target), reply) << request;
        EXPECT_EQ(target.calls.size(), called ? 1u : 0u) << request;
    };
    const std::string cmd = "/korvanecmd?";
    // The words and limits come from the tables themselves, so a setting added there is tested
    // without a change here.
    for (const http::SettingKey &key : http::settingKeys()) {
        const OptionRange &range = key.range;
        // A range is either a list of values or a span from least to most, and values is null for
        // a span. The number taken is the last listed value or the upper bound: for a span of 0 to
        // 100 it is 100.
        const int taken = range.values ? range.values[range.count - 1] : range.most;
        // One past the top must be refused, 101 for a span of 0 to 100. This relies on a list
        // whose last value plus one is not itself listed, as in ascending order, and on bounds
        // that leave room for the step within an int.
        const int refused = range.values ? range.values[range.count - 1] + 1 : range.most + 1;
        const std::string set = cmd + "setsetting=&x=1&y=1&key=" + key.word + "&value=";
        check(set + std::to_string(taken), "{ \"response\": " + std::to_string(taken) + " }", true);
        // The lower end must be taken too: the first listed value, or least. The reply repeats the
        // number that was set.
        check(set + std::to_string(range.values ? range.values[0] : range.least),
              "{ \"response\": " + std::to_string(range.values ? range.values[0] : range.least) + " }", true);
        check(set + std::to_string(refused), kOutOfRange, false);
        // Only a span is tried below its lower end. The entries of a list are tested at the first,
        // the last and the number after the last.
        if (!range.values)
            check(set + std::to_string(range.least - 1), kOutOfRange, false);
        // The fake's stored state: it answers 1 to a query for a Bool setting and 42 for the other
        // kinds.
        const int state = key.kind == http::SettingKind::Bool ? 1 : 42;
        // Without query, a setting still answers success, but with no value and without asking the
        // target. maxhdr is one of these.
        check(cmd + "getsetting=&x=1&y=1&key=" + key.word,
              key.query ? "{\n \"response\": 0,\n \"value\": " + std::to_string(state) + "\n}" : "{ \"response\": 0 }",
              key.query);
        // The number is one the setting takes, so only the longer word can cause the refusal. It
        // must not be a setting in its own right, which NoSettingWordBeginsAnother rules out.
        check(cmd + "setsetting=&x=1&y=1&key=" + key.word + "s&value=" + std::to_string(taken), kUnknownKey, false);
    }
    // Position 1,1 is shown in the fake's four-panel layout, so the scope word alone decides
    // between success and refusal.
    for (const http::ScopeName &scope : http::scopeNames()) {
        check(cmd + "setscope=&x=1&y=1&key=" + scope.word, "{ \"response\": 0 }", true);
        check(cmd + "setscope=&x=1&y=1&key=" + std::string(scope.word) + "x", kUnknownScope, false);
    }
    // Display modes are sent through setsetting but need no position. Asking for one answers a
    // bare success and records no call.
    for (const http::DisplayMode &mode : http::displayModes()) {
        check(cmd + "setsetting=&key=" + std::string(mode.word) + "&value=1", "{ \"response\": 1 }", true);
        check(cmd + "getsetting=&key=" + std::string(mode.word), "{ \"response\": 0 }", false);
    }
    // Buttons take no value. Four panels stand in two columns, so x=1 is the last column that is
    // shown and x=2 must be refused before the press is passed on.
    for (const http::Button &button : http::buttons()) {
        check(cmd + "setsetting=&x=1&key=" + std::string(button.word), "{ \"response\": 0 }", true);
        check(cmd + "setsetting=&x=2&key=" + std::string(button.word), kNoPanel, false);
    }
    // One plain request per command word, with the reply from a target as constructed. A setscope
    // without a key is accepted, and the event list is an empty array, the same as after the
    // folder has been cleared.
    const std::pair<const char *, const char *> commands[] = {
        {"getscopenumber", kValue4},
        {"setscopenumber=&key=1", "{ \"response\": 0 }"},
        {"setscope=&x=0&y=0", "{ \"response\": 0 }"},
        {"getscope=&x=0&y=0", "{\n \"response\": 0,\n \"value\": 1\n}"},
        {"setmeters=", "{ \"response\": 0 }"},
        {"getmeters=", "{ \"response\": 0 }"},
        {"geteventfiles", "{\n \"response\": 0,\n \"value\": [\n]\n\n}"},
        {"geteventfile=a.csv", R"({ "response": -1, "error": "refused file name" })"},
        {"setsetting=&key=graticule&value=1", "{ \"response\": 1 }"},
        {"getsetting=&key=graticule", "{\n \"response\": 0,\n \"value\": 1\n}"},
        {"remoteinput&KeyUp=65", "{ \"response\": 0 }"},
        {"unknown", R"({ "response": -1, "error": "unknown command" })"},
    };
    for (const auto &c : commands) {
        FakeCommandTarget target;
        EXPECT_EQ(run((cmd + c.first).c_str(), target), c.second) << c.first;
    }
}

// The web page builds its scope choices from this list: every word
// "setscope=" stores a type by, once, with the draw types a panel showing
// that type answers to "getscope=" (the picture view as the picture, the
// second audio scope as the audio wave), each type under one word only.
TEST(HttpCommand, ScopeTypesListEveryChoiceOnceWithTheDrawTypesThatShowIt)
{
    FakeCommandTarget target;
    const std::string reply = run("/korvanecmd?getscopetypes", target);
    // Listing the types is answered from the tables alone; the target must not be involved.
    EXPECT_TRUE(target.calls.empty());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(reply), &error);
    // The rest of the test walks the parsed document, so it ends here when the reply is not JSON.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << reply;
    // The default of -1 makes a missing "response" fail, where a plain toInt() would give 0 and
    // look like success.
    EXPECT_EQ(doc.object().value("response").toInt(-1), 0);
    // The reply is indexed both ways: listed keeps the types of each word in the order sent,
    // nameOf keeps the one word a type was found under.
    std::map<std::string, std::vector<int>> listed;
    std::map<int, std::string> nameOf;
    for (const QJsonValue &entry : doc.object().value("value").toArray()) {
        const std::string name = entry.toObject().value("name").toString().toStdString();
        // Checked before the types are added, so a count other than 0 means an earlier entry had
        // the same name.
        EXPECT_EQ(listed.count(name), 0u) << name << " listed twice";
        for (const QJsonValue &type : entry.toObject().value("types").toArray()) {
            listed[name].push_back(type.toInt());
            // emplace does not overwrite: for a type already present its second is false, and
            // nameOf still holds the earlier word, so the message can name both.
            EXPECT_TRUE(nameOf.emplace(type.toInt(), name).second)
                << type.toInt() << " under " << name << " and " << nameOf[type.toInt()];
        }
        // The word is one "setscope=" takes, and stores the first type.
        const http::ScopeName *scope = http::findWholeWord(http::scopeNames(), name.c_str());
        ASSERT_TRUE(scope) << name;
        ASSERT_FALSE(listed[name].empty()) << name;
        // The order of the types carries meaning. The first is the one setscope stores; any others
        // are further draw types shown under the same word.
        EXPECT_EQ(scope->type, listed[name].front()) << name;
    }
    // The opposite direction: a word that is its type's own httpName must appear in the list. A
    // word whose type has a different httpName is passed over, and Data entries are skipped before
    // their type is looked up.
    for (const http::ScopeName &scope : http::scopeNames())
        if (scope.action != http::ScopeAction::Data && scopetype::find(scope.type)->httpName == std::string(scope.word)) {
            EXPECT_EQ(listed.count(scope.word), 1u) << scope.word;
        }
    // For a word that is not listed, operator[] gives an empty vector, so these comparisons fail
    // with a readable message.
    EXPECT_EQ(listed["picture"], (std::vector<int>{DT_PICTURE, DT_PICTURE_VIEW}));
    EXPECT_EQ(listed["audiowave"], (std::vector<int>{DT_AUDIO_WAVE, DT_AUDIO_SCOPE_2}));
    EXPECT_EQ(listed["waveform"], (std::vector<int>{DT_WAVE, DT_WAVE_5}));
    EXPECT_EQ(listed["lumaqvector"], (std::vector<int>{DT_LUMA_Q_VECTOR}));
    EXPECT_EQ(listed["colourcube"], (std::vector<int>{DT_COLOR_CUBE}));
    EXPECT_EQ(listed["timing"], (std::vector<int>{DT_IP_TIMING_ALT}));
}

// The setting table is built from several tables in no order: no word
// begins another, so a client's word that runs on past a setting's word
// (refused as a whole) never names a shorter setting by mistake either.
TEST(HttpCommand, NoSettingWordBeginsAnother)
{
    // Each pair is tried in both orders, since only the shorter word can begin the longer. The
    // address comparison skips an entry against itself, which needs both calls to return the same
    // table. A word entered twice is still reported, as it begins its copy.
    for (const http::SettingKey &a : http::settingKeys())
        for (const http::SettingKey &b : http::settingKeys())
            if (&a != &b) {
                EXPECT_FALSE(http::beginsWith(b.word, a.word)) << a.word << " begins " << b.word;
            }
}

TEST(HttpCommand, GetScopeIndexFollowsThePanelCount)
{
    FakeCommandTarget target;
    // The same position gives another answer under another layout. The values fit row * columns +
    // column + 1: six panels in three columns give 1*3+1+1 = 5, four in two columns give 1*2+1+1 =
    // 4.
    target.count = 6;
    EXPECT_EQ(run("/korvanecmd?getscope=&x=1&y=1", target), "{\n \"response\": 0,\n \"value\": 5\n}");
    target.count = 4;
    EXPECT_EQ(run("/korvanecmd?getscope=&x=1&y=1", target), "{\n \"response\": 0,\n \"value\": 4\n}");
    // Only the panels the layout shows: never another panel's type.
    const struct {
        // One panel shows only 0,0; two stand side by side, so 1,0 is shown and 0,1 is not; four
        // use two columns, and six use three, which brings in column 2.
        int count, column, row;
        bool shown;
    } positions[] = {{1, 0, 0, true}, {1, 1, 0, false}, {1, 0, 1, false}, {2, 1, 0, true}, {2, 0, 1, false},
                     {4, 1, 1, true}, {4, 2, 0, false}, {6, 2, 1, true}};
    for (const auto &p : positions) {
        target.count = p.count;
        const std::string reply = run(("/korvanecmd?getscope=&x=" + std::to_string(p.column) + "&y=" +
                                       std::to_string(p.row)).c_str(),
                                      target);
        // Only success or refusal is compared here, read from whether the reply has an "error" in
        // it.
        EXPECT_EQ(reply.find("error") == std::string::npos, p.shown) << p.count << " " << p.column << "," << p.row;
    }
}

TEST(HttpCommand, WithoutMarkerTheReplyIsUntouched)
{
    FakeCommandTarget target;
    unsigned int result = 0;
    // The command word alone is not enough: without "/korvanecmd?" before it, dispatch returns
    // kNoCommand and leaves the caller's buffer as it was.
    EXPECT_EQ(run("/getscopenumber", target, &result), "untouched");
    EXPECT_EQ(result, http::kNoCommand);
    QByteArray reply;
    std::unique_ptr<http::ReplyStream> stream;
    // A null request counts as one without a command and must not be read.
    EXPECT_EQ(http::dispatch(nullptr, target, reply, stream), http::kNoCommand);
}

TEST(HttpCommand, AGuiThatDoesNotAnswerMakesTheCommandBusy)
{
    // Setters, a display mode, a button and a query: each of these has to wait for an answer from
    // the GUI.
    const char *requests[] = {
        "/korvanecmd?setscopenumber=&key=4",     "/korvanecmd?setscope=&x=0&y=0&key=vector",
        "/korvanecmd?setsetting=&key=graticule&value=1", "/korvanecmd?setsetting=&key=display_red&value=1",
        "/korvanecmd?setsetting=&key=histocurveset",     "/korvanecmd?getsetting=&key=brightness",
    };
    for (const char *request : requests) {
        FakeCommandTarget target;
        // Makes the fake behave like a GUI that does not answer in time, so dispatch has to give
        // up and return kBusy.
        target.answerInTime = false;
        unsigned int result = 0;
        // The text is ignored because kBusy is carried by the return value; run makes no length
        // check for it.
        run(request, target, &result);
        EXPECT_EQ(result, http::kBusy) << request;
    }
    // Read-only status never waits for the GUI.
    FakeCommandTarget target;
    target.answerInTime = false;
    EXPECT_EQ(run("/korvanecmd?getscopenumber", target), kValue4);
}

TEST(HttpCommand, NumbersAreWholeDecimalsThatFit)
{
    using R = http::NumberRead;
    // Form is judged before size: a run of 23 digits is TooLarge, but the same digits with an x
    // after them are NotANumber. Spaces are refused on either side, and one sign is allowed only
    // if digits follow. The smallest int is written as -2147483647 - 1 because 2147483648 alone is
    // no int literal.
    const struct {
        const char *text;
        R read;
        int number;
    } cases[] = {
        {"12", R::Read, 12},          {"+7", R::Read, 7},            {"-0", R::Read, 0},
        {"2147483647", R::Read, 2147483647}, {"-2147483648", R::Read, -2147483647 - 1},
        {"", R::NotANumber, 0},       {"-", R::NotANumber, 0},       {"abc", R::NotANumber, 0},
        {"  -12", R::NotANumber, 0},  {"-12abc", R::NotANumber, 0},  {"1e2", R::NotANumber, 0},
        {"0x10", R::NotANumber, 0},   {"4 ", R::NotANumber, 0},      {"1.5", R::NotANumber, 0},
        {"2147483648", R::TooLarge, 0}, {"4294967297", R::TooLarge, 0}, {"-2147483649", R::TooLarge, 0},
        {"99999999999999999999999", R::TooLarge, 0}, {"99999999999999999999999x", R::NotANumber, 0},
    };
    for (const auto &c : cases) {
        // Starts at a value that no case expects, so a refused text passes only if readNumber
        // itself sets the number to 0.
        int number = -1;
        EXPECT_EQ(int(http::readNumber(c.text, number)), int(c.read)) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
}

// Gives each test an "events" folder and a folder "outside" next to it. Among the names ending in
// .csv are a plain file, a directory (sub.csv), a link that leads out of the folder (out.csv) and
// a link that stays in it (inside.csv).
class HttpEventFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The running test's name goes into the path, so tests of this fixture do not share a
        // folder.
        const std::string base = tempPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        root = QString::fromStdString(base);
        // mkpath also creates the parents, so this one call makes "events" as well, which the
        // writes below need.
        QDir().mkpath(root + "/events/sub.csv");
        QDir().mkpath(root + "/outside");
        folder = root + "/events";
        write("events/a.csv", "Date,Time\n2026-01-01,10:00:00.000\n");
        write("events/notes.txt", "x");
        write("outside/secret.csv", "secret,1\n");
        // The target exists and is a readable .csv, so if out.csv is refused, it is for where the
        // link leads.
        QFile::link(root + "/outside/secret.csv", root + "/events/out.csv");
        QFile::link(root + "/events/a.csv", root + "/events/inside.csv");
    }
    // Creates or replaces a file, with the name relative to root. The file is closed on return, so
    // the bytes can be read by then. A failed ASSERT leaves only this function; the calling test
    // goes on.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(root + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString root;
    QString folder;
};

// Opens an event file without a request around it and returns the bare JSON array of rows, or
// nothing if no rows were opened. The caller gets refused and error copied out; the rows are used
// up here.
QByteArray read(const QString &folder, const QByteArray &name, http::EventFileRead *result = nullptr)
{
    http::EventFileRead r = http::openEventFile(folder, name, {}, {}, {});
    const QByteArray json = r.rows ? QByteArray::fromStdString(drain(*r.rows)) : QByteArray();
    if (result) {
        result->refused = r.refused;
        result->error = r.error;
    }
    return json;
}

TEST_F(HttpEventFiles, ListsOnlyCsvFilesInsideTheFolder)
{
    QJsonDocument names = QJsonDocument::fromJson(http::listEventFiles(folder));
    ASSERT_TRUE(names.isArray());
    QStringList got;
    for (const auto &v : names.array())
        got << v.toString();
    // The order of the names is left open, so they are sorted before the comparison.
    got.sort();
    // sub.csv is a directory, out.csv leads outside and notes.txt has another ending; the other
    // two are offered.
    EXPECT_EQ(got, QStringList({"a.csv", "inside.csv"}));
}

TEST_F(HttpEventFiles, RefusesNamesThatLeaveTheFolder)
{
    // The names differ in what rules them out: steps to a parent, an absolute path, a backslash, a
    // link leading out, another ending, a directory, and an empty name.
    const char *refused[] = {"../outside/secret.csv", "..", "a/../a.csv", "/etc/passwd.csv", "sub\\a.csv",
                             "out.csv",               "notes.txt", "sub.csv", ""};
    http::EventFileRead result;
    for (const char *name : refused) {
        read(folder, name, &result);
        EXPECT_TRUE(result.refused) << name;
    }
    // A link as such is no ground for refusal: this one ends at a.csv inside the folder.
    read(folder, "inside.csv", &result);
    EXPECT_FALSE(result.refused);
}

TEST_F(HttpEventFiles, ServesRowsAsIndentedJson)
{
    FakeCommandTarget target;
    target.folder = folder;
    // The request line's " HTTP/1.1" must not become part of the file name. Each line of the file
    // turns into an array of strings, the header line included, and the array is set into the
    // reply as QJsonDocument indents it, with its own line end before the closing lines.
    EXPECT_EQ(run("/korvanecmd?geteventfile=a.csv HTTP/1.1", target),
              "{\n \"response\": 0,\n \"value\": [\n    [\n        \"Date\",\n        \"Time\"\n    ],\n"
              "    [\n        \"2026-01-01\",\n        \"10:00:00.000\"\n    ]\n]\n\n}");
    EXPECT_EQ(run("/korvanecmd?geteventfile=../outside/secret.csv", target),
              R"({ "response": -1, "error": "refused file name" })");
    EXPECT_TRUE(target.calls.empty());
}

// Logged once a burst: a peer asking for it again and again cannot fill
// the disk through the log.
TEST_F(HttpEventFiles, AMissingFileAnswersTheErrorInTheReplyOnly)
{
    FakeCommandTarget target;
    target.folder = folder;
    char path[4096] = {};
    ASSERT_EQ(zivTestLogPath(path, sizeof path), 0);
    // The log may already hold lines from earlier tests, so its size is noted and only what comes
    // after it is examined.
    const std::size_t before = readFileBytes(path).size();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(run("/korvanecmd?geteventfile=gone.csv", target),
                  R"({ "response": -1, "error": "No such file or directory" })");
    EXPECT_TRUE(target.calls.empty());
    const auto bytes = readFileBytes(path);
    const std::string logged(bytes.begin() + long(before), bytes.end());
    const auto lines = [&logged](const std::string &text) {
        int n = 0;
        // Steps on by one character after each match until find reports none, which counts the
        // occurrences.
        for (std::size_t at = logged.find(text); at != std::string::npos; at = logged.find(text, at + 1))
            ++n;
        return n;
    };
    // (Twenty calls in a row span one interval of the burst on any machine.)
    EXPECT_EQ(lines("Event file not served: No such file or directory"), 1) << logged;
}

TEST_F(HttpEventFiles, WithoutAFolderNothingIsListedOrServed)
{
    // The working directory holds event files; no folder must not mean it.
    ASSERT_TRUE(QDir::setCurrent(folder));
    FakeCommandTarget target;
    target.folder.clear();
    // No folder is no error for the list, which is a success with an empty array. A request for a
    // file is refused, although a.csv exists in the current directory.
    EXPECT_EQ(run("/korvanecmd?geteventfiles", target), "{\n \"response\": 0,\n \"value\": [\n]\n\n}");
    EXPECT_EQ(run("/korvanecmd?geteventfile=a.csv", target), R"({ "response": -1, "error": "refused file name" })");
}

TEST_F(HttpEventFiles, AnyBytesGiveValidJsonAndLongLinesAreCut)
{
    const char odd[] = "a,\xff\xfe,\x01\x00z,\"q\"\n";
    // The length is given because the text holds a zero byte, where a plain conversion from const
    // char * would end. The 1 taken off is the literal's closing zero.
    QByteArray bytes(odd, sizeof odd - 1);
    // A second row far longer than the limit: of its 100000 characters 64 * 1024 = 65536 must
    // remain.
    bytes += QByteArray(100000, 'x') + "\n";
    write("events/odd.csv", bytes);
    const QByteArray json = read(folder, "odd.csv");
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    ASSERT_EQ(doc.array().size(), 2);
    EXPECT_EQ(doc.array()[0].toArray().size(), 4);
    // Quotes have no special meaning in these files: they are kept as part of the field.
    EXPECT_EQ(doc.array()[0].toArray()[3].toString(), "\"q\"");
    EXPECT_EQ(doc.array()[1].toArray()[0].toString().size(), 64 * 1024);
    // Written as the rows stream by, byte for byte what QJsonDocument writes.
    EXPECT_EQ(json, doc.toJson(QJsonDocument::Indented));
    QByteArray controls;
    // The characters 1 to 127 in one field. Line feed, carriage return and comma become spaces,
    // because they would end the line or the field and the comparison below expects all 127 in one
    // string.
    for (int c = 1; c < 0x80; ++c)
        controls += char(c == '\n' || c == '\r' || c == ',' ? ' ' : c);
    // Adds two- and three-byte UTF-8 characters, an empty last field and a blank line.
    write("events/controls.csv", controls + ",\xc3\xa9\xe2\x82\xac,\n\n");
    const QByteArray all = read(folder, "controls.csv");
    // Parsing the output and writing it again must give the same bytes, which holds only if each
    // character is escaped the way QJsonDocument does it.
    EXPECT_EQ(all, QJsonDocument::fromJson(all).toJson(QJsonDocument::Indented));
    EXPECT_EQ(QJsonDocument::fromJson(all).array()[0].toArray()[0].toString().toUtf8(), controls);
}

TEST_F(HttpEventFiles, AFileOver64MiBIsRefused)
{
    const QString path = root + "/events/huge.csv";
    const int fd = open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Sets the size to one byte over the bound without writing the content.
    ASSERT_EQ(ftruncate(fd, http::kMaxEventFileBytes + 1), 0);
    close(fd);
    http::EventFileRead result;
    read(folder, "huge.csv", &result);
    // refused is about the name, error about the file: this name is acceptable, so only error may
    // be set.
    EXPECT_FALSE(result.refused);
    EXPECT_FALSE(result.error.isEmpty());
    // Never answered like an empty file.
    FakeCommandTarget target;
    target.folder = folder;
    EXPECT_EQ(run("/korvanecmd?geteventfile=huge.csv", target),
              R"({ "response": -1, "error": "huge.csv is larger than 64 MiB" })");
}

// The list offers only what a read serves: not a name a read refuses, nor
// a file over the bound.
TEST_F(HttpEventFiles, EveryListedNameIsServed)
{
    // A space, an ampersand and an equals sign are allowed in a name, though they have a meaning
    // elsewhere in a request.
    write("events/night shift & more=1.csv", "Date,Time\n");
    write("events/a..b.csv", "Date,Time\n");
    const int fd = open(QFile::encodeName(root + "/events/huge.csv").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, http::kMaxEventFileBytes + 1), 0);
    close(fd);
    FakeCommandTarget target;
    target.folder = folder;
    const QJsonArray names = QJsonDocument::fromJson(http::listEventFiles(folder)).array();
    // a.csv, inside.csv and the night shift file. a..b.csv is left out for the two dots in its
    // name and huge.csv for its size.
    ASSERT_EQ(names.size(), 3);
    for (const auto &name : names) {
        const std::string reply = run(("/korvanecmd?geteventfile=" + name.toString().toStdString()).c_str(), target);
        EXPECT_EQ(reply.find("error"), std::string::npos) << name.toString().toStdString() << ": " << reply;
    }
    // The name runs up to " HTTP/1.1" and does not end at its first space or ampersand; otherwise
    // "night" would be looked up and fail.
    EXPECT_EQ(run("/korvanecmd?geteventfile=night shift & more=1.csv HTTP/1.1", target),
              "{\n \"response\": 0,\n \"value\": [\n    [\n        \"Date\",\n        \"Time\"\n    ]\n]\n\n}");
}

// A large file is written out in pieces (whole rows, about a MiB each):
// the same bytes as at once, whatever the reader's room, and a stream stops
// as soon as the program begins to close.
TEST_F(HttpEventFiles, LargeFilesStreamInPiecesAndStopAtTheClose)
{
    // The header ends in CR LF, the other rows in LF, and the last has no line end at all; it must
    // still count as a row. That makes 1 + 60000 + 1 = 60002 rows.
    QByteArray rows = "Date,Time,Text\r\n";
    for (int i = 0; i < 60000; ++i)
        rows += "2026-01-01,10:00:" + QByteArray::number(i) + ",some \"quoted\" text\\here\n";
    write("events/big.csv", rows + "last,row");
    FakeCommandTarget target;
    target.folder = folder;
    QByteArray reply;
    std::unique_ptr<http::ReplyStream> stream;
    ASSERT_EQ(http::dispatch("/korvanecmd?geteventfile=big.csv", target, reply, stream), http::kStream);
    const std::string whole = drain(*stream, 65536);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(whole), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    const QJsonArray value = doc.object()["value"].toArray();
    ASSERT_EQ(value.size(), 60002);
    EXPECT_EQ(value[60001].toArray()[1].toString(), "row");
    // The header takes index 0, so index 12345 holds the row written with i = 12344.
    EXPECT_EQ(value[12345].toArray()[1].toString(), "10:00:12344");
    // Rebuilds the reply from the parsed rows in one go: no seam between two pieces may show up in
    // the bytes.
    EXPECT_EQ(QByteArray::fromStdString(whole),
              "{\n \"response\": 0,\n \"value\": " + QJsonDocument(value).toJson(QJsonDocument::Indented) + "\n}");
    ASSERT_EQ(http::dispatch("/korvanecmd?geteventfile=big.csv", target, reply, stream), http::kStream);
    // A room of 61 bytes cuts the text at places unrelated to its rows, so the stream has to
    // remember where it stopped inside a piece.
    EXPECT_EQ(drain(*stream, 61), whole);

    ASSERT_EQ(http::dispatch("/korvanecmd?geteventfile=big.csv", target, reply, stream), http::kStream);
    std::vector<char> piece(65536);
    // One successful read comes first, so the stop below hits a stream that is under way and has
    // bytes left.
    ASSERT_GT(stream->read(piece.data(), piece.size()), 0);
    *target.closed = true;
    // The flag changed after the stream was opened, so the stream must look at it again when read.
    // It answers -1, since 0 would pass for a complete file.
    EXPECT_EQ(stream->read(piece.data(), piece.size()), -1);
}

namespace {

// The memory this process has resident, in KiB, or -1 if the figure cannot be read. It comes from
// Linux's /proc: from a line such as "VmRSS:   1234 kB" the label is cut off and the first word,
// 1234, is taken.
long rssKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

// A 63 MiB file (a reply of some 150 MB) is served in a bounded buffer: the
// process grows by a few MiB at most while it is read (a generous bound;
// the benchmark prints the program's figure).
TEST_F(HttpEventFiles, ALargeFileIsServedInABoundedBuffer)
{
    {
        // The block around this closes the file before it is requested, so its last bytes are
        // written out by then.
        QFile file(folder + "/big.csv");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray row = "2026-01-01,10:00:00.000,00:00:00:00,Video,Black,3,1,picture black for 1 frame\n";
        const QByteArray block = row.repeated(1 << 14);
        // Whole blocks only, and never past 63 MiB, which keeps the file under the 64 MiB bound. A
        // row is 78 bytes and a block 16384 rows, or 1277952 bytes, so 51 blocks fit.
        while (file.size() + block.size() <= 63 * 1024 * 1024)
            ASSERT_EQ(file.write(block), block.size());
    }
    FakeCommandTarget target;
    target.folder = folder;
    QByteArray reply;
    std::unique_ptr<http::ReplyStream> stream;
    ASSERT_EQ(http::dispatch("/korvanecmd?geteventfile=big.csv", target, reply, stream), http::kStream);
    // Taken once the stream is open, so the difference below is growth during the reading.
    const long before = rssKiB();
    long peak = before;
    uint64_t bytes = 0;
    std::vector<char> piece(64 * 1024);
    // Ends on 0 and on a stop alike; the byte count below tells a complete reply from one cut
    // short.
    for (int64_t n, i = 0; (n = stream->read(piece.data(), piece.size())) > 0; ++i) {
        bytes += uint64_t(n);
        // Samples at every eighth piece, so at most 512 KiB of reply lies between two looks at the
        // memory.
        if (i % 8 == 0)
            peak = std::max(peak, rssKiB());
    }
    // Each 78-byte row becomes 178 bytes of indented JSON, and 51 * 16384 = 835584 rows give about
    // 149 million bytes.
    EXPECT_GT(bytes, 140u * 1000 * 1000);
    // The limit is 32 MiB, well below the size of the reply, so a reply held in memory as a whole
    // would go over it.
    EXPECT_LT(peak - before, 32 * 1024) << "KiB";
}
