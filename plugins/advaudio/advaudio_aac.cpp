// Raw AAC and AAC segment lists: ID3 tags in front, ADTS frames found in a
// small input buffer and handed to the audio decoder, decoded samples
// pulled out by sample position.
#include "advaudioformat.h"
#include "cmfadvaudio.h"
#include "kvxhandlesource.h"
#include "kvxplugin.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace advaudio;

namespace {

// Room for the largest ADTS frame (13-bit length) twice over.
constexpr uint32_t kAdtsBufferBytes = 16384;
constexpr uint32_t kAdtsReadBytes = 1024;
constexpr uint32_t kTransportTicksPerFrame = 3003;
constexpr uint32_t kTimecodeTypeDropFrame = 4;
constexpr uint32_t kDecodeReserveFrames = 1024;
constexpr uint32_t kMaxAacChannels = 8;

bool isSyncAt(const uint8_t *b, size_t fill, size_t at)
{
    return at + 1 < fill && b[at] == 0xFF && b[at + 1] >= 0xF0;
}

} // namespace

bool CMFAdvAudio::readAacInput(uint8_t *buffer, uint32_t bytes, uint32_t &got)
{
    got = 0;
    m_ioBusy = true;
    const bool ok = m_isSegmentList ? kvOSReadM3U8(m_readHandle, buffer, bytes, &got) != 0
                                    : kvOSReadFile(m_readHandle, buffer, bytes, &got, nullptr) != 0;
    m_ioBusy = false;
    if (ok)
        m_aacReadPosition += got;
    return ok;
}

bool CMFAdvAudio::seekAacInput(uint64_t offset)
{
    const int64_t at = m_isSegmentList ? kvOSSeekM3U8(m_readHandle, int64_t(offset), KVOS_FILE_BEGIN)
                                       : kvOSSeek(m_readHandle, int64_t(offset), KVOS_FILE_BEGIN);
    m_aacFill = 0;
    m_aacReadPosition = offset;
    return at == int64_t(offset);
}

uint64_t CMFAdvAudio::aacInputSize()
{
    const int64_t size = m_isSegmentList ? kvOSFileSizeM3U8(m_readHandle) : kvOSGetFileSizeEx(m_readHandle);
    return size > 0 ? uint64_t(size) : 0;
}

bool CMFAdvAudio::read_id3_header(Id3Header &header)
{
    const uint64_t at = m_aacReadPosition;
    uint8_t bytes[kId3HeaderBytes];
    uint32_t got = 0;
    if (!readAacInput(bytes, sizeof bytes, got) || !parseId3Header(bytes, got, header)) {
        seekAacInput(at);
        return false;
    }
    std::vector<uint8_t> body;
    const uint32_t wanted = std::min(header.size, kId3MaxBodyRead);
    try {
        body.resize(wanted);
    } catch (const std::bad_alloc &) {
        return seekAacInput(at + kId3HeaderBytes + header.size);
    }
    if (!readAacInput(body.data(), wanted, got))
        got = 0;
    if (header.size > wanted)
        seekAacInput(at + kId3HeaderBytes + header.size);

    Id3Timestamps stamps;
    parseId3Body(body.data(), got, stamps);
    if (stamps.hasTransportTimestamp) {
        m_transportTimestamp = stamps.transportTimestamp;
        HKXINFO &info = m_info[0];
        info.tcType = info.tcTypeAlt1 = info.tcTypeAlt2 = kTimecodeTypeDropFrame;
        info.startTimecode = info.secondTimecode = uint32_t(stamps.transportTimestamp / kTransportTicksPerFrame);
    } else if (stamps.hasUtc) {
        std::memcpy(m_utcTimestamp, stamps.utc, sizeof m_utcTimestamp);
    }
    return true;
}

uint32_t CMFAdvAudio::openAac()
{
    m_isAac = true;
    m_aacBuffer.assign(kAdtsBufferBytes, 0);
    if (!seekAacInput(0))
        return MF_NOT_HANDLED;
    Id3Header tag;
    while (read_id3_header(tag)) {
    }

    // The first frame: the stream starts at its sync.
    bool atEnd = false;
    if (!fillAdtsBuffer(atEnd))
        return MF_NOT_HANDLED;
    size_t at = 0;
    uint32_t frameLength = 0;
    AACFrameHeader header;
    if (!findAdtsFrame(m_aacBuffer.data(), m_aacFill, &at, &frameLength) ||
        !read_aac_frame_header(m_aacBuffer.data() + at, m_aacFill - at, header)) {
        kvxLog(KvxLevel::Warning, "Unable to read AAC frame header");
        return kAdvBadArgument;
    }
    m_aacStart = m_aacReadPosition - m_aacFill + at;

    const uint32_t rate = adtsSampleRate(header.samplingFrequencyIndex);
    uint32_t channels = header.channelConfiguration == 7 ? 8 : header.channelConfiguration;
    if (channels == 0) // the layout is in the stream (a program config element): the decoder tells
        channels = aacStreamChannels();
    applyPcmLayout(m_aud, channels ? channels : m_aud.channels, rate ? rate : m_aud.samplesPerSec, 16);
    m_aud.compression = kvFourccAac;
    m_fileFrameSize = m_aud.blockAlign;
    m_storedBytes = 2;

    std::vector<uint8_t> scan(kAacAverageScanBytes);
    uint32_t got = 0;
    if (seekAacInput(m_aacStart) && readAacInput(scan.data(), uint32_t(scan.size()), got))
        m_aacFrameAverage = aacFrameAverage(scan.data(), got);
    m_aacFrameAverage = std::max<uint32_t>(m_aacFrameAverage, kAdtsHeaderBytes + 1);
    m_dataOffset = m_aacStart;
    m_sizeAtOpen = m_dataSize = aacInputSize();
    if (m_isSegmentList) {
        m_aud.length = uint32_t(std::min<uint64_t>(m_dataSize / (m_aacFrameAverage - 6) * kAacSamplesPerFrame,
                                                   0xFFFFFFFFu));
    } else {
        // A plain file is indexed frame by frame: its length is exact and a
        // read at any sample finds its frame.
        m_aacIndex = AdtsIndex();
        m_aacIndex.end = m_aacStart;
        kvx::HandleSource source(m_readHandle, &m_ioBusy);
        extendAdtsIndex(source, m_aacIndex);
        m_aud.length = uint32_t(std::min<uint64_t>(uint64_t(m_aacIndex.offsets.size()) * kAacSamplesPerFrame,
                                                   0xFFFFFFFFu));
    }
    m_aacPlaced = false;
    if (m_isSegmentList)
        m_vid.length = kvOSLengthM3U8(m_readHandle, m_vid.rate, m_vid.scale, m_aacFrameAverage, m_aacFrameAverage - 6);
    else
        m_vid.length = framesForLength(m_aud.length);

    if (!m_decoderReady) {
        HKXAUDIO format = m_aud;
        format.blockAlign = uint16_t(format.channels * 2);
        const int result = m_decoder.Init(&format);
        if (result != 0)
            return uint32_t(result);
        m_decoderReady = true;
        m_decoder.CheckBuffer(kAacSamplesPerFrame);
    }
    m_aacLayoutInStream = header.channelConfiguration == 0;
    return seekAacInput(m_aacStart) ? 0 : MF_NOT_HANDLED;
}

bool CMFAdvAudio::fillAdtsBuffer(bool &atEnd)
{
    const uint32_t room = uint32_t(m_aacBuffer.size()) - m_aacFill;
    if (room == 0)
        return false;
    uint32_t got = 0;
    if (!readAacInput(m_aacBuffer.data() + m_aacFill, std::min(room, kAdtsReadBytes), got))
        return false;
    m_aacFill += got;
    atEnd = got == 0;
    return true;
}

// Leaves the next whole ADTS frame at the front of the buffer. ID3 tags met
// on the way (segment lists repeat them) are stepped over. False at the end
// of the input, on a read failure and on bytes that are no ADTS frame.
bool CMFAdvAudio::takeAdtsFrame(uint32_t &frameBytes)
{
    bool atEnd = false;
    auto drop = [this](uint32_t bytes) {
        std::memmove(m_aacBuffer.data(), m_aacBuffer.data() + bytes, m_aacFill - bytes);
        m_aacFill -= bytes;
    };
    while (true) {
        if (m_aacFill < kAdtsReadBytes && !atEnd && !fillAdtsBuffer(atEnd))
            return false;
        const uint8_t *b = m_aacBuffer.data();
        if (m_aacFill >= 3 && std::memcmp(b, "ID3", 3) == 0) {
            Id3Header tag;
            if (!parseId3Header(b, m_aacFill, tag)) {
                if (atEnd || !fillAdtsBuffer(atEnd))
                    return false;
                continue;
            }
            const uint64_t skip = kId3HeaderBytes + uint64_t(tag.size);
            if (skip <= m_aacFill) {
                drop(uint32_t(skip));
            } else {
                const uint64_t behind = m_aacReadPosition + (skip - m_aacFill);
                if (!seekAacInput(behind))
                    return false;
            }
            continue;
        }
        size_t at = 0;
        uint32_t length = 0;
        if (findAdtsFrame(b, m_aacFill, &at, &length)) {
            if (at) {
                drop(uint32_t(at));
                continue;
            }
            if (length <= m_aacFill) {
                frameBytes = length;
                return true;
            }
        } else {
            // Only a sync whose header is still incomplete is worth reading on for.
            size_t sync = 0;
            while (sync < m_aacFill && !isSyncAt(b, m_aacFill, sync))
                ++sync;
            if (sync >= m_aacFill || sync + kAdtsHeaderBytes <= m_aacFill)
                return false;
        }
        if (atEnd || !fillAdtsBuffer(atEnd))
            return false;
    }
}

uint32_t CMFAdvAudio::aacStreamChannels()
{
    // The first frame is decoded on its own to learn how many channels its
    // program config element sets up.
    uint32_t length = 0;
    if (!takeAdtsFrame(length))
        return 0;
    KV_Audio_Decode probe;
    HKXAUDIO format = m_aud;
    applyPcmLayout(format, 2, m_aud.samplesPerSec ? m_aud.samplesPerSec : 48000, 16);
    format.compression = kvFourccAac;
    if (probe.Init(&format) != 0)
        return 0;
    std::vector<uint8_t> out(size_t(kAacSamplesPerFrame) * 2 * kMaxAacChannels * 2);
    uint32_t outLen = 0;
    probe.DecodeFrameAudio(out.data(), &outLen, m_aacBuffer.data(), length, 0, 0, uint32_t(out.size()));
    const uint32_t channels = probe.decodedChannels();
    return channels <= kMaxAacChannels ? channels : 0;
}

uint32_t CMFAdvAudio::SeekSampleM3U8(uint32_t sample)
{
    const uint32_t rate = std::max<uint32_t>(m_aud.samplesPerSec, 1);
    double segmentStart = 0;
    const int64_t at = kvOSFindNearestM3U8(m_readHandle, &segmentStart, 0, double(sample) / rate, 0, rate);
    if (at < 0 || !seekAacInput(uint64_t(at)))
        return MF_NOT_HANDLED;
    // Whole frames between the segment's start and the frame before the
    // sample's are passed over; decoding starts at that frame, whose overlap
    // the sample's frame needs.
    const uint64_t segmentSample = uint64_t(segmentStart * rate + 0.5);
    uint64_t frames = sample > segmentSample ? (sample - segmentSample) / kAacSamplesPerFrame : 0;
    if (frames > 0)
        --frames;
    m_aacDecoderBase = segmentSample;
    uint32_t length = 0;
    while (frames > 0 && takeAdtsFrame(length)) {
        std::memmove(m_aacBuffer.data(), m_aacBuffer.data() + length, m_aacFill - length);
        m_aacFill -= length;
        m_aacDecoderBase += kAacSamplesPerFrame;
        --frames;
    }
    return 0;
}

bool CMFAdvAudio::restartAacDecoder(size_t frame)
{
    if (!m_aacLayoutInStream) {
        m_decoder.Reset();
        return true;
    }
    // A layout set by a program config element comes with the first frame
    // only, and the decoder forgets it when flushed: a new decoder reads the
    // first frame (its samples unused) before the frame wanted.
    HKXAUDIO format = m_aud;
    format.blockAlign = uint16_t(format.channels * 2);
    if (m_decoder.Init(&format) != 0)
        return false;
    if (frame == 0 || m_aacIndex.offsets.empty() || !seekAacInput(m_aacIndex.offsets[0]))
        return true;
    uint32_t length = 0;
    if (!takeAdtsFrame(length))
        return false;
    std::vector<uint8_t> unused(size_t(kAacSamplesPerFrame) * kMaxAacChannels * 2);
    uint32_t outLen = 0;
    m_decoder.DecodeFrameAudio(unused.data(), &outLen, m_aacBuffer.data(), length, 0, 0, uint32_t(unused.size()));
    return true;
}

bool CMFAdvAudio::placeAac(uint32_t start)
{
    m_aacPlaced = false;
    if (m_isSegmentList) {
        m_decoder.Reset();
        if (SeekSampleM3U8(start) != 0)
            return false;
    } else {
        if (m_aacIndex.offsets.empty())
            return false;
        size_t frame = std::min<size_t>(start / kAacSamplesPerFrame, m_aacIndex.offsets.size() - 1);
        if (frame > 0)
            --frame; // the frame before, whose overlap the wanted frame needs
        if (!restartAacDecoder(frame) || !seekAacInput(m_aacIndex.offsets[frame]))
            return false;
        m_aacDecoderBase = uint64_t(frame) * kAacSamplesPerFrame;
    }
    m_aacDecodedEnd = m_aacDecoderBase;
    m_aacPlaced = start >= m_aacDecoderBase;
    return m_aacPlaced;
}

uint32_t CMFAdvAudio::readAac(MFSTREAMHOLDER *holder, uint32_t pair, bool allChannels, uint32_t start,
                              uint32_t count, DFRAME *frame)
{
    const uint32_t frameSize = m_aud.blockAlign;
    if ((holder->next != start || !m_aacPlaced) && !placeAac(start))
        return MF_NOT_HANDLED;
    // A pair of a file with more channels is picked out of all of them.
    const bool direct = allChannels || m_aud.channels <= 2;
    std::vector<uint8_t> all;
    uint8_t *out = frame->buffer;
    if (!direct) {
        try {
            all.resize(size_t(count) * frameSize);
        } catch (const std::bad_alloc &) {
            return kAdvAllocFailed;
        }
        out = all.data();
    }
    // Everything up to the last wanted sample is decoded before any is taken.
    const uint64_t end = uint64_t(start) + count;
    while (m_aacDecodedEnd < end) {
        uint32_t length = 0;
        if (!takeAdtsFrame(length))
            break;
        uint32_t produced = 0;
        if (m_decoder.DecodeFrameAudioBuffered(m_aacBuffer.data(), length, &produced, 0, 0, kDecodeReserveFrames,
                                               false) == -1) {
            kvxLog(KvxLevel::Error, "KVAudioDecode Error");
            m_decoder.AddBlankSamples(kAacSamplesPerFrame);
            produced = kAacSamplesPerFrame * frameSize;
        }
        m_aacDecodedEnd += produced / frameSize;
        std::memmove(m_aacBuffer.data(), m_aacBuffer.data() + length, m_aacFill - length);
        m_aacFill -= length;
    }
    uint32_t outLen = 0;
    if (m_aacDecodedEnd > start)
        m_decoder.PullAudio(uint32_t(start - m_aacDecoderBase), count, out, outLen);
    if (outLen < count * frameSize) {
        // The input ended first: the length was an estimate (a segment list)
        // or the file lost its tail.
        const uint32_t reached = start + outLen / frameSize;
        if (reached < m_aud.length) {
            m_aud.length = reached;
            holder->length = reached;
        }
        if (outLen == 0) {
            frame->dataSize = 0;
            m_aacPlaced = false;
            return kAdvReadEof;
        }
        count = outLen / frameSize;
    }
    if (!direct)
        deliverPair(all.data(), frame->buffer, count, SampleLayout{m_aud.channels, 2, false}, pair);
    holder->position = start;
    holder->count = count;
    holder->next = start + count;
    finishRead(holder, allChannels, start, count, frame);
    return 0;
}
