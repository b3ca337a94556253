// The HTTP server's callbacks: the command interface and the media-command
// callback with its previews.
#include "httppreview.h"

#include "boardgateway.h"
#include "guigate.h"
#include "httpcommand.h"
#include "httpremote.h"
#include "httpwindowtarget.h"
#include "remotewindow.h"
#include "screenshotslots.h"
#include "Vmohttp.h"

#include <diravuzova.h>
#include <felmar.h>
#include <mcpreview.h>
#include <zedarezadu.h>
#include <zivereraz.h>

#include <QFile>
#include <QImage>
#include <QPixmap>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kSizeOnly = MCV_PREVIEW_SIZE_ONLY;
constexpr uint32_t kJpegFields = MCMD_VALID_VALUE | MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3 | MCMD_VALID_TEXT;
constexpr uint32_t kPreviewFields = MCMD_VALID_EXTRA1 | MCMD_VALID_VALUE | MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3;
constexpr uint32_t kPreviewWithPicture = kPreviewFields | MCMD_VALID_TEXT;
constexpr uint32_t kNoPictureSize = MCV_PREVIEW_NO_PICTURE_SIZE;
constexpr int kReplyRoom = 64;
constexpr int kJpegQuality = 50;
constexpr int kMaxJpegHeight = 2160;
constexpr int kMaxJpegWidth = 4096;

// Room for payload behind the block's head, as its size field tells.
uint32_t payloadRoom(const MEDIACMD *cmd)
{
    // A block no larger than its head has room 0; without this test the unsigned subtraction would
    // wrap round to nearly 4 GiB.
    return cmd->size > MEDIACMD_HEAD_BYTES ? cmd->size - MEDIACMD_HEAD_BYTES : 0;
}

} // namespace

// Lets dispatch carry out the request and hands its reply over in KVAlloc memory. The result tells
// the caller what reply points to: a text of that length, or a VmoReplyStream for kStream. For
// kNoCommand and kBusy reply is not set.
unsigned int HttpRemote::httpCallback(char *request, char *&reply)
{
    HttpWindowTarget target(m_window, m_gate, *this);
    QByteArray text;
    std::unique_ptr<http::ReplyStream> stream;
    const unsigned int result = http::dispatch(request, target, text, stream);
    if (result == http::kNoCommand || result == http::kBusy)
        return result;
    if (result == http::kStream) {
        static_assert(http::kStream == kVmoHttpStream, "one code for a streamed reply");
        auto *handle = static_cast<VmoReplyStream *>(KVAlloc(sizeof(VmoReplyStream)));
        if (!handle)
            return http::kBusy;
        // The stream leaves the unique_ptr only once the handle exists, so a failed allocation
        // above still destroys the stream and closes its file. From here on the handle's release
        // has to be called to delete it.
        handle->context = stream.release();
        handle->read = [](void *context, char *buffer, std::size_t room) -> long {
            return long(static_cast<http::ReplyStream *>(context)->read(buffer, room));
        };
        handle->release = [](void *context) { delete static_cast<http::ReplyStream *>(context); };
        reply = reinterpret_cast<char *>(handle);
        return result;
    }
    // The copy leaves the extra 64 bytes untouched: a reply of 100 characters gets 164 bytes, and
    // an empty one still gets a buffer.
    char *buffer = static_cast<char *>(KVAlloc(static_cast<std::size_t>(text.size()) + kReplyRoom));
    if (!buffer)
        return http::kBusy;
    std::memcpy(buffer, text.constData(), static_cast<std::size_t>(text.size()));
    reply = buffer; // KVAlloc zero-fills: the text ends in a NUL
    return result;
}

// Answers a preview request on the calling thread from the stored picture; every other command,
// and a preview while there is no scope view, goes to SetMode on the GUI thread. The block is both
// input and output: its size field is the room on entry and the used length on return.
unsigned int HttpRemote::mcmdhttpSetMode(void *, MEDIACMD *cmd)
{
    if (!cmd)
        return 0xFFFFFFFFu;
    if (g_dChanInt == 0)
        return cmd->size;
    // The board channel belongs to the GUI thread.
    auto passOn = [this, cmd]() -> unsigned int {
        // The work writes to this frame and to the caller's block by reference, so it must not run
        // after runOnGui has returned. A SetMode result of -1 becomes 0xFFFFFFFF in the cast, the
        // same answer as for a call that did not run.
        int64_t result = -1;
        if (!runOnGui(m_gate, [cmd, &result] { result = SetMode(cmd); }, QDeadlineTimer(kRemoteGuiWaitMs)))
            return 0xFFFFFFFFu;
        return static_cast<unsigned int>(result);
    };
    if (cmd->command != MCMD_GET_VALUE || cmd->valueId != MCV_PREVIEW || !m_window.hasScopeView())
        return passOn();

    // Slots 1 to 6 are taken as they are; anything else, such as -1 or 7, means slot 0.
    const int slot = cmd->extra1 >= 1 && cmd->extra1 <= 6 ? cmd->extra1 : 0;
    // A copy taken under the slots' lock: the GUI thread may replace the
    // picture meanwhile.
    const ScreenShotSlot shot = screenShotSlots().read(slot);
    // A size question gets the picture's measures but no pixels. The block still goes on to
    // SetMode with these fields filled in, and no shot is signalled.
    if (cmd->validMask & kSizeOnly) {
        cmd->extra1 = static_cast<int32_t>(shot.g_pScreenShotSize);
        cmd->value = static_cast<int32_t>(shot.g_pScreenShotLastMs);
        cmd->value2 = shot.g_pScreenShotWidth;
        cmd->value3 = shot.g_pScreenShotHeight;
        cmd->validMask |= kPreviewFields;
        return passOn();
    }

    unsigned int result;
    const uint32_t bytes = static_cast<uint32_t>(shot.g_pScreenShot.size());
    if (bytes == 0) {
        // The size field carries a marker here, not a length. Only slot 0 also sets value to -1,
        // which makes the result 0xFFFFFFFF; the other slots return value as the caller sent it.
        cmd->size = kNoPictureSize;
        if (slot == 0)
            cmd->value = -1;
        result = static_cast<unsigned int>(cmd->value);
    } else if (payloadRoom(cmd) < bytes) {
        // Too little room: the block shrinks to its head, and the other fields stay as the caller
        // sent them.
        cmd->size = MEDIACMD_HEAD_BYTES;
        result = static_cast<unsigned int>(cmd->value);
    } else {
        cmd->extra1 = static_cast<int32_t>(bytes);
        cmd->value = static_cast<int32_t>(shot.g_pScreenShotLastMs);
        cmd->value2 = shot.g_pScreenShotWidth;
        cmd->value3 = shot.g_pScreenShotHeight;
        cmd->validMask |= kPreviewWithPicture;
        CopyMemoryFast(cmd->text, shot.g_pScreenShot.constData(), bytes);
        // Overwritten last, because until here the size field held the caller's room, which the
        // test above needed.
        cmd->size = MEDIACMD_HEAD_BYTES + bytes;
        result = static_cast<unsigned int>(cmd->value);
    }
    // Reached in all three cases, also when there was no picture or it did not fit.
    m_window.signalShot(slot == 0 ? -1 : slot);
    return result;
}

unsigned int qPixmapToMediaCmd(int, QPixmap *picture, MEDIACMD *cmd)
{
    if (!cmd)
        return 0;
    if (!picture) {
        cmd->size = kNoPictureSize;
        cmd->value = -1;
        return 0xFFFFFFFFu;
    }
    const int height = cmd->value2;
    const int width = cmd->value3;
    // Value 0 or a size out of range asks for the picture's own size instead of a JPEG: value2 = 0
    // is answered with the height and width, while 1080 by 1920 is encoded.
    if (cmd->value == 0 || height < 1 || height > kMaxJpegHeight || width < 1 || width > kMaxJpegWidth ||
        picture->isNull()) {
        cmd->value2 = picture->height();
        cmd->value3 = picture->width();
        return 0;
    }
    // scaled() ignores the aspect ratio by default, so the image has exactly the size told to the
    // encoder. RGB32 takes 4 bytes a pixel, so the rows follow each other without padding.
    const QImage image =
        picture->toImage().scaled(width, height).convertToFormat(QImage::Format_RGB32);
    // The encoder is not told how large this buffer is, so it gets 3 bytes a pixel: 1920 x 1080
    // makes 6,220,800 bytes.
    std::vector<uint8_t> jpeg(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    const uint32_t length = kvscale_jpeg(image.constBits(), jpeg.data(), width, height, KVSCALE_BGRX32, kJpegQuality);
    // The block takes the picture only when it fits within its size.
    if (length == 0 || length > payloadRoom(cmd))
        return 0;
    std::memcpy(cmd->text, jpeg.data(), length);
    cmd->validMask |= kJpegFields;
    cmd->size = MEDIACMD_HEAD_BYTES + length;
    return length;
}

unsigned int qPixmapToMediaCmd(QImage *image, MEDIACMD *cmd)
{
    if (!image || !cmd)
        return 0;
    // Compared in 64 bits, so that a huge image is not cut to a small number. Unlike the JPEG
    // form, this one leaves size and validMask alone.
    const qsizetype bytes = image->sizeInBytes();
    if (bytes <= 0 || static_cast<uint64_t>(bytes) > payloadRoom(cmd))
        return 0;
    CopyMemoryFast(cmd->text, image->constBits(), static_cast<std::size_t>(bytes));
    return static_cast<unsigned int>(bytes);
}

QString eventFilesPath()
{
    char folder[KVOS_MAX_PATH] = {};
    if (kvOSGetHTTPDDir(folder) != 0 || folder[0] == '\0')
        return {};
    // cleanPath folds a doubled separator: "/srv/www/" gives "/srv/www/events".
    return QDir::cleanPath(QFile::decodeName(folder) + QDir::separator() + QStringLiteral("events"));
}

QDir getEventFilesDir()
{
    // Without a web-server folder there is no event folder: never the
    // working directory, which an empty QDir would name.
    const QString path = eventFilesPath();
    return path.isEmpty() ? QDir(QStringLiteral("/nonexistent-event-folder")) : QDir(path);
}
