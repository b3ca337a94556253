/*
 * CCacheBuffer: a one-block write-back cache in front of a file that a
 * subclass reaches through cbufReadDisk and cbufWriteDisk.
 *
 * Contract for subclasses: implement the two disk operations (each moves
 * `bytes` bytes at byte `offset` and returns the bytes it moved); call
 * cbufSetBlockSize once before the first transfer and cbufFlush before the
 * file is closed. Not thread-safe: the owner serialises its calls.
 */
#ifndef WELBOR_CCACHEBUFFER_H
#define WELBOR_CCACHEBUFFER_H

#include "welbor.h"

#include <vector>

class WELBOR_API CCacheBuffer
{
public:
    CCacheBuffer();
    virtual ~CCacheBuffer();
    CCacheBuffer(const CCacheBuffer &) = delete;
    CCacheBuffer &operator=(const CCacheBuffer &) = delete;

    virtual uint32_t cbufReadDisk(uint64_t offset, void *buffer, uint32_t bytes);
    virtual uint32_t cbufWriteDisk(uint64_t offset, const void *buffer, uint32_t bytes);

    // Block size of the cache (bytes, more than 0). Drops the cached block
    // without writing it: set it before the first transfer.
    void cbufSetBlockSize(uint32_t bytes);
    // Reads through the cache; returns the bytes delivered (short at the end
    // of the file).
    uint32_t cbufRead(uint64_t offset, void *buffer, uint32_t bytes);
    // Writes through the cache; returns the bytes taken (short when the disk
    // refused a block).
    uint32_t cbufWrite(uint64_t offset, const void *buffer, uint32_t bytes);
    // Writes the cached block when it holds unwritten bytes; false when the
    // disk took fewer bytes than it held.
    bool cbufFlush();

private:
    bool cbufLoad(uint64_t blockStart);

    std::vector<uint8_t> m_block;
    uint64_t m_blockStart = 0;
    uint32_t m_blockValid = 0; // bytes of the block that hold file data
    bool m_loaded = false;
    bool m_dirty = false;      // the valid bytes differ from the disk
};

#endif
