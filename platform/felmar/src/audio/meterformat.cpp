#include "meterformat.h"

#include <cstring>

namespace felmar::audio {
namespace {

// Each format lists its channels in order by role: F front (left, right,
// centre), S a surround beside the listener, B one behind, E the
// low-frequency effects channel, which loudness leaves out. Surrounds beside
// the listener weigh 1.41 (+1.5 dB); the others 1.0.
struct FormatRow {
    const char *name;
    unsigned first; // board channel of the first role
    const char *roles;
};

const FormatRow kFormats[] = {
    {"stereo1", 0, "FF"},
    {"stereo2", 2, "FF"},
    {"5.1", 0, "FFFESS"},          // L R C Lfe Ls Rs
    {"5.1-smpte", 0, "FFFESS"},    // L R C Lfe Ls Rs
    {"5.1-protools", 0, "FFFSSE"}, // L C R Ls Rs Lfe
    {"5.1-aac", 0, "FFFSSE"},      // C L R Ls Rs Lfe
    {"5.1-dts", 0, "FFSSFE"},      // L R Ls Rs C Lfe
    {"7.1", 0, "FFFESSBB"},        // L R C Lfe Lss Rss Lsr Rsr
    {"7.1-smpte", 0, "FFFESSBB"},  // L R C Lfe Lss Rss Lsr Rsr
    {"7.1-protools", 0, "FFFSSBBE"}, // L C R Lss Rss Lsr Rsr Lfe
    {"7.1-ext", 0, "FFFEBBSS"},    // L R C Lfe Lsr Rsr Lss Rss
    {"7.1-dolby", 0, "FFFSSEBB"},  // L C R Ls Rs Lfe Bsl Bsr
};

constexpr double kSideWeight = 1.41;

} // namespace

MeterSetup meterSetup(const char *format, const char *mode)
{
    MeterSetup setup;
    if (mode && std::strcmp(mode, "short-term") == 0)
        setup.mode = LoudnessMode::ShortTerm;
    else if (mode && std::strcmp(mode, "integrated") == 0)
        setup.mode = LoudnessMode::Integrated;
    if (!format)
        return setup;
    for (const FormatRow &row : kFormats) {
        if (std::strcmp(row.name, format) != 0)
            continue;
        for (unsigned i = 0; row.roles[i]; ++i) {
            if (row.roles[i] == 'E')
                continue;
            setup.channel[setup.inputs] = row.first + i;
            setup.weight[setup.inputs] = row.roles[i] == 'S' ? kSideWeight : 1.0;
            ++setup.inputs;
        }
        break;
    }
    return setup;
}

} // namespace felmar::audio
