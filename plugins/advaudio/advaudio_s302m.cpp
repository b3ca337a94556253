// SMPTE 302M input: runs of raw frames read into memory and decoded into
// a read cache, so the PCM read path serves them like any other file. And
// output: a ".302" is recorded as PCM (the write caches place samples by
// position) and framed when it closes, so it reads back with its layout.
#include "cmfadvaudio.h"
#include "kvxplugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

using namespace advaudio;

bool CMFAdvAudio::EnsureS302MRawCache(uint64_t firstFrame, uint32_t frames)
{
    S302MRawCache &raw = m_s302mRawCache;
    const uint32_t frameBytes = m_s302m.frameBytes;
    if (frames == 0 || frameBytes == 0)
        return false;
    if (raw.firstFrame != UINT64_MAX && firstFrame >= raw.firstFrame &&
        firstFrame + frames <= raw.firstFrame + raw.frames)
        return true;
    const uint64_t bytes = uint64_t(frames) * frameBytes;
    if (bytes > 0x7FFFFFFFu)
        return false;
    try {
        if (raw.buffer.size() < bytes)
            raw.buffer.resize(size_t(bytes));
    } catch (const std::bad_alloc &) {
        raw = S302MRawCache();
        return false;
    }
    std::memset(raw.buffer.data(), 0, size_t(bytes));
    const int64_t offset = int64_t(firstFrame * frameBytes);
    uint32_t got = 0;
    m_ioBusy = true;
    const bool ok = kvOSSeek(m_readHandle, offset, KVOS_FILE_BEGIN) == offset &&
                    kvOSReadFile(m_readHandle, raw.buffer.data(), uint32_t(bytes), &got, nullptr);
    m_ioBusy = false;
    if (!ok) {
        raw.firstFrame = UINT64_MAX;
        raw.frames = 0;
        return false;
    }
    raw.firstFrame = firstFrame;
    raw.frames = frames;
    return true;
}

uint32_t CMFAdvAudio::ReadCacheS302M(int64_t first, KVAABUF &cache)
{
    const uint32_t frameSize = m_aud.blockAlign;
    const uint32_t perFrame = m_s302m.samplesPerChannel;
    if (!m_isS302M || !cache.data || !m_s302m.frameBytes || !perFrame || !frameSize || cache.size < frameSize ||
        first < 0 || first >= int64_t(m_aud.length))
        return MF_NOT_HANDLED;
    std::memset(cache.data, 0, cache.size);
    cache.first = cache.fill = first;
    cache.count = 0;
    cache.end = first;
    const uint64_t skip = uint64_t(first) % perFrame;
    const uint64_t want = std::min<uint64_t>(m_aud.length - uint64_t(first), cache.size / frameSize);
    const uint64_t firstFrame = uint64_t(first) / perFrame;
    const uint32_t frames = uint32_t((skip + want + perFrame - 1) / perFrame);
    if (!EnsureS302MRawCache(firstFrame, frames))
        return MF_NOT_HANDLED;

    const S302MRawCache &raw = m_s302mRawCache;
    const uint32_t stride = m_s302m.frameBytes;
    uint8_t *out = cache.data;
    uint64_t written = 0;
    for (uint32_t f = 0; f < frames && written < want; ++f) {
        const size_t at = size_t(firstFrame + f - raw.firstFrame) * stride;
        const uint8_t *frame = raw.buffer.data() + at;
        S302MParams params;
        // A frame of another layout would not fit the cache's frames.
        if (!ParseS302MHeader(frame, stride, params) || params.channels != m_s302m.channels ||
            params.bits != m_s302m.bits)
            break;
        const size_t n = unpackS302MFrame(frame, stride, params, f == 0 ? size_t(skip) : 0, size_t(want - written), out);
        if (n == 0)
            break;
        out += n * frameSize;
        written += n;
    }
    cache.count = uint32_t(written);
    cache.end = first + int64_t(written);
    return written ? 0 : MF_NOT_HANDLED;
}

bool CMFAdvAudio::s302mCarries(uint32_t channels, uint32_t validBits, bool isFloat)
{
    return !isFloat && channels % 2 == 0 && channels >= 2 && channels <= 8 &&
           (validBits == 16 || validBits == 20 || validBits == 24);
}

// Writes the recorded PCM as 302M frames to framedPath, at the depth of the
// samples' valid bits (24 valid bits in a 32-bit word frame as 24). A layout
// that 302M cannot carry (odd or more than eight channels, depths other than
// 16, 20 and 24 bits, floats) is refused when the format is set; here it is
// an error all the same. Returns 0, or an error after which the PCM file is
// kept.
uint32_t CMFAdvAudio::frameWrittenS302M(const char *framedPath)
{
    const SampleLayout layout = storedLayout();
    const uint32_t bits = m_validBits ? m_validBits : m_aud.bitsPerSample;
    if (!s302mCarries(layout.channels, bits, layout.isFloat)) {
        kvxLog(KvxLevel::Warning, "%s: %u channels of %u bits cannot be framed as 302M", m_szFileName,
               unsigned(layout.channels), unsigned(bits));
        return kAdvUnsupportedLayout;
    }
    const int64_t size = kvOSGetFileSizeEx(m_readHandle);
    const uint32_t storedFrame = layout.storedFrameBytes();
    if (size <= 0 || kvOSSeek(m_readHandle, 0, KVOS_FILE_BEGIN) != 0)
        return MF_NOT_HANDLED;
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> out(std::fopen(framedPath, "wb"), &std::fclose);
    if (!out) {
        kvxLog(KvxLevel::Warning, "%s: cannot create %s", m_szFileName, framedPath);
        return MF_NOT_HANDLED;
    }
    std::vector<uint8_t> stored(size_t(kS302MWriteSamples) * storedFrame);
    std::vector<uint8_t> delivered(size_t(kS302MWriteSamples) * layout.channels * layout.deliveredBytes());
    std::vector<uint8_t> frame(kS302MHeaderBytes + size_t(kS302MWriteSamples) * layout.channels * 4);
    const uint64_t total = uint64_t(size) / storedFrame;
    for (uint64_t left = total; left > 0;) {
        const uint32_t frames = uint32_t(std::min<uint64_t>(left, kS302MWriteSamples));
        const uint32_t bytes = frames * storedFrame;
        uint32_t got = 0;
        if (!kvOSReadFile(m_readHandle, stored.data(), bytes, &got, nullptr) || got != bytes)
            return MF_NOT_HANDLED;
        deliverAllChannels(stored.data(), delivered.data(), frames, layout);
        const size_t framed = packS302MFrame(delivered.data(), frames, layout.channels, bits, frame.data(),
                                             frame.size(), total - left);
        if (framed == 0 || std::fwrite(frame.data(), 1, framed, out.get()) != framed)
            return MF_NOT_HANDLED;
        left -= frames;
    }
    return std::fflush(out.get()) == 0 ? 0 : MF_NOT_HANDLED;
}
