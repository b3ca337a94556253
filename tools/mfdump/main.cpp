// mfdump: looks into media files through libwelbor and its plug-ins, and
// converts one media file into another.
#include "commands.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: mfdump plugins\n"
                 "       mfdump info FILE\n"
                 "       mfdump audio FILE OUT [--mask M] [--start N] [--count M]\n"
                 "                                  (raw interleaved s32le)\n"
                 "       mfdump frames FILE         (number, size and MD5 of each frame)\n"
                 "       mfdump video FILE DIR [--frames N]\n"
                 "       mfdump convert IN OUT [--type N]\n");
}

struct NumberOption {
    const char *name;
    uint32_t *value; // left as it is when the option is absent
};

// Reads "--name N" options from `from` on; false on an unknown name, a
// missing value or a value that is not a number.
bool numberOptions(const std::vector<std::string> &args, size_t from, std::initializer_list<NumberOption> known)
{
    for (size_t i = from; i < args.size(); i += 2) {
        const NumberOption *option = nullptr;
        for (const NumberOption &o : known)
            if (args[i] == o.name)
                option = &o;
        if (!option || i + 1 >= args.size())
            return false;
        char *end = nullptr;
        const unsigned long parsed = std::strtoul(args[i + 1].c_str(), &end, 0);
        if (args[i + 1].empty() || *end || parsed > 0xFFFFFFFFul)
            return false;
        *option->value = static_cast<uint32_t>(parsed);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string command = args.empty() ? "" : args[0];
    if (command == "plugins" && args.size() == 1)
        return listPlugins();
    if (command == "info" && args.size() == 2)
        return printInfo(args[1]);
    AudioRange range;
    if (command == "audio" && args.size() >= 3 &&
        numberOptions(args, 3, {{"--mask", &range.mask}, {"--start", &range.start}, {"--count", &range.count}}))
        return dumpAudio(args[1], args[2], range);
    if (command == "frames" && args.size() == 2)
        return listFrames(args[1]);
    uint32_t frames = 0xFFFFFFFFu;
    if (command == "video" && args.size() >= 3 && numberOptions(args, 3, {{"--frames", &frames}}))
        return dumpVideo(args[1], args[2], frames);
    uint32_t fileType = 0;
    if (command == "convert" && args.size() >= 3 && numberOptions(args, 3, {{"--type", &fileType}}))
        return convertFile(args[1], args[2], fileType);
    usage();
    return 2;
}
