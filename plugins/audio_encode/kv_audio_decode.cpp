// KV_Audio_Decode: chooses a decoder by fourcc, feeds it packets and keeps
// decoded 16-bit frames in a growing sample buffer addressed by absolute
// sample position.
//
// Two call protocols stand side by side. The FFmpeg protocol sends a packet
// and receives one frame, appending to what the caller's buffer holds. The
// codec-kit protocol (the AAC and AC-3 decoders used without FFmpeg's own
// choice, here also run on libavcodec) cuts one frame from the input by its
// header, replaces the output and answers with the input left over.
#include "kv_audio_config.h"
#include "kv_audio_encode.h"
#include "kv_audio_ffdecoder.h"
#include "kv_audio_headers.h"
#include "kvxlog.h"

#include <opus/opus.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using kvaudio::FFAudioDecoder;

namespace {

constexpr uint32_t kMaxDecodeChannels = 8;
constexpr uint32_t kMaxOpusChannels = 2;
constexpr uint64_t kMaxBufferBytes = 0xFFFFFFFFu;
constexpr uint64_t kMinBufferFrames = 67072;
constexpr uint64_t kFirstBufferFactor = 8;
// Free frames made before each buffered decode: the longest frame of the
// codecs here (Opus, 120 ms at 48 kHz) fits.
constexpr uint32_t kDecodeRoomFrames = 5760;
constexpr uint32_t kMaxIdlePasses = 16;
constexpr uint32_t kNoReserve = 0xFFFFFFFFu;
// From send it means the decoder takes no more input until a frame is fetched; from receive, that
// it needs more input first.
constexpr int kAgain = AVERROR(EAGAIN);

const char *opusErrorText(int code)
{
    switch (code) {
    case OPUS_BAD_ARG: return "Opus decode error bad argument";
    case OPUS_BUFFER_TOO_SMALL: return "Opus decode error buffer too small";
    case OPUS_INTERNAL_ERROR: return "Opus decode error internal error";
    case OPUS_INVALID_PACKET: return "Opus decode error invalid packet";
    case OPUS_UNIMPLEMENTED: return "Opus decode error unimplemented";
    case OPUS_INVALID_STATE: return "Opus decode error invalid state";
    case OPUS_ALLOC_FAIL: return "Opus decode error allocation failed";
    default: return nullptr;
    }
}

} // namespace

KV_Audio_Decode::KV_Audio_Decode() = default;

KV_Audio_Decode::~KV_Audio_Decode()
{
    if (m_opus)
        opus_decoder_destroy(m_opus);
    free(m_buffer);
}

int KV_Audio_Decode::Init(HKXAUDIO *record)
{
    if (!record)
        return kvAudioErrArgument;
    if (record->channels == 0)
        return kvAudioErrArgument;
    kvaudio::allowFFmpeg();

    m_fourcc = record->compression;
    m_channels = record->channels;
    // Buffered samples are 16-bit, so a stereo frame is 4 bytes. makeRoom and
    // DecodeFrameAudioBuffered divide by this value and refuse to run while it is not positive.
    m_frameBytes = int(2 * m_channels);
    m_bufferedBytes = 0;
    m_bufferedFrames = 0;
    m_firstPosition = 0;
    const bool ffmpeg = kvaudio::ffmpegUsable();

    // AAC without FFmpeg, and a fourcc not listed below, reach openKit with this default.
    Kind kit = Kind::KitAac;
    switch (m_fourcc) {
    case kvFourccMp1:
    case kvFourccMp2:
    case kvFourccMp3:
        // Init succeeds here without opening a decoder and haveCodec answers true, but decode
        // yields no samples for this kind.
        if (!ffmpeg) {
            m_kind = Kind::KitMpeg;
            return 0;
        }
        return openFFmpeg(m_fourcc == kvFourccMp1   ? AV_CODEC_ID_MP1
                          : m_fourcc == kvFourccMp2 ? AV_CODEC_ID_MP2
                                                    : AV_CODEC_ID_MP3,
                          record);
    case kvFourccAac:
        if (ffmpeg)
            return openFFmpeg(AV_CODEC_ID_AAC, record);
        break;
    case kvFourccAc3:
    case kvFourccEac3:
        if (ffmpeg) {
            const bool eac3Only = m_fourcc == kvFourccEac3 || !FFAudioDecoder::find(AV_CODEC_ID_AC3);
            return openFFmpeg(eac3Only ? AV_CODEC_ID_EAC3 : AV_CODEC_ID_AC3, record);
        }
        // The kit's AC-3 decoder always delivers stereo.
        record->channels = 2;
        // Changed in the caller's record as well, and before openKit, so that the decoder is
        // opened for the same two channels the frame size is based on.
        m_channels = 2;
        m_frameBytes = 4;
        kit = Kind::KitAc3;
        break;
    case kvFourccAlac:
        return ffmpeg ? openFFmpeg(AV_CODEC_ID_ALAC, record) : 0;
    case kvFourccOpus:
        return openOpus(record->samplesPerSec);
    case kvFourccAes3:
        return 0;
    default:
        break;
    }
    return openKit(kit, record);
}

int KV_Audio_Decode::openFFmpeg(int codecId, const HKXAUDIO *record)
{
    if (m_channels > kMaxDecodeChannels)
        return kvAudioErrArgument;
    m_codec = FFAudioDecoder::find(static_cast<AVCodecID>(codecId));
    if (!m_codec)
        return 0; // FFmpeg lacks this decoder: no codec, haveCodec tells
    const int rc = m_codec->open(record->samplesPerSec, record->channels, record->codec.privateData,
                                 record->privateBytes);
    if (rc != 0) {
        m_codec.reset();
        if (rc == -1)
            kvxLog(KvxLevel::Warning, "Unable to open audio decoder f");
        return rc;
    }
    m_kind = Kind::FFmpeg;
    return 0;
}

int KV_Audio_Decode::openKit(Kind kind, const HKXAUDIO *record)
{
    if (m_channels > kMaxDecodeChannels)
        return kvAudioErrArgument;
    // FFmpeg's E-AC-3 decoder takes AC-3 as well.
    m_codec = FFAudioDecoder::find(kind == Kind::KitAc3 ? AV_CODEC_ID_EAC3 : AV_CODEC_ID_AAC);
    if (!m_codec)
        return 0;
    // The kit is given the stream's rate and channels, not its private data.
    const int rc = m_codec->open(record->samplesPerSec, record->channels, nullptr, 0);
    if (rc != 0) {
        m_codec.reset();
        return rc;
    }
    m_kind = kind;
    return 0;
}

int KV_Audio_Decode::openOpus(uint32_t sampleRate)
{
    // libopus decodes one or two channels; more would leave the frames of
    // the sample buffer half written.
    if (m_channels > kMaxOpusChannels)
        return kvAudioErrArgument;
    int error = 0;
    // The clamp keeps a huge rate from turning negative in the signed cast. libopus takes only 8,
    // 12, 16, 24 and 48 kHz, so a 44100 Hz record fails here and Init returns the libopus error
    // code.
    m_opus = opus_decoder_create(opus_int32(std::min<uint32_t>(sampleRate, INT32_MAX)), int(m_channels), &error);
    if (error != OPUS_OK) {
        kvxLog(KvxLevel::Trace, "Cannot create OPUS decoder: %d\n", error);
        if (m_opus)
            opus_decoder_destroy(m_opus);
        m_opus = nullptr;
        return error;
    }
    m_kind = Kind::Opus;
    return 0;
}

bool KV_Audio_Decode::haveCodec() { return m_codec != nullptr || m_kind == Kind::KitMpeg; }

int KV_Audio_Decode::Reset()
{
    if (m_codec)
        m_codec->flush();
    // Clearing must come before the count is zeroed, since the count tells how much to clear. The
    // allocation itself is kept for later decoding.
    if (m_buffer)
        memset(m_buffer, 0, m_bufferedBytes);
    m_bufferedBytes = 0;
    m_firstPosition = 0;
    m_bufferedFrames = 0;
    return 0;
}

// outLen is read as well as written: on the FFmpeg path it holds the bytes already in out, and new
// samples go behind them. After a successful decode the result is the number of input bytes not
// yet used, to be handed in again.
int KV_Audio_Decode::DecodeFrameAudio(uint8_t *out, uint32_t *outLen, uint8_t *in, uint32_t inSize, uint32_t,
                                      uint32_t, uint32_t outCapacity)
{
    if (!out || !outLen || (!in && inSize))
        return kvAudioErrArgument;
    // Keeps outCapacity - *outLen from wrapping in decodeFFmpeg.
    if (*outLen > outCapacity)
        return kvAudioErrOutputFull;
    return decode(out, outLen, in, inSize, outCapacity, 0);
}

// channels asks for that many output channels; 0 keeps those of the decoded frame, or two for the
// kit's AC-3. Opus ignores it and uses the count given to Init.
int KV_Audio_Decode::decode(uint8_t *out, uint32_t *outLen, const uint8_t *in, uint32_t inSize,
                            uint32_t outCapacity, uint32_t channels)
{
    switch (m_kind) {
    case Kind::FFmpeg: return decodeFFmpeg(out, outLen, in, inSize, outCapacity, channels);
    case Kind::KitAac:
    case Kind::KitAc3: return decodeKit(out, outLen, in, inSize, outCapacity, channels);
    case Kind::KitMpeg: *outLen = 0; return 0; // MPEG audio is decoded through FFmpeg only
    case Kind::Opus: return decodeOpus(out, outLen, in, inSize, outCapacity);
    case Kind::None: break;
    }
    return -1;
}

int KV_Audio_Decode::decodeFFmpeg(uint8_t *out, uint32_t *outLen, const uint8_t *in, uint32_t inSize,
                                  uint32_t outCapacity, uint32_t channels)
{
    if (!m_codec || !m_codec->isOpen())
        return kvAudioErrState;
    // A frame that did not fit last time goes out before anything new.
    if (m_codec->pending()) {
        *outLen += m_codec->deliver(out + *outLen, outCapacity - *outLen, channels);
        // Part of the old frame is still waiting and no input was touched, so all of it is
        // reported as left over.
        if (m_codec->pending())
            return int(inSize);
    }
    int result = 0;
    if (inSize) { // an empty packet would end the stream for good: nothing is sent
        int rc = m_codec->send(in, inSize);
        if (rc < 0 && rc != kAgain) {
            // A decoder set up for raw AAC can refuse a packet with an ADTS header, so a failed
            // send is tried once more from behind the header. The test header < inSize keeps an
            // empty packet from being sent.
            const uint32_t header = kvaudio::adtsHeaderLength(in, inSize);
            if (header && header < inSize)
                rc = m_codec->send(in + header, inSize - header);
            if (rc < 0 && rc != kAgain) {
                kvxLog(KvxLevel::Trace, "\n***avcodec_send_packet error - %s error 0x%08X buffer %p size %d",
                               m_codec->errorText(rc), unsigned(rc), static_cast<const void *>(in), int(inSize));
                return -1;
            }
        }
        // The decoder is full: the whole packet counts as unused, yet the receive below still runs
        // and can make room for the next try.
        if (rc == kAgain)
            result = int(inSize);
    }
    // Runs even when nothing was sent, so a call with empty input can fetch a frame the decoder
    // still holds.
    const int rc = m_codec->receive();
    if (rc == kvAudioErrAlloc)
        return rc;
    if (rc < 0) {
        if (rc != kAgain)
            kvxLog(KvxLevel::Trace, "\n***avcodec_receive_frame- %s %d", m_codec->errorText(rc), rc);
        return result;
    }
    if (m_codec->checkFrame() < 0)
        return -1;
    m_decodedChannels = channels ? channels : m_codec->frameChannels();
    *outLen += m_codec->deliver(out + *outLen, outCapacity - *outLen, channels);
    return result;
}

int KV_Audio_Decode::decodeKit(uint8_t *out, uint32_t *outLen, const uint8_t *in, uint32_t inSize,
                               uint32_t outCapacity, uint32_t channels)
{
    if (!m_codec || !m_codec->isOpen())
        return kvAudioErrState;
    if (m_kind == Kind::KitAc3 && !channels)
        channels = 2;
    *outLen = 0;
    // Output comes first: a frame that did not fit earlier is delivered while the new input stays
    // untouched, hence the full inSize as result.
    if (m_codec->pending()) {
        *outLen = m_codec->deliver(out, outCapacity, channels);
        return int(inSize);
    }
    if (!inSize)
        return 0;

    // By default the whole input counts as one frame, which is how AAC without an ADTS header is
    // sent. For AC-3 a frame length must be found, and bytes ahead of the sync word are skipped.
    uint32_t start = 0, length = inSize;
    if (m_kind == Kind::KitAc3) {
        start = kvaudio::ac3SyncOffset(in, inSize);
        length = kvaudio::ac3FrameLength(in + start, inSize - start);
        if (!length || length > inSize - start)
            return -1;
    } else if (kvaudio::adtsHeaderLength(in, inSize)) {
        length = kvaudio::adtsFrameLength(in, inSize);
        // Nothing has been sent yet, so the caller can repeat the call with a longer input. An
        // incomplete AC-3 frame is answered with -1 instead.
        if (length > inSize)
            return kvAudioNeedMoreData;
        if (length < kvaudio::kAdtsHeaderBytes)
            return -1;
    }
    if (m_codec->send(in + start, length) < 0)
        return -1;
    // Skipped bytes count as used: an input of 1000 with a frame of 400 at offset 10 leaves 590.
    const int left = int(inSize - start - length);
    const int rc = m_codec->receive();
    // The frame was taken but the decoder has no output yet; outLen stays 0 and this is no error.
    if (rc == kAgain)
        return left;
    if (rc < 0 || m_codec->checkFrame() < 0)
        return -1;
    m_decodedChannels = channels ? channels : m_codec->frameChannels();
    *outLen = m_codec->deliver(out, outCapacity, channels);
    return left;
}

int KV_Audio_Decode::decodeOpus(uint8_t *out, uint32_t *outLen, const uint8_t *in, uint32_t inSize,
                                uint32_t outCapacity)
{
    if (!m_opus || m_frameBytes <= 0)
        return -1;
    *outLen = 0;
    if (!inSize) // no packet: nothing to decode (a NULL packet would ask for concealment)
        return 0;
    const uint32_t frames = std::min<uint32_t>(outCapacity / uint32_t(m_frameBytes), 0x7FFFFFFF);
    const int count = opus_decode(m_opus, in, opus_int32(std::min<uint32_t>(inSize, INT32_MAX)),
                                  reinterpret_cast<opus_int16 *>(out), int(frames), 0);
    // The packet is consumed whole, so nothing is left over. A count of 960 in stereo gives an
    // outLen of 3840.
    if (count >= 0) {
        *outLen = uint32_t(count) * uint32_t(m_frameBytes);
        m_decodedChannels = m_channels;
        return 0;
    }
    if (const char *text = opusErrorText(count))
        kvxLog(KvxLevel::Trace, "%s", text);
    else
        kvxLog(KvxLevel::Trace, "Opus decode error %d", count);
    return -1;
}

// Decodes in pass by pass behind the frames already buffered; produced counts the new bytes, not
// frames. The result is that of the last decode, so a positive value can mean unused input. Empty
// input skips the loop and returns 0.
int KV_Audio_Decode::DecodeFrameAudioBuffered(uint8_t *in, uint32_t inSize, uint32_t *produced, uint32_t,
                                              uint32_t, uint32_t reserve, bool)
{
    if (!produced || (!in && inSize) || m_frameBytes <= 0)
        return kvAudioErrArgument;
    if (m_bufferedBytes > m_capacity)
        return kvAudioErrState;
    *produced = 0;
    const uint32_t frameBytes = uint32_t(m_frameBytes);
    uint32_t remaining = inSize;
    int result = 0;
    // Passes that take no input only drain frames the decoder already holds;
    // a damaged stream can make a decoder yield frames for ever without
    // taking the packet, so their number is bounded.
    uint32_t idlePasses = 0;
    while (remaining) {
        // Must run before the output pointer is formed, because growing may move m_buffer. It
        // takes a total, so the buffered frames are added to the room wanted.
        const int room = makeRoom(m_bufferedBytes / frameBytes + kDecodeRoomFrames);
        if (room != 0)
            return room;
        if (reserve != kNoReserve && (m_capacity - m_bufferedBytes) / frameBytes < reserve)
            return -1;
        uint32_t got = 0;
        // got starts at 0 and the pointer is already advanced, so appending and replacing decoders
        // act alike here. Passing m_channels keeps the decoded frames at the size m_frameBytes
        // states.
        result = decode(m_buffer + m_bufferedBytes, &got, in + (inSize - remaining), remaining,
                        m_capacity - m_bufferedBytes, m_channels);
        if (result == -1) {
            kvxLog(KvxLevel::Trace, "KV_Audio_Decode::DecodeFrameAudioBuffered Error %08X", 0xFFFFFFFFu);
            break;
        }
        // Each pass keeps its frames counted, so an early return loses none.
        *produced += got;
        m_bufferedBytes += got;
        m_bufferedFrames = m_bufferedBytes / frameBytes;
        // Stops when a pass neither takes input nor yields bytes, on the 17th pass that yields
        // bytes without taking input, or when all is used. A negative code other than -1 turns
        // into a huge unsigned number and ends the loop through the last comparison.
        if ((uint32_t(result) == remaining && (got == 0 || ++idlePasses > kMaxIdlePasses)) || result == 0 ||
            uint32_t(result) > remaining)
            break;
        remaining = uint32_t(result);
    }
    m_bufferedFrames = m_bufferedBytes / frameBytes;
    return result;
}

int KV_Audio_Decode::CheckBuffer(unsigned long frames) { return makeRoom(frames); }

int KV_Audio_Decode::makeRoom(uint64_t frames)
{
    if (m_frameBytes <= 0)
        return kvAudioErrArgument;
    const uint64_t frameBytes = uint64_t(m_frameBytes);
    if (frames > kMaxBufferBytes / frameBytes)
        return kvAudioErrAlloc;
    const uint64_t need = frames * frameBytes;
    if (m_buffer && m_capacity >= need)
        return 0;
    // Start large and grow to twice the need, so steady decoding does not
    // reallocate; growth stops at the largest size a 32-bit count holds.
    const uint64_t wanted = m_buffer ? 2 * need : std::max(kFirstBufferFactor * frames, kMinBufferFrames) * frameBytes;
    // A first stereo request for 5760 frames takes the larger of 46080 and 67072 frames, so 268288
    // bytes are allocated; a later need of 280000 bytes grows that to 560000. The cap is rounded
    // down to whole frames.
    const uint64_t size = std::max(need, std::min(wanted, kMaxBufferBytes / frameBytes * frameBytes));
    // Kept in a separate pointer because a failed realloc leaves the old buffer valid, with its
    // frames still in place.
    uint8_t *grown = static_cast<uint8_t *>(realloc(m_buffer, size_t(size)));
    if (!grown) {
        kvxLog(KvxLevel::Warning, "Unable to alloc audio buffer\n");
        return kvAudioErrAlloc;
    }
    m_buffer = grown;
    m_capacity = uint32_t(size);
    return 0;
}

// Copies up to count frames from an absolute position behind the outLen bytes already in out, then
// drops them and all earlier ones, so reading only moves forward. The size of out is not passed:
// it needs space for count more frames.
int KV_Audio_Decode::PullAudio(uint32_t position, uint32_t count, uint8_t *out, uint32_t &outLen)
{
    if (!out || !m_buffer || m_frameBytes <= 0)
        return kvAudioErrArgument;
    const uint64_t frameBytes = uint64_t(m_frameBytes);
    // A position outside the buffered range, its end included, discards everything and becomes the
    // start for the next decoded frames. The call returns 0 with outLen unchanged, so the caller
    // has to compare outLen to notice it.
    if (position < m_firstPosition || position >= m_firstPosition + m_bufferedFrames) {
        m_bufferedBytes = 0;
        m_bufferedFrames = 0;
        m_firstPosition = position;
        return 0;
    }
    // With 500 frames from position 1000, a request for 100 at 1200 skips 200, copies 100, drops
    // 300 and leaves 200 frames starting at 1300.
    const uint64_t skip = position - m_firstPosition;
    const uint64_t frames = std::min<uint64_t>(count, m_bufferedFrames - skip);
    if (frames * frameBytes > 0xFFFFFFFFu - outLen)
        return kvAudioErrAlloc;
    memcpy(out + outLen, m_buffer + skip * frameBytes, size_t(frames * frameBytes));
    outLen += uint32_t(frames * frameBytes);

    const uint64_t dropped = skip + frames;
    memmove(m_buffer, m_buffer + dropped * frameBytes, size_t((m_bufferedFrames - dropped) * frameBytes));
    m_bufferedFrames -= dropped;
    m_bufferedBytes = uint32_t(m_bufferedFrames * frameBytes);
    m_firstPosition = position + frames;
    return 0;
}

int KV_Audio_Decode::RemoveSamples(uint32_t count)
{
    if (!m_bufferedFrames || !m_buffer)
        return kvAudioErrNothingBuffered;
    const uint64_t frameBytes = uint64_t(m_frameBytes);
    const uint64_t frames = std::min<uint64_t>(count, m_bufferedFrames);
    memmove(m_buffer, m_buffer + frames * frameBytes, size_t((m_bufferedFrames - frames) * frameBytes));
    m_bufferedFrames -= frames;
    m_bufferedBytes = uint32_t(m_bufferedFrames * frameBytes);
    // Moving the start keeps the remaining frames at their old absolute positions for PullAudio.
    m_firstPosition += frames;
    return 0;
}

// Appends silence at the back; the start position stays, so frames decoded later move count
// positions on. makeRoom also refuses an object without a frame size, which protects the division
// below.
int KV_Audio_Decode::AddBlankSamples(uint32_t count)
{
    const int room = makeRoom(m_bufferedFrames + count);
    if (room != 0)
        return room;
    const uint32_t bytes = count * uint32_t(m_frameBytes); // fits: the buffer holds it
    memset(m_buffer + m_bufferedBytes, 0, bytes);
    m_bufferedBytes += bytes;
    m_bufferedFrames = m_bufferedBytes / uint32_t(m_frameBytes);
    return 0;
}
