#include "fpkeyscanner.h"

namespace {

constexpr uint8_t kHeader0 = 0x58; // 'X'
constexpr uint8_t kHeader1 = 0x03;
constexpr size_t kKeyOffset = 3;
// A header inside a packet candidate at these offsets means the candidate
// was cut short; later offsets cannot hold a whole header.
constexpr size_t kFirstInnerHeader = 2;
constexpr size_t kLastInnerHeader = 5;

// One of the six key bits. A packet with one is whole, whatever its other
// bytes hold.
bool isKey(uint8_t key)
{
    return key != 0 && key <= 0x20 && (key & (key - 1)) == 0;
}

// A header starts at `at`, or its first byte ends the bytes held.
bool startsHeader(const std::vector<uint8_t> &bytes, size_t at)
{
    return at < bytes.size() && bytes[at] == kHeader0 && (at + 1 == bytes.size() || bytes[at + 1] == kHeader1);
}

bool headerAt(const std::vector<uint8_t> &bytes, size_t at)
{
    return at + 1 < bytes.size() && bytes[at] == kHeader0 && bytes[at + 1] == kHeader1;
}

} // namespace

void FPKeyScanner::beginPass()
{
    m_carried = !m_pending.empty();
    m_passStart = true;
}

void FPKeyScanner::finishPass(std::vector<uint8_t> &keys)
{
    // A whole packet still waiting to be told from a cut one acts: nothing
    // came after it.
    if (m_pending.size() >= kPacketSize && headerAt(m_pending, 0)) {
        keys.push_back(m_pending[kKeyOffset]);
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(kPacketSize));
        m_carried = false;
    }
    if (m_carried)
        m_pending.clear();
    m_carried = false;
}

void FPKeyScanner::scan(const uint8_t *data, size_t size, std::vector<uint8_t> &keys)
{
    if (!data || size == 0)
        return;
    if (m_passStart && m_carried && (data[0] == kHeader0 && (size < 2 || data[1] == kHeader1))) {
        // The fragment of the last pass was cut short: a new packet begins.
        m_pending.clear();
        m_carried = false;
    }
    m_passStart = false;
    const size_t carriedBytes = m_carried ? m_pending.size() : 0;
    std::vector<uint8_t> bytes;
    bytes.reserve(m_pending.size() + size);
    bytes.insert(bytes.end(), m_pending.begin(), m_pending.end());
    bytes.insert(bytes.end(), data, data + size);
    m_pending.clear();

    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes[at] != kHeader0 || (at + 1 < bytes.size() && bytes[at + 1] != kHeader1)) {
            ++at;
            continue;
        }
        // Decided only once all seven bytes are there: a packet's free
        // bytes may hold a header pair of their own.
        if (bytes.size() - at < kPacketSize)
            break;
        const uint8_t key = bytes[at + kKeyOffset];
        size_t inner = 0;
        for (size_t k = kFirstInnerHeader; k <= kLastInnerHeader && !inner; ++k)
            if (headerAt(bytes, at + k))
                inner = k;
        if (inner && !startsHeader(bytes, at + kPacketSize)) {
            // Either this packet was cut short where the inner header
            // starts, or its free bytes hold 0x58 0x03: the bytes after the
            // inner packet tell which. Until they are there the packet
            // waits (the end of the pass takes it whole).
            const size_t next = at + inner + kPacketSize;
            if (at + kPacketSize == bytes.size() || next > bytes.size())
                break;
            if (next == bytes.size() || startsHeader(bytes, next) || !isKey(key)) {
                at += inner;
                continue;
            }
        }
        keys.push_back(key);
        at += kPacketSize;
    }
    if (at < bytes.size())
        m_pending.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    if (at >= carriedBytes)
        m_carried = false;
}
