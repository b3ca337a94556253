#pragma once

// Finds the front panel's 7-byte key packets ('X', 0x03, -, key, -, -, -)
// in the bytes a key pass reads. Every index stays within the bytes held.
//
// - Bytes that do not start a packet are skipped one at a time.
// - A packet acts only once all seven bytes are there; a packet split
//   across reads is completed by the next read.
// - A packet is decided once its seven bytes are there, and acts whatever
//   its free bytes hold (0x58 0x03 included) when the next header follows
//   it. A packet in which a new header starts and after which the bytes go
//   on otherwise was cut short when the packet that header starts is
//   followed by a header or nothing (or has no key itself): the fragment
//   is dropped and the new packet acts. A packet with an inner header that
//   nothing follows yet waits; at the end of the pass it acts.
// - A fragment left at the end of a pass is kept for the next pass only;
//   when that pass's first bytes start a new packet, or the fragment is
//   still incomplete at its end, the fragment is dropped.

#include <cstddef>
#include <cstdint>
#include <vector>

class FPKeyScanner
{
public:
    static constexpr size_t kPacketSize = 7;

    void beginPass();
    // Scans the new bytes; calls onKey(key byte) per complete packet, in order.
    template <typename F>
    void feed(const uint8_t *data, size_t size, F onKey)
    {
        std::vector<uint8_t> keys;
        scan(data, size, keys);
        for (uint8_t key : keys)
            onKey(key);
    }
    // Ends the pass; calls onKey for a whole packet that waited for what
    // follows it.
    template <typename F>
    void endPass(F onKey)
    {
        std::vector<uint8_t> keys;
        finishPass(keys);
        for (uint8_t key : keys)
            onKey(key);
    }
    // True while an incomplete packet waits for its remaining bytes.
    bool hasPartial() const { return !m_pending.empty(); }

private:
    void scan(const uint8_t *data, size_t size, std::vector<uint8_t> &keys);
    void finishPass(std::vector<uint8_t> &keys);

    std::vector<uint8_t> m_pending;
    // The pending fragment came from an earlier pass.
    bool m_carried = false;
    // No byte has been read yet in this pass.
    bool m_passStart = true;
};
