// mfdump: looks into media files through libwelbor and its plug-ins, and
// converts one media file into another.
#include "commands.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: mfdump plugins\n"
                 "       mfdump info FILE\n"
                 "       mfdump audio FILE OUT [--mask M]   (raw interleaved s32le)\n"
                 "       mfdump frames FILE         (number, size and MD5 of each frame)\n"
                 "       mfdump video FILE DIR [--frames N]\n"
                 "       mfdump convert IN OUT [--type N]\n");
}

// The value of "--name N" among the arguments from `from` on; fallback when
// absent; false when present but not a number.
bool numberOption(const std::vector<std::string> &args, size_t from, const char *name,
                  uint32_t fallback, uint32_t &value)
{
    value = fallback;
    for (size_t i = from; i < args.size(); ++i) {
        if (args[i] != name)
            return false;
        if (i + 1 >= args.size())
            return false;
        char *end = nullptr;
        const unsigned long parsed = std::strtoul(args[i + 1].c_str(), &end, 0);
        if (args[i + 1].empty() || *end || parsed > 0xFFFFFFFFul)
            return false;
        value = static_cast<uint32_t>(parsed);
        ++i;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string command = args.empty() ? "" : args[0];
    uint32_t number = 0;
    if (command == "plugins" && args.size() == 1)
        return listPlugins();
    if (command == "info" && args.size() == 2)
        return printInfo(args[1]);
    if (command == "audio" && args.size() >= 3 && numberOption(args, 3, "--mask", 0, number))
        return dumpAudio(args[1], args[2], number);
    if (command == "frames" && args.size() == 2)
        return listFrames(args[1]);
    if (command == "video" && args.size() >= 3 && numberOption(args, 3, "--frames", 0xFFFFFFFFu, number))
        return dumpVideo(args[1], args[2], number);
    if (command == "convert" && args.size() >= 3 && numberOption(args, 3, "--type", 0, number))
        return convertFile(args[1], args[2], number);
    usage();
    return 2;
}
