// The board's audio measurement of a whole media file, as scopedump --audio
// runs it, with three 5.1 loudness meters (momentary, short-term,
// integrated) set up: prints the last line's loudness readings.
//
//   board_loudness_tool FILE
#include "audiodump.h"

#include <zivereraz.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: board_loudness_tool FILE\n");
        return 2;
    }
    const char *modes[] = {"momentary", "short-term", "integrated"};
    for (unsigned n = 1; n <= 3; ++n) {
        const std::string f = "LoudnessMeterFormat" + std::to_string(n), m = "LoudnessMeterMode" + std::to_string(n);
        char format[] = "5.1-smpte";
        kvCFGValueString(KVCFG_SHARED, "HKX\\Advanced\\AudioMeters", f.c_str(), format, nullptr, KVCFG_WRITE);
        std::string mode = modes[n - 1];
        kvCFGValueString(KVCFG_SHARED, "HKX\\Advanced\\AudioMeters", m.c_str(), mode.data(), nullptr, KVCFG_WRITE);
    }
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    const int rc = runAudioDump(argv[1], 0, out);
    std::fclose(out);
    const std::string lines(text, size);
    std::free(text);
    const size_t last = lines.rfind('{');
    if (rc == 0 && last != std::string::npos)
        std::fputs(lines.c_str() + last, stdout);
    return rc;
}
