#pragma once

// The board client: the typed requests that the program, its tools and its
// tests make of the board layer. Each block is built with the value-block
// builders (mcblock.h) and the named mask bits, and goes out through the
// sender the client was made with: the program's SetMode, a panel's own
// gateway or a tool's channel handle. Nothing here links the board layer,
// so a tool that runs a board of its own uses the same requests.
//
// Failure convention: a read answers std::optional, empty when the board
// gave no answer: nothing was sent (no channel) or the word read is -1
// (unsupported, no signal). A caller that hands a number on writes the
// number its own callers have always seen with value_or.

#include <mcblock.h>
#include <mcvalues.h>

#include <cstdint>
#include <optional>

// The masks of the requests below, from the named bits.
// A panel's draw word read back (its record's value2).
inline constexpr uint32_t MCMD_MASK_DRAW_WORD = MCMD_VALID_VALUECMD | MCMD_VALID_INDEX | MCMD_VALID_VALUE2;
// A panel's draw state: type, word and graticule brightness.
inline constexpr uint32_t MCMD_MASK_DRAW_STATE = MCMD_MASK_VALUES | MCMD_VALID_EXTRA1;
// The draw state with the scope structure as payload.
inline constexpr uint32_t MCMD_MASK_STRUCTURE = MCMD_MASK_DRAW_STATE | MCMD_VALID_TEXT;
// The single view's draw record: type, word, intensity, no rectangle.
inline constexpr uint32_t MCMD_MASK_SINGLE_RECORD = MCMD_MASK_VALUES | MCMD_VALID_TEXT;
// A panel's quality and graticule brightness.
inline constexpr uint32_t MCMD_MASK_PANEL_QUALITY = MCMD_MASK_VALUES | MCMD_VALID_INDEX;
// The fill of a panel's texture: plane and texture name; the panel index
// in value3 and the zoom in extra1 add their bits.
inline constexpr uint32_t MCMD_MASK_FILL = MCMD_MASK_VALUE | MCMD_VALID_VALUE2;
inline constexpr uint32_t MCMD_VALID_FILL_PANEL = MCMD_VALID_VALUE3;
inline constexpr uint32_t MCMD_VALID_FILL_ZOOM = MCMD_VALID_EXTRA1;
// An IP flow or clock block that is not the last of its exchange: the
// set-up dialog's own sends and queries carry it, the final sends of
// Accept not.
inline constexpr uint32_t MCMD_VALID_IP_NOT_FINAL = 0x1;
// An IP flow or clock set within an exchange.
inline constexpr uint32_t MCMD_MASK_IP_SET = MCMD_MASK_VALUES | MCMD_VALID_TEXT | MCMD_VALID_EXTRA1 | MCMD_VALID_IP_NOT_FINAL;

namespace board {

// The draw word of a panel the board gave no answer for: every bit set, as
// the board's -1 reads.
inline constexpr uint32_t kNoDrawWord = 0xFFFFFFFFu;

// How a client reaches the board: returns the board layer's result, 0 when
// nothing was sent.
using Sender = int64_t (*)(void *context, MEDIACMD *block);

// Rectangle words of a draw record: x (or width) in the high half, y (or
// height) in the low one.
constexpr int32_t packPair(int high, int low) noexcept
{
    return int32_t(uint32_t(high) << 16 | (uint32_t(low) & 0xFFFF));
}

// One panel's draw record as the board layer keeps it. Words left at -1
// stay the default block's.
struct PanelRecord {
    int32_t panel = 0;
    uint32_t type = 0;
    uint32_t flags = 0; // DF_SENT is added on the way out
    uint32_t intensity = 0;
    int32_t extra1 = 0x7FFFFFFF;
    int32_t origin = -1; // packPair(x, y)
    int32_t size = -1;   // packPair(w, h)
    int32_t bitDepth = -1;
};

// The frame time, and the name of the panel image the board has ready.
struct FrameImage {
    uint32_t time = 0xFFFFFFFFu;
    std::optional<uint32_t> image;
};

// The blocks themselves, for a sender that keeps or inspects its block.
MEDIACMD panelRecordBlock(const PanelRecord &record);
MEDIACMD singleRecordBlock(uint32_t type, uint32_t flags, uint32_t intensity, int32_t bitDepth);
MEDIACMD panelQualityBlock(int panel, uint32_t quality, uint32_t brightness, int32_t qualityWord);
MEDIACMD drawWordQuery(int panel);
MEDIACMD drawStateQuery(int panel, int width, int height);
// Fills the head of a payload block of blockBytes as the scope structure
// request of a panel of the given size; the payload stays.
void structureQuery(MEDIACMD *block, uint32_t blockBytes, int panel, int width, int height);
// The fill of one plane's texture; zoom is the larger of the two when
// either differs from 1. A refill after the texture was made anew keeps
// the answered words and drops the zoom and the value bit.
MEDIACMD fillRequest(int plane, uint32_t texture, int panelIndex, float zoomX, float zoomY);
void refillRequest(MEDIACMD *block, uint32_t texture, int panelIndex);
// The current input frame written to a file: "JPG" at quality (1..100) or
// "v210" (quality above 100), the path from text byte 9 on. False when the
// path does not fit.
bool frameGrabBlock(MEDIACMD *block, const char *path, size_t pathBytes, int quality);
// A still frame loaded by the board for the channel (its handle's low word
// goes in value); the caller writes the file's path into the text.
MEDIACMD stillLoadBlock(uint64_t channel);

class Client {
public:
    Client(Sender send, void *context) noexcept : m_send(send), m_context(context) {}

    // One block as it stands; the sender's result.
    int64_t send(MEDIACMD *block) const { return m_send(m_context, block); }

    // A get of one value, and its three answer words.
    std::optional<int32_t> value(uint32_t valueId, uint32_t mask = MCMD_MASK_VALUES) const;
    std::optional<MEDIACMD> values(uint32_t valueId, uint32_t mask) const;
    // A set of one value.
    int64_t set(uint32_t valueId, int32_t value, uint32_t mask = MCMD_MASK_VALUE) const;

    // Draw records: a panel's (followed by nothing), the single view's.
    int64_t panelRecord(const PanelRecord &record) const;
    int64_t panelQuality(int panel, uint32_t quality, uint32_t brightness, int32_t qualityWord) const;
    int64_t singleRecord(uint32_t type, uint32_t flags, uint32_t intensity, int32_t bitDepth) const;
    // The draw word the board holds for a panel (with DF_SENT).
    std::optional<uint32_t> drawWord(int panel) const;

    // The board's time of the last frame it drew, in milliseconds.
    std::optional<uint32_t> frameTime() const;
    // The frame time with the name of the image ready for the panel.
    FrameImage frameImage(int panel) const;

    // The current frame written to a file (see frameGrabBlock); false when
    // the path does not fit or the board did not take it.
    bool grab(const char *path, size_t pathBytes, int quality) const;
    // The transport's frame position (MCMD_STATUS).
    std::optional<int32_t> position() const;

private:
    Sender m_send;
    void *m_context;
};

} // namespace board
