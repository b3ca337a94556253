/*
 * The frame index: one entry per frame with the preamble offsets of the
 * frame's video packet, of the audio packets of the audio block with the
 * entry's number and of its time-code packet. An offset of 0 means "not
 * indexed yet". The caption bytes of the few frames that carry them are
 * kept apart, by frame.
 */
#ifndef GXFINDEX_H
#define GXFINDEX_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

constexpr uint32_t kGxfAudioBlock = 32768;
constexpr uint32_t kGxfAudioSlots = 16;
constexpr uint32_t kGxfCaptionBytes = 220;
constexpr uint32_t kGxfCaption708 = 0x1000;
constexpr uint32_t kGxfCaptionOP47 = 0x2000;
constexpr uint32_t kGxfUnset = 0xFFFFFFFF;

// All zero bytes when not indexed yet.
struct GxfFrameIndexEntry {
    uint64_t video = 0;
    uint64_t audio[kGxfAudioSlots] = {};
    uint64_t timecode = 0;
};

struct GxfCaption {
    uint8_t bytes[kGxfCaptionBytes] = {}; // DID, SDID, count and the payload
    uint16_t length = 0;
    uint32_t kind = 0;
};

// The entries of the frame index. A new index takes its memory zeroed from
// the system, which hands out pages only where an entry is first written:
// an index sized for a long clip costs little at open when the field
// locator table lets the reader fill it frame by frame.
class GxfFrameIndex
{
    static_assert(std::is_trivially_copyable<GxfFrameIndexEntry>::value, "entries are zeroed and copied as bytes");

public:
    GxfFrameIndex() = default;
    ~GxfFrameIndex() { std::free(m_entries); }
    GxfFrameIndex(GxfFrameIndex &&other) noexcept
        : m_entries(std::exchange(other.m_entries, nullptr)), m_size(std::exchange(other.m_size, 0))
    {
    }
    GxfFrameIndex &operator=(GxfFrameIndex &&other) noexcept
    {
        std::swap(m_entries, other.m_entries);
        std::swap(m_size, other.m_size);
        return *this;
    }
    GxfFrameIndex(const GxfFrameIndex &) = delete;
    GxfFrameIndex &operator=(const GxfFrameIndex &) = delete;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    GxfFrameIndexEntry &operator[](size_t i) { return m_entries[i]; }
    const GxfFrameIndexEntry &operator[](size_t i) const { return m_entries[i]; }

    // size entries, every one not indexed; throws std::bad_alloc.
    void assign(size_t size)
    {
        release();
        if (size == 0)
            return;
        m_entries = static_cast<GxfFrameIndexEntry *>(std::calloc(size, sizeof(GxfFrameIndexEntry)));
        if (!m_entries)
            throw std::bad_alloc();
        m_size = size;
    }
    // Keeps the entries below size; those added are not indexed. Throws
    // std::bad_alloc and then leaves the index as it was.
    void resize(size_t size)
    {
        if (size <= m_size) {
            m_size = size;
            return;
        }
        if (size > SIZE_MAX / sizeof(GxfFrameIndexEntry))
            throw std::bad_alloc();
        auto *grown = static_cast<GxfFrameIndexEntry *>(std::realloc(m_entries, size * sizeof(GxfFrameIndexEntry)));
        if (!grown)
            throw std::bad_alloc();
        std::memset(static_cast<void *>(grown + m_size), 0, (size - m_size) * sizeof(GxfFrameIndexEntry));
        m_entries = grown;
        m_size = size;
    }
    // Every entry back to not indexed.
    void clearEntries()
    {
        if (m_size)
            std::memset(static_cast<void *>(m_entries), 0, m_size * sizeof(GxfFrameIndexEntry));
    }
    void release()
    {
        std::free(m_entries);
        m_entries = nullptr;
        m_size = 0;
    }

private:
    GxfFrameIndexEntry *m_entries = nullptr;
    size_t m_size = 0;
};

// How far indexing from one FLT entry got.
struct GxfFltProgress {
    uint32_t video = kGxfUnset;
    uint32_t audio = kGxfUnset;
    uint32_t caption = kGxfUnset;
    uint64_t resume = ~uint64_t(0);
};

enum GxfFltKind { GXF_FLT_VIDEO, GXF_FLT_AUDIO, GXF_FLT_CAPTION };

// The indexer's counters: sequential without an FLT, last indexed with one.
struct GxfNextValues {
    uint32_t video = kGxfUnset;
    uint32_t audio = kGxfUnset;
    uint32_t caption = kGxfUnset;
};

// Indexer modes: stop on the video value, on the audio value, or as video
// but also once the pre-charge is known.
enum GxfIndexMode { GXF_INDEX_VIDEO = 0, GXF_INDEX_AUDIO = 1, GXF_INDEX_PRECHARGE = 3 };

#endif
