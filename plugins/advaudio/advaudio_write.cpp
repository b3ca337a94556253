// CMFAdvAudio::Write: the audio of one video frame, all channels or one
// pair, placed through write caches that go to disk in large blocks; a
// pair-at-a-time writer fills the shared interleaved caches from every pair
// before they are written. Also flushing and closing.
#include "cmfadvaudio.h"
#include "kvxplugin.h"
#include "kvxlock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

using namespace advaudio;

namespace {

// Turns a Write call into a sample position and puts the samples into caches laid out as the file
// stores them. An all-channel write uses m_writeCache[0] alone. Pair writes share two caches lying
// end to end, and one that pair 0 and the other checked pairs have passed is written out and moved
// behind the other. PutStereo copies into a cache, WriteCacheBuffered sends it to disk and
// followLength raises m_aud.length to match. Close flushes first, then measures, frames and closes
// the file.
constexpr uint32_t kLowFlags = 0xFF;
constexpr uint32_t kSnapSamples = 4;
constexpr uint32_t kReadWithWriteHandles = 0x10000 | 0x20000;
constexpr uint32_t kCheckedPairs = 7;

bool repeats(uint32_t count)
{
    return count >= 2 && count <= 59;
}

// Moves a cache to start at position, emptied.
void placeCache(KVAABUF &cache, int64_t position, uint32_t count)
{
    cache.first = cache.fill = position;
    cache.count = count;
    cache.end = position + count;
    std::memset(cache.data, 0, cache.size);
}

// Half a second of delivered bytes, whole frames, rounded up to the sector.
uint32_t halfSecondBytes(const HKXAUDIO &audio, uint32_t sector)
{
    // At 192000 bytes per second, 4 bytes per frame and 512-byte sectors, half a second is 96000
    // bytes, rounded up to 188 sectors or 96256 bytes. blockAlign must not be zero.
    uint32_t half = audio.avgBytesPerSec / 2 / audio.blockAlign * audio.blockAlign;
    if (sector && sector <= 16384)
        half = (half + sector - 1) / sector * sector;
    return std::max<uint32_t>(half, audio.blockAlign);
}

} // namespace

uint32_t CMFAdvAudio::Write(uint32_t start, uint32_t count, uint32_t channels, uint32_t flags, DFRAME *frame,
                            _OVERLAPPED *)
{
    KvxLock lock(m_lock);
    if (flags & kLowFlags)
        return frame ? MF_NOT_HANDLED : 0;
    uint32_t pair = 0;
    bool all = false;
    MFSTREAMHOLDER *holder = holderForMask(channels, pair, all);
    if (!holder) {
        ErrMsgOut(kAdvNoStream, "kvAdvancedAudio");
        return frame ? MF_NOT_HANDLED : 0;
    }
    // Without a frame the call is a size query, which is why its failures return 0 and not an
    // error code that would pass for a byte count. At 192000 bytes per second the answer is 8727,
    // a little over the 8000 that a frame at 24 per second needs.
    if (!frame)
        return (all ? m_aud.avgBytesPerSec : holder->audio.avgBytesPerSec) / 22;
    const uint32_t frameBytes = deliveredFrameBytes(all);
    if (!frame->buffer || frameBytes == 0)
        return MF_NOT_HANDLED;
    // Never take more samples than the record carries.
    count = std::min<uint64_t>(count, frame->dataSize / frameBytes);

    const HKXINFO &info = m_info[0];
    int64_t position = start;
    const bool timecoded = info.startTimecode != 0 && info.startTimecode != 0xFFFFFFFFu;
    // In a file someone else wrote, the frame's time code places it (the
    // file's first frame at sample 0); the sample number the caller passes
    // is then not used, append included.
    const bool byTimecode = !m_created && timecoded && frame->altTimeCode >= info.startTimecode;
    if (byTimecode)
        position = int64_t(samplesForFrames(frame->altTimeCode - info.startTimecode));
    const uint32_t next = holder->next;
    // A start of 0xFFFFFFFF appends after this holder's last sample, or at the end of the file if
    // it has no position yet. Otherwise a position within four samples of the expected one counts
    // as continuing: with next at 1602, a start of 1600 becomes 1602, so rounding makes no gap or
    // overlap.
    if (!byTimecode && start == 0xFFFFFFFFu)
        position = next == MF_NO_POSITION ? m_aud.length : next;
    else if (next != MF_NO_POSITION && std::abs(position - int64_t(next)) <= int64_t(kSnapSamples))
        position = next;

    // A pair-at-a-time writer sends each frame once per pair: only the first
    // of them starts the new segment file.
    if (m_segmentFrames && frame->frame && frame->frame % m_segmentFrames == 0 &&
        frame->frame != m_segmentStartFrame) {
        if (m_segmentSamples == 0 && next != MF_NO_POSITION)
            m_segmentSamples = next;
        const uint32_t result = MakeNewSegment(frame->frame);
        if (result != 0)
            return result;
        // Close, called by MakeNewSegment, has freed the holders, so the earlier pointer must not
        // be used again.
        holder = holderForMask(channels, pair, all);
        if (!holder)
            return MF_NOT_HANDLED;
    }
    // Inside a segment, positions count from the segment's start.
    if (m_segmentFrames && m_segmentSamples && (byTimecode || start != 0xFFFFFFFFu))
        position %= int64_t(m_segmentSamples);

    const uint8_t *data = frame->buffer;
    while (true) {
        uint32_t result = 0;
        if (all) {
            // holder->next is not moved beforehand here, because writeAllChannels compares it with
            // position to detect a jump.
            result = writeAllChannels(holder, position, count, data, frame);
        } else {
            // The cache moves by the pairs' next positions, this one's included.
            holder->next = uint32_t(position + count);
            result = writePair(pair, position, count, data);
        }
        if (result != 0)
            return result;
        holder->next = uint32_t(position + count);
        // A framesLeft of 3 writes the same data three times, dropping to 2 and then 1, each copy
        // starting where the last ended. Values of 0, 1 or 60 and more give a single copy.
        if (!repeats(frame->framesLeft))
            break;
        --frame->framesLeft;
        ++frame->frame;
        ++frame->timeCode;
        ++frame->altTimeCode;
        position = holder->next;
    }
    // Hands back the sample at which the last copy began, in the field that held the video frame
    // number.
    frame->frame = uint32_t(position);
    return 0;
}

bool CMFAdvAudio::allocWriteCache(KVAABUF &cache, uint32_t size)
{
    if (!kvaabufAlloc(cache, size, m_dwSectorSize))
        return false;
    m_aud.bufferSize = size;
    // Counted in delivered frames although the data is laid out by m_fileFrameSize, so PutStereo
    // checks the room in bytes as well. A size below one frame returns false with the buffer still
    // allocated, and the callers free it.
    const uint32_t frames = size / m_aud.blockAlign;
    placeCache(cache, 0, frames);
    return frames != 0;
}

uint32_t CMFAdvAudio::writeAllChannels(MFSTREAMHOLDER *holder, int64_t position, uint32_t count,
                                       const uint8_t *data, DFRAME *)
{
    KVAABUF &cache = m_writeCache[0];
    m_written = m_readStale = true;
    // On a jump the cached samples first go to disk at their old place. PutStereo can then move
    // the emptied cache to the new position, and no zeros are written over the file in between.
    if (holder->next != MF_NO_POSITION && position != int64_t(holder->next) && cache.data &&
        WriteCacheBuffered(cache, true) != 0)
        return MF_NOT_HANDLED;
    holder->next = uint32_t(position);

    // FlushWrite leaves count at 0, so the next write sets the cache up again here. If that fails,
    // the samples go straight to the file.
    if (!cache.data || cache.count == 0) {
        const uint32_t size = std::min(m_audioBufferSize, halfSecondBytes(m_aud, m_dwSectorSize));
        if (!allocWriteCache(cache, size))
            kvaabufFree(cache);
    }
    if (!m_writeStarted && cache.data) {
        if ((m_dwOpenFlags & kReadWithWriteHandles) == kReadWithWriteHandles) {
            const uint32_t frameSamples = nextFrameSamples();
            // A start up to one frame past the end is let through: with length 0 and 1600 samples
            // per frame, position 1600 passes, while 4800 calls AddNullAudio first.
            if (uint64_t(m_aud.length) + frameSamples < uint64_t(position))
                AddNullAudio(position, m_fileFrameSize, frameSamples);
            placeCache(cache, position, cache.count);
        }
        m_writeStarted = true;
    }
    if (!cache.data) {
        // The direct path converts nothing, so a stored frame must be as large as a delivered one.
        if (m_fileFrameSize != m_aud.blockAlign)
            return MF_NOT_HANDLED;
        return writeDirect(position, data, count * m_aud.blockAlign);
    }

    holder->next = uint32_t(position + count);
    // With a cache of 24064 samples from 0 that is filled to 23000, a write of 1600 puts in 1064,
    // sends the cache to disk and puts the other 536 at 24064. Three rounds that take nothing end
    // in an error.
    for (int stalls = 0; count;) {
        const uint32_t before = count;
        data = PutStereo(0, data, position, count, cache, true);
        if (count == 0)
            break;
        if (WriteCacheBuffered(cache, true) != 0)
            return MF_NOT_HANDLED;
        if (count == before && ++stalls > 2)
            return MF_NOT_HANDLED; // not even an emptied cache takes a frame
    }
    if (cache.fill == cache.end && WriteCacheBuffered(cache, true) != 0)
        return MF_NOT_HANDLED;
    return 0;
}

uint32_t CMFAdvAudio::writeDirect(int64_t position, const uint8_t *data, uint32_t bytes)
{
    const int64_t offset = position * int64_t(m_fileFrameSize) + int64_t(m_dataOffset);
    m_ioBusy = true;
    uint32_t result = 0;
    uint32_t written = 0;
    if (kvOSSeek(m_hFile, offset, KVOS_FILE_BEGIN) != offset) {
        kvxLog(KvxLevel::Warning, "Write(nocache) - unable to seek");
        result = MF_NOT_HANDLED;
    } else if (!kvOSWriteFile(m_hFile, data, bytes, &written, nullptr) || written != bytes) {
        kvxLog(KvxLevel::Warning, "Write(nocache) - Failed");
        result = errno ? uint32_t(errno) : MF_NOT_HANDLED;
    }
    m_ioBusy = false;
    if (result == 0)
        followLength(position + bytes / m_fileFrameSize);
    return result;
}

uint32_t CMFAdvAudio::writePair(uint32_t pair, int64_t position, uint32_t count, const uint8_t *data)
{
    KVAABUF &c0 = m_writeCache[0];
    KVAABUF &c1 = m_writeCache[1];
    m_written = m_readStale = true;
    if (!c0.data || c0.count == 0) {
        const uint32_t half = halfSecondBytes(m_aud, m_dwSectorSize);
        if (!allocWriteCache(c0, std::max(m_audioBufferSize, half)) ||
            !allocWriteCache(c1, std::min(m_audioBufferSize, half))) {
            kvaabufFree(c0);
            kvaabufFree(c1);
            return MF_NOT_HANDLED;
        }
        if (m_dwSectorSize && c1.size >= m_dwSectorSize)
            c1.size = c1.size / m_dwSectorSize * m_dwSectorSize;
        placeCache(c0, 0, c0.size / m_aud.blockAlign);
        // c1 starts where c0 ends, so a write that crosses the boundary can go on in the other
        // cache.
        placeCache(c1, c0.end, c1.size / m_aud.blockAlign);
    }

    for (int attempt = 0; attempt < 2 && count; ++attempt) {
        KVAABUF &low = c0.first <= c1.first ? c0 : c1;
        KVAABUF &high = &low == &c0 ? c1 : c0;
        KVAABUF *target = position >= low.first && position < low.end     ? &low
                          : position >= high.first && position < high.end ? &high
                                                                          : nullptr;
        if (target) {
            data = PutStereo(pair, data, position, count, *target, false);
            if (count)
                data = PutStereo(pair, data, position, count, target == &low ? high : low, false);
            break;
        }
        if (attempt == 1)
            break; // a second jump in one write: the samples are dropped
        kvxLog(KvxLevel::Caution, "Unexpected jump in write sample");
        if (WriteCacheBuffered(c0, false) != 0 || WriteCacheBuffered(c1, false) != 0)
            return MF_NOT_HANDLED;
        // Neither cache covers the position, so both have been written and are laid end to end
        // again from it. The second attempt then finds its target in c0.
        placeCache(c0, position, c0.size / m_aud.blockAlign);
        placeCache(c1, c0.end, c1.size / m_aud.blockAlign);
    }

    // A cache that every pair has passed goes to disk and moves behind the other.
    auto everyPairPassed = [this](int64_t end) {
        // A missing pair, or one without a position, does not hold a cache back. One positioned
        // before the end does, as its samples may still be due.
        for (uint32_t p = 0; p < kCheckedPairs && p < MF_MAX_AUDIO_STREAMS; ++p) {
            const MFSTREAMHOLDER *h = m_pAudStream[p];
            if (h && h->next != MF_NO_POSITION && int64_t(h->next) < end)
                return false;
        }
        return true;
    };
    const MFSTREAMHOLDER *first = m_pAudStream[0];
    // Pair 0 is tested separately because it alone moves the fill mark, which decides how much is
    // written. If c0 ends at 24064 with pair 0 at 24100 and pair 1 at 22500, c0 stays until pair 1
    // reaches 24064.
    const bool firstPassed0 = first && first->next != MF_NO_POSITION && int64_t(first->next) >= c0.end;
    if (firstPassed0 && everyPairPassed(c0.end)) {
        if (WriteCacheBuffered(c0, false) != 0)
            return MF_NOT_HANDLED;
        placeCache(c0, c1.end, c0.size / m_aud.blockAlign);
    }
    const bool firstPassed1 = first && first->next != MF_NO_POSITION && int64_t(first->next) >= c1.end;
    if (c1.first >= 0 && firstPassed1 && everyPairPassed(c1.end)) {
        if (WriteCacheBuffered(c1, false) != 0)
            return MF_NOT_HANDLED;
        // c0.end is read after c0 may have moved, which keeps the caches end to end when both are
        // passed in one call.
        placeCache(c1, c0.end, c1.size / m_aud.blockAlign);
    }
    return 0;
}

// Takes the frames that fit, moves position and count on by that number and returns the source
// just behind them. An unchanged count tells the caller that nothing was taken.
const uint8_t *CMFAdvAudio::PutStereo(uint32_t pair, const uint8_t *source, int64_t &position, uint32_t &count,
                                     KVAABUF &cache, bool allChannels)
{
    // An empty cache is written from its first sample up to the fill mark:
    // the all-channel cache starts where its samples do, or it would put
    // zeros over what the file holds in front of them. The pairs share the
    // caches and move the fill mark with the first pair only.
    const bool empty = cache.first == cache.fill;
    const bool moveEmpty = empty && position != cache.first && (allChannels || position >= cache.end);
    if (position < cache.first || moveEmpty)
        placeCache(cache, position, cache.count);
    if (position >= cache.end)
        return source;
    const uint64_t offset = uint64_t(position - cache.first) * m_fileFrameSize;
    if (offset >= cache.size) {
        ErrOut("Large write attempt");
        return source;
    }
    const uint32_t frames = uint32_t(std::min<int64_t>({int64_t(count), cache.end - position,
                                                        int64_t((cache.size - offset) / m_fileFrameSize)}));
    const SampleLayout layout{m_aud.channels, m_storedBytes, false};
    if (allChannels) {
        storeAllChannels(source, cache.data + offset, frames, layout);
        // The source advances by delivered frames and the cache by stored ones, whose sizes can
        // differ.
        source += size_t(frames) * m_aud.blockAlign;
    } else {
        storePair(source, cache.data + offset, frames, layout, pair);
        source += size_t(frames) * 2 * layout.deliveredBytes();
    }
    position += frames;
    count -= frames;
    if (pair == 0)
        cache.fill = std::max(cache.fill, position);
    return source;
}

uint32_t CMFAdvAudio::WriteCacheBuffered(KVAABUF &cache, bool advance)
{
    if (m_hFile == -1)
        m_hFile = kvOSCreateFile(m_szFileName, KVOS_GENERIC_READ | KVOS_GENERIC_WRITE, KVOS_FILE_SHARE_READ,
                                 nullptr, KVOS_OPEN_EXISTING, KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!cache.data || cache.first < 0 || cache.count == 0)
        return 0;
    uint32_t result = 0;
    // A fill mark at or before first, such as the -1 left by a flush without advance, means there
    // is nothing to write.
    const int64_t frames = cache.fill > cache.first ? cache.fill - cache.first : 0;
    if (frames > 0) {
        const uint64_t bytes = uint64_t(frames) * m_fileFrameSize;
        const int64_t offset = cache.first * int64_t(m_fileFrameSize) + int64_t(m_dataOffset);
        const uint32_t sector = m_dwSectorSize;
        // The direct handle bypasses system buffering and so needs whole sectors in both offset
        // and length. A cache at sample 0 behind a 44-byte header fails this with 512-byte sectors
        // and goes through m_hFile.
        const bool aligned = sector && offset % sector == 0 && bytes % sector == 0;
        const KVHANDLE handle = aligned && m_directWriteHandle != -1 ? m_directWriteHandle : m_hFile;
        uint32_t written = 0;
        m_ioBusy = true;
        if (kvOSSeek(handle, offset, KVOS_FILE_BEGIN) != offset) {
            ErrOut("WriteCacheBuffers - unable to seek (0x%08lX)", static_cast<unsigned long>(errno));
            result = MF_NOT_HANDLED;
        } else if (!kvOSWriteFile(handle, cache.data, uint32_t(bytes), &written, nullptr) || written != bytes) {
            m_ioBusy = false;
            kvxLog(KvxLevel::Warning, "Unable to write cached audio chunk ");
            return MF_NOT_HANDLED;
        }
        m_ioBusy = false;
        if (result == 0)
            followLength(cache.fill);
    }
    if (advance)
        placeCache(cache, cache.end, cache.count);
    else
        cache.fill = -1;
    return result;
}

void CMFAdvAudio::followLength(int64_t end)
{
    // The length only grows, since rewriting earlier samples does not shorten the file, and it
    // stops at the largest 32-bit value.
    if (end > int64_t(m_aud.length))
        m_aud.length = uint32_t(std::min<int64_t>(end, 0xFFFFFFFF));
    if (m_pAudStream[0])
        m_pAudStream[0]->audio.length = m_aud.length;
}

uint32_t CMFAdvAudio::FlushWrite()
{
    // A file that was only read keeps its header untouched.
    if (!m_created && !m_written)
        return 0;
    KVAABUF &c0 = m_writeCache[0];
    KVAABUF &c1 = m_writeCache[1];
    // The lower cache goes first so that the file grows from front to back. The other is still
    // tried if that fails, and the first error is the one returned.
    KVAABUF &low = !c1.data || c0.first <= c1.first ? c0 : c1;
    KVAABUF &high = &low == &c0 ? c1 : c0;
    uint32_t result = WriteCacheBuffered(low, false);
    const uint32_t second = WriteCacheBuffered(high, false);
    result = result ? result : second;
    for (KVAABUF *cache : {&c0, &c1}) {
        cache->first = cache->fill = 0;
        cache->count = 0;
        cache->end = 0;
    }
    // The header follows the samples because writing them can raise m_aud.length. A missing write
    // handle is not reported as an error.
    const uint32_t header = m_writeHeader();
    if (result == 0 && header != 0 && header != kAdvNoWriteHandle)
        result = header;
    return result;
}

void CMFAdvAudio::releaseCaches()
{
    for (KVAABUF &cache : m_readCache)
        kvaabufFree(cache);
    for (KVAABUF &cache : m_writeCache)
        kvaabufFree(cache);
    m_s302mRawCache = S302MRawCache();
}

void CMFAdvAudio::closeHandles()
{
    // The direct and buffered handles can be the same one, which must be closed only once.
    if (m_directWriteHandle != -1 && m_directWriteHandle != m_hFile)
        kvOSCloseFile(m_directWriteHandle);
    if (m_hFile != -1)
        kvOSCloseFile(m_hFile);
    if (m_directReadHandle != -1 && m_directReadHandle != m_readHandle)
        kvOSCloseFile(m_directReadHandle);
    if (m_readHandle != -1) {
        if (m_isSegmentList)
            kvOSCloseM3U8(m_readHandle);
        else
            kvOSCloseFile(m_readHandle);
    }
    m_hFile = m_directWriteHandle = m_readHandle = m_directReadHandle = KVOS_INVALID_HANDLE;
}

// The order matters: flushing, measuring and framing need open handles, and the framed copy
// replaces the PCM only after they are closed.
uint32_t CMFAdvAudio::Close()
{
    m_setClose();
    joinNullAudio();
    uint32_t result = FlushWrite();
    const uint32_t active = SetActive(0, 0xFFF0);
    result = result ? result : active;
    const int64_t size = m_hFile != -1 ? kvOSGetFileSizeEx(m_hFile) : -1;
    // A ".302" holds 302M frames, not PCM in a layout no reader could know.
    const bool frame302 = m_isS302M && m_written && size > 0 && uint64_t(size) > m_dataOffset;
    std::string framed = std::string(m_szFileName) + ".frames";
    if (frame302 && frameWrittenS302M(framed.c_str()) != 0) {
        kvxLog(KvxLevel::Warning, "%s: 302M framing failed; kept as PCM", m_szFileName);
        std::remove(framed.c_str());
        // The empty name skips the rename below, so the PCM stays. The result of Close does not
        // show this failure.
        framed.clear();
    }
    closeHandles();
    if (frame302 && !framed.empty() && std::rename(framed.c_str(), m_szFileName) != 0) {
        kvxLog(KvxLevel::Warning, "%s: framed copy not moved in place; kept as PCM", m_szFileName);
        std::remove(framed.c_str());
    }
    for (MFSTREAMHOLDER *&holder : m_pAudStream) {
        m_FreeAStream(holder);
        holder = nullptr;
    }
    // A recording that never received a sample leaves no file behind.
    if (m_created && size >= 0 && uint64_t(size) <= m_dataOffset)
        kvOSDeleteFile(m_szFileName);
    // Cleared only now, as the framing and deletion tests read these flags. With m_created and
    // m_written false, a second Close has nothing to flush.
    m_created = m_written = m_readStale = m_writeStarted = false;
    m_headerBlock.clear();
    m_bext = BextInfo();
    m_hasFilm = false;
    m_aacBuffer.clear();
    m_aacFill = 0;
    m_s302mRawCache = S302MRawCache();
    return result;
}
