#pragma once

// Preview fetches through the media-command callback: a size-only block
// first, then a block large enough for the picture, tried once more when
// the picture grew in between.

#include "ruzivorazad2.h"

#include <mcpreview.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace ruz {

constexpr unsigned int kPreviewValueId = MCV_PREVIEW;
// Pictures larger than this are not fetched.
constexpr unsigned int kMaxPreviewBytes = 64u * 1024 * 1024;

enum class PreviewResult { Picture, NoPicture, Failed };

PreviewResult fetchPreview(HkxMediaCmdCallback callback, int panel, std::string &jpeg);

// Each fetch is a board call on the GUI thread and asks the view for a new
// picture: a panel's picture is fetched at most once per kPreviewIntervalMs
// whatever the number of clients, and the requests in between share the
// last one. A request arriving while its panel is fetched waits for that
// fetch.
class PreviewCache
{
public:
    static constexpr int64_t kPreviewIntervalMs = 250;
    static constexpr int kPanels = 7; // 0 the whole view, 1 to 6 the panels

    // nowMs on the server's steady clock; panel 0..6.
    PreviewResult fetch(HkxMediaCmdCallback callback, int panel, int64_t nowMs, std::string &jpeg);

private:
    struct Slot {
        std::mutex lock;
        bool fetched = false; // result and jpeg hold a fetch of atMs
        int64_t atMs = 0;
        PreviewResult result = PreviewResult::Failed;
        std::string jpeg;
    };
    Slot m_slots[kPanels];
};

} // namespace ruz
