#pragma once

// Preview fetches through the media-command callback: a size-only block
// first, then a block large enough for the picture, tried once more when
// the picture grew in between.

#include "ruzivorazad2.h"

#include <mcpreview.h>

#include <string>

namespace ruz {

constexpr unsigned int kPreviewValueId = MCV_PREVIEW;
// Pictures larger than this are not fetched.
constexpr unsigned int kMaxPreviewBytes = 64u * 1024 * 1024;

enum class PreviewResult { Picture, NoPicture, Failed };

PreviewResult fetchPreview(HkxMediaCmdCallback callback, int panel, std::string &jpeg);

} // namespace ruz
