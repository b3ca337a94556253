// Reads: video frames, audio samples, location answers and secondary files
// into the media-file library's DFRAME.
#include "cmfgxf.h"

#include "kvxlock.h"
#include "kvxplugin.h"

#include <kvcc.h>
#include <zedarezadu.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const char kPlace[] = "GXF";
constexpr uint32_t kNotIndexed = MF_E_READ_FAILED;
constexpr uint32_t kNoPair = 0xE8021001;
// Clears bit 15 of the caller's flags at the start of a video read; the other bits are handed on
// to the reader as its starting flags.
constexpr uint32_t kKeepFlagsOnEntry = ~0x8000u;
constexpr uint32_t kLocationKeptFlags = 0xB0000000u;
// The same bit as kLocationSamplesDelivered, but tested in another word: this one in the picture's
// flags, the other in the request.
constexpr uint32_t kLocationPictureTypes = 0x2000000u;
constexpr uint32_t kLocationSamplesDelivered = 0x2000000u;
constexpr uint32_t kSecondaryNameBytes = 24;
constexpr uint32_t kPositionBits = 7;
constexpr uint32_t kAudioPairs = kGxfAudioSlots / 2;

// Zeroes only the kinds and counts, so that a reused record does not announce the side data of an
// earlier read. It must run before putCaption, which fills the caption fields again.
void clearSideData(DFRAME *record)
{
    record->captionKind = 0;
    record->captionCount = 0;
    record->ancillary = 0;
    record->ancillaryCount = 0;
}

void putFileName(DFRAME *record, const char *path)
{
    // strncpy adds no terminator when the path fills the field, so the last byte is set by hand. A
    // longer path is cut.
    std::strncpy(record->fileName, path, sizeof record->fileName - 1);
    record->fileName[sizeof record->fileName - 1] = '\0';
}

struct SampleFormat {
    uint32_t flag;
    uint32_t bytes;
};

// Sample sizes other than 20, 24 and 32 bits take the two-byte form.
SampleFormat sampleFormat(uint32_t bits)
{
    switch (bits) {
    case 20: return {0x200000, 3};
    case 24: return {0x400000, 3};
    case 32: return {0x1000000, 4};
    default: return {0x100000, 2};
    }
}

} // namespace

// The low byte of request selects the kind of stream; the higher bits are modifiers such as
// MF_REQUEST_LOCATION. A kind not known here succeeds after stamping the frame number, without
// delivering data.
uint32_t CMFGxf::Read(uint32_t frame, uint32_t count, uint32_t channels, uint32_t request,
                      DFRAME *record, _OVERLAPPED *overlapped)
{
    KvxLock lock(m_lock);
    switch (request & 0xFF) {
    case MF_KIND_VIDEO:
        return readVideo(frame, request, record);
    case MF_KIND_AUDIO:
        return readAudio(frame, count, channels, request, record, overlapped);
    case MF_KIND_INFO:
        return readSecondaryFile(frame, channels, request, record);
    default:
        if (record)
            record->frame = frame;
        return 0;
    }
}

uint32_t CMFGxf::readVideo(uint32_t frame, uint32_t request, DFRAME *record)
{
    MFSTREAMHOLDER *holder = m_pVidStream[0];
    if (!holder) {
        if (!record)
            return 0;
        ErrMsgOut(kNotIndexed, kPlace);
        return MF_NOT_HANDLED;
    }
    const uint32_t total = m_sys.totalFrames;
    // Without a position the read continues after the last frame delivered, or at frame 0 if none
    // has been.
    if (frame == MF_NO_POSITION)
        frame = holder->next == MF_NO_POSITION ? 0 : holder->next;
    // Without a record this is a size query. With 100 frames, frame 99 answers the buffer size,
    // 100 answers 0 and 101 answers MF_NOT_HANDLED.
    if (!record)
        return frame < total ? holder->video.bufferSize : frame == total ? 0 : MF_NOT_HANDLED;
    // The frame just past the end is a successful empty read marked as last, which lets a
    // sequential caller stop without an error. Frames further out fail.
    if (frame == total) {
        record->position |= DFRAME_POS_LAST;
        record->dataSize = 0;
        return 0;
    }
    if (frame > total)
        return MF_NOT_HANDLED;
    // The position is noted before the read, but next moves only after data has been delivered. A
    // failed read or a location request thus leaves the sequential position alone.
    holder->position = frame;
    record->flags &= kKeepFlagsOnEntry;
    if (request & MF_REQUEST_LOCATION)
        return locateVideo(frame, record);

    GxfVideoFrame picture;
    // The reader starts from the caller's flags, and its result replaces them only after a
    // successful read.
    picture.flags = record->flags;
    if (m_reader.readVideoFrame(frame, record->buffer, record->bufferSize, picture) != 0)
        return MF_NOT_HANDLED;
    record->flags = picture.flags;
    record->dataSize = picture.essenceSize;
    record->reorder = picture.reorder;
    record->frame = frame;
    record->timeCode = timecodeOf(frame, false);
    record->altTimeCode = timecodeOf(frame, true);
    clearSideData(record);
    putCaption(picture, record);
    holder->next = frame + 1;
    return 0;
}

uint32_t CMFGxf::locateVideo(uint32_t frame, DFRAME *record)
{
    // The size is checked before anything is written, since the location form fills fields that a
    // record of another layout may not have.
    if (record->size != DFRAME_BYTES)
        return MF_E_FRAME_SIZE;
    GxfVideoFrame picture;
    picture.flags = record->flags;
    if (m_reader.locateVideoFrame(frame, picture) != 0)
        return MF_NOT_HANDLED;
    // Has to come before the flags are built, because they are taken from the refined picture.
    m_reader.refinePictureType(picture);
    const uint32_t kept = picture.flags & kLocationKeptFlags;
    // The key flag is only the fallback for a picture with none of the kept bits. Flags of
    // 0x22000000 keep 0x20000000 and the type bit and become 0x22000001; flags of 0x02000000 keep
    // nothing, so DFRAME_FLAG_KEY is added.
    record->flags = (picture.flags & kLocationPictureTypes) | (kept ? kept : DFRAME_FLAG_KEY) | 1u;
    // Counts the frame itself, so the last frame answers 1. The subtraction cannot wrap, because
    // readVideo has already turned away frames at or beyond the total.
    record->framesLeft = m_sys.totalFrames - frame;
    record->frame = frame;
    record->timeCode = timecodeOf(frame, false);
    record->altTimeCode = timecodeOf(frame, true);
    clearSideData(record);
    record->reorderRef = uint32_t(picture.reorder);
    record->fileOffset = picture.essenceOffset;
    record->length = picture.essenceSize;
    // The path fills the record from byte 8428 on: the data-form words there
    // (buffer, sizes, reorder) are not written in this form.
    putFileName(record, m_getFileName());
    return 0;
}

void CMFGxf::putCaption(const GxfVideoFrame &picture, DFRAME *record) const
{
    if (!m_reader.captionsPresent() || !picture.captionKind || !picture.captionLength)
        return;
    const uint32_t length = picture.captionLength;
    const bool cdp = picture.captionKind == kGxfCaption708;
    // The two caption kinds differ in size: with a length of 80, a 708 block copies 83 bytes and
    // counts 87, any other kind copies 80 and counts 84. The copy is also limited to the size of
    // the reader's caption array.
    const size_t bytes = std::min<size_t>(cdp ? length + 3 : length, picture.caption.size());
    record->captionMark = KVCC_BLOCK_MARK;
    record->captionKind = picture.captionKind;
    record->captionCount = cdp ? length + 7 : length + 4;
    std::memcpy(record->captionData, picture.caption.data(), bytes);
    // Works on length + 7 bytes starting at the mark, so the mark and the data must be in place
    // first.
    if (cdp)
        kvccCheck608708(reinterpret_cast<const uint8_t *>(&record->captionMark), length + 7);
}

uint32_t CMFGxf::readAudio(uint32_t sample, uint32_t count, uint32_t channels, uint32_t request,
                           DFRAME *record, _OVERLAPPED *overlapped)
{
    const int channel = findChannel(channels, 0, 0);
    // Two channels share one stream holder: channel 5 belongs to pair 2. The division is skipped
    // for a negative channel, since -1 / 2 is 0 and would select the first pair.
    const int pair = channel < 0 ? -1 : channel / 2;
    MFSTREAMHOLDER *holder = pair >= 0 && pair < MF_MAX_AUDIO_STREAMS ? m_pAudStream[pair] : nullptr;
    if (!holder) {
        if (record)
            return 0;
        ErrOut("write(0x%lX)", static_cast<unsigned long>(kNoPair));
        return kNoPair;
    }
    // With a companion open, the request goes to it unchanged and the reader is not asked. Here
    // next advances by the count requested, not by a count delivered.
    if (m_companion) {
        const uint32_t result = mfReadFrame(m_companion, sample, count, channels, request, record, overlapped);
        holder->next = sample + count;
        return result;
    }
    const int mono = singleChannel(channels, channel);
    // Only data reads at an explicit sample are gathered from several pairs. Size queries,
    // location requests and reads without a position are answered for the single pair found above.
    if (record && !(request & MF_REQUEST_LOCATION) && sample != MF_NO_POSITION && spansPairs(channels))
        return readAudioPairs(sample, count, channels, record);
    if (sample == MF_NO_POSITION) {
        // Sequential reads continue where the reader stands for this pair and channel, or start at
        // sample 0 if it has no position.
        sample = m_reader.audioPosition(pair, mono);
        if (sample == MF_NO_POSITION)
            sample = 0;
    }
    if (!record)
        return holder->bufferHint;
    if (request & MF_REQUEST_LOCATION)
        return LocateAudioPositionSize(sample, count, channels, request, record, pair, mono);
    const uint32_t frameBytes = m_reader.audioFrameBytes(pair, mono);
    // Multiplied in 64 bits because dataSize holds only 32: 0x40000000 samples of 4 bytes would
    // wrap to 0.
    if (uint64_t(count) * frameBytes > 0xFFFFFFFFu) {
        ErrMsgOut(MF_E_READ_COUNT, kPlace);
        return MF_NOT_HANDLED;
    }
    uint32_t delivered = 0;
    const int result = m_reader.readAudio(pair, mono, sample, count, record->buffer, record->bufferSize, delivered);
    // Negative reader results become MF_NOT_HANDLED; positive ones are passed on as they are.
    if (result != 0)
        return result < 0 ? MF_NOT_HANDLED : uint32_t(result);
    // A short delivery raises the hint that the next size query returns to twice this request:
    // 1601 samples of 4 bytes give 12808.
    if (delivered < count)
        holder->bufferHint = uint32_t(std::min<uint64_t>(2ull * count * frameBytes, 0xFFFFFFFFu));
    record->dataSize = delivered * frameBytes;
    record->frame = sample;
    holder->position = sample;
    // Advances by what was delivered, so after a short read the next one continues without a gap.
    holder->next = sample + delivered;
    return 0;
}

// Removes the two bits of the first wanted channel's pair and looks for any left. Mask 0x6 starts
// at channel 1 in pair 0, and bit 2 remains, so it spans; 0xC lies wholly in pair 1 and does not.
// Channels the clip lacks are masked off first.
bool CMFGxf::spansPairs(uint32_t channels) const
{
    const uint32_t wanted = channels & m_dwAudChan;
    return wanted != 0 && (wanted & ~(3u << (2 * (findChannel(wanted, 0, 0) / 2)))) != 0;
}

uint32_t CMFGxf::readAudioPairs(uint32_t sample, uint32_t count, uint32_t channels, DFRAME *record)
{
    // Every pair the mask touches is read on its own; the wanted channels of
    // each are then interleaved in channel order.
    const uint32_t wanted = channels & m_dwAudChan;
    struct PairRead {
        std::vector<uint8_t> bytes;
        uint32_t delivered = 0;
        bool read = false;
    };
    PairRead pairs[kAudioPairs];
    uint32_t sampleBytes = 0;
    uint32_t outChannels = 0;
    uint32_t delivered = count;
    for (uint32_t c = 0; c < 2 * kAudioPairs; ++c) {
        if (!(wanted & (1u << c)))
            continue;
        const int pair = int(c / 2);
        if (!m_pAudStream[pair])
            return kNoPair;
        const uint32_t pairBytes = m_reader.audioFrameBytes(pair, -1);
        // The output has one sample size for all channels, so each pair must match the pairs
        // before it; 0 means none has been seen yet.
        if (sampleBytes && pairBytes / 2 != sampleBytes) {
            ErrMsgOut(MF_E_READ_COUNT, kPlace); // pairs of different sample sizes do not interleave
            return MF_NOT_HANDLED;
        }
        sampleBytes = pairBytes / 2;
        ++outChannels;
        PairRead &read = pairs[pair];
        // The second wanted channel of a pair adds an output channel but reuses the bytes already
        // read.
        if (read.read)
            continue;
        read.read = true;
        read.bytes.assign(size_t(count) * pairBytes, 0);
        const int result = m_reader.readAudio(pair, -1, sample, count, read.bytes.data(), read.bytes.size(),
                                              read.delivered);
        if (result != 0)
            return result < 0 ? MF_NOT_HANDLED : uint32_t(result);
        // The shortest pair sets the length for all: deliveries of 1600 and 1500 samples give
        // 1500, so no channel is padded.
        delivered = std::min(delivered, read.delivered);
    }
    const uint64_t frameBytes = uint64_t(outChannels) * sampleBytes;
    // Checked before any output is written. The product is 64 bits wide, and a buffer too small
    // for the whole result gets nothing rather than a part.
    if (!record->buffer || delivered * frameBytes > record->bufferSize) {
        ErrMsgOut(MF_E_READ_COUNT, kPlace);
        return MF_NOT_HANDLED;
    }
    uint8_t *out = record->buffer;
    for (uint32_t s = 0; s < delivered; ++s)
        for (uint32_t c = 0; c < 2 * kAudioPairs; ++c)
            if (wanted & (1u << c)) {
                // Each pair buffer alternates its two channels. For sample 2 of channel 3 at 2
                // bytes per sample, the source offset is (2 * 2 + 1) * 2 = 10 in the buffer of
                // pair 1.
                std::memcpy(out, pairs[c / 2].bytes.data() + (size_t(s) * 2 + c % 2) * sampleBytes, sampleBytes);
                out += sampleBytes;
            }
    record->dataSize = uint32_t(delivered * frameBytes);
    record->frame = sample;
    // All pairs that took part move together by the common length, even those that delivered more.
    for (uint32_t p = 0; p < kAudioPairs; ++p)
        if (pairs[p].read) {
            m_pAudStream[p]->position = sample;
            m_pAudStream[p]->next = sample + delivered;
        }
    return 0;
}

int CMFGxf::singleChannel(uint32_t channels, int channel) const
{
    // The mask must name one channel, overlap the clip's channels and have an index below 16;
    // otherwise the request is treated as a whole pair.
    return totalChannels(channels) == 1 && (channels & m_dwAudChan) && channel < 16 ? channel : -1;
}

uint32_t CMFGxf::convertAudio(DFRAME *record, uint32_t channels)
{
    // The base converts in the layout of the whole clip, but a read delivers
    // one channel or one pair: 16-bit samples, or 24-bit ones already in 32.
    const int channel = findChannel(channels, 0, 0);
    const int mono = singleChannel(channels, channel);
    const uint32_t delivered = mono >= 0 ? 1 : 2;
    // The base's layout fields are borrowed for the call and must be restored before returning,
    // whatever the result, as they describe the whole clip. The caller must hold the lock
    // meanwhile.
    const uint32_t clipChannels = m_dwAudioChannels, clipBytes = m_dwAudioBytesPerSample;
    m_dwAudioChannels = delivered;
    // The frame size covers all delivered channels: a 16-bit pair of 4 bytes gives 2 bytes per
    // sample.
    m_dwAudioBytesPerSample = m_reader.audioFrameBytes(channel / 2, mono) / delivered;
    const uint32_t result = m_audioConvert(record, MF_AUDIO_S32);
    m_dwAudioChannels = clipChannels;
    m_dwAudioBytesPerSample = clipBytes;
    return result;
}

uint32_t CMFGxf::LocateAudioPositionSize(uint32_t sample, uint32_t count, uint32_t channels,
                                         uint32_t request, DFRAME *record, int pair, int channel)
{
    if (!record)
        return MF_NOT_HANDLED;
    if (record->size != DFRAME_BYTES)
        return MF_E_FRAME_SIZE;
    if (pair < 0 || pair > 7 || !m_pAudStream[pair])
        return MF_NOT_HANDLED;
    const SampleFormat format = sampleFormat(m_pAudStream[pair]->audio.bitsPerSample);
    const uint32_t clipSamples = m_aud.length;
    // The record is filled with an empty answer first. A sample at or past the end, or a count of
    // 0, keeps offset and length 0 and still succeeds.
    record->frame = sample;
    record->fileOffset = 0;
    record->length = 0;
    clearSideData(record);
    // Combines sample size and channel form: a 16-bit pair gives 0x110200, a single 16-bit channel
    // 0x110100.
    record->flags = format.flag | (channel >= 0 ? 0x100u : 0x200u) | 0x10000u;
    record->framesLeft = clipSamples > sample ? clipSamples - sample : 0;
    putFileName(record, m_getFileName());
    if (!(channels & m_dwAudChan))
        return MF_NOT_HANDLED;
    uint32_t videoFrame = 0;
    if (count > 0 && sample < clipSamples) {
        GxfAudioLocation where;
        if (m_reader.locateAudio(pair, channel, sample, count, where) != 0)
            return MF_NOT_HANDLED;
        if (where.located) {
            record->fileOffset = where.offset;
            record->length = uint32_t(std::min<uint64_t>(where.length, 0xFFFFFFFFu));
            // On request, framesLeft changes meaning from the samples left in the clip to the
            // samples this location covers.
            if (request & kLocationSamplesDelivered)
                record->framesLeft = where.samples;
        }
        const double samplesPerFrame = m_vid.rate ? double(m_aud.samplesPerSec) * m_vid.scale / m_vid.rate : 0;
        // The added 0.1 absorbs the rounding of frame starts to whole samples. At 48000 Hz with
        // rate 30000 and scale 1001 a frame lasts 1601.6 samples, so frame 2 starts at 3203; 3203
        // / 1601.6 is 1.9998 and would otherwise truncate to frame 1.
        videoFrame = samplesPerFrame > 0 ? uint32_t(sample / samplesPerFrame + 0.1) : 0;
    }
    record->timeCode = timecodeOf(videoFrame, false);
    record->altTimeCode = timecodeOf(videoFrame, true);
    return 0;
}

uint32_t CMFGxf::readSecondaryFile(uint32_t frame, uint32_t channels, uint32_t request, DFRAME *record)
{
    // For this kind, channels is the number of the secondary file counted from 1, not a mask. Only
    // location requests are answered.
    if (!record || !(request & MF_REQUEST_LOCATION) || channels < 1 || channels > m_totalSecondaryFiles())
        return MF_NOT_HANDLED;
    putFileName(record, m_getSecondaryFile(channels - 1));
    record->length = kSecondaryNameBytes;
    record->fileOffset = 0;
    record->framesLeft = m_sys.totalFrames > frame ? m_sys.totalFrames - frame : 0;
    record->frame = frame;
    return 0;
}

uint32_t CMFGxf::ReadUnc(uint32_t frame, uint32_t count, uint32_t channels, uint32_t request,
                         DFRAME *record, _OVERLAPPED *overlapped, uint32_t format)
{
    // These two formats address audio by video frame number; 0xFFFFFFFF also asks for 32-bit
    // samples. Anything else, and all audio of a companion, takes the base's path.
    const bool frameAudio = (request & 0xFF) == MF_KIND_AUDIO && !(request & MF_REQUEST_LOCATION)
                            && (format == 0xFFFFFFFEu || format == 0xFFFFFFFFu) && !m_companion;
    if (!frameAudio)
        return CAMediaFile::ReadUnc(frame, count, channels, request, record, overlapped, format);
    KvxLock lock(m_lock); // the conversion borrows the base's audio layout
    const int channel = findChannel(channels, 0, 0);
    MFSTREAMHOLDER *holder = channel >= 0 && channel / 2 < MF_MAX_AUDIO_STREAMS ? m_pAudStream[channel / 2] : nullptr;
    if (!holder)
        return record ? kNoPair : 0;
    // The holder's frame count is the next frame of the frame-based reads.
    if (frame == MF_NO_POSITION)
        frame = holder->frames;
    if (count == 0 || count == MF_NO_POSITION)
        count = 1;
    uint64_t first, end;
    if (m_vid.rate && m_vid.scale) {
        // Both ends are rounded from the frame number, not from a length, so neighbouring reads
        // meet exactly. At 1601.6 samples per frame, frame 0 covers 0 to 1602 and frame 1 covers
        // 1602 to 3203, with no drift over the clip.
        const double samplesPerFrame = double(m_aud.samplesPerSec) * m_vid.scale / m_vid.rate;
        first = uint64_t(samplesPerFrame * frame + 0.5);
        end = uint64_t(samplesPerFrame * (double(frame) + count) + 0.5);
    } else {
        // Without a video rate the samples per frame come from the base's fraction; a denominator
        // of 0 counts as 1 to avoid a division by zero.
        const uint64_t denominator = std::max<uint64_t>(m_qwSpfDenominator, 1);
        first = uint64_t(frame) * m_qwSpfNumerator / denominator;
        end = (uint64_t(frame) + count) * m_qwSpfNumerator / denominator;
    }
    if (end > 0xFFFFFFFFu || end < first) {
        ErrMsgOut(MF_E_READ_COUNT, kPlace);
        return MF_NOT_HANDLED;
    }
    // Past the end of the audio the read succeeds with no data, and the holder's positions stay as
    // they were.
    if (first >= m_aud.length) {
        if (record)
            record->dataSize = 0;
        return 0;
    }
    // The last frame is cut to the samples that exist.
    const uint32_t samples = uint32_t(std::min<uint64_t>(end, m_aud.length) - first);
    if (record) {
        record->frame = frame;
        record->position &= ~kPositionBits;
    }
    // Takes the lock again, which works because the critical section is recursive.
    uint32_t result = Read(uint32_t(first), samples, channels, request, record, overlapped);
    if (!record) {
        result = std::max(result, holder->bufferHint);
        // The converted samples can need more room than the stored ones, so the larger of the two
        // sizes is returned.
        return format == 0xFFFFFFFFu ? std::max(result, m_audioGetSize(holder->bufferHint, MF_AUDIO_S32)) : result;
    }
    if (result == 0 && format == 0xFFFFFFFFu && record->dataSize)
        result = convertAudio(record, channels);
    holder->position = uint32_t(first);
    // Kept in video frames, apart from next, which Read advances in samples; a later call without
    // a position continues from here.
    holder->frames = frame + count;
    holder->count = record->dataSize;
    return result;
}

uint32_t CMFGxf::FindKeyFrame(uint32_t frame, uint32_t request, uint32_t, uint32_t direction)
{
    // The search shares the reader with Read, so it waits for a read in progress on another
    // thread.
    KvxLock lock(m_lock);
    return m_reader.FindKeyFrame(frame, request, direction);
}
