/*
 * Turns a stored text into timed steps and answers what the simulated input should show at a given
 * moment. parse() checks each step, ties it to a row of kActions and sorts the list by time; at()
 * replays the steps already due onto a fresh Now, so the answer depends only on the list and the
 * elapsed time. Timeline keeps the clock, the last text and its steps under one mutex, and rereads
 * the stored value as it is asked. Until markOpened() has been called, now() gives a default Now.
 */
#include "events/script.h"

#include "input/testsignal.h"

#include <zedarezadu_sim.h>
#include <zivereraz.h>

#include <algorithm>
#include <charconv>

namespace felmar {
namespace script {
namespace {

constexpr const char *kKey = "HKX\\Simulator";
constexpr const char *kValue = "Script";
constexpr uint32_t kRereadMs = 100;
constexpr size_t kMaxSteps = 1024;

// A 32-bit number written in decimal or, after "0x", in hexadecimal.
std::optional<uint32_t> number(const std::string &text)
{
    // "0x" with no digits is taken as decimal and then refused at the 'x'; "0x1F" gives 31.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char *begin = text.data() + (hex ? 2 : 0), *end = text.data() + text.size();
    uint32_t value = 0;
    const auto [stop, ec] = std::from_chars(begin, end, value, hex ? 16 : 10);
    // The whole text has to be one number: "12a", an empty text and a value above 32 bits all give
    // nothing.
    if (begin == end || ec != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// A format code the board can name and raster.
std::optional<uint32_t> formatCode(const std::string &text)
{
    const std::optional<uint32_t> code = number(text);
    VIDSIGNALRASTER raster;
    if (!code || vidSignalFormatRaster(*code, &raster) != 0)
        return std::nullopt;
    return code;
}

// "<path>,<flags>,<format>"; the numbers are taken from the right, so the
// path may hold commas.
std::optional<AncAnswer> ancAnswer(const std::string &text)
{
    const size_t second = text.rfind(',');
    // A comma at position 0 has to stop here, as second - 1 below would wrap and search the whole
    // text again. "a,b.bin,1,0x10" gives the path "a,b.bin", flags 1 and format 16.
    if (second == std::string::npos || second == 0)
        return std::nullopt;
    const size_t first = text.rfind(',', second - 1);
    if (first == std::string::npos || first == 0)
        return std::nullopt;
    const std::optional<uint32_t> flags = number(text.substr(first + 1, second - first - 1));
    const std::optional<uint32_t> format = number(text.substr(second + 1));
    if (!flags || !format)
        return std::nullopt;
    return AncAnswer{text.substr(0, first), *flags, *format};
}

constexpr const char *kBuiltAnc = "built";

// findAction() runs `accepts` while the script is parsed, so `apply` gets only arguments that have
// passed it.
struct Action {
    const char *name;            // null: any pattern name
    bool takesArgument;          // written "name=argument"
    void (*apply)(Now &now, const std::string &argument);
    bool (*accepts)(const std::string &argument) = nullptr; // null: any argument
};

// Step::row is an index into this table. An action changes only the fields it names: after "none",
// the picture and format set earlier stay in Now, and a later "format=" brings the signal back
// with them.
const Action kActions[] = {
    {"none", false, [](Now &n, const std::string &) { n.signal = false; }},
    {nullptr, false,
     [](Now &n, const std::string &name) {
         n.signal = true;
         n.picture = Picture::Pattern;
         n.pattern = name;
     }},
    {"black", false, [](Now &n, const std::string &) { n.signal = true, n.picture = Picture::Black; }},
    {"white", false, [](Now &n, const std::string &) { n.signal = true, n.picture = Picture::White; }},
    {"freeze", false, [](Now &n, const std::string &) { n.signal = true, n.picture = Picture::Freeze; }},
    {"silence", false, [](Now &n, const std::string &) { n.silent = true; }},
    {"audio", false, [](Now &n, const std::string &) { n.silent = false; }},
    {"still", true, [](Now &n, const std::string &path) { n.signal = true, n.still = path; }},
    {"format", true, [](Now &n, const std::string &code) { n.signal = true, n.format = formatCode(code); },
     [](const std::string &code) { return formatCode(code).has_value(); }},
    {"anc", true,
     [](Now &n, const std::string &answer) {
         n.anc = answer == kBuiltAnc ? std::nullopt : ancAnswer(answer);
     },
     [](const std::string &answer) { return answer == kBuiltAnc || ancAnswer(answer).has_value(); }},
};

// The row of an action text and its argument; -1 for an unknown action.
int findAction(const std::string &text, std::string *argument)
{
    for (int row = 0; row < int(std::size(kActions)); ++row) {
        const Action &a = kActions[row];
        if (!a.name) {
            Pattern pattern;
            if (patternOf(text, &pattern)) {
                *argument = text;
                return row;
            }
        } else if (a.takesArgument) {
            const std::string prefix = std::string(a.name) + "=";
            // The strict comparison refuses an empty argument, such as "still=".
            if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0) {
                *argument = text.substr(prefix.size());
                if (a.accepts && !a.accepts(*argument))
                    return -1;
                return row;
            }
        } else if (text == a.name) {
            argument->clear();
            return row;
        }
    }
    return -1;
}

std::string trimmed(const std::string &text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

} // namespace

// Items are "<ms>:<action>", separated by semicolons. A bad item is added to `errors`, if given,
// and skipped; the others still count.
std::vector<Step> parse(const std::string &text, std::string *errors)
{
    std::vector<Step> steps;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (item.empty())
            continue;
        // The first colon splits the item, so an argument may hold more of them, but never a
        // semicolon.
        const size_t colon = item.find(':');
        Step step;
        const std::string ms = colon == std::string::npos ? std::string() : trimmed(item.substr(0, colon));
        const auto [stop, ec] = std::from_chars(ms.data(), ms.data() + ms.size(), step.ms);
        // The time is checked first, so an item without a colon, whose `ms` is empty, never
        // reaches findAction(). Items past kMaxSteps are reported like bad ones.
        if (ms.empty() || ec != std::errc() || stop != ms.data() + ms.size() ||
            (step.row = findAction(trimmed(item.substr(colon + 1)), &step.argument)) < 0 ||
            steps.size() >= kMaxSteps) {
            if (errors)
                *errors += (errors->empty() ? "" : ", ") + item;
            continue;
        }
        steps.push_back(step);
    }
    // Stable, so steps with the same time apply in written order and the later one wins.
    std::stable_sort(steps.begin(), steps.end(), [](const Step &a, const Step &b) { return a.ms < b.ms; });
    return steps;
}

// Needs steps sorted by time, as it stops at the first one not yet due, and rows that parse() has
// checked.
Now at(const std::vector<Step> &steps, uint32_t msSinceOpen)
{
    Now now;
    for (const Step &step : steps) {
        if (step.ms > msSinceOpen)
            break;
        kActions[step.row].apply(now, step.argument);
    }
    return now;
}

void Timeline::markOpened(uint32_t nowMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the first opening starts the clock: the program reopens the
    // main channel when it follows a change the script made (a new signal
    // format), and starting over then would replay that change for ever.
    if (m_opened)
        return;
    m_opened = true;
    m_openedMs = nowMs;
}

// Text and steps are cleared together: now() parses only when the text differs, so a kept text
// would leave the list empty.
void Timeline::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_opened = false;
    m_read = false;
    m_text.clear();
    m_steps.clear();
}

Now Timeline::now(uint32_t nowMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_opened)
        return {};
    // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x54
    // is 100 ms, so the value is read again.
    if (!m_read || nowMs - m_readMs >= kRereadMs) {
        m_read = true;
        m_readMs = nowMs;
        char text[4096] = {};
        uint32_t size = sizeof text;
        // A failed read counts as an empty script, which drops the steps in force.
        const std::string stored =
            kvCFGValueString(KVCFG_SHARED, kKey, kValue, text, &size, KVCFG_READ) == 0 ? text : "";
        // Parsing only a changed text also reports its errors once, not at every read. The clock
        // keeps running, so steps of a new script that are already due apply at once.
        if (stored != m_text) {
            m_text = stored;
            std::string errors;
            m_steps = parse(m_text, &errors);
            if (!errors.empty())
                ErrOut("\nSimulator script: steps not understood: %s", errors.c_str());
        }
    }
    return at(m_steps, nowMs - m_openedMs);
}

Timeline &timeline()
{
    // Never destroyed: the board's engine thread may still ask while the
    // process's statics are torn down.
    static Timeline *t = new Timeline;
    return *t;
}

} // namespace script
} // namespace felmar
