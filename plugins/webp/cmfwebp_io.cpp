// CMFWebP: the formats it publishes and takes, and its frame transfers.
#include "cmfwebp.h"

#include "kvxplugin.h"
#include "webperrors.h"
#include "webpencode.h"
#include "webpheaders.h"

#include <zedarezadu.h>
#include <zivereraz.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Headroom over the largest stored record in the buffer size published for stills that are handed
// out undecoded.
constexpr uint32_t kFrameSlack = 4096;
// The low byte of a request names its kind. MF_REQUEST_LOCATION is tested separately on the same
// word, so the kind has to be masked out before the switch.
constexpr uint32_t kKindMask = 0xFF;
constexpr uint32_t kFlagDataRead = 0x10000000;
constexpr uint32_t kFlagLocationVideo = 0x10000001;
constexpr uint32_t kFlagLocationAudio = 0x40000200;
// Taken off the caller's flags at the start of a video read; the other bits survive unless a
// location request replaces the whole word.
constexpr uint32_t kFlagClear = 0x8000;
constexpr uint32_t kInfoLength = 24;
constexpr uint32_t kDefaultDataRate = 8000000;
// Number of channels opened for writing when the caller's audio format names none.
constexpr uint32_t kPlaceholderChannels = 8;
constexpr float kEncodeQuality = 90;

// The first channel of a mask (0 for an empty mask).
uint32_t firstChannel(uint32_t mask)
{
    // The clamp turns a negative answer from findChannel into channel 0, so the result can serve
    // as an index. Its upper end is not limited here: callers compare it with their own stream
    // limits.
    return uint32_t(std::max(findChannel(mask, 0, 0), 0));
}

// Sets one bit per channel from bit 0 up: 2 channels give 0x3, 6 give 0x3F. Counts of 32 and more
// are handled apart because shifting a 32-bit value by its full width is undefined.
uint32_t channelMask(uint32_t channels)
{
    return channels >= 32 ? 0xFFFFFFFF : (1u << channels) - 1;
}

// Clears the whole field and copies at most DFRAME_NAME_BYTES - 1 bytes, so the name ends in a
// zero and a longer path is cut. The path must not be null.
void setLocationName(DFRAME *record, const char *path)
{
    std::memset(record->fileName, 0, DFRAME_NAME_BYTES);
    std::memcpy(record->fileName, path, strnlen(path, DFRAME_NAME_BYTES - 1));
}

} // namespace

// Turns what the reader and the audio set have found into stream records, so both must be opened
// before. Holders are allocated just where missing, and a repeated call fills the existing ones
// again.
uint32_t CMFWebP::m_publishReadFormat()
{
    const uint32_t width = m_reader.canvasWidth();
    const uint32_t height = m_reader.canvasHeight();
    if (width == 0 || height == 0) {
        kvxLog(KvxLevel::Warning, "WebP clip has no usable canvas size");
        return kWebPBadFormat;
    }
    if (!m_pVidStream[0] && !(m_pVidStream[0] = m_AllocAStream())) {
        ErrOut("Open(0x%lX)", static_cast<unsigned long>(kWebPNoMemory));
        return kWebPNoMemory;
    }
    const bool compose = m_reader.needsCompose();
    // The sign of the height carries the row order: composed canvases are top-down and get a
    // negative one, while the frame rectangle below keeps the positive size.
    m_vid.width = int32_t(width);
    m_vid.height = compose ? -int32_t(height) : int32_t(height);
    m_vid.frameRight = int32_t(width);
    m_vid.frameBottom = int32_t(height);
    m_vid.bitCount = 32;
    m_vid.scale = m_reader.scale();
    m_vid.rate = m_reader.rate();
    m_vid.length = m_reader.frameCount();
    m_vid.imageSize = width * height * 4;
    if (compose) {
        // Composed frames: top-down 32-bit B, G, R, A pictures.
        m_vid.compression = m_vid.handler = 0;
        m_vid.bufferSize = m_vid.imageSize;
    } else {
        m_vid.compression = m_vid.handler = kWebP;
        // The sum is made in 64 bits and capped, since a 32-bit sum could wrap and publish a
        // buffer smaller than the record.
        m_vid.bufferSize = uint32_t(std::min<uint64_t>(uint64_t(m_reader.largestRecordBytes()) + kFrameSlack,
                                                       UINT32_MAX));
    }
    // The holder receives a copy, so m_vid has to be complete by now. m_readVideo answers size
    // queries from this copy.
    m_pVidStream[0]->video = m_vid;
    m_pVidStream[0]->kind = MF_STREAM_VIDEO;
    m_pVidStream[0]->channels = 1;
    m_pVidStream[0]->length = m_vid.length;
    m_dwVidChan = 1;
    m_dwAudChan = 0;

    if (const uint32_t tracks = m_audioSet.trackCount()) {
        // Starts from m_aud so that fields not set here keep their values when m_publishAudio
        // stores the record back.
        HKXAUDIO audio = m_aud;
        audio.channels = uint16_t(tracks);
        audio.samplesPerSec = m_audioSet.sampleRate();
        audio.blockAlign = uint16_t(tracks * 2);
        audio.avgBytesPerSec = audio.samplesPerSec * tracks * 2;
        const uint64_t length = m_audioSet.lengthSamples();
        // A length that does not fit is published as 0xFFFFFFFF. At 48000 Hz that takes nearly 25
        // hours of sound.
        audio.length = length > UINT32_MAX - 1 ? 0xFFFFFFFF : uint32_t(length);
        const uint32_t result = m_publishAudio(tracks, audio);
        if (result != kWebPOk)
            return result;
    }
    m_fillSystem();
    m_info[0].aspectRatio = vidGetAspectRatio(&m_vid);
    return kWebPOk;
}

// The audio record of n channels and one holder per pair.
uint32_t CMFWebP::m_publishAudio(uint32_t channels, const HKXAUDIO &record)
{
    m_aud = record;
    m_aud.formatTag = 1;
    m_aud.bitsPerSample = 16;
    m_aud.privateBytes = 0;
    m_aud.streamType = kStreamAuds;
    m_aud.compression = kTwos;
    // Scale and rate count in blocks: stereo at 48000 Hz has 4-byte blocks and 192000 bytes a
    // second, and 192000 / 4 gives back 48000 blocks a second.
    m_aud.scale = m_aud.blockAlign;
    m_aud.rate = m_aud.avgBytesPerSec;
    // Half a second of 16-bit sound: 96000 bytes for stereo at 48000 Hz.
    m_aud.bufferSize = m_aud.samplesPerSec * channels;
    m_aud.quality = 0xFFFFFFFF;
    m_aud.sampleSize = m_aud.blockAlign;
    std::memcpy(m_aud.name, m_sys.name, HKX_NAME_BYTES);
    m_aud.fileType = kFileType;
    m_dwAudChan = channelMask(channels);
    // An odd channel gets a holder of its own: 5 channels make three holders with 2, 2 and 1
    // channels. Pairs past MF_MAX_AUDIO_STREAMS get none; m_readAudio can still serve those when
    // the caller gives an explicit position.
    const uint32_t pairs = std::min<uint32_t>((channels + 1) / 2, MF_MAX_AUDIO_STREAMS);
    for (uint32_t k = 1; k <= pairs; ++k) {
        MFSTREAMHOLDER *&holder = m_pAudStream[k - 1];
        if (!holder && !(holder = m_AllocAStream())) {
            ErrOut("Open(0x%lX)", static_cast<unsigned long>(kWebPNoMemory));
            return kWebPNoMemory;
        }
        holder->audio = m_aud;
        holder->kind = MF_STREAM_AUDIO;
        holder->channels = std::min<uint32_t>(2, channels - 2 * (k - 1));
    }
    return kWebPOk;
}

uint32_t CMFWebP::Read(uint32_t frame, uint32_t count, uint32_t channels, uint32_t request,
                       DFRAME *record, _OVERLAPPED *)
{
    switch (request & kKindMask) {
    case MF_KIND_VIDEO:
        return m_readVideo(frame, count, channels, request, record);
    case MF_KIND_AUDIO:
        return m_readAudio(frame, count, channels, request, record);
    case MF_KIND_INFO:
        return m_readInfo(frame, channels, request, record);
    default:
        return MF_NOT_HANDLED;
    }
}

// A null record asks for the buffer size. Otherwise the call either tells where the frame is
// stored or delivers its bytes. The holder changes only after a successful delivery, so a failed
// read leaves the sequential position where it was.
uint32_t CMFWebP::m_readVideo(uint32_t frame, uint32_t count, uint32_t channels, uint32_t request,
                              DFRAME *record)
{
    const uint32_t channel = firstChannel(channels);
    MFSTREAMHOLDER *holder = channel < MF_MAX_VIDEO_STREAMS ? m_pVidStream[channel] : nullptr;
    if (!record)
        return holder ? holder->video.bufferSize : 0;
    if (!holder)
        return MF_NOT_HANDLED;
    // Without a position the read goes on at holder->next. The range check follows, so reading on
    // past the last frame ends in MF_NOT_HANDLED.
    if (frame == MF_NO_POSITION)
        frame = holder->next;
    if (frame >= m_reader.frameCount())
        return MF_NOT_HANDLED;
    record->flags &= ~kFlagClear;

    if (request & MF_REQUEST_LOCATION) {
        // The size shows that the caller's record has the layout written below. A location request
        // needs no buffer and does not move the sequential position.
        if (record->size != DFRAME_BYTES)
            return kWebPReadBadRecord;
        const WEBPFRAME *stored = m_reader.Frame(frame);
        const char *segment = m_reader.SegmentPath(stored->segment);
        record->flags = kFlagLocationVideo;
        record->framesLeft = m_reader.frameCount() - frame;
        record->fileOffset = stored->offset;
        record->length = stored->size;
        // A frame without a segment path of its own is reported as lying in the clip's file.
        setLocationName(record, segment ? segment : m_getFileName());
        return kWebPOk;
    }
    // Frame 0 is tested first, so the frame of a one-frame clip is marked as first, not last.
    record->position = frame == 0 ? DFRAME_POS_FIRST
                                  : frame + 1 == m_reader.frameCount() ? DFRAME_POS_LAST : 0;
    if (!record->buffer)
        return kWebPReadBadRecord;
    uint32_t dataSize = 0;
    if (m_compose) {
        if (!m_compositor)
            return kWebPReadNotOpen;
        // The canvas is copied whole, so room is checked before the work of composing. Compose
        // leaves the picture in the compositor's own canvas, from where it is copied out.
        if (record->bufferSize < m_compositor->canvasBytes())
            return kWebPReadBadRecord;
        const uint32_t result = m_compositor->Compose(m_reader, frame);
        if (result != kWebPOk)
            return result;
        std::memcpy(record->buffer, m_compositor->canvas(), m_compositor->canvasBytes());
        dataSize = m_compositor->canvasBytes();
    } else {
        const uint32_t result = m_reader.ReadStill(frame, record->buffer, record->bufferSize, &dataSize);
        if (result != kWebPOk)
            return result;
    }
    record->dataSize = dataSize;
    record->frame = frame;
    record->flags |= kFlagDataRead;
    holder->position = frame;
    holder->count = dataSize;
    holder->next = frame + count;
    return kWebPOk;
}

// Delivers two interleaved 16-bit channels per call, 4 bytes a sample position: a count of 1600
// needs 6400 bytes, which is also the answer to a null record.
uint32_t CMFWebP::m_readAudio(uint32_t frame, uint32_t count, uint32_t channels, uint32_t request,
                              DFRAME *record)
{
    // Either channel of a pair selects it: channels 0 and 1 give pair 0, channels 4 and 5 give
    // pair 2.
    const uint32_t pair = firstChannel(channels) / 2;
    if (!record)
        return count * 4;
    if (m_audioSet.trackCount() == 0)
        return MF_NOT_HANDLED;
    if (request & MF_REQUEST_LOCATION) {
        if (record->size != DFRAME_BYTES)
            return kWebPReadBadRecord;
        // The two channels of a pair are separate files and the record has room for one name, so
        // the even one is given: pair 1 answers with slot 2.
        const char *track = pair < 32 ? m_audioSet.TrackPath(2 * pair) : nullptr;
        record->flags = kFlagLocationAudio;
        record->framesLeft = 0;
        record->fileOffset = 0;
        record->length = 0;
        setLocationName(record, track ? track : m_getFileName());
        return kWebPOk;
    }
    // The product needs 64 bits: a count of 0x40000000 would wrap to 0 in 32 bits and pass with a
    // buffer of any size.
    if (!record->buffer || uint64_t(record->bufferSize) < uint64_t(count) * 4)
        return kWebPReadBadRecord;
    MFSTREAMHOLDER *holder = pair < MF_MAX_AUDIO_STREAMS ? m_pAudStream[pair] : nullptr;
    uint32_t position = frame;
    // The holder is required just for sequential reads, where it supplies the position.
    if (frame == MF_NO_POSITION) {
        if (!holder)
            return MF_NOT_HANDLED;
        position = holder->next;
    }
    uint32_t bytes = 0;
    const uint32_t result = m_audioSet.ReadPair(pair, position, count,
                                                reinterpret_cast<short *>(record->buffer), &bytes);
    if (result != kWebPOk)
        return result;
    // The full size is reported because ReadPair fills with silence whatever the tracks cannot
    // supply, including positions past their end.
    record->dataSize = count * 4;
    if (holder) {
        holder->position = position;
        holder->next = position + count;
    }
    return kWebPOk;
}

// Here channel is the number of a secondary file counted from 1, not a mask as for the other
// kinds. Requests that do not ask for a location are not handled.
uint32_t CMFWebP::m_readInfo(uint32_t frame, uint32_t channel, uint32_t request, DFRAME *record)
{
    if (!record)
        return 0;
    if (!(request & MF_REQUEST_LOCATION) || channel < 1 || channel > m_totalSecondaryFiles() ||
        record->size != DFRAME_BYTES)
        return MF_NOT_HANDLED;
    setLocationName(record, m_getSecondaryFile(channel - 1));
    record->length = kInfoLength;
    record->fileOffset = 0;
    // Compared first because the unsigned difference would wrap for a frame past the end.
    record->framesLeft = m_sys.totalFrames > frame ? m_sys.totalFrames - frame : 0;
    return kWebPOk;
}

uint32_t CMFWebP::Write(uint32_t frame, uint32_t count, uint32_t channels, uint32_t request,
                        DFRAME *record, _OVERLAPPED *)
{
    switch (request & kKindMask) {
    case MF_KIND_AUDIO:
        // The frame number is not passed on: sound is appended in the order of the calls.
        return m_writeAudio(count, channels, record);
    case MF_KIND_VIDEO:
        return m_writeVideo(frame, channels, record, kWebPMethodDefault);
    default:
        return MF_NOT_HANDLED;
    }
}

uint32_t CMFWebP::m_writeAudio(uint32_t count, uint32_t channels, DFRAME *record)
{
    if (!record)
        return count * 4;
    // With no audio tracks open the samples are dropped and success is returned, so a caller can
    // go on writing a clip that has no sound.
    if (m_audioWriter.trackCount() == 0 || !record->buffer)
        return kWebPOk;
    if (uint64_t(record->bufferSize) < uint64_t(count) * 4)
        return kWebPReadBadRecord;
    const uint32_t pair = firstChannel(channels) / 2;
    const uint32_t result =
        m_audioWriter.WritePair(pair, reinterpret_cast<const short *>(record->buffer), count);
    if (result != kWebPOk)
        return result;
    // next counts samples here. MF_NO_POSITION stands for a stream not yet started and is replaced
    // by 0 before count is added.
    if (pair < MF_MAX_AUDIO_STREAMS && m_pAudStream[pair])
        m_pAudStream[pair]->next = (m_pAudStream[pair]->next == MF_NO_POSITION ? 0 : m_pAudStream[pair]->next) + count;
    return kWebPOk;
}

// As Write, but an uncompressed picture is encoded with libwebp's fastest
// method: a caller streaming grabbed frames has to keep up with its rate.
uint32_t CMFWebP::WriteUnc(uint32_t frame, uint32_t count, uint32_t channels, uint32_t request,
                           DFRAME *record, _OVERLAPPED *overlapped, uint32_t)
{
    if ((request & kKindMask) == MF_KIND_VIDEO)
        return m_writeVideo(frame, channels, record, kWebPMethodFast);
    return Write(frame, count, channels, request, record, overlapped);
}

// Appends one picture. The frame argument does not choose its place in the file, it is only
// reported back in the record; the order of calls decides.
uint32_t CMFWebP::m_writeVideo(uint32_t frame, uint32_t channels, DFRAME *record, int method)
{
    const uint32_t channel = firstChannel(channels);
    MFSTREAMHOLDER *holder = channel < MF_MAX_VIDEO_STREAMS ? m_pVidStream[channel] : nullptr;
    if (!record)
        return holder ? holder->video.bufferSize : 0;
    if (!m_writer || !holder) {
        ErrMsgOut(kWebPWriteFailed, "CMFWebP::Write");
        return MF_NOT_HANDLED;
    }
    // m_writeRecord reads dataSize bytes, so that many must lie within the caller's buffer.
    if (!record->buffer || record->dataSize == 0 || record->dataSize > record->bufferSize)
        return kWebPWriteBadRecord;
    if (!m_writer->hasOpenSegment())
        return kWebPWriteNotOpen;
    const uint32_t result = m_writeRecord(record->buffer, record->dataSize, method);
    if (result != kWebPOk)
        return result;
    // Has to come before the holder is updated below, while next is still the number of the frame
    // just written.
    record->frame = frame == MF_NO_POSITION ? holder->next : frame;
    // The writer's own count is copied to the holder and both records, so they agree after each
    // frame.
    const uint32_t written = m_writer->framesWritten();
    holder->frames = written;
    holder->length = written;
    holder->next = written;
    m_vid.length = written;
    m_sys.totalFrames = written;
    return kWebPOk;
}

// A whole WebP file is stored as it is, a VP8 key frame behind a still's
// header, and an uncompressed picture is encoded with libwebp first; other
// bytes are refused rather than stored as what they are not.
uint32_t CMFWebP::m_writeRecord(const uint8_t *bytes, uint32_t size, int method)
{
    // The content is tested before the announced format, so a caller that declared uncompressed
    // pictures may still hand in finished WebP files or VP8 key frames.
    if (webpIsWholeFile(bytes, size))
        return m_writer->WriteRecord(bytes, size);
    uint32_t keyWidth = 0, keyHeight = 0;
    bool key = false;
    // Only a key frame can stand as a still, as other VP8 frames depend on earlier ones.
    if (webpParseVP8Header(bytes, size, &keyWidth, &keyHeight, &key) && key)
        return m_writer->WriteFrame(bytes, size);
    // Zero is the announced format of uncompressed pictures, the one case left that can be
    // encoded.
    if (m_inputCompression != 0) {
        kvxLog(KvxLevel::Warning, "WebP write: a frame is neither a WebP file nor a VP8 key frame");
        return kWebPWriteBadRecord;
    }
    // Widened before abs, because negating the lowest 32-bit value overflows.
    const uint32_t width = uint32_t(std::abs(int64_t(m_inputWidth)));
    const uint32_t height = uint32_t(std::abs(int64_t(m_inputHeight)));
    const uint64_t rowBytes = uint64_t(width) * 4;
    // Bytes beyond the picture are tolerated, missing ones are not: 1920 x 1080 needs 8294400.
    if (uint64_t(size) < rowBytes * height) {
        kvxLog(KvxLevel::Warning, "WebP write: an uncompressed frame is smaller than its picture");
        return kWebPWriteBadRecord;
    }
    // A positive height is a bottom-up picture, as in a bitmap.
    const int64_t stride = m_inputHeight < 0 ? int64_t(rowBytes) : -int64_t(rowBytes);
    std::vector<uint8_t> encoded;
    // The sign of the stride tells the encoder the row order: a picture 1920 wide is passed with
    // 7680 when top-down and -7680 when bottom-up.
    const uint32_t result = webpEncodeBgra(bytes, width, height, stride, kEncodeQuality, method, encoded);
    if (result != kWebPOk) {
        kvxLog(KvxLevel::Warning, "WebP write: the picture could not be encoded");
        return result;
    }
    return m_writer->WriteRecord(encoded.data(), uint32_t(encoded.size()));
}

// Stores the records in the base class first, then applies the video format, which may create the
// writer, and the audio format last. Without a video or system record the answer is
// MF_NOT_HANDLED, even though an info record given alone has been stored by then.
uint32_t CMFWebP::SetFileInfo(uint32_t index, HKXSYSTEM *sys, HKXVIDEO *video, HKXAUDIO *audio,
                              HKXINFO *info)
{
    CAMediaFile::SetFileInfo(index, sys, video, audio, nullptr);
    if (info) {
        CAMediaFile::SetFileInfo(0xFFFFFFFF, nullptr, nullptr, nullptr, info);
        // 0xFFFFFFFF marks an unset type. The second test sees the outcome of the first, so the
        // second alternative counts only if the first is unset too.
        if (m_info[0].tcType == 0xFFFFFFFF)
            m_info[0].tcType = m_info[0].tcTypeAlt1;
        if (m_info[0].tcType == 0xFFFFFFFF)
            m_info[0].tcType = m_info[0].tcTypeAlt2;
    }
    if (video) {
        const uint32_t result = m_setVideoFormat(*video);
        if (result != kWebPOk)
            return result;
    } else if (!sys) {
        return MF_NOT_HANDLED;
    }
    // Sidecar tracks are created just for a clip being written. Their failure does not reach the
    // caller.
    if (audio && m_fCreateFile())
        m_setAudioFormat(*audio);
    return kWebPOk;
}

uint32_t CMFWebP::m_setVideoFormat(const HKXVIDEO &video)
{
    // What the caller's frames are; the record then says what is stored.
    m_inputCompression = video.compression;
    m_inputWidth = video.width;
    m_inputHeight = video.height;
    // m_vid starts as the caller's record and is changed into the stored format. The m_input
    // fields keep the original compression and signed height, which m_writeRecord needs for each
    // picture.
    m_vid = video;
    m_vid.bitCount = 32;
    m_vid.compression = m_vid.handler = kVP8;
    m_vid.writeFlags = 1;
    if (m_vid.dataRate == 0)
        m_vid.dataRate = m_dataRate ? m_dataRate : kDefaultDataRate;
    // The width must be positive, but a negative height is judged by its magnitude, so -1080
    // passes as 1080.
    const uint32_t width = uint32_t(std::abs(int64_t(m_vid.width)));
    const uint32_t height = uint32_t(std::abs(int64_t(m_vid.height)));
    if (m_vid.width < 1 || width > kWebPMaxSide || height < 1 || height > kWebPMaxSide) {
        kvxLog(KvxLevel::Warning, "WebP canvas dimensions are out of range");
        return kWebPSizeRange;
    }
    m_vid.imageSize = width * height * 4;
    // One and a half bytes a pixel plus a fixed reserve: 1920 x 1080 gives 3110400 + 16384 =
    // 3126784.
    m_vid.bufferSize = width * height * 3 / 2 + 16384;
    if (!m_pVidStream[0] && !(m_pVidStream[0] = m_AllocAStream())) {
        ErrOut("SetFileInfo(0x%lX)", static_cast<unsigned long>(kWebPNoMemory));
        return kWebPNoMemory;
    }
    m_pVidStream[0]->video = m_vid;
    m_pVidStream[0]->kind = MF_STREAM_VIDEO;
    m_pVidStream[0]->channels = 1;
    m_pVidStream[0]->length = 0;
    m_pVidStream[0]->frames = 0;
    m_pVidStream[0]->next = 0;
    m_dwVidChan = 1;
    m_fillSystem();
    // The writer is opened once: a later format call resets the holder but keeps the open file and
    // its dimensions.
    if (m_fCreateFile() && !m_writer) {
        m_writer.reset(new (std::nothrow) CWebPWriter);
        if (!m_writer)
            return kWebPNoMemory;
        const uint32_t result = m_writer->Open(m_getFileName(), width, height, GetItem(0));
        if (result != kWebPOk) {
            // Dropping the writer makes m_writeVideo refuse frames and lets a later call try to
            // open again.
            m_writer.reset();
            return result;
        }
    }
    return kWebPOk;
}

void CMFWebP::m_setAudioFormat(const HKXAUDIO &audio)
{
    m_aud = audio;
    m_aud.bitsPerSample = 16;
    // For PCM the dependent fields are derived anew from channels and rate, whatever the caller
    // put there: stereo at 48000 Hz gives blocks of 4 bytes and 192000 bytes a second.
    if (m_aud.formatTag == 1) {
        m_aud.blockAlign = uint16_t(m_aud.channels * 2);
        m_aud.scale = m_aud.blockAlign;
        m_aud.sampleSize = m_aud.blockAlign;
        m_aud.avgBytesPerSec = m_aud.blockAlign * m_aud.samplesPerSec;
        m_aud.rate = m_aud.avgBytesPerSec;
        m_aud.bufferSize = uint32_t(m_aud.channels) * m_aud.samplesPerSec;
    }
    const uint32_t channels = std::min<uint32_t>(m_aud.channels ? m_aud.channels : kPlaceholderChannels,
                                                 kWebPMaxSidecarTracks);
    const uint32_t rate = m_aud.samplesPerSec ? m_aud.samplesPerSec : 48000;
    // Without its audio writer the clip is written without sound.
    if (m_audioWriter.Open(m_getFileName(), channels, rate) != kWebPOk)
        return;
    // Set after the writer has opened, so a failed open announces no new channels.
    m_dwAudChan = channelMask(channels);
    const uint32_t pairs = (channels + 1) / 2;
    for (uint32_t k = 1; k <= pairs; ++k) {
        MFSTREAMHOLDER *&holder = m_pAudStream[k - 1];
        // A missing holder does not stop the sound: m_writeAudio checks for it and then merely
        // keeps no position for that pair.
        if (!holder && !(holder = m_AllocAStream()))
            break;
        holder->audio = m_aud;
        holder->kind = MF_STREAM_AUDIO;
    }
}
