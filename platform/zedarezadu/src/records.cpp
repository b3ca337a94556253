/*
 * Copies an HKXINFO record together with its two texts, and reduces a video frame size to a packed
 * aspect ratio; the two functions share no state.
 */
#include "zedarezadu.h"

#include <cstring>
#include <numeric>

namespace {

char *copyText(const char *text, bool *ok)
{
    if (!text)
        return nullptr;
    const size_t bytes = std::strlen(text) + 1;
    char *copy = static_cast<char *>(KVAlloc(bytes));
    if (!copy) {
        *ok = false;
        return nullptr;
    }
    std::memcpy(copy, text, bytes);
    return copy;
}

} // namespace

extern "C" {

int hkxInfoSet(HKXINFO *destination, const HKXINFO *source)
{
    if (!destination || !source)
        return -1;
    if (destination == source)
        return 0;
    KVFree(destination->versionText);
    KVFree(destination->descriptionText);
    // This also brings over source's text pointers, so both are replaced below; the old texts must
    // be freed before it overwrites them.
    std::memcpy(destination, source, sizeof *destination);
    // copyText only ever clears this, so one failed copy gives -1 even when the other succeeds.
    bool ok = true;
    destination->versionText = copyText(source->versionText, &ok);
    destination->descriptionText = copyText(source->descriptionText, &ok);
    return ok ? 0 : -1;
}

uint32_t vidGetAspectRatio(const HKXVIDEO *video)
{
    if (!video || video->width <= 0 || video->height == 0)
        return 0;
    const uint32_t width = uint32_t(video->width);
    const uint32_t height = video->height < 0 ? 0u - uint32_t(video->height) : uint32_t(video->height);
    // 720x576 would reduce to 5:4, so these sizes return 4:3 directly.
    if (width == 720 && (height == 480 || height == 486 || height == 576 || height == 608 || height == 512))
        return (4u << 16) | 3u;
    const uint32_t divisor = std::gcd(width, height);
    const uint32_t num = width / divisor, den = height / divisor;
    if (num > 0xFFFF || den > 0xFFFF)
        return 0;
    // 1920x1080 has divisor 120, giving 16 and 9, packed as 0x00100009.
    return (num << 16) | den;
}

} // extern "C"
