/*
 * Turns typed requests into command blocks and reads the answers back out of the same blocks. The
 * free functions only fill a block, with a mask naming the words that count; the Client methods
 * build one on the stack and pass it through the sender. Sets return the sender's result. Reads of
 * a single word ignore that result and judge by the answer word, while the image name of a frame
 * needs both a successful send and a mask bit.
 */
#include "boardclient.h"

#include <drawflags.h>

#include <cstring>

namespace board {
namespace {

constexpr int32_t kNoAnswer = -1;
constexpr int32_t kUnzoomed = 1000;
constexpr int32_t kFillPlain = 1;
constexpr int32_t kFillZoomed = 0x1001;
constexpr int32_t kGrabRawQuality = 100; // above it: raw v210
constexpr size_t kGrabPathOffset = 9;

// A block the board never saw keeps its default -1 in every answer word, so
// the word alone tells both failures apart from an answer.
std::optional<int32_t> answered(int32_t word)
{
    if (word == kNoAnswer)
        return std::nullopt;
    return word;
}

} // namespace

MEDIACMD panelRecordBlock(const PanelRecord &record)
{
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_DRAW_RECORD, MCMD_MASK_FULL);
    cmd.index = record.panel;
    cmd.value = int32_t(record.type);
    cmd.value2 = int32_t(record.flags | DF_SENT);
    cmd.value3 = int32_t(record.intensity);
    cmd.extra1 = record.extra1;
    cmd.extra2 = record.origin;
    cmd.extra3 = record.size;
    cmd.aux = record.bitDepth;
    return cmd;
}

MEDIACMD singleRecordBlock(uint32_t type, uint32_t flags, uint32_t intensity, int32_t bitDepth)
{
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_DRAW_RECORD, MCMD_MASK_SINGLE_RECORD);
    cmd.aux = bitDepth;
    cmd.value = int32_t(type);
    cmd.value2 = int32_t(flags | DF_SENT);
    cmd.value3 = int32_t(intensity);
    return cmd;
}

MEDIACMD panelQualityBlock(int panel, uint32_t quality, uint32_t brightness, int32_t qualityWord)
{
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_PANEL_QUALITY, MCMD_MASK_PANEL_QUALITY);
    cmd.index = panel;
    cmd.value = int32_t(quality);
    cmd.value2 = int32_t(brightness);
    cmd.value3 = qualityWord;
    return cmd;
}

MEDIACMD drawWordQuery(int panel)
{
    MEDIACMD cmd = mediaCmdGet(MCV_DRAW_RECORD, MCMD_MASK_DRAW_WORD);
    cmd.index = panel;
    return cmd;
}

MEDIACMD drawStateQuery(int panel, int width, int height)
{
    MEDIACMD cmd = mediaCmdGet(MCV_DRAW_TYPE, MCMD_MASK_DRAW_STATE);
    // The panel number travels in value here, not in index as in drawWordQuery.
    cmd.value = panel;
    cmd.value2 = width;
    cmd.value3 = height;
    return cmd;
}

void structureQuery(MEDIACMD *block, uint32_t blockBytes, int panel, int width, int height)
{
    // The head only: the payload behind it is the answer's room.
    MEDIACMD head = drawStateQuery(panel, width, height);
    // Widens the draw state request to ask for the payload as well. The size is that of the whole
    // block, although only the head is copied below.
    head.validMask = MCMD_MASK_STRUCTURE;
    head.size = blockBytes;
    std::memcpy(block, &head, MEDIACMD_HEAD_BYTES);
}

MEDIACMD fillRequest(int plane, uint32_t texture, int panelIndex, float zoomX, float zoomY)
{
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_FILL_TEXTURE, MCMD_MASK_FILL);
    cmd.extra1 = kUnzoomed;
    cmd.extra2 = plane;
    cmd.value = int32_t(texture);
    cmd.value2 = kFillPlain;
    // A negative index means no panel: neither value3 nor its bit is set.
    if (panelIndex >= 0) {
        cmd.validMask |= MCMD_VALID_FILL_PANEL;
        cmd.value3 = panelIndex;
    }
    // Zoom goes out in thousandths, cut to a whole number, so 1.5 becomes 1500. zoomY is taken
    // whenever it differs from 1, zoomX otherwise. An unzoomed fill keeps the 1000 written above
    // but does not set the zoom bit.
    if (zoomY != 1.0f || zoomX != 1.0f) {
        const float zoom = zoomY != 1.0f ? zoomY : zoomX;
        cmd.extra1 = int32_t(zoom * 1000.0f);
        cmd.value2 = kFillZoomed;
        cmd.validMask |= MCMD_VALID_FILL_ZOOM;
    }
    return cmd;
}

void refillRequest(MEDIACMD *block, uint32_t texture, int panelIndex)
{
    // Assigned rather than ORed, so the panel and zoom bits of the earlier fill go; extra1 may
    // still hold the old zoom but no longer counts. Below, value3 takes even a negative index,
    // without its bit.
    block->validMask = MCMD_MASK_FILL & ~uint32_t(MCMD_VALID_VALUECMD);
    if (panelIndex >= 0)
        block->validMask |= MCMD_VALID_FILL_PANEL;
    block->valueId = MCV_FILL_TEXTURE;
    block->value = int32_t(texture);
    block->value2 = kFillPlain;
    block->value3 = panelIndex;
}

bool frameGrabBlock(MEDIACMD *block, const char *path, size_t pathBytes, int quality)
{
    // The 1 is for the terminating zero. The check comes before any write, so a path that is too
    // long leaves the block untouched.
    if (pathBytes + 1 > sizeof block->text - kGrabPathOffset)
        return false;
    *block = mediaCmdGet(MCV_FRAME_FILE, MCMD_MASK_VALUE_TEXT);
    block->value = quality;
    // Quality 100 still selects JPG, 101 selects v210. Exactly four bytes are copied, so v210 goes
    // in without a terminator of its own.
    std::memcpy(block->text, quality <= kGrabRawQuality ? "JPG\0" : "v210", 4);
    std::memcpy(block->text + kGrabPathOffset, path, pathBytes);
    block->text[kGrabPathOffset + pathBytes] = '\0';
    return true;
}

MEDIACMD stillLoadBlock(uint64_t channel)
{
    // Keeps the low 32 bits of the handle: 0x100000005 becomes 5.
    return mediaCmdSet(MCV_FRAME_FILE, int32_t(uint32_t(channel & 0xFFFFFFFFu)), MCMD_MASK_VALUE_TEXT);
}

std::optional<int32_t> Client::value(uint32_t valueId, uint32_t mask) const
{
    MEDIACMD cmd = mediaCmdGet(valueId, mask);
    send(&cmd);
    return answered(cmd.value);
}

std::optional<MEDIACMD> Client::values(uint32_t valueId, uint32_t mask) const
{
    MEDIACMD cmd = mediaCmdGet(valueId, mask);
    send(&cmd);
    // Only the first word decides. value2 and value3 may still be -1 in a block that is returned,
    // so a caller that needs them must check them.
    if (!answered(cmd.value))
        return std::nullopt;
    return cmd;
}

int64_t Client::set(uint32_t valueId, int32_t value, uint32_t mask) const
{
    MEDIACMD cmd = mediaCmdSet(valueId, value, mask);
    return send(&cmd);
}

int64_t Client::panelRecord(const PanelRecord &record) const
{
    MEDIACMD cmd = panelRecordBlock(record);
    return send(&cmd);
}

int64_t Client::panelQuality(int panel, uint32_t quality, uint32_t brightness, int32_t qualityWord) const
{
    MEDIACMD cmd = panelQualityBlock(panel, quality, brightness, qualityWord);
    return send(&cmd);
}

int64_t Client::singleRecord(uint32_t type, uint32_t flags, uint32_t intensity, int32_t bitDepth) const
{
    MEDIACMD cmd = singleRecordBlock(type, flags, intensity, bitDepth);
    return send(&cmd);
}

std::optional<uint32_t> Client::drawWord(int panel) const
{
    MEDIACMD cmd = drawWordQuery(panel);
    send(&cmd);
    // The word asked for comes back in value2, so that one is tested, not value. The cast restores
    // the unsigned bits: -2 reads as 0xFFFFFFFE.
    if (const auto word = answered(cmd.value2))
        return uint32_t(*word);
    return std::nullopt;
}

std::optional<uint32_t> Client::frameTime() const
{
    if (const auto time = value(MCV_FRAME_TIME, MCMD_MASK_VALUE))
        return uint32_t(*time);
    return std::nullopt;
}

FrameImage Client::frameImage(int panel) const
{
    // The bit of value2 is left out of the request, so that finding it set afterwards tells of an
    // image.
    MEDIACMD cmd = mediaCmdGet(MCV_FRAME_TIME, MCMD_MASK_VALUE | MCMD_VALID_VALUE3);
    cmd.value3 = panel;
    const bool sent = send(&cmd) != 0;
    FrameImage frame;
    // Without an answer the word is still -1, which reads as 0xFFFFFFFF, the same as the default
    // time of FrameImage.
    frame.time = uint32_t(cmd.value);
    // The board marks value2 when it has the panel's image ready.
    if (sent && (cmd.validMask & MCMD_VALID_VALUE2))
        frame.image = uint32_t(cmd.value2);
    return frame;
}

bool Client::grab(const char *path, size_t pathBytes, int quality) const
{
    MEDIACMD cmd;
    // A path that does not fit ends the expression before send, so the unfilled block never goes
    // out. A result of 0 (nothing sent) or below counts as failure.
    return frameGrabBlock(&cmd, path, pathBytes, quality) && send(&cmd) > 0;
}

std::optional<int32_t> Client::position() const
{
    MEDIACMD status = mediaCmdOf(MCMD_STATUS);
    send(&status);
    return answered(status.value);
}

} // namespace board
