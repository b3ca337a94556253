// The simulator's script: the store value "Script" under "HKX\Simulator",
// "ms:action;ms:action;...", times counted from the first opening of the
// main channel (a reopen does not start it again; the simulator's reset does). It sets a timeline on which the input loses its signal, goes
// black or white, freezes, plays a pattern, shows a still file, falls
// silent and comes back, carries another signal format, or answers the
// ancillary data with the words of a file.
// Actions are rows of one table, so that further ones (with an argument
// after "=") are added as rows.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace felmar {
namespace script {

enum class Picture { Input, Pattern, Black, White, Freeze };

// "anc=<path>,<flags>,<format>": the file's 16-bit little-endian words are
// the ancillary-data answer, with these flags and format words.
struct AncAnswer {
    std::string path;
    uint32_t flags = 0;
    uint32_t format = 0;
};

// What the script says at one moment; the default is the plain input.
struct Now {
    bool signal = true;
    Picture picture = Picture::Input;
    std::string pattern; // with Picture::Pattern
    bool silent = false;
    std::string still;   // "still=<path>": a still file shown in place of the input
    // "format=<code>": the signal format the input carries instead of the
    // one set on the board.
    std::optional<uint32_t> format;
    // The answer in place of the packets built from the picture; "anc=built"
    // goes back to them.
    std::optional<AncAnswer> anc;
};

struct Step {
    uint32_t ms = 0;
    int row = 0;          // the action's row in the table
    std::string argument; // the text after "=" for actions that take one
};

// The steps of a script text in time order (equal times keep their text
// order). Malformed or unknown steps, and arguments that do not read (an
// unknown format code, numbers that do not fit 32 bits), are skipped and
// named in *errors.
std::vector<Step> parse(const std::string &text, std::string *errors);

// The state after every step up to and including msSinceOpen.
Now at(const std::vector<Step> &steps, uint32_t msSinceOpen);

// The script of the store as the board follows it: read again at most
// every 100 ms of the board clock, timed from the first markOpened since
// construction or reset.
class Timeline {
public:
    void markOpened(uint32_t nowMs);
    Now now(uint32_t nowMs);
    // Not opened, the store not read yet: the simulator's reset.
    void reset();

private:
    std::mutex m_mutex;
    bool m_opened = false;
    uint32_t m_openedMs = 0;
    bool m_read = false;
    uint32_t m_readMs = 0;
    std::string m_text;
    std::vector<Step> m_steps;
};

Timeline &timeline();

} // namespace script
} // namespace felmar
