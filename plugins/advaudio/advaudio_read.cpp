// CMFAdvAudio::Read: the audio of a sample range, all channels or one pair,
// served from two read caches of about half a second each; the location
// query; files that grow while they are read.
#include "cmfadvaudio.h"
#include "kvxhandlesource.h"
#include "kvxplugin.h"
#include "kvxlock.h"

#include <algorithm>
#include <cstring>

using namespace advaudio;

namespace {

constexpr uint32_t kLowFlags = 0xFF;
constexpr uint32_t kNoPair = 2875;
constexpr uint32_t kFrameFlagCleared = 0x8000;
// A request of exactly this many samples is exempt from the m_audioBufferSize limit in
// allocReadCaches.
constexpr uint32_t kWholeRequestCount = 0x10000;
constexpr uint32_t kReadWithWriteHandles = 0x10000 | 0x20000;
// Bytes by which a file must extend past its known data before they count as new samples, so that
// a little trailing data is not taken for audio.
constexpr uint64_t kGrowthSlack = 128;

// Depths without a case of their own, 16 bits among them, share the default flag.
uint32_t sampleFlags(uint32_t bits)
{
    switch (bits) {
    case 24: return 0x400000;
    case 32: return 0x1000000;
    case 20: return 0x200000;
    default: return 0x100000;
    }
}

} // namespace

SampleLayout CMFAdvAudio::storedLayout() const
{
    return SampleLayout{m_aud.channels, m_storedBytes, m_floatBits != 0};
}

// Gives the size of one sample frame in the caller's buffer, not in the file. A pair always counts
// as two channels, even when the second one does not exist.
uint32_t CMFAdvAudio::deliveredFrameBytes(bool allChannels) const
{
    return allChannels ? m_aud.blockAlign : 2 * storedLayout().deliveredBytes();
}

// Under the lock, a request is first sorted into size query, location query or real read. A real
// read is then moved into the current segment, checked against a possibly grown length, clipped,
// and served by readAac or readPcm.
uint32_t CMFAdvAudio::Read(uint32_t start, uint32_t count, uint32_t channels, uint32_t flags, DFRAME *frame,
                           _OVERLAPPED *)
{
    KvxLock lock(m_lock);
    if (flags & kLowFlags)
        return MF_NOT_HANDLED;
    uint32_t pair = 0;
    bool all = false;
    MFSTREAMHOLDER *holder = holderForMask(channels, pair, all);
    // A mask without a holder is an error for a read, but a size query simply gets 0.
    if (!holder)
        return frame ? kNoPair : 0;
    // Without a frame the call only asks for a suggested size, a 22nd of a second: 192000 bytes
    // per second give 8727.
    if (!frame)
        return (all ? m_aud.avgBytesPerSec : holder->audio.avgBytesPerSec) / 22;
    if (flags & MF_REQUEST_LOCATION)
        return readLocation(start, count, frame);

    if (frame->frame != 0 && m_segmentFrames) {
        uint32_t frameNumber = frame->frame;
        // A new segment is looked up at a segment boundary, on the first read, and whenever the
        // request does not start where the last one ended. The last test depends on the position
        // and count that finishRead stores.
        if (frameNumber % m_segmentFrames == 0 || holder->position == MF_NO_POSITION ||
            start != holder->position + holder->count) {
            if (FindNextSegment(frameNumber) != 1)
                return MF_NOT_HANDLED;
            updateSegmentSamples();
            // The caches are addressed by sample position alone, so samples of the previous
            // segment would otherwise be served for the same positions in the new one.
            resetReadCaches();
        }
        frame->frame = frame->frame % m_segmentFrames;
        // The start is made relative to the segment: with 48000 samples in a segment, 100000
        // becomes 4000.
        const uint64_t wrap = m_segmentSamples ? m_segmentSamples : m_aud.length;
        start = wrap ? uint32_t(start % wrap) : 0;
    }

    if (m_fileFrameSize == 0)
        m_fileFrameSize = m_aud.blockAlign / std::max<uint32_t>(m_aud.channels, 1) * 2;
    if (!m_isAac) {
        if (!m_readCache[0].data && !allocReadCaches(count))
            return MF_NOT_HANDLED;
        // A cache that starts more than twice its own length away from the request is dropped.
        // With 24000 samples from position 0, a start at 50000 drops it and one at 48000 does not.
        for (KVAABUF &cache : m_readCache)
            if (cache.first >= 0 && std::abs(cache.first - int64_t(start)) > 2 * int64_t(cache.count))
                kvaabufReset(cache);
        if (m_readStale) {
            resetReadCaches();
            m_readStale = false;
        }
    }

    // The file is measured again only when a request touches the known end, which spares other
    // reads the cost. It must happen before the clipping below, or new samples would stay out of
    // reach.
    if (uint64_t(start) + count >= m_aud.length)
        remeasureGrowingFile();
    const uint32_t length = m_aud.length;
    // A start beyond the end is moved back to the last count samples: with length 1000 and count
    // 100, 1200 becomes 900. A start of exactly 1000 is not moved and reports the end of the file.
    if (length && start > length)
        start = count <= length ? length - count : length;
    frame->flags &= ~kFrameFlagCleared;
    if (start >= length) {
        ErrOut("AdvAudio:ReadEOF(0x%lX)", static_cast<unsigned long>(kAdvReadEof));
        return kAdvReadEof;
    }
    count = std::min(count, length - start);
    // Checked after clipping, so a short last read fits a buffer that is too small for the full
    // request. A bufferSize of 0 means the size is unknown and is not tested.
    if (!frame->buffer || (frame->bufferSize && uint64_t(count) * deliveredFrameBytes(all) > frame->bufferSize))
        return kAdvBadRecordSize;

    if (m_isAac)
        return readAac(holder, pair, all, start, count, frame);
    const uint32_t result = readPcm(pair, all, start, count, frame->buffer);
    // Runs after a failed PCM read as well, so the next request in sequence still counts as
    // continuous.
    finishRead(holder, all, start, count, frame);
    return result;
}

// Tells the caller where the samples lie so that it can read them from the file itself; no audio
// is copied.
uint32_t CMFAdvAudio::readLocation(uint32_t start, uint32_t count, DFRAME *frame)
{
    if (frame->size != DFRAME_BYTES)
        return kAdvBadRecordSize;
    // Only stored PCM lies in the file as delivered: the bytes of 302M
    // frames or AAC would be read as samples.
    if (m_isS302M || m_isAac || m_isSegmentList)
        return MF_NOT_HANDLED;
    if (start >= m_aud.length) {
        frame->length = 0;
        return kAdvReadEof;
    }
    frame->framesLeft = m_aud.length - start;
    // The channel count sits above the low byte: 16-bit stereo gives 0x200 | 0x100000 = 0x100200.
    frame->flags = uint32_t(m_aud.channels) << 8 | sampleFlags(m_aud.bitsPerSample);
    // With 4-byte frames and data at byte 44, sample 1000 lies at byte 4044.
    frame->fileOffset = uint64_t(start) * m_fileFrameSize + m_dataOffset;
    const uint64_t end = m_dataOffset + m_dataSize;
    const uint64_t remaining = end > frame->fileOffset ? end - frame->fileOffset : 0;
    // The length is cut at the end of the sample data, so chunks behind it are not handed out as
    // audio, and at what 32 bits can hold.
    frame->length = uint32_t(std::min<uint64_t>({uint64_t(count) * m_fileFrameSize, remaining, 0xFFFFFFFFu}));
    std::strncpy(frame->fileName, m_szFileName, DFRAME_NAME_BYTES - 1);
    frame->fileName[DFRAME_NAME_BYTES - 1] = 0;
    return 0;
}

// Each kind finds its new length in its own way: a list estimates it from the average frame size,
// AAC extends its frame index, 302M recounts, and the others use the plain file size.
void CMFAdvAudio::remeasureGrowingFile()
{
    const int64_t measured = m_isSegmentList ? kvOSFileSizeM3U8(m_readHandle) : kvOSGetFileSizeEx(m_readHandle);
    if (measured <= 0)
        return;
    const uint64_t size = uint64_t(measured);
    if (size > m_qwFileSize)
        m_qwFileSize = size;
    uint64_t length = m_aud.length;
    if (m_isSegmentList) {
        length = size / std::max<uint32_t>(m_aacFrameAverage - 6, 1) * kAacSamplesPerFrame;
    } else if (m_isAac) {
        kvx::HandleSource source(m_readHandle, &m_ioBusy);
        extendAdtsIndex(source, m_aacIndex);
        length = uint64_t(m_aacIndex.offsets.size()) * kAacSamplesPerFrame;
    } else if (m_isS302M) {
        kvx::HandleSource source(m_readHandle, &m_ioBusy);
        length = s302mFileSamples(source, m_s302m);
    } else if (size > m_sizeAtOpen && size > m_dataOffset + m_dataSize + kGrowthSlack) {
        m_dataSize = size - m_dataOffset;
        length = m_dataSize / m_fileFrameSize;
    }
    // A file read while it grows never loses samples it had.
    if (length <= m_aud.length)
        return;
    m_aud.length = uint32_t(std::min<uint64_t>(length, 0xFFFFFFFFu));
    // The holders keep copies of the length, which would otherwise stay at the old value.
    for (MFSTREAMHOLDER *holder : m_pAudStream)
        if (holder)
            holder->length = m_aud.length;
}

bool CMFAdvAudio::allocReadCaches(uint32_t count)
{
    const uint32_t stored = m_fileFrameSize;
    const uint32_t sector = m_dwSectorSize;
    // Half a second in whole frames, rounded up to whole sectors: 48000 Hz with 4-byte frames
    // gives 96000 bytes, and 4096-byte sectors make that 98304.
    uint64_t half = uint64_t(m_aud.samplesPerSec) * stored / 2 / stored * stored;
    if (sector && sector <= 16384)
        half = (half + sector - 1) / sector * sector;
    uint64_t size = std::max<uint64_t>(half, uint64_t(count) * stored);
    if (count != kWholeRequestCount)
        size = std::min<uint64_t>(size, m_audioBufferSize);
    size = std::max<uint64_t>(size, stored);
    if (size > 0x7FFFFFFFu)
        return false;
    m_aud.bufferSize = uint32_t(size);
    if (!kvaabufAlloc(m_readCache[0], uint32_t(size), sector))
        return false;
    // The mask exceeds 3 only with more than two channels. Failure to get this second cache is
    // tolerated, since readPcm works with the first alone.
    if (m_dwAudChan > 3 && kvaabufAlloc(m_readCache[1], uint32_t(size), sector)) {
        KVAABUF &second = m_readCache[1];
        if (sector && second.size >= sector)
            second.size = second.size / sector * sector;
    }
    return true;
}

void CMFAdvAudio::resetReadCaches()
{
    kvaabufReset(m_readCache[0]);
    kvaabufReset(m_readCache[1]);
}

uint32_t CMFAdvAudio::ReadCacheBuffered(int64_t first, KVAABUF &cache)
{
    if (m_isS302M)
        return ReadCacheS302M(first, cache);
    // The count is cleared first, so a read that fails leaves no old samples that look valid.
    cache.count = 0;
    cache.fill = cache.first = first;
    cache.end = first;
    const uint32_t frames = cache.size / m_fileFrameSize;
    // Positions past the end are served as silence and reported as success.
    if (first >= int64_t(m_aud.length)) {
        std::memset(cache.data, 0, cache.size);
        cache.count = frames;
        cache.end = first + frames;
        return 0;
    }
    const int64_t offset = first * int64_t(m_fileFrameSize) + int64_t(m_dataOffset);
    uint32_t got = 0;
    uint32_t result = 0;
    // The silence thread waits while this is set, so it must be cleared on the failure paths too.
    m_ioBusy = true;
    if (kvOSSeek(m_readHandle, offset, KVOS_FILE_BEGIN) != offset) {
        kvxLog(KvxLevel::Warning, "Unable to see for cached read ");
        result = MF_NOT_HANDLED;
    } else if (!kvOSReadFile(m_readHandle, cache.data, cache.size, &got, nullptr)) {
        kvxLog(KvxLevel::Warning, "Unable to read cache from disk ");
        result = MF_NOT_HANDLED;
    }
    m_ioBusy = false;
    // Whatever the disk did not deliver becomes silence, which is why the count below can cover
    // the whole cache even after a short read.
    std::memset(cache.data + got, 0, cache.size - got);
    if (result != 0) {
        cache.first = cache.fill = -1;
        return result;
    }
    cache.count = frames;
    cache.end = first + frames;
    return frames ? 0 : MF_NOT_HANDLED;
}

// Copies as much of the request as this cache holds, moves position and count on, and returns the
// new write pointer. If the position is not in the cache nothing changes, so the calls can be
// chained.
uint8_t *CMFAdvAudio::GetStereo(uint32_t pair, uint8_t *out, int64_t &position, uint32_t &count,
                                const KVAABUF &cache)
{
    if (!kvaabufHolds(cache, position))
        return out;
    const SampleLayout layout = storedLayout();
    // With 500 frames cached from 1000 on, a request for 300 at 1400 gets 100 and leaves 200.
    const uint32_t frames = uint32_t(std::min<int64_t>(count, cache.first + cache.count - position));
    countNan(deliverPair(cache.data + (position - cache.first) * m_fileFrameSize, out, frames, layout, pair));
    position += frames;
    count -= frames;
    return out + size_t(frames) * 2 * layout.deliveredBytes();
}

void CMFAdvAudio::countNan(size_t found)
{
    if (m_nanSamples.add(found))
        kvxLog(KvxLevel::Caution, "%s: %s", m_szFileName, floatsamples::kNanLogText);
}

uint8_t *CMFAdvAudio::GetAllAudio(uint8_t *out, int64_t &position, uint32_t &count, const KVAABUF &cache)
{
    if (!kvaabufHolds(cache, position))
        return out;
    const uint32_t frames = uint32_t(std::min<int64_t>(count, cache.first + cache.count - position));
    countNan(deliverAllChannels(cache.data + (position - cache.first) * m_fileFrameSize, out, frames, storedLayout()));
    position += frames;
    count -= frames;
    return out + size_t(frames) * m_aud.blockAlign;
}

uint8_t *CMFAdvAudio::takeFromCache(uint32_t pair, bool allChannels, uint8_t *out, int64_t &position,
                                    uint32_t &count, const KVAABUF &cache)
{
    return allChannels ? GetAllAudio(out, position, count, cache) : GetStereo(pair, out, position, count, cache);
}

// Serves what the caches hold, then refills them in turn until nothing is left. On failure the
// part that could not be read is generally zeroed rather than left with old buffer contents.
uint32_t CMFAdvAudio::readPcm(uint32_t pair, bool allChannels, int64_t start, uint32_t count, uint8_t *buffer)
{
    KVAABUF &first = m_readCache[0];
    KVAABUF &second = m_readCache[1];
    const bool ignoreFailures = (m_dwOpenFlags & kReadWithWriteHandles) == kReadWithWriteHandles;
    const uint32_t frameBytes = deliveredFrameBytes(allChannels);
    uint8_t *out = buffer;
    int64_t position = start;
    uint32_t left = count;

    // A pair read that misses the first cache refills it with a quarter of
    // the cache behind the start, for readers that step back a little.
    if (!allChannels && !(kvaabufHolds(first, start) && start + count <= first.first + first.count)) {
        const int64_t quarter = first.size / frameBytes / 4;
        const bool behind = start >= quarter && first.first >= 0 && first.first < start &&
                            uint64_t(start) + count < m_aud.length;
        if (ReadCacheBuffered(behind ? start - quarter : start, first) != 0 && !ignoreFailures) {
            std::memset(buffer, 0, size_t(count) * frameBytes);
            return MF_NOT_HANDLED;
        }
    }
    out = takeFromCache(pair, allChannels, out, position, left, first);
    out = takeFromCache(pair, allChannels, out, position, left, second);
    // The first cache is asked twice because the request may begin in the second and run on into
    // the first.
    out = takeFromCache(pair, allChannels, out, position, left, first);
    while (left) {
        // The cache with the earlier start is refilled, so the more recent samples stay available.
        // Without a second buffer the choice is always the first.
        KVAABUF &older = second.data && (second.first < 0 || second.first <= first.first) ? second : first;
        const uint32_t before = left;
        if (ReadCacheBuffered(position, older) != 0 && !ignoreFailures) {
            if (&older == &second || out == buffer)
                std::memset(out, 0, size_t(left) * frameBytes);
            return MF_NOT_HANDLED;
        }
        out = takeFromCache(pair, allChannels, out, position, left, older);
        // A refill that yields no samples ends the loop; with failures ignored, it could otherwise
        // run forever.
        if (left == before) {
            std::memset(out, 0, size_t(left) * frameBytes);
            return MF_NOT_HANDLED;
        }
    }
    return 0;
}

// Records what was served. Position and count let the next Read see whether it continues, and the
// time codes use the frame number after it was made relative to the segment.
void CMFAdvAudio::finishRead(MFSTREAMHOLDER *holder, bool allChannels, uint32_t start, uint32_t count,
                             DFRAME *frame)
{
    holder->position = start;
    holder->count = count;
    frame->dataSize = count * deliveredFrameBytes(allChannels);
    frame->timeCode = frame->frame;
    frame->altTimeCode = frame->frame + m_info[0].startTimecode;
}
