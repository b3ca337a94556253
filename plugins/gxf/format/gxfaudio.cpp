// Audio: PCM tracks by block, AC-3 bursts decoded per channel pair.
#include "gxfreader.h"

#include "gxfbytes.h"
#include "kvxlog.h"
#include "gxfpacket.h"
#include "kvxsource.h"

#include <kv_audio_headers.h>
#include <kvaudio.h>
#include <welbor.h>

#include <algorithm>
#include <cstring>

namespace {

const char kReadError[] = "error reading GXF movie file...";
// Caps what readTrackBlock takes from one track's packet, and is also the fixed size of the buffer
// it fills.
constexpr uint32_t kTrackReadBytes = 65536;
// Counts consecutive blocks, within one ReadAC3Audio call, that add nothing to the held window. On
// reaching it the pair is read as PCM from then on.
constexpr uint32_t kEmptyBlocksForPcm = 8;
// Decoded samples older than this behind the read position are dropped.
constexpr uint64_t kHeldHistory = 2 * kGxfAudioBlock;

} // namespace

size_t gxfAC3FrameBytes(const uint8_t *bytes, size_t length)
{
    // Zero stands for null input, for no recognised frame and for a frame longer than the bytes at
    // hand, so a nonzero result can be passed on as a length without a further check.
    if (!bytes)
        return 0;
    const size_t frame = kvaudio::ac3FrameLength(bytes, uint32_t(std::min<size_t>(length, UINT32_MAX)));
    return frame <= length ? frame : 0;
}

// Forgets decoded sound and decoder history, but keeps taggedPcm and decoderFailed: what was
// learnt about a pair outlasts the reset. An unset nextBlock makes the next ReadAC3Audio choose
// its starting block afresh.
void CGxfReader::resetAC3ReadState()
{
    for (GxfAC3Pair &pair : m_pairs) {
        if (pair.decoder)
            pair.decoder->reset();
        pair.held.clear();
        pair.firstHeld = 0;
        pair.noBursts = false;
        pair.nextBlock = kGxfUnset;
    }
}

void CGxfReader::resetAudioReadState()
{
    resetAC3ReadState();
    // An unset position makes a sequential readAudio start again at sample 0.
    std::fill(std::begin(m_pairPosition), std::end(m_pairPosition), kGxfUnset);
    std::fill(std::begin(m_channelPosition), std::end(m_channelPosition), kGxfUnset);
}

// The FLT entry to start indexing an audio block from: the block's first
// sample (less the clip's first-sample offset) counted in fields, as entries.
uint32_t CGxfReader::fltEntryOfAudioBlock(uint32_t block) const
{
    // 0xFFFF marks a clip without a first-sample offset and counts as zero here, as in the other
    // methods that use the field.
    const uint64_t fso = m_firstSampleOffset == 0xFFFF ? 0 : m_firstSampleOffset;
    uint64_t samples = uint64_t(block) * kGxfAudioBlock;
    samples = samples > fso ? samples - fso : 0;
    // Samples become frames, then fields, then entries. With 2 fields per frame, 1600 samples per
    // frame and 4 fields per entry, sample 32000 is frame 20, field 40, entry 10. Callers must
    // first check that the entry count and both divisors are not zero.
    const double entry =
        double(m_fieldsPerFrame) * double(samples) / m_samplesPerFrame / m_fltFieldsPerEntry;
    // The clamp keeps a block past the table's end on the last entry; the cast rounds down, so the
    // search starts no later than the computed entry.
    return uint32_t(std::min<double>(m_fltEntries - 1, entry));
}

// Makes the packet positions of a slot range known in m_index. A return of 0 does not prove that
// they are: without m_fltAtOpen nothing is searched, so callers still test the slot for a zero
// position.
int CGxfReader::ensureAudioFrameIndexed(uint32_t block, uint32_t firstSlot, uint32_t lastSlot)
{
    if (!m_fltAtOpen)
        return 0;
    if (firstSlot >= kGxfAudioSlots || lastSlot >= kGxfAudioSlots || ensureFrameIndexAllocated(block) < 0)
        return -1;
    // An empty range counts as found, and slots already indexed cost no search.
    if (lastSlot < firstSlot || hasAudioSlots(block, firstSlot, lastSlot))
        return 0;
    // These are the values fltEntryOfAudioBlock divides by or subtracts from, so they must be
    // tested before it is called.
    if (m_fltEntries && m_samplesPerFrame > 0 && m_fltFieldsPerEntry) {
        if (indexWithFlt(block, fltEntryOfAudioBlock(block), GXF_FLT_AUDIO,
                         std::max(m_fltEntriesPerAudioPacket, 1u), 0,
                         &CGxfReader::hasAudioSlots, firstSlot, lastSlot))
            return 0;
    }
    kvxLog(KvxLevel::Error, "Couldn't find GXF audio frame\n");
    return -1;
}

int CGxfReader::ensureAC3FrameIndexed(uint32_t block, uint32_t pair, uint32_t firstTrack, uint32_t lastTrack)
{
    if (pair > 7)
        return -1;
    if (!m_fltAtOpen)
        return 0;
    // Two unset tracks mean that either track of the pair will do: pair 3 then looks at slots 6
    // and 7 and accepts one of them. With explicit tracks the whole range must be present.
    bool range = !(firstTrack == kGxfUnset && lastTrack == kGxfUnset);
    uint32_t first = range ? firstTrack : 2 * pair, last = range ? lastTrack : 2 * pair + 1;
    if (first > last || last >= kGxfAudioSlots || ensureFrameIndexAllocated(block) < 0)
        return -1;
    // The test made before the search must match the one handed to indexWithFlt below, or the two
    // would disagree on when the block is complete.
    auto done = [&] { return range ? hasAudioSlots(block, first, last) : hasAnyAudioSlot(block, first, last); };
    if (done())
        return 0;
    if (m_fltEntries && m_samplesPerFrame > 0 && m_fltFieldsPerEntry) {
        if (indexWithFlt(block, fltEntryOfAudioBlock(block), GXF_FLT_AUDIO,
                         std::max(m_fltEntriesPerAudioPacket, 1u), 1,
                         range ? &CGxfReader::hasAudioSlots : &CGxfReader::hasAnyAudioSlot, first, last))
            return 0;
    }
    kvxLog(KvxLevel::Error, "Couldn't find GXF AC3 audio frame\n");
    return -1;
}

// Gathers a run of one track's samples across blocks and returns how many it got. The run ends at
// the first gap, so a short count still means contiguous samples, and out holds exactly that many.
uint32_t CGxfReader::readTrackSamples(uint32_t slot, uint64_t sample, uint32_t count, uint32_t bytesPerSample,
                                      bool ac3Tracks, std::vector<uint8_t> &out)
{
    out.clear();
    uint64_t fso = m_firstSampleOffset == 0xFFFF ? 0 : m_firstSampleOffset;
    // Blocks are counted from the first stored sample, callers count from the clip's first sample;
    // the offset bridges the two.
    uint64_t at = sample + fso;
    uint32_t done = 0;
    while (done < count) {
        uint64_t block64 = at / kGxfAudioBlock;
        uint32_t inBlock = uint32_t(at % kGxfAudioBlock);
        if (block64 >= m_index.size())
            break;
        uint32_t block = uint32_t(block64);
        int indexed = ac3Tracks ? ensureAC3FrameIndexed(block, slot / 2, slot, slot)
                                : ensureAudioFrameIndexed(block, slot, slot);
        // The zero test is needed even after success, because the indexing methods also return 0
        // when they did not search.
        if (indexed < 0 || block >= m_index.size() || !m_index[block].audio[slot])
            break;
        uint64_t position = m_index[block].audio[slot];
        int64_t payload = packetPayload(position);
        if (payload < 0)
            break;
        // A packet may hold less than a full block: 3000 payload bytes at 3 bytes per sample give
        // 1000 samples.
        uint64_t inPacket = std::min<uint64_t>(uint64_t(payload) / bytesPerSample, kGxfAudioBlock);
        // A packet that ends before the wanted sample stops the run; going on to the next block
        // would shift later sound forward in time.
        if (inBlock >= inPacket)
            break;
        uint32_t want = uint32_t(std::min<uint64_t>(count - done, inPacket - inBlock));
        size_t before = out.size();
        out.resize(before + size_t(want) * bytesPerSample);
        int64_t got = m_source->readAt(position + kGxfPreambleBytes + uint64_t(inBlock) * bytesPerSample,
                                       out.data() + before, size_t(want) * bytesPerSample);
        // A failed read discards just this block's share; samples from earlier blocks are still
        // returned.
        if (got < 0) {
            kvxLog(KvxLevel::Warning, kReadError);
            out.resize(before);
            break;
        }
        // A sample cut off by a short read is dropped: 100 bytes at 3 bytes each leave 33 samples,
        // and out shrinks to 99 bytes.
        uint32_t samples = uint32_t(got / bytesPerSample);
        out.resize(before + size_t(samples) * bytesPerSample);
        done += samples;
        at += samples;
        if (samples < want)
            break;
    }
    return done;
}

// Reads one channel, or two tracks interleaved, straight from the packets without decoding.
// ReadAC3Audio also comes here with ac3Tracks set once a pair is known to hold PCM; samples are
// then taken as 16-bit whatever m_audio.bits says.
int CGxfReader::readAudioTracks(int pair, int channel, uint32_t sample, uint32_t count, uint8_t *buffer,
                                size_t capacity, uint32_t &framesDelivered, bool ac3Tracks)
{
    uint32_t bytesPerSample = ac3Tracks ? 2 : (m_audio.bits == 24 ? 3 : 2);
    bool wide = bytesPerSample == 3;
    bool single = channel >= 0;
    // 24-bit samples take 3 bytes in the file but 4 in the caller's buffer, so input and output
    // sizes are kept apart.
    uint32_t outSample = wide ? 4 : 2;
    uint32_t frameBytes = single ? outSample : 2 * outSample;
    if (uint64_t(count) * frameBytes > 0xFFFFFFFFull) {
        kvxLogCode(MF_E_READ_COUNT, "GXF");
        return -1;
    }
    // A buffer that is too small is logged but does not fail the call; the read goes on with the
    // frames that fit.
    uint32_t fits = uint32_t(std::min<uint64_t>(count, capacity / frameBytes));
    if (fits < count)
        kvxLog(KvxLevel::Error, single ? (wide ? "Audio sample read to large for DFrame mono 32 buffer"
                                             : "Audio sample read to large for DFrame mono 16 buffer")
                                     : (wide ? "Audio sample read to large for DFrame 32 buffer"
                                             : "Audio sample read to large for DFrame 16 buffer"));
    uint32_t channels = std::max(m_audio.channels, 1u);
    uint32_t slots[2];
    int slotCount = single ? 1 : 2;
    if (single)
        slots[0] = uint32_t(channel);
    else {
        slots[0] = 2 * uint32_t(pair);
        // With an odd channel count the last pair has one track, which then feeds both sides: for
        // 3 channels, pair 1 reads slot 2 twice.
        slots[1] = slots[0] + 1 < channels || ac3Tracks ? slots[0] + 1 : slots[0];
    }
    uint32_t got = fits;
    // The shorter track sets the length, so both sides stay in step even when one packet ends
    // early.
    for (int t = 0; t < slotCount; ++t)
        got = std::min(got, readTrackSamples(slots[t], sample, fits, bytesPerSample, ac3Tracks, m_track[t]));
    // No samples is a failure only if some were asked for and had room; a zero count or zero
    // capacity succeeds with zero frames.
    if (got == 0 && fits > 0) {
        kvxLogCode(MF_E_READ_FAILED, "GXF");
        framesDelivered = 0;
        return -1;
    }
    framesDelivered = got;
    if (!single && !wide) {
        AudCombine(reinterpret_cast<int16_t *>(buffer), reinterpret_cast<const int16_t *>(m_track[0].data()),
                   reinterpret_cast<const int16_t *>(m_track[1].data()), got);
        return 0;
    }
    // Puts the little-endian 24-bit sample in the upper bytes of a 32-bit one, which keeps sign
    // and scale: bytes 56 34 12 become 0x12345600.
    auto widen = [](const uint8_t *b) { return uint32_t(b[2]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 8; };
    for (uint32_t i = 0; i < got; ++i) {
        for (int t = 0; t < slotCount; ++t) {
            const uint8_t *in = m_track[t].data() + size_t(i) * bytesPerSample;
            uint8_t *o = buffer + size_t(i) * frameBytes + size_t(t) * outSample;
            if (wide) {
                uint32_t v = widen(in);
                memcpy(o, &v, 4);
            } else {
                memcpy(o, in, 2);
            }
        }
    }
    return 0;
}

// Gives the sample at which a sequential readAudio would continue, or kGxfUnset when nothing has
// been read yet or the number is out of range.
uint32_t CGxfReader::audioPosition(int pair, int channel) const
{
    if (channel >= 0)
        return channel < int(kGxfAudioSlots) ? m_channelPosition[channel] : kGxfUnset;
    return pair >= 0 && pair < 8 ? m_pairPosition[pair] : kGxfUnset;
}

bool CGxfReader::isCompressedRequest(int pair, int channel) const
{
    // A pair is judged by its first track alone.
    uint32_t ordinal = channel >= 0 ? uint32_t(channel) : 2 * uint32_t(pair);
    return ordinal < kGxfAudioSlots && m_compressed[ordinal];
}

uint32_t CGxfReader::audioFrameBytes(int pair, int channel) const
{
    // This must agree with the frame sizes in readAudioTracks and ReadAC3Audio, since readAudio
    // uses it to place their output after the silence. Compressed sound is 2 bytes per sample
    // because it is decoded to 16 bits.
    uint32_t sampleBytes = isCompressedRequest(pair, channel) ? 2 : (m_audio.bits == 24 ? 4 : 2);
    return channel >= 0 ? sampleBytes : 2 * sampleBytes;
}

// Finds where the start of a request lies in the file without reading its samples. The answer
// covers one block at most, so a longer request needs further calls. A return of 0 with located
// left at its default means there is nothing to fetch, as for silence or a start past the end.
int CGxfReader::locateAudio(int pair, int channel, uint32_t sample, uint32_t count, GxfAudioLocation &out)
{
    out = GxfAudioLocation();
    if (!m_source || pair < 0 || pair > 7 || channel >= int(kGxfAudioSlots))
        return -1;
    uint32_t preCharge = preChargeAudioSamples();
    if (count == 0 || sample >= m_audio.length || uint64_t(sample) + count <= preCharge)
        return 0;
    // Takes the silent lead off the request: with 1000 pre-charge samples, a request for 1500 from
    // sample 400 becomes 900 from sample 0.
    uint64_t from = sample < preCharge ? 0 : sample - preCharge;
    uint64_t wanted = uint64_t(count) - (sample < preCharge ? preCharge - sample : 0);
    uint64_t fso = m_firstSampleOffset == 0xFFFF ? 0 : m_firstSampleOffset;
    uint64_t block64 = (from + fso) / kGxfAudioBlock;
    uint32_t inBlock = uint32_t((from + fso) % kGxfAudioBlock);
    wanted = std::min<uint64_t>({wanted, kGxfAudioBlock - inBlock, m_audio.length > from ? m_audio.length - from : 0});
    if (block64 >= m_index.size() || wanted == 0)
        return block64 >= m_index.size() ? -1 : 0;
    uint32_t block = uint32_t(block64);
    bool compressed = isCompressedRequest(pair, channel);
    uint32_t first = channel >= 0 ? uint32_t(channel) : 2 * uint32_t(pair);
    // A PCM pair without a second channel is located by its one track; a compressed pair needs
    // both, as its bursts are split across them.
    uint32_t last = channel >= 0 || (first + 1 >= std::max(m_audio.channels, 1u) && !compressed) ? first : first + 1;
    int indexed = compressed ? ensureAC3FrameIndexed(block, uint32_t(pair), first, last)
                             : ensureAudioFrameIndexed(block, first, last);
    if (indexed < 0 || block >= m_index.size())
        return -1;
    uint32_t bytesPerSample = compressed ? 2 : (m_audio.bits == 24 ? 3 : 2);
    // The two tracks lie in separate packets, so the range runs from the earlier start to the
    // later end and takes in whatever is stored between them.
    uint64_t begin = ~uint64_t(0), end = 0;
    for (uint32_t slot = first; slot <= last; ++slot) {
        uint64_t position = m_index[block].audio[slot];
        if (!position)
            return -1;
        uint64_t start = position + kGxfPreambleBytes + uint64_t(inBlock) * bytesPerSample;
        begin = std::min(begin, start);
        end = std::max(end, start + wanted * bytesPerSample);
    }
    out.located = true;
    out.offset = begin;
    out.length = end - begin;
    out.samples = uint32_t(wanted);
    return 0;
}

// Entry point for sound: writes pre-charge silence, then hands the rest to the AC-3 or PCM path
// with the pre-charge taken off the sample number.
int CGxfReader::readAudio(int pair, int channel, uint32_t sample, uint32_t count, uint8_t *buffer, size_t capacity,
                          uint32_t &framesDelivered)
{
    framesDelivered = 0;
    if (!m_source || pair < 0 || pair > 7 || channel >= int(kGxfAudioSlots) || (!buffer && capacity))
        return -1;
    // Channels and pairs keep separate positions, so reading a single channel does not move the
    // pair's sequential position.
    uint32_t &position = channel >= 0 ? m_channelPosition[channel] : m_pairPosition[pair];
    if (sample == kGxfUnset)
        sample = position == kGxfUnset ? 0 : position;
    bool ac3 = isCompressedRequest(pair, channel);
    uint32_t frameBytes = audioFrameBytes(pair, channel);

    // Pre-charge pictures have no sound: their samples are silence.
    uint32_t preCharge = preChargeAudioSamples();
    uint32_t silent = 0;
    if (sample < preCharge) {
        // With 1000 pre-charge samples, 1500 asked from sample 400 and enough room, 600 are silent
        // and 900 are read from sample 0.
        silent = uint32_t(std::min<uint64_t>({count, preCharge - sample, capacity / frameBytes}));
        memset(buffer, 0, size_t(silent) * frameBytes);
        framesDelivered = silent;
        if (silent == count || silent == capacity / frameBytes) {
            position = sample + silent;
            return 0;
        }
    }
    uint32_t from = sample < preCharge ? 0 : sample - preCharge;
    uint32_t delivered = 0;
    uint8_t *out = buffer + size_t(silent) * frameBytes;
    size_t room = capacity - size_t(silent) * frameBytes;
    int result = ac3 ? ReadAC3Audio(pair, channel, from, count - silent, out, room, delivered)
                     : readAudioTracks(pair, channel, from, count - silent, out, room, delivered, false);
    framesDelivered = silent + delivered;
    // A failed read leaves the position where it was, although framesDelivered still reports the
    // silence already written.
    if (result == 0)
        position = sample + framesDelivered;
    return result;
}

bool CGxfReader::readTrackBlock(uint64_t position, std::vector<uint8_t> &samples, uint32_t &first, uint32_t &last)
{
    uint8_t pre[kGxfPreambleBytes];
    int64_t payload = packetPayload(position);
    if (payload < 0 || m_source->readAt(position, pre, sizeof pre) != int64_t(sizeof pre))
        return false;
    // Preamble bytes 6-7 and 8-9 hold the first and end sample of the valid range, high byte
    // first: 01 00 is 256. An end of zero or beyond the block is taken as the full block.
    first = std::min<uint32_t>(uint32_t(pre[6]) << 8 | pre[7], kGxfAudioBlock);
    last = uint32_t(pre[8]) << 8 | pre[9];
    if (last == 0 || last > kGxfAudioBlock)
        last = kGxfAudioBlock;
    // The buffer is zeroed at full size before the read, so a short packet leaves zeros, which
    // match no burst preamble.
    samples.assign(kTrackReadBytes, 0);
    int64_t got = m_source->readAt(position + kGxfPreambleBytes, samples.data(),
                                   size_t(std::min<int64_t>(payload, kTrackReadBytes)));
    return got >= 0;
}

// Decodes one frame and adds it to the pair's window at sample c. The window stays contiguous:
// overlap is cut, gaps are filled with silence. A return of 0 does not mean that it grew.
int CGxfReader::DecodeAC3FrameToBuffer(uint32_t pair, const uint8_t *frame, size_t length, uint64_t c)
{
    GxfAC3Pair &p = m_pairs[pair];
    // The decoder is made on first use. A failure is remembered, so the factory is not asked again
    // and the message is logged once per pair.
    if (!p.decoder && !p.decoderFailed && m_ac3Factory)
        p.decoder = m_ac3Factory();
    if (!p.decoder) {
        if (!p.decoderFailed)
            kvxLog(KvxLevel::Trace, "\nGXF<%s> AC3 decoder is not available", m_path.c_str());
        p.decoderFailed = true;
        return -1;
    }
    std::vector<int16_t> decoded;
    int channels = 0;
    if (!p.decoder->decode(frame, length, decoded, channels) || channels <= 0 || decoded.empty())
        return -1;
    size_t frames = decoded.size() / size_t(channels);
    std::vector<int16_t> stereo(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        stereo[2 * i] = decoded[i * size_t(channels)];
        // Mono is copied to both sides; from wider layouts the first two channels are kept.
        stereo[2 * i + 1] = decoded[i * size_t(channels) + (channels > 1 ? 1 : 0)];
    }
    if (p.held.empty())
        p.firstHeld = c;
    uint64_t end = p.firstHeld + p.heldFrames();
    if (c > end + kHeldHistory) { // a far jump starts a new window
        p.held.clear();
        p.firstHeld = c;
        end = c;
    }
    uint64_t skip = 0;
    // If the window ends at 5000 and a 1536-sample frame starts at 4000, its first 1000 samples
    // are skipped and 536 are added.
    if (c < end)
        skip = end - c;
    if (skip >= frames)
        return 0;
    // Silence keeps later samples at their right distance from firstHeld; the far-jump test above
    // limits how much can be inserted.
    if (c > end)
        p.held.insert(p.held.end(), size_t(c - end) * 2, 0);
    p.held.insert(p.held.end(), stereo.begin() + ptrdiff_t(skip * 2), stereo.end());
    return 0;
}

// Decodes what one block holds for a pair. A negative result means the block could not be located;
// 1 is returned even when nothing was decoded, so the caller compares heldFrames before and after.
int CGxfReader::DecodeAC3AudioPacket(uint32_t block, uint32_t pair)
{
    if (pair > 7 || ensureAC3FrameIndexed(block, pair, kGxfUnset, kGxfUnset) < 0 || block >= m_index.size())
        return -1;
    const GxfFrameIndexEntry &entry = m_index[block];
    uint64_t positions[2] = {entry.audio[2 * pair], entry.audio[2 * pair + 1]};
    if (!positions[0] && !positions[1])
        return -1;
    std::vector<uint8_t> tracks[2];
    uint32_t first = 0, last = kGxfAudioBlock;
    bool present[2] = {false, false};
    for (int t = 0; t < 2; ++t) {
        uint32_t f = 0, l = kGxfAudioBlock;
        if (positions[t] && readTrackBlock(positions[t], tracks[t], f, l)) {
            present[t] = true;
            // Only samples valid in both tracks are searched, since a burst needs its left and
            // right halves.
            first = std::max(first, f);
            last = std::min(last, l);
        }
    }
    uint64_t fso = m_firstSampleOffset == 0xFFFF ? 0 : m_firstSampleOffset;
    uint64_t base = uint64_t(block) * kGxfAudioBlock;
    base = base > fso ? base - fso : 0;
    GxfAC3Pair &p = m_pairs[pair];
    uint64_t heldBefore = p.heldFrames();
    bool decodedAny = false;
    std::vector<uint8_t> payload;
    if (present[0] && present[1]) {
        const uint8_t *l = tracks[0].data(), *r = tracks[1].data();
        for (uint32_t i = first; i + 3 < last;) {
            const uint8_t *lw = l + 2 * i, *rw = r + 2 * i;
            // A 16-bit SMPTE 337 burst starts with F872 in the left track and 4E1F in the right at
            // the same sample; either byte order is accepted.
            bool bigEndian = lw[0] == 0xF8 && lw[1] == 0x72 && rw[0] == 0x4E && rw[1] == 0x1F;
            bool littleEndian = lw[0] == 0x72 && lw[1] == 0xF8 && rw[0] == 0x1F && rw[1] == 0x4E;
            if (!bigEndian && !littleEndian) {
                ++i;
                continue;
            }
            auto word = [&](const uint8_t *w) { return bigEndian ? uint16_t(w[0] << 8 | w[1]) : uint16_t(w[1] << 8 | w[0]); };
            // The next sample carries the data type on the left and the payload length in bits on
            // the right. A length of 6144 is 768 bytes or 384 words, which fill 192 samples of the
            // two tracks.
            uint16_t pc = word(l + 2 * (i + 1)), pd = word(r + 2 * (i + 1));
            uint32_t type = pc & 0x1F;
            uint32_t bytes = (uint32_t(pd) + 7) / 8;
            uint32_t words = (bytes + 1) / 2;
            // A burst must end within the valid range. A rejected match moves on by one sample, as
            // the pattern may occur by chance in other data.
            if ((type != 1 && type != 21) || bytes == 0 || bytes > kGxfBurstPayloadMax
                || uint64_t(i) + 2 + (words + 1) / 2 > last) {
                ++i;
                continue;
            }
            payload.resize(size_t(words) * 2);
            for (uint32_t k = 0; k < words; ++k) {
                // Payload words alternate between the tracks: word 4 is on the left and word 5 on
                // the right, both at sample i + 4.
                const uint8_t *w = (k % 2 == 0 ? l : r) + 2 * (i + 2 + k / 2);
                uint16_t v = word(w);
                payload[2 * k] = uint8_t(v >> 8);
                payload[2 * k + 1] = uint8_t(v);
            }
            size_t frame = gxfAC3FrameBytes(payload.data(), bytes);
            if (!frame) {
                // The payload may be stored in the opposite byte order to its preamble, so a
                // failed frame check is tried once more with the bytes swapped.
                for (size_t k = 0; k + 1 < payload.size(); k += 2)
                    std::swap(payload[k], payload[k + 1]);
                frame = gxfAC3FrameBytes(payload.data(), bytes);
            }
            if (frame && DecodeAC3FrameToBuffer(pair, payload.data(), frame, base + i) == 0) {
                decodedAny = true;
                // Skips the preamble and the payload: 2 + 192 samples for the 384-word burst.
                i += 2 + (words + 1) / 2;
            } else {
                ++i;
            }
        }
    }
    if (!decodedAny) {
        // A track may hold a plain AC-3 byte stream instead of bursts.
        for (int t = 0; t < 2; ++t) {
            if (!present[t])
                continue;
            const uint8_t *bytes = tracks[t].data() + 2 * size_t(first);
            size_t size = 2 * size_t(last - first);
            size_t at = 0;
            // The stream may start a few bytes in, so the AC-3 sync word 0B 77 is looked for at
            // the first offsets; the frame check below decides whether it is real.
            while (at < 17 && at + 1 < size && !(bytes[at] == 0x0B && bytes[at + 1] == 0x77))
                ++at;
            uint64_t position = base;
            while (at < size) {
                size_t frame = gxfAC3FrameBytes(bytes + at, size - at);
                if (!frame || DecodeAC3FrameToBuffer(pair, bytes + at, frame, position) < 0)
                    break;
                decodedAny = true;
                // A plain stream carries no sample positions, so a following frame is placed right
                // at the end of the window.
                position = p.firstHeld + p.heldFrames();
                at += frame;
            }
            if (decodedAny)
                break;
        }
    }
    if (!decodedAny || p.heldFrames() == heldBefore)
        p.noBursts = true;
    return 1;
}

int CGxfReader::ReadAC3Audio(int pair, int channel, uint32_t sample, uint32_t count, uint8_t *buffer, size_t capacity,
                             uint32_t &framesDelivered)
{
    GxfAC3Pair &p = m_pairs[pair];
    framesDelivered = 0;
    // Once set, this sends the pair's later reads to the PCM path, after resets too.
    if (p.taggedPcm)
        return readAudioTracks(pair, channel, sample, count, buffer, capacity, framesDelivered, true);
    if (count == 0)
        return 0;
    uint64_t fso = m_firstSampleOffset == 0xFFFF ? 0 : m_firstSampleOffset;
    uint64_t heldEnd = p.firstHeld + p.heldFrames();
    // A read that starts inside the window or at most one block past its end carries on decoding;
    // going back or jumping further rebuilds it.
    if (sample < p.firstHeld || p.nextBlock == kGxfUnset || sample > heldEnd + kGxfAudioBlock) {
        if (p.decoder)
            p.decoder->reset();
        p.held.clear();
        // One block of pre-roll: AC-3 frames overlap, so the first frame a
        // fresh decoder gives is not the one a running decoder gives.
        uint64_t wanted = (sample + fso) / kGxfAudioBlock;
        // A sample in block 5 starts decoding at block 4; block 0 has nothing before it.
        p.nextBlock = uint32_t(wanted > 0 ? wanted - 1 : 0);
        uint64_t first = uint64_t(p.nextBlock) * kGxfAudioBlock;
        p.firstHeld = first > fso ? first - fso : 0;
    }
    uint32_t empty = 0;
    while (p.firstHeld + p.heldFrames() < uint64_t(sample) + count) {
        uint64_t before = p.heldFrames();
        // Running out of blocks is not yet a failure: whatever the window already holds from the
        // wanted sample on is still delivered.
        if (DecodeAC3AudioPacket(p.nextBlock, uint32_t(pair)) < 0)
            break;
        ++p.nextBlock;
        if (p.heldFrames() > before) {
            empty = 0;
            continue;
        }
        if (++empty == kEmptyBlocksForPcm) {
            kvxLog(KvxLevel::Trace, "\nGXF<%s> AC3 pair %u has no decodable SMPTE 337 AC3 bursts; reading AC3-tagged audio as PCM",
                   m_path.c_str(), unsigned(pair + 1));
            // The window and decoder state are dropped, as the pair will not be decoded again;
            // this same request is then answered as PCM.
            if (p.decoder)
                p.decoder->reset();
            p.held.clear();
            p.nextBlock = kGxfUnset;
            p.taggedPcm = true;
            return readAudioTracks(pair, channel, sample, count, buffer, capacity, framesDelivered, true);
        }
    }
    uint64_t end = p.firstHeld + p.heldFrames();
    if (end <= sample) {
        kvxLogCode(MF_E_READ_FAILED, "GXF");
        return -1;
    }
    uint32_t frameBytes = channel >= 0 ? 2 : 4;
    uint32_t n = uint32_t(std::min<uint64_t>({count, end - sample, capacity / frameBytes}));
    size_t from = size_t(sample - p.firstHeld);
    for (uint32_t i = 0; i < n; ++i) {
        const int16_t *frame = p.held.data() + 2 * (from + i);
        // The low bit picks the side within the pair: channel 5 is the right side of pair 2.
        if (channel >= 0)
            memcpy(buffer + 2 * size_t(i), frame + (channel & 1), 2);
        else
            memcpy(buffer + 4 * size_t(i), frame, 4);
    }
    framesDelivered = n;
    // A pair read consumes what it copied; a single channel keeps it for the
    // other channel but not without end.
    uint64_t keepFrom = channel >= 0 ? (sample + n > kHeldHistory ? sample + n - kHeldHistory : 0) : sample + n;
    // firstHeld moves by exactly what is erased, so the window's first frame keeps its sample
    // number. After a pair read of 1600 from 10000 the window starts at 11600; asking for 10000
    // again makes the test at the top rebuild it.
    if (keepFrom > p.firstHeld) {
        size_t drop = size_t(std::min<uint64_t>(keepFrom - p.firstHeld, p.heldFrames()));
        p.held.erase(p.held.begin(), p.held.begin() + ptrdiff_t(drop * 2));
        p.firstHeld += drop;
    }
    return 0;
}
