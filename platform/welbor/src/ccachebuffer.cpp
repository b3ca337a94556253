/*
 * Serves reads and writes at any byte offset through one block held in memory. Both go piece by
 * piece through cbufLoad, which writes a changed block back before it reads another. The disk
 * functions here transfer nothing: reads then end at once and a changed block cannot be flushed.
 * Call cbufFlush after the last write, as the destructor does not.
 */
#include "ccachebuffer.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint32_t kDefaultBlockBytes = 65536;
}

CCacheBuffer::CCacheBuffer() : m_block(kDefaultBlockBytes) {}

CCacheBuffer::~CCacheBuffer() = default;

uint32_t CCacheBuffer::cbufReadDisk(uint64_t, void *, uint32_t)
{
    return 0;
}

uint32_t CCacheBuffer::cbufWriteDisk(uint64_t, const void *, uint32_t)
{
    return 0;
}

void CCacheBuffer::cbufSetBlockSize(uint32_t bytes)
{
    // At least one byte, since offsets are divided by the block size. Unwritten changes are
    // dropped, so flush before calling this.
    m_block.assign(std::max<uint32_t>(bytes, 1), 0);
    m_loaded = false;
    m_dirty = false;
    m_blockValid = 0;
}

bool CCacheBuffer::cbufFlush()
{
    if (!m_loaded || !m_dirty)
        return true;
    const uint32_t written = cbufWriteDisk(m_blockStart, m_block.data(), m_blockValid);
    // After a short write the block stays dirty, and the next flush writes it again in full.
    m_dirty = written != m_blockValid;
    return !m_dirty;
}

bool CCacheBuffer::cbufLoad(uint64_t blockStart)
{
    if (m_loaded && m_blockStart == blockStart)
        return true;
    if (!cbufFlush())
        return false;
    const uint32_t blockBytes = static_cast<uint32_t>(m_block.size());
    const uint32_t got = cbufReadDisk(blockStart, m_block.data(), blockBytes);
    m_blockStart = blockStart;
    m_blockValid = std::min(got, blockBytes);
    m_loaded = true;
    return true;
}

uint32_t CCacheBuffer::cbufRead(uint64_t offset, void *buffer, uint32_t bytes)
{
    if (!buffer)
        return 0;
    auto *out = static_cast<uint8_t *>(buffer);
    const uint64_t blockBytes = m_block.size();
    uint32_t done = 0;
    while (done < bytes) {
        const uint64_t pos = offset + done;
        // With 65536-byte blocks, offset 70000 loads the block at 65536 and continues at byte 4464
        // in it.
        if (!cbufLoad(pos - pos % blockBytes))
            break;
        const uint32_t inBlock = static_cast<uint32_t>(pos - m_blockStart);
        if (inBlock >= m_blockValid)
            break; // end of the file
        const uint32_t n = std::min(bytes - done, m_blockValid - inBlock);
        std::memcpy(out + done, m_block.data() + inBlock, n);
        done += n;
    }
    return done;
}

uint32_t CCacheBuffer::cbufWrite(uint64_t offset, const void *buffer, uint32_t bytes)
{
    if (!buffer)
        return 0;
    const auto *in = static_cast<const uint8_t *>(buffer);
    const uint64_t blockBytes = m_block.size();
    uint32_t done = 0;
    while (done < bytes) {
        const uint64_t pos = offset + done;
        if (!cbufLoad(pos - pos % blockBytes))
            break;
        const uint32_t inBlock = static_cast<uint32_t>(pos - m_blockStart);
        // Writing past the valid bytes leaves a gap that must read as zeros: with 100 valid and a
        // write at 150, bytes 100 to 149 are cleared.
        if (inBlock > m_blockValid)
            std::memset(m_block.data() + m_blockValid, 0, inBlock - m_blockValid);
        const uint32_t n = std::min<uint32_t>(bytes - done, static_cast<uint32_t>(blockBytes) - inBlock);
        std::memcpy(m_block.data() + inBlock, in + done, n);
        m_blockValid = std::max(m_blockValid, inBlock + n);
        m_dirty = true;
        done += n;
    }
    return done;
}
