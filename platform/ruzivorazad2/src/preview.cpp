#include "preview.h"

#include <mcblock.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace ruz {

namespace {

constexpr uint32_t kSizeOnly = MCV_PREVIEW_SIZE_ONLY;
constexpr uint32_t kNoPictureSize = MCV_PREVIEW_NO_PICTURE_SIZE;

struct FreeBlock {
    void operator()(MEDIACMD *block) const { std::free(block); }
};
using Block = std::unique_ptr<MEDIACMD, FreeBlock>;

// A zeroed block of at least a whole MEDIACMD, able to hold bytes of payload.
Block makeBlock(std::size_t payload, std::size_t &capacity)
{
    capacity = MEDIACMD_HEAD_BYTES + payload;
    const std::size_t bytes = capacity < sizeof(MEDIACMD) ? sizeof(MEDIACMD) : capacity;
    return Block(static_cast<MEDIACMD *>(std::calloc(1, bytes)));
}

void fillRequest(MEDIACMD &block, std::size_t capacity, int panel, bool sizeOnly)
{
    block = mediaCmdBare(MCMD_GET_VALUE);
    block.size = static_cast<uint32_t>(capacity);
    block.valueId = kPreviewValueId;
    block.validMask = MCMD_VALID_VALUECMD | MCMD_VALID_EXTRA1 | (sizeOnly ? kSizeOnly : 0);
    block.extra1 = panel;
}

} // namespace

PreviewResult fetchPreview(HkxMediaCmdCallback callback, int panel, std::string &jpeg)
{
    if (!callback)
        return PreviewResult::Failed;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::size_t capacity = 0;
        Block probe = makeBlock(0, capacity);
        if (!probe)
            return PreviewResult::Failed;
        fillRequest(*probe, capacity, panel, true);
        callback(nullptr, probe.get());
        const int32_t announced = probe->extra1;
        const std::size_t want =
            announced > 0 && static_cast<uint32_t>(announced) <= kMaxPreviewBytes ? static_cast<std::size_t>(announced) : 0;

        Block full = makeBlock(want, capacity);
        if (!full)
            return PreviewResult::Failed;
        fillRequest(*full, capacity, panel, false);
        callback(nullptr, full.get());
        const uint32_t answered = full->size;
        if (answered == kNoPictureSize && !(full->validMask & MCMD_VALID_TEXT))
            return PreviewResult::NoPicture;
        if (answered > MEDIACMD_HEAD_BYTES && answered <= capacity && (full->validMask & MCMD_VALID_TEXT)) {
            jpeg.assign(full->text, answered - MEDIACMD_HEAD_BYTES);
            return PreviewResult::Picture;
        }
        // The picture grew between the two requests: ask once more.
    }
    return PreviewResult::NoPicture;
}

PreviewResult PreviewCache::fetch(HkxMediaCmdCallback callback, int panel, int64_t nowMs, std::string &jpeg)
{
    Slot &slot = m_slots[panel >= 1 && panel < kPanels ? panel : 0];
    std::lock_guard<std::mutex> lock(slot.lock);
    if (!slot.fetched || nowMs - slot.atMs >= kPreviewIntervalMs || nowMs < slot.atMs) {
        slot.jpeg.clear();
        slot.result = fetchPreview(callback, panel, slot.jpeg);
        // A failure is not kept: the next request tries again.
        slot.fetched = slot.result != PreviewResult::Failed;
        slot.atMs = nowMs;
    }
    jpeg = slot.jpeg;
    return slot.result;
}

} // namespace ruz
