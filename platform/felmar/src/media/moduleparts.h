// The media module's parts, put together in module.cpp.
#pragma once

#include "mediamodule.h"

namespace felmar::media {

std::unique_ptr<Reader> openFileReader(const std::string &path, int width, int height, std::string *why);
std::unique_ptr<Recorder> openFileRecorder(const std::string &path, int width, int height, int rateNum, int rateDen);
// The module the entry point hands out.
Module &ffmpegModule();

} // namespace felmar::media
