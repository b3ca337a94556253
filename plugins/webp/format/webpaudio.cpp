/*
 * Keeps a clip's sound in mono AAC files beside it, one per channel, and exchanges it with callers
 * as interleaved 16-bit pairs. For reading, consecutive tracks are opened and each file is scanned
 * once into an index of its ADTS frames; a read then seeks in that index if it must, decodes
 * forward and pulls samples from the decoder's buffer. For writing, a pair is split into its
 * channels and each goes through its own encoder into its file. The writer must be closed to get
 * the last sound out, since the encoders are flushed there.
 */
#include "webpaudio.h"

#include "webperrors.h"
#include "kvxlog.h"
#include "webpnames.h"

#include <kv_audio_headers.h>
#include <zivereraz.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

using kvaudio::kAdtsHeaderBytes;

// Together with kAdtsMaxFrame, the range a frame length must lie in before m_buildIndex accepts a
// header.
constexpr uint32_t kAdtsMinFrame = 7;
constexpr uint32_t kAdtsMaxFrame = 8192;
constexpr uint32_t kSamplesPerRawBlock = 1024;
constexpr uint32_t kId3HeaderBytes = 10;
constexpr size_t kMaxAdtsFrames = 0x10000000;
// Handed to the decoder with each frame, and also the distance past the decoded end that Read
// still bridges by decoding on instead of seeking.
constexpr uint32_t kDecodeReserve = 1024;
// Decoder positions are 32-bit: start over well before they would wrap.
constexpr uint64_t kMaxDecoderSpan = 0x7FFFFFFF;
constexpr uint32_t kEncodedBytes = 65535;
// Flush calls per encoder at close; each drains at least one frame.
constexpr int kMaxFlushCalls = 4096;

// The format record both the decoder and the encoder of a track are given:
// 16-bit mono PCM at the track's rate, compression AAC.
HKXAUDIO monoAacRecord(uint32_t sampleRate)
{
    HKXAUDIO record{};
    record.formatTag = 1;
    record.channels = 1;
    record.samplesPerSec = sampleRate;
    record.avgBytesPerSec = 2 * sampleRate;
    record.blockAlign = 2;
    record.bitsPerSample = 16;
    record.compression = kvFourccAac;
    return record;
}

// A track beside the clip, named for the clip; for reading, the plain name
// of clips written before is taken when the clip's own is missing.
std::string sidecarPath(const char *clipPath, uint32_t track, bool reading)
{
    WebPPathParts parts;
    // A path that cannot be split gives an empty name, which both callers check for.
    if (!webpSplitPath(clipPath, parts))
        return {};
    const std::string own = parts.folder + webpSidecarName(parts.name, track);
    // A name for writing is returned without looking at the disk. For reading, the fallback below
    // may not exist either, so OpenRead tests the result again.
    if (!reading || kvOSFileExists(own.c_str()))
        return own;
    return parts.folder + webpSidecarName(std::string(), track);
}

} // namespace

// --- CWebPAudioTrack -------------------------------------------------------

uint32_t CWebPAudioTrack::Close()
{
    // Brings a used track back to its starting state, which lets Open begin with this call. m_path
    // is left as it was.
    m_file.close();
    m_fileSize = 0;
    m_frames.clear();
    m_frames.shrink_to_fit();
    m_frameBuffer.clear();
    m_frameBuffer.shrink_to_fit();
    m_decoder.reset();
    m_sampleRate = 48000;
    m_profile = 0;
    m_totalSamples = 0;
    m_nextFrame = 0;
    m_decoderBase = m_bufferedStart = m_decodedEnd = 0;
    m_mustSeek = true;
    m_open = false;
    return kWebPOk;
}

// The index is built before the decoder because the decoder is set up with the sample rate found
// in the first frame. Failures after the file is open go through Close, so a track is either fully
// usable or empty.
uint32_t CWebPAudioTrack::Open(const char *path)
{
    if (!path || !*path)
        return kWebPBadArgument;
    Close();
    m_path = path;
    if (!m_file.openRead(path))
        return kWebPOpenFailed;
    const int64_t size = m_file.size();
    if (size < 0) {
        Close();
        return kWebPOpenFailed;
    }
    m_fileSize = uint64_t(size);
    uint32_t result = m_buildIndex();
    if (result != kWebPOk) {
        Close();
        return result;
    }
    m_decoder.reset(new (std::nothrow) KV_Audio_Decode);
    HKXAUDIO record = monoAacRecord(m_sampleRate);
    if (!m_decoder || m_decoder->Init(&record) != 0 || !m_decoder->haveCodec()) {
        kvxLog(KvxLevel::Warning, "Unable to open an AAC decoder for a WebP sidecar track");
        Close();
        return kWebPOpenFailed;
    }
    m_open = true;
    m_mustSeek = true;
    return kWebPOk;
}

// Walks the file once from header to header and notes each frame's offset, length and first
// sample, which keeps the index sorted for the search in m_seek. A last frame that is cut off is
// left out.
uint32_t CWebPAudioTrack::m_buildIndex()
{
    kvx::ByteWindow scan;
    if (!scan.attach(m_file, m_fileSize))
        return kWebPNoMemory;
    uint64_t at = 0;
    if (const uint8_t *id3 = scan.peek(0, kId3HeaderBytes)) {
        // The tag size holds 7 bits in each of four bytes and does not count the tag's own header:
        // bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the scan starts at 267.
        if (std::memcmp(id3, "ID3", 3) == 0)
            at = kId3HeaderBytes + ((id3[6] & 0x7F) << 21 | (id3[7] & 0x7F) << 14 |
                                    (id3[8] & 0x7F) << 7 | (id3[9] & 0x7F));
    }
    uint32_t largest = 0;
    while (at + kAdtsHeaderBytes <= m_fileSize) {
        // A header is 7 bytes, 9 with its CRC.
        const uint32_t look = at + kvaudio::kAdtsHeaderWithCrcBytes <= m_fileSize ? kvaudio::kAdtsHeaderWithCrcBytes
                                                                                   : kAdtsHeaderBytes;
        const uint8_t *h = scan.peek(at, look);
        if (!h)
            break;
        const uint32_t length = kvaudio::adtsFrameLength(h, look);
        const uint32_t rate = kvaudio::adtsSampleRate((h[2] >> 2) & 0x0F);
        // Bytes that make no plausible header are stepped over one at a time until the next one
        // fits, so junk between frames does not end the scan.
        if (length < kAdtsMinFrame || length > kAdtsMaxFrame || rate == 0) {
            ++at;
            continue;
        }
        if (at + length > m_fileSize)
            break;
        // The first frame sets the rate and profile for the whole track.
        if (m_frames.empty()) {
            m_sampleRate = rate;
            m_profile = h[2] >> 6;
        }
        if (m_frames.size() >= kMaxAdtsFrames)
            return kWebPNoMemory;
        // The header stores the number of raw blocks less one: 0 means 1024 samples, 3 means 4096.
        const uint32_t samples = ((h[6] & 0x03) + 1) * kSamplesPerRawBlock;
        try {
            // m_totalSamples is still the sum of the earlier frames here, and so the start of this
            // one; it must be raised afterwards.
            m_frames.push_back(AdtsFrame{at, length, samples, m_totalSamples});
        } catch (const std::bad_alloc &) {
            return kWebPNoMemory;
        }
        m_totalSamples += samples;
        largest = std::max(largest, length);
        at += length;
    }
    if (m_frames.empty())
        return kWebPBadFormat;
    try {
        // Sized once for the largest frame, so decoding needs no further allocation.
        m_frameBuffer.resize(largest + 16);
    } catch (const std::bad_alloc &) {
        return kWebPNoMemory;
    }
    return kWebPOk;
}

// Starts decoding one frame before the frame holding position, so that the
// wanted frame is decoded with the frame it overlaps.
uint32_t CWebPAudioTrack::m_seek(uint64_t position)
{
    // Finds the first frame that starts after position; the one before it holds the position. With
    // frames of 1024 samples, position 5000 finds frame 5, lies in frame 4, and decoding starts at
    // frame 3, sample 3072.
    auto holder = std::upper_bound(m_frames.begin(), m_frames.end(), position,
                                   [](uint64_t p, const AdtsFrame &f) { return p < f.start; });
    if (holder == m_frames.begin())
        return kWebPReadBadFrame;
    size_t k = size_t(holder - m_frames.begin()) - 1;
    if (k > 0)
        --k;
    m_decoder->Reset();
    m_nextFrame = uint32_t(k);
    // After the reset the decoder counts from zero again. m_decoderBase is the track position of
    // that zero, and nothing is buffered yet.
    m_decoderBase = m_bufferedStart = m_decodedEnd = m_frames[k].start;
    m_mustSeek = false;
    return kWebPOk;
}

// Decodes frames in order until the samples before end exist. A failed read or decode just stops
// the loop without a status; Read notices it by pulling fewer samples.
void CWebPAudioTrack::m_decodeUntil(uint64_t end)
{
    while (m_decodedEnd < end && m_nextFrame < m_frames.size()) {
        const AdtsFrame &frame = m_frames[m_nextFrame];
        if (frame.length > m_frameBuffer.size() || !m_file.readExactAt(frame.offset, m_frameBuffer.data(), frame.length))
            break;
        // Advanced before decoding, so a frame that fails is not tried again by the next call.
        ++m_nextFrame;
        uint32_t produced = 0;
        const int result = m_decoder->DecodeFrameAudioBuffered(m_frameBuffer.data(), frame.length,
                                                               &produced, 0, 0, kDecodeReserve, false);
        // produced is in bytes, 2 per mono sample: 2048 bytes move the end by 1024. It is counted
        // before the result is judged, so the end stays in step with what the decoder holds.
        m_decodedEnd += produced / 2;
        if (result < 0 && result != kvAudioNeedMoreData) {
            kvxLog(KvxLevel::Warning, "AAC decode failed on a WebP sidecar track");
            break;
        }
    }
}

uint32_t CWebPAudioTrack::Read(uint64_t position, uint32_t count, short *samples,
                               uint32_t *samplesOut)
{
    if (!samples || !samplesOut)
        return kWebPReadNoRoom;
    *samplesOut = 0;
    if (!m_open || m_frames.empty() || m_frameBuffer.empty())
        return kWebPReadNotOpen;
    if (count == 0)
        return kWebPOk;
    // The whole count is silenced and reported in advance. Whatever the track cannot supply, past
    // its end or after a decoding error, therefore reaches the caller as silence.
    std::fill_n(samples, count, short(0));
    *samplesOut = count;
    if (position >= m_totalSamples)
        return kWebPOk;

    // Sequential reads go on with the running decoder. Going back needs a seek, since samples
    // before m_bufferedStart are no longer held: after a read ending at 2048, a read at 2048
    // continues and one at 1500 seeks. A far jump ahead seeks too, to avoid decoding everything
    // between.
    if (m_mustSeek || position < m_bufferedStart || position > m_decodedEnd + kDecodeReserve ||
        position + count - m_decoderBase > kMaxDecoderSpan) {
        const uint32_t result = m_seek(position);
        if (result != kWebPOk)
            return result;
    }
    m_decodeUntil(position + count);

    uint32_t bytes = 0;
    // The decoder is asked in its own positions, counted from m_decoderBase. The span check above
    // keeps the difference within 32 bits.
    const int pulled = m_decoder->PullAudio(uint32_t(position - m_decoderBase), count,
                                            reinterpret_cast<uint8_t *>(samples), bytes);
    // The decoder's state is no longer relied on after a failed pull, so the next read starts with
    // a seek.
    if (pulled != 0) {
        m_mustSeek = true;
        return uint32_t(pulled);
    }
    const uint32_t got = bytes / 2;
    if (got == 0) {
        // The decoder moved its window to the position without samples.
        m_mustSeek = true;
        return kWebPOk;
    }
    // Pulled samples count as used up. If fewer came than asked for, the rest of the output keeps
    // its zeros.
    m_bufferedStart = position + got;
    return kWebPOk;
}

// --- CWebPAudioSet ---------------------------------------------------------

uint32_t CWebPAudioSet::Close()
{
    for (auto &track : m_tracks)
        track.reset();
    m_count = 0;
    m_sampleRate = 48000;
    m_length = 0;
    return kWebPOk;
}

// Tracks are numbered from 1 without gaps: the first one missing or unreadable ends the search and
// the earlier ones stay open. With files 1, 2 and 4 just the first two are used.
uint32_t CWebPAudioSet::OpenRead(const char *clipPath)
{
    Close();
    if (!clipPath || !*clipPath)
        return kWebPBadArgument;
    for (uint32_t n = 1; n <= kWebPMaxSidecarTracks; ++n) {
        const std::string path = sidecarPath(clipPath, n, true);
        if (path.empty() || !kvOSFileExists(path.c_str()))
            break;
        auto track = std::unique_ptr<CWebPAudioTrack>(new (std::nothrow) CWebPAudioTrack);
        if (!track || track->Open(path.c_str()) != kWebPOk) {
            kvxLog(KvxLevel::Warning, "Unable to open a WebP sidecar audio track");
            break;
        }
        if (m_count == 0) {
            m_sampleRate = track->sampleRate();
            m_length = track->totalSamples();
        } else {
            // The set is as long as its shortest track, so within the published length no track
            // has run out.
            m_length = std::min(m_length, track->totalSamples());
        }
        m_tracks[n - 1] = std::move(track);
        ++m_count;
    }
    return m_count ? kWebPOk : kWebPNotFound;
}

// The pointer belongs to the track and lasts until the set is closed or opened again.
const char *CWebPAudioSet::TrackPath(uint32_t slot) const
{
    return slot < kWebPMaxSidecarTracks && m_tracks[slot] ? m_tracks[slot]->path().c_str() : nullptr;
}

uint32_t CWebPAudioSet::ReadPair(uint32_t pair, uint64_t position, uint32_t count,
                                 short *interleaved, uint32_t *bytesOut)
{
    if (!interleaved || !bytesOut)
        return kWebPReadNullPair;
    *bytesOut = 0;
    if (count == 0)
        return kWebPOk;
    // Keeps slot 2 * pair below kWebPMaxSidecarTracks.
    if (pair > (kWebPMaxSidecarTracks - 1) / 2)
        return kWebPReadBadFrame;
    std::vector<short> mono;
    try {
        mono.resize(count);
    } catch (const std::bad_alloc &) {
        return kWebPNoMemory;
    }
    std::fill_n(interleaved, size_t(count) * 2, short(0));
    for (uint32_t side = 0; side < 2; ++side) {
        CWebPAudioTrack *track = m_tracks[2 * pair + side].get();
        uint32_t got = 0;
        // A side without a track, or whose read fails, keeps the zeros filled in above. The pair
        // still counts as read, so one broken file does not silence the other channel.
        if (!track || track->Read(position, count, mono.data(), &got) != kWebPOk)
            continue;
        for (uint32_t i = 0; i < count; ++i)
            interleaved[2 * i + side] = mono[i];
    }
    *bytesOut = count * 4;
    return kWebPOk;
}

// --- CWebPAudioWriter ------------------------------------------------------

uint32_t CWebPAudioWriter::Open(const char *clipPath, uint32_t channels, uint32_t sampleRate)
{
    // Finishes the tracks of an earlier clip first, and leaves m_output empty for the loop below.
    Close();
    if (!clipPath || !*clipPath)
        return kWebPBadArgument;
    // No channels is a success with no tracks; WritePair then accepts samples and drops them.
    if (channels == 0)
        return kWebPOk;
    const uint32_t tracks = std::min(channels, kWebPMaxSidecarTracks);
    m_sampleRate = sampleRate ? sampleRate : 48000;
    for (uint32_t t = 0; t < tracks; ++t) {
        auto track = std::unique_ptr<Track>(new (std::nothrow) Track);
        if (!track) {
            Close();
            return kWebPNoMemory;
        }
        track->path = sidecarPath(clipPath, t + 1, false);
        if (track->path.empty()) {
            Close();
            return kWebPBadArgument;
        }
        if (!track->file.create(track->path.c_str())) {
            kvxLog(KvxLevel::Warning, "Unable to create a WebP sidecar audio file");
            Close();
            return kWebPOpenFailed;
        }
        track->encoder.reset(new (std::nothrow) KV_Audio_Encode);
        if (!track->encoder) {
            Close();
            return kWebPNoMemory;
        }
        HKXAUDIO record = monoAacRecord(m_sampleRate);
        if (track->encoder->Init(&record) != 0 || !track->encoder->haveCodec()) {
            kvxLog(KvxLevel::Warning, "Unable to open a mono AAC encoder");
            Close();
            return kWebPOpenFailed;
        }
        // A track joins the array once its file and encoder are both ready, so m_writeTrack never
        // meets a half-built one.
        m_tracks[t] = std::move(track);
        m_count = t + 1;
    }
    try {
        // Sized last: Close flushes an encoder only when this buffer exists, so an Open that fails
        // in the loop flushes nothing.
        m_output.resize(kEncodedBytes);
    } catch (const std::bad_alloc &) {
        Close();
        return kWebPNoMemory;
    }
    return kWebPOk;
}

const char *CWebPAudioWriter::TrackPath(uint32_t track) const
{
    return track < m_count && m_tracks[track] ? m_tracks[track]->path.c_str() : nullptr;
}

uint32_t CWebPAudioWriter::WritePair(uint32_t pair, const short *interleaved, uint32_t count)
{
    if (!interleaved || count == 0)
        return kWebPWriteBadPair;
    if (m_count == 0)
        return kWebPOk;
    // Grows to the largest count seen and is then reused by later calls.
    if (m_scratch.size() < count) {
        try {
            m_scratch.resize(count);
        } catch (const std::bad_alloc &) {
            return kWebPNoMemory;
        }
    }
    uint32_t first = kWebPOk;
    for (uint32_t side = 0; side < 2; ++side) {
        // Computed in 64 bits so that a large pair cannot wrap onto an existing track. With 5
        // tracks, pair 2 writes track 4 and skips its missing second side.
        const uint64_t track = uint64_t(pair) * 2 + side;
        if (track >= m_count)
            continue;
        for (uint32_t i = 0; i < count; ++i)
            m_scratch[i] = interleaved[2 * size_t(i) + side];
        const uint32_t result = m_writeTrack(uint32_t(track), m_scratch.data(), count);
        // The second side is written even if the first failed, and the first error is the one
        // returned.
        if (first == kWebPOk)
            first = result;
    }
    return first;
}

// Hands in to the encoder and writes everything it has ready; calls again
// with nothing new while frames come out, so no encoded frame waits behind
// a full output buffer. in null flushes the encoder.
uint32_t CWebPAudioWriter::m_drain(Track &track, uint8_t *in, uint32_t inSize)
{
    // Gives a non-null pointer to pass with size 0, because null would tell the encoder to flush.
    static uint8_t nothing = 0;
    for (int call = 0; call < kMaxFlushCalls; ++call) {
        // Goes in as the room in m_output and comes back as the bytes produced, so it is set anew
        // for each call.
        uint32_t produced = uint32_t(m_output.size());
        uint64_t left = 0;
        const int result = track.encoder->EncodeFrameAudio(m_output.data(), &produced, in, inSize, &left);
        if (result != 0)
            return uint32_t(result);
        if (produced > 0 && !track.file.write(m_output.data(), produced))
            return kWebPWriteFailed;
        // With input, an empty result means the encoder waits for more samples. In a flush it ends
        // the loop only when nothing is left inside.
        if (produced == 0 && (in || left == 0))
            return kWebPOk;
        // The samples are handed in once; passing them again would encode them twice.
        if (in) {
            in = &nothing;
            inSize = 0;
        }
    }
    return kWebPOk;
}

uint32_t CWebPAudioWriter::m_writeTrack(uint32_t track, const short *mono, uint32_t count)
{
    if (track >= m_count || !m_tracks[track] || !m_tracks[track]->encoder ||
        !m_tracks[track]->file.isOpen() || m_output.empty())
        return kWebPWriteBadFrame;
    // The encoder takes its size in bytes as a 32-bit number, and each sample is 2 bytes.
    if (uint64_t(count) * 2 > UINT32_MAX)
        return kWebPWriteBadPair;
    auto *bytes = reinterpret_cast<uint8_t *>(const_cast<short *>(mono));
    return m_drain(*m_tracks[track], bytes, count * 2);
}

// Flushes each encoder while its file is still open, then closes it and releases the track. All
// tracks are finished even if one fails, and the first error is returned. A second call finds no
// tracks and succeeds.
uint32_t CWebPAudioWriter::Close()
{
    uint32_t first = kWebPOk;
    for (auto &track : m_tracks) {
        if (!track)
            continue;
        if (track->encoder && track->file.isOpen() && !m_output.empty()) {
            const uint32_t flushed = m_drain(*track, nullptr, 0);
            if (first == kWebPOk)
                first = flushed;
        }
        if (track->encoder)
            track->encoder->Close();
        track.reset();
    }
    m_count = 0;
    m_scratch.clear();
    m_scratch.shrink_to_fit();
    // Released after the loop, since each flush writes through this buffer.
    m_output.clear();
    m_output.shrink_to_fit();
    return first;
}
