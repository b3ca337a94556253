/*
 * Writes 32-bit pictures as numbered frames to one of three destinations: a board's playback
 * channel, a network sender or a media file. open() checks the frame size, fills the shared
 * records m_system and m_video, and calls the opener for the configured kind; writeFrame() and
 * close() then choose by the same kind. Failures go through fail(), which keeps a text for
 * lastError(). There is no locking here, so calls must not overlap, and a frame has to match the
 * size given to open().
 */
#include "uistreamoutput.h"

#include <felmar.h>
#include <kvnetio.h>
#include <mcblock.h>
#include <mcvalues.h>
#include <survel.h>
#include <triska.h>
#include <welbor.h>

#include <cstring>

namespace {

// Added to the caller's channel flags in openAvHAL(), whatever they hold.
constexpr uint32_t kPlaybackFlag = 0x4000;
constexpr uint32_t kAllExtra = 0xFFF0;
constexpr uint32_t kSetValueMask = MCMD_MASK_VALUE;
constexpr uint32_t kUyvy = 0x32767579;        // "yuv2"
constexpr uint32_t kBgra = 0x41524742;        // "BGRA"
constexpr uint32_t kStreamCompression = 0x77727463; // "ctrw"
// The low half is 1 and the high half 0x20, which is 32. That fits the 4 bytes per pixel used for
// imageSize, and one 32-bit write at offset 12 sets both halves.
constexpr uint32_t kPlanesAndBits = 0x200001;
constexpr uint32_t kBoardFrameFlags = 0x10020048;
constexpr uint32_t kOwnFrameFlags = 0x10021048;
constexpr int kStreamFileType = 222;
// The WebP still stream reads an uncompressed picture as a bitmap does: a
// positive height means bottom-up rows.
constexpr int kWebPFileType = 235;
// This and the next two have the values of GENERIC_WRITE, CREATE_ALWAYS and FILE_ATTRIBUTE_NORMAL
// in the Windows file API.
constexpr uint32_t kAccessWrite = 0x40000000;
constexpr uint32_t kCreateAlways = 2;
constexpr uint32_t kNormalFile = 0x80;

// The IP sender's settings record.
constexpr size_t kSenderBytes = 1076;
constexpr size_t kTextBytes = 256;
// Byte offsets into the record. Each text takes kTextBytes and each port 4 bytes: the source
// address runs from 256 to 511, its port from 512 to 515, and the destination address starts at
// 516. The interface address ends at 1031, and the rest up to kSenderBytes stays zero.
enum SenderOffset : size_t {
    kStreamName = 0, kSourceAddress = 256, kSourcePort = 512, kDestAddress = 516,
    kDestPort = 772, kInterfaceAddress = 776
};

// Copies bytes, so the offset needs no alignment. The type of the argument sets how many bytes are
// written, which is why callers cast to the field's width; they must also keep offset plus size
// inside the record.
template <typename T>
void putAt(void *record, size_t offset, T value)
{
    std::memcpy(static_cast<uint8_t *>(record) + offset, &value, sizeof value);
}

// Cuts the text to 255 bytes and writes no terminator: the record must be zeroed beforehand, so
// that the last byte of the field ends the string.
void putText(uint8_t *record, size_t offset, const QString &text)
{
    if (text.isEmpty())
        return;
    const QByteArray utf8 = text.toUtf8().left(kTextBytes - 1);
    std::memcpy(record + offset, utf8.constData(), static_cast<size_t>(utf8.size()));
}

// Callers cast library results to uint32_t first, so a negative one shows up as a large number: -1
// is printed as 4294967295.
QString number(uint64_t value)
{
    return QString::number(value);
}

} // namespace

QUIStreamOutput::QUIStreamOutput() = default;

QUIStreamOutput::~QUIStreamOutput()
{
    close();
}

// Returns false so that a caller can store the text and leave in one statement. A later success
// does not clear the text.
bool QUIStreamOutput::fail(const QString &text)
{
    m_lastError = text;
    return false;
}

// The height decides first, then the rate. The fraction is compared as given, so 25/1 counts as 25
// but 50/2 does not. At 720 lines a numerator of 60000 is matched too, which covers 60000/1001.
// Example: 1080 lines at 30000/1001 match neither 50 nor 25 and get 0x2380B21D. Heights other than
// 720 and 2160 are treated like 1080.
uint32_t QUIStreamOutput::signalFormat(int height, int rateNum, int rateDen)
{
    const bool is25 = rateNum == 25 && rateDen == 1;
    const bool is50 = rateNum == 50 && rateDen == 1;
    if (height == 720) {
        if (is25)
            return 0x22109019;
        if (is50)
            return 0x22109032;
        if (rateNum == 60 || rateNum == 60000)
            return 0x2210903B;
        return 0x2210901D;
    }
    if (height == 2160)
        return is25 ? 0x2640F019 : 0x2640F01D;
    if (is50)
        return 0x2380B232;
    return is25 ? 0x2380B219 : 0x2380B21D;
}

void QUIStreamOutput::setupHKXStructures()
{
    std::memset(&m_system, 0, sizeof m_system);
    std::memset(&m_video, 0, sizeof m_video);
    const UIStreamOutputConfig &c = m_config;
    // Example: 30000/1001 gives 1001 * 1000000 / 30000 = 33366, with the fraction cut off. The
    // product is formed in 64 bits, as a denominator above 2147 would overflow 32. A zero in
    // either part gives 0 instead of a division by zero.
    m_system.microSecPerFrame =
        c.rateDen == 0 || c.rateNum == 0
            ? 0
            : static_cast<uint32_t>(static_cast<int64_t>(c.rateDen) * 1000000 / c.rateNum);
    m_system.streams = 1;
    m_system.width = static_cast<uint32_t>(c.width);
    m_system.height = static_cast<uint32_t>(c.height);
    // Frames per second are rate / scale, so the denominator goes into scale and the numerator
    // into rate.
    m_system.scale = static_cast<uint32_t>(c.rateDen);
    m_system.rate = static_cast<uint32_t>(c.rateNum);
    m_video.headerSize = HKXVIDEO_BYTES;
    m_video.width = c.width;
    m_video.height = c.height;
    putAt(&m_video, 12, kPlanesAndBits);
    m_video.imageSize = static_cast<uint32_t>(c.width) * static_cast<uint32_t>(c.height) * 4;
    m_video.scale = static_cast<uint32_t>(c.rateDen);
    m_video.rate = static_cast<uint32_t>(c.rateNum);
}

bool QUIStreamOutput::open(const UIStreamOutputConfig &config)
{
    // An output that is still open is closed while m_kind still names its destination; after the
    // next lines close() would choose by the new one.
    close();
    m_config = config;
    m_kind = config.type;
    // The upper limit also keeps the size products within 32 bits: 8192 * 8192 * 4 is 268435456.
    if (config.width <= 0 || config.height <= 0 || config.width > 8192 || config.height > 8192)
        return fail(QStringLiteral("Invalid frame size %1x%2").arg(config.width).arg(config.height));
    // Has to come before the openers: the board takes a copy of m_video, and the other two pass it
    // to their libraries.
    setupHKXStructures();
    switch (m_kind) {
    case BoardPlayback: m_open = openAvHAL(); break;
    case IpSender: m_open = openKvNetIO(); break;
    case MediaFile: m_open = openMediaFile(); break;
    default: m_open = false; break;
    }
    return m_open;
}

// Pixels must be 4 bytes each in rows without padding, as no stride is passed. The size is checked
// against the configuration because the destinations were set up for exactly that size.
bool QUIStreamOutput::writeFrame(const uint8_t *pixels, int width, int height, qint64 frameNumber)
{
    if (!m_open)
        return fail(QStringLiteral("Output not open"));
    if (!pixels || width != m_config.width || height != m_config.height)
        return fail(QStringLiteral("Frame of %1x%2 does not fit the stream").arg(width).arg(height));
    // Only a kind whose opener succeeded gets this far, so the default case is the media file.
    switch (m_kind) {
    case BoardPlayback: return writeAvHAL(pixels, width, height, frameNumber);
    case IpSender: return writeKvNetIO(pixels, width, height, frameNumber);
    default: return writeMediaFile(pixels, width, height, frameNumber);
    }
}

void QUIStreamOutput::close()
{
    // An opener that fails leaves m_open false, so nothing is undone here for it; it has to
    // release what it took by itself.
    if (!m_open)
        return;
    switch (m_kind) {
    case BoardPlayback: closeAvHAL(); break;
    case IpSender: closeKvNetIO(); break;
    default: closeMediaFile(); break;
    }
    m_open = false;
}

// ---- kind 0: board playback channel ---------------------------------------------

bool QUIStreamOutput::openAvHAL()
{
    const auto channel = static_cast<uint32_t>(m_config.avHalChannel);
    m_channel = avOpen(channel, 0, static_cast<uint32_t>(m_config.avHalFlags) | kPlaybackFlag,
                       nullptr, 0, 0, 0);
    if (m_channel == 0)
        return fail(QStringLiteral("avOpen failed for channel %1").arg(m_config.avHalChannel));
    // One command record serves all three calls below, and fields not set again keep their values.
    // The order is signal format, picture format, switch value, and play last.
    MEDIACMD cmd = mediaCmdBare(MCMD_SET_VALUE);
    cmd.validMask = kSetValueMask;
    cmd.extra1 = static_cast<int32_t>(kAllExtra);
    cmd.extra2 = cmd.extra3 = cmd.index = -1;
    cmd.valueId = MCV_SIGNAL_FORMAT;
    cmd.value = static_cast<int32_t>(signalFormat(m_config.height, m_config.rateNum, m_config.rateDen));
    avSetMode(&m_channel, &cmd);
    // Changes a copy, because m_video describes 4-byte pixels while the board gets 2 bytes per
    // pixel: 4147200 bytes for 1920x1080.
    HKXVIDEO video = m_video;
    video.compression = kUyvy;
    video.handler = kUyvy;
    video.imageSize = static_cast<uint32_t>(m_config.width) * static_cast<uint32_t>(m_config.height) * 2;
    avSetInfo(&m_channel, 1, 1, &video);
    cmd.valueId = MCV_CONFIG_SWITCH;
    cmd.value = 0;
    avSetMode(&m_channel, &cmd);
    cmd.command = MCMD_PLAY;
    avSetMode(&m_channel, &cmd);
    return true;
}

// The picture is converted straight into a buffer that the board library lends for one frame, then
// handed back with avPutPlayFrame(). The caller's pixels are not needed after the return.
bool QUIStreamOutput::writeAvHAL(const uint8_t *pixels, int width, int height, qint64 frameNumber)
{
    const uint32_t bytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 2;
    DFRAME *record = nullptr;
    const int result = avGetPlayFrame(&m_channel, 1, 1, &record, bytes);
    if (result != 0 || !record || !record->buffer)
        return fail(QStringLiteral("avGetPlayFrame failed (%1)").arg(number(static_cast<uint32_t>(result))));
    // The conversion needs the whole frame: a smaller board buffer is refused.
    if (record->bufferSize < bytes)
        return fail(QStringLiteral("avGetPlayFrame failed (%1)").arg(0));
    // width * 2 and width * 4 are the row lengths in bytes of the target and of the source.
    cycbcr_RGB32_to_uyvy(record->buffer, pixels, width, height, width * 2, width * 4, 2, 0);
    record->dataSize = std::min(bytes, record->bufferSize);
    // The record holds 32 bits of the frame number; higher bits are cut off.
    record->frame = static_cast<uint32_t>(frameNumber);
    record->flags = kBoardFrameFlags;
    const int put = avPutPlayFrame(&m_channel, 1, 1, record, kAllExtra);
    if (put != 0) {
        // The put did not succeed, so the record is released here before the error is reported.
        DFrameMemTrace(TRISKA_RELEASE, 0, 0, &record, "gen", __LINE__);
        return fail(QStringLiteral("avPutPlayFrame failed (%1)").arg(number(static_cast<uint32_t>(put))));
    }
    return true;
}

// The close command needs the channel, so it is sent before avClose(). The zero afterwards marks
// the channel as gone.
void QUIStreamOutput::closeAvHAL()
{
    if (m_channel == 0)
        return;
    MEDIACMD cmd = mediaCmdBare(MCMD_CLOSE);
    avSetMode(&m_channel, &cmd);
    avClose(&m_channel);
    m_channel = 0;
}

// ---- kind 1: IP video sender ------------------------------------------------------

bool QUIStreamOutput::openKvNetIO()
{
    // Starts zeroed, which putText() relies on; an empty setting simply leaves its field at zero.
    uint8_t settings[kSenderBytes] = {};
    putText(settings, kStreamName, m_config.streamName);
    putText(settings, kSourceAddress, m_config.sourceAddress);
    putAt(settings, kSourcePort, static_cast<int32_t>(m_config.sourcePort));
    putText(settings, kDestAddress, m_config.destAddress);
    putAt(settings, kDestPort, static_cast<int32_t>(m_config.destPort));
    putText(settings, kInterfaceAddress, m_config.interfaceAddress);
    m_sender = kvnetioCreateSender(settings, 0, 0, static_cast<uint32_t>(m_config.protocol), &m_video, 0, 0);
    if (!m_sender)
        return fail(QStringLiteral("kvnetioCreateSender failed for %1:%2")
                        .arg(m_config.destAddress)
                        .arg(m_config.destPort));
    // Names the byte order of the pictures that follow: blue, green, red, alpha, which is how a
    // 32-bit ARGB value lies in memory on a little-endian machine.
    kvnetioSetUncompressedType(m_sender, kBgra, 0);
    return true;
}

// Shared by the network and file writers. m_frame points at the caller's pixels without a copy, so
// they must stay valid until the library call returns; each write fills the record again. A
// 1920x1080 picture gives 8294400 bytes.
void QUIStreamOutput::fillOwnFrame(const uint8_t *pixels, int width, int height, qint64 frameNumber)
{
    std::memset(&m_frame, 0, DFRAME_SHORT_BYTES);
    const uint32_t bytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
    m_frame.size = DFRAME_SHORT_BYTES;
    m_frame.flags = kOwnFrameFlags;
    m_frame.frame = static_cast<uint32_t>(frameNumber);
    // The library only reads the pixels, during the call.
    m_frame.buffer = const_cast<uint8_t *>(pixels);
    m_frame.bufferSize = bytes;
    m_frame.dataSize = bytes;
}

bool QUIStreamOutput::writeKvNetIO(const uint8_t *pixels, int width, int height, qint64 frameNumber)
{
    fillOwnFrame(pixels, width, height, frameNumber);
    const int result = kvnetioAddVideo(m_sender, &m_frame, 1, &m_frame);
    if (result != 0)
        return fail(QStringLiteral("kvnetioAddVideo failed (%1)").arg(number(static_cast<uint32_t>(result))));
    return true;
}

void QUIStreamOutput::closeKvNetIO()
{
    // Clearing the pointer afterwards means a second call finds nothing to close.
    if (m_sender)
        kvnetioCloseSender(m_sender);
    m_sender = nullptr;
}

// ---- kind 2: media file -------------------------------------------------------------

bool QUIStreamOutput::openMediaFile()
{
    if (m_config.filePath.isEmpty())
        return fail(QStringLiteral("MediaFile: no output path specified"));
    const QByteArray path = m_config.filePath.toUtf8();
    HMFFILE file = mfOpen(path.constData(), kAccessWrite, 1, nullptr, kCreateAlways, kNormalFile,
                          static_cast<uint32_t>(m_config.fileType));
    if (!file)
        return fail(QStringLiteral("mfOpen failed for %1").arg(m_config.filePath));
    // The adjusted copy goes to mfSetFileInfo(), while mfSetSysInfo() gets m_video unchanged. Only
    // the second result decides whether the open succeeds.
    HKXVIDEO info = fileVideoRecord(m_video, m_config.fileType);
    mfSetFileInfo(file, 0xFFFFFFFFu, &m_system, &info, nullptr, nullptr);
    const uint32_t result = mfSetSysInfo(file, 0xFFFFFFFFu, &m_system, &m_video, nullptr, nullptr);
    if (result != 0) {
        // m_file is not set yet and m_open stays false, so close() would not reach this handle.
        mfClose(file);
        return fail(QStringLiteral("mfSetFileInfo failed (%1)").arg(number(result)));
    }
    MEDIACMD cmd = mediaCmdBare(MCMD_PAUSE);
    cmd.extra1 = static_cast<int32_t>(kAllExtra);
    cmd.extra2 = cmd.extra3 = cmd.index = -1;
    mfSetMode(file, &cmd);
    // Stored only now that the setup has succeeded; a non-null m_file therefore means a file ready
    // for frames.
    m_file = file;
    return true;
}

// Works on a copy, so m_video keeps its positive height. Example: 1080 lines become -1080 for file
// type 235, while type 222 keeps its height and gets the compression fields. Other types are
// returned unchanged.
HKXVIDEO QUIStreamOutput::fileVideoRecord(const HKXVIDEO &video, int fileType)
{
    HKXVIDEO info = video;
    // The grabbed rows run top to bottom. A file type that follows the
    // bitmap convention is told so with a negative height; the others take
    // the height as it is.
    if (fileType == kWebPFileType)
        info.height = -info.height;
    if (fileType == kStreamFileType) {
        info.compression = kStreamCompression;
        info.handler = kStreamCompression;
        // The uint32_t casts make putAt() write four bytes for each field.
        putAt(&info, 1100, uint32_t(1));
        putAt(&info, 1112, uint32_t(5000000));
        putAt(&info, 1132, uint32_t(15));
    }
    return info;
}

bool QUIStreamOutput::writeMediaFile(const uint8_t *pixels, int width, int height, qint64 frameNumber)
{
    fillOwnFrame(pixels, width, height, frameNumber);
    // The frame number is passed in the call as well as in m_frame, both cut to 32 bits. A failed
    // write leaves the file open, so the caller may go on with the next frame.
    const uint32_t result = mfWriteFrameUnc(static_cast<HMFFILE>(m_file),
                                            static_cast<uint32_t>(frameNumber), 1, 1, 1, &m_frame,
                                            nullptr, 0);
    if (result != 0)
        return fail(QStringLiteral("mfWriteFrameUnc failed (%1) at frame %2")
                        .arg(number(result))
                        .arg(frameNumber));
    return true;
}

void QUIStreamOutput::closeMediaFile()
{
    if (!m_file)
        return;
    // The close command goes out while the handle is still valid, then the file is closed and the
    // pointer cleared.
    MEDIACMD cmd = mediaCmdBare(MCMD_CLOSE);
    mfSetMode(static_cast<HMFFILE>(m_file), &cmd);
    mfClose(static_cast<HMFFILE>(m_file));
    m_file = nullptr;
}
