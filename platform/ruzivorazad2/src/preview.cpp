#include "preview.h"

#include <mcblock.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace ruz {

namespace {

constexpr uint32_t kSizeOnly = MCV_PREVIEW_SIZE_ONLY;
constexpr uint32_t kNoPictureSize = MCV_PREVIEW_NO_PICTURE_SIZE;
// Room beyond the last picture's bytes: the next picture of the same view
// differs little, but it may be larger.
constexpr std::size_t kRoomSlack = 16 * 1024;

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

// The picture's bytes as the program announces them; 0 for none, one
// beyond the bound or a failure.
std::size_t announcedBytes(HkxMediaCmdCallback callback, int panel)
{
    std::size_t capacity = 0;
    Block probe = makeBlock(0, capacity);
    if (!probe)
        return 0;
    fillRequest(*probe, capacity, panel, true);
    callback(nullptr, probe.get());
    const int32_t announced = probe->extra1;
    return announced > 0 && static_cast<uint32_t>(announced) <= kMaxPreviewBytes ? static_cast<std::size_t>(announced)
                                                                                  : 0;
}

// A full request with room for `room` bytes of picture; nothing when the
// picture did not fit.
std::optional<PreviewResult> fullRequest(HkxMediaCmdCallback callback, int panel, std::size_t room, std::string &jpeg)
{
    std::size_t capacity = 0;
    Block full = makeBlock(room, capacity);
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
    return std::nullopt;
}

} // namespace

PreviewResult fetchPreview(HkxMediaCmdCallback callback, int panel, std::size_t expected, std::string &jpeg)
{
    if (!callback)
        return PreviewResult::Failed;
    if (expected > 0) {
        const std::size_t room = std::min<std::size_t>(expected + expected / 4 + kRoomSlack, kMaxPreviewBytes);
        if (const std::optional<PreviewResult> result = fullRequest(callback, panel, room, jpeg))
            return *result;
    }
    // A picture larger than expected, or none known: its size first, and
    // once more should it grow between the two requests.
    for (int attempt = 0; attempt < 2; ++attempt)
        if (const std::optional<PreviewResult> result =
                fullRequest(callback, panel, announcedBytes(callback, panel), jpeg))
            return *result;
    return PreviewResult::NoPicture;
}

PreviewCache::Preview PreviewCache::fetch(HkxMediaCmdCallback callback, int panel, int64_t nowMs)
{
    Slot &slot = m_slots[panel >= 1 && panel < kPanels ? panel : 0];
    std::lock_guard<std::mutex> lock(slot.lock);
    if (!slot.fetched || nowMs - slot.atMs >= kPreviewIntervalMs || nowMs < slot.atMs) {
        const std::size_t expected = slot.last.jpeg ? slot.last.jpeg->size() : 0;
        auto jpeg = std::make_shared<std::string>();
        slot.last.result = fetchPreview(callback, panel, expected, *jpeg);
        slot.last.jpeg = slot.last.result == PreviewResult::Picture ? std::move(jpeg) : nullptr;
        // A failure is not kept: the next request tries again.
        slot.fetched = slot.last.result != PreviewResult::Failed;
        slot.atMs = nowMs;
    }
    return slot.last;
}

} // namespace ruz
