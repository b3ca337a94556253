// The media module's entry point: the one symbol it exports.
#include "moduleparts.h"

extern "C" __attribute__((visibility("default"))) felmar::media::Module *felmarMediaModule(int version)
{
    return version == felmar::media::kInterfaceVersion ? &felmar::media::ffmpegModule() : nullptr;
}
