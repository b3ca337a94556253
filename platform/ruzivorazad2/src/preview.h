#pragma once

// Preview fetches through the media-command callback. A size-only block
// reaches the program's board channel on its GUI thread, a full block only
// reads the program's picture: a fetch tries a full block with room for the
// picture it expects first, and asks for the size only when that did not
// fit.

#include "ruzivorazad2.h"

#include <mcpreview.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace ruz {

constexpr unsigned int kPreviewValueId = MCV_PREVIEW;
// Pictures larger than this are not fetched.
constexpr unsigned int kMaxPreviewBytes = 64u * 1024 * 1024;

enum class PreviewResult { Picture, NoPicture, Failed };

// expected: the bytes of the panel's last picture (0: unknown, the size is
// asked first); the block leaves room for a somewhat larger one.
PreviewResult fetchPreview(HkxMediaCmdCallback callback, int panel, std::size_t expected, std::string &jpeg);

// Each fetch asks the view for a new picture, which the program takes on its
// GUI thread: a panel's picture is fetched at most once per
// kPreviewIntervalMs whatever the number of clients, and the requests in
// between share the last one. A request arriving while its panel is fetched
// waits for that fetch.
class PreviewCache
{
public:
    static constexpr int64_t kPreviewIntervalMs = 250;
    static constexpr int kPanels = 7; // 0 the whole view, 1 to 6 the panels

    struct Preview {
        PreviewResult result = PreviewResult::Failed;
        // The picture for a result Picture, shared by every request that
        // takes it; never changed once fetched.
        std::shared_ptr<const std::string> jpeg;
    };

    // nowMs on the server's steady clock; panel 0..6.
    Preview fetch(HkxMediaCmdCallback callback, int panel, int64_t nowMs);

private:
    struct Slot {
        std::mutex lock;
        bool fetched = false; // last holds a fetch of atMs
        int64_t atMs = 0;
        Preview last;
    };
    Slot m_slots[kPanels];
};

} // namespace ruz
