/*
 * Builds the picture of a requested frame by replaying the frames it depends on over one canvas
 * kept between calls. Compose picks where the replay starts. For each step m_decodeFrame has the
 * reader put a still WebP file into m_source, runs the codec, and lets the pixels land either in
 * the canvas directly or in m_target, from where m_paste clips and blends them. m_shown and
 * m_disposePending record what the canvas currently holds, so whatever changes the canvas outside
 * a replay must reset them too. Open has to succeed before Compose can work, and Close returns the
 * object to its unopened state.
 */
#include "webpcompositor.h"

#include "webperrors.h"
#include "webpheaders.h"
#include "kvxlog.h"

#include <triska.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Spare bytes added to both frame buffers. Open checks that adding them to the record size stays
// within 32 bits.
constexpr uint32_t kFrameSlack = 4096;
constexpr char kOwner[] = "kvx_webp";
constexpr uint32_t kFileType = 235;
constexpr uint32_t kStreamVids = 0x73646976;

uint8_t channel(uint32_t pixel, int shift)
{
    return uint8_t(pixel >> shift);
}

// Source over destination for a source alpha between 1 and 254, neither
// premultiplied, in the integer arithmetic of the WebP library's animation
// decoder, so that composed frames equal the frames every decoder built on
// it shows.
uint32_t mixPixel(uint32_t source, uint32_t destination)
{
    // Example for one channel: source 200 at alpha 128 over destination 100 at alpha 255 gives a
    // destination factor of 127, alpha 255 and scale 65793; mixed is 38300 and the result 150. The
    // sum of source alpha and factor stays at or below 255, so mixed * scale is at most 255 << 24
    // and fits in 32 bits.
    const uint32_t sourceAlpha = source >> 24;
    const uint32_t destinationAlpha = destination >> 24;
    const uint32_t destinationFactor = (destinationAlpha * (256 - sourceAlpha)) >> 8;
    const uint32_t alpha = sourceAlpha + destinationFactor;
    const uint32_t scale = (1u << 24) / alpha;
    uint32_t result = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t mixed =
            channel(source, shift) * sourceAlpha + channel(destination, shift) * destinationFactor;
        result |= ((mixed * scale) >> 24) << shift;
    }
    return result;
}

// An opaque source pixel replaces the canvas pixel, a clear one leaves it.
inline uint32_t blendPixel(uint32_t source, uint32_t destination)
{
    // Both early returns matter beyond speed: with source and destination alpha both 0, mixPixel
    // would divide by zero.
    const uint32_t sourceAlpha = source >> 24;
    if (sourceAlpha == 0xFF)
        return source;
    if (sourceAlpha == 0)
        return destination;
    return mixPixel(source, destination);
}

// Pixels tested together: a run of this many that are all opaque is copied
// whole, one that is all clear is skipped. The test is a few vector
// instructions once the compiler has unrolled it.
constexpr uint32_t kBlendRun = 16;

// Blends a row of pixels over the canvas. Most pixels of an animation frame
// are either opaque (changed) or fully transparent (unchanged), so the
// arithmetic is left to the runs that mix them.
void blendRow(const uint32_t *source, uint32_t *target, uint32_t columns)
{
    uint32_t column = 0;
    for (; column + kBlendRun <= columns; column += kBlendRun) {
        const uint32_t *run = source + column;
        // The AND keeps 0xFF in its top byte only if all 16 alphas are 0xFF, and the OR keeps 0
        // there only if all are 0. The colour bits are gathered too but shifted away in the tests.
        uint32_t opaque = 0xFFFFFFFF;
        uint32_t visible = 0;
        for (uint32_t i = 0; i < kBlendRun; ++i) {
            opaque &= run[i];
            visible |= run[i];
        }
        if (opaque >> 24 == 0xFF) {
            std::memcpy(target + column, run, kBlendRun * 4);
        } else if (visible >> 24 != 0) {
            for (uint32_t i = 0; i < kBlendRun; ++i)
                target[column + i] = blendPixel(run[i], target[column + i]);
        }
    }
    // The rest of a row that fills no whole run: of 37 columns, 32 go through the runs and 5
    // through here.
    for (; column < columns; ++column)
        target[column] = blendPixel(source[column], target[column]);
}

} // namespace

// Closes first, so an object can be reopened with another size. Each failure after the canvas
// allocation goes through Close again, which leaves no half-open state behind. largestRecordBytes
// sizes the buffer that receives every still, so it has to cover the largest one the reader will
// deliver.
uint32_t CWebPCompositor::Open(uint32_t width, uint32_t height, uint32_t backgroundColour,
                               uint32_t largestRecordBytes)
{
    Close();
    if (width == 0 || height == 0 || width > kWebPMaxSide || height > kWebPMaxSide)
        return kWebPBadArgument;
    if (largestRecordBytes > UINT32_MAX - kFrameSlack)
        return kWebPNoFrameMemory;
    m_width = width;
    m_height = height;
    m_background = backgroundColour;
    // The side limits checked above keep this product within 32 bits.
    m_canvasBytes = width * height * 4;
    m_canvas.reset(new (std::nothrow) uint32_t[size_t(width) * height]);
    if (!m_canvas) {
        Close();
        return kWebPNoMemory;
    }
    if (DFrameMemTrace(TRISKA_ALLOCATE | TRISKA_WITH_BUFFER, largestRecordBytes + kFrameSlack,
                       DFRAME_SHORT_BYTES, &m_source, kOwner, __LINE__) != 0 || !m_source ||
        DFrameMemTrace(TRISKA_ALLOCATE | TRISKA_WITH_BUFFER, m_canvasBytes + kFrameSlack,
                       DFRAME_SHORT_BYTES, &m_target, kOwner, __LINE__) != 0 || !m_target) {
        Close();
        return kWebPNoFrameMemory;
    }
    m_codec = kvcodecOpen(KVCODEC_DECODE, KVCODEC_FOURCC_WEBP, 0, kFileType);
    if (!m_codec) {
        kvxLog(KvxLevel::Warning, "Unable to open a WebP decoder");
        Close();
        return kWebPOpenFailed;
    }
    // Top-down rows: the canvas's own order, so frames can land in it as
    // they are decoded.
    codecSetColorSpace(m_codec, KVCODEC_COLOR_BGRA_TOP_DOWN);

    // Kept as a template: m_decodeFrame copies it and puts in the size of the frame at hand before
    // giving it to the codec.
    m_format = HKXVIDEO{};
    m_format.headerSize = 40;
    m_format.width = int32_t(width);
    m_format.height = int32_t(height);
    m_format.planes = 1;
    m_format.bitCount = 32;
    m_format.compression = KVCODEC_FOURCC_WEBP;
    m_format.imageSize = m_canvasBytes;
    m_format.streamType = kStreamVids;
    m_format.handler = KVCODEC_FOURCC_WEBP;
    m_format.scale = kWebPDefaultScale;
    m_format.rate = kWebPDefaultRate;
    m_format.bufferSize = (height + height / 4) * width * 4;
    m_format.quality = 0xFFFFFFFF;
    m_format.frameRight = int32_t(width);
    m_format.frameBottom = int32_t(height);
    m_format.lineStride = int32_t(width * 4);
    // Zero matches no real frame size, so the first frame decoded configures the codec.
    m_decoderWidth = m_decoderHeight = 0;
    Reset();
    return kWebPOk;
}

// Also runs at the start of Open, on its failures and from the destructor, so it must cope with
// members that were never set. Dropping the canvas is what makes a later Compose return
// kWebPNotReady.
uint32_t CWebPCompositor::Close()
{
    kvcodecClose(m_codec);
    m_codec = nullptr;
    DFrameMemTrace(TRISKA_RELEASE, 0, 0, &m_source, kOwner, __LINE__);
    DFrameMemTrace(TRISKA_RELEASE, 0, 0, &m_target, kOwner, __LINE__);
    m_canvas.reset();
    m_width = m_height = m_canvasBytes = 0;
    m_forget();
    return kWebPOk;
}

void CWebPCompositor::Reset()
{
    m_clearCanvas();
    m_forget();
}

// Leaves the pixels alone and only drops what is known about them. The next Compose then has to
// start at a sync point, and a disposal left over from the old position is not applied to the new
// one.
void CWebPCompositor::m_forget()
{
    m_shown = kNoFrame;
    m_disposePending = false;
}

void CWebPCompositor::m_clearCanvas()
{
    if (m_canvas)
        std::fill_n(m_canvas.get(), size_t(m_width) * m_height, m_background);
}

bool CWebPCompositor::m_coversCanvas(const WEBPFRAME &frame) const
{
    return frame.x == 0 && frame.y == 0 && frame.width >= m_width && frame.height >= m_height;
}

void CWebPCompositor::m_fillRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                 uint32_t colour)
{
    // The offsets are checked before the subtractions below, which would wrap otherwise. On a
    // canvas 100 wide, a rectangle 30 wide at x 90 is cut to 10 columns.
    if (!m_canvas || x >= m_width || y >= m_height)
        return;
    const uint32_t columns = std::min(width, m_width - x);
    const uint32_t rows = std::min(height, m_height - y);
    for (uint32_t row = 0; row < rows; ++row)
        std::fill_n(m_canvas.get() + size_t(y + row) * m_width + x, columns, colour);
}

// A key frame lies on a cleared canvas: its pixels are taken as they are.
bool CWebPCompositor::m_blends(const WEBPFRAME &frame)
{
    return !frame.noBlend && frame.hasAlpha && !frame.keyFrame;
}

void CWebPCompositor::m_paste(const WEBPFRAME *frame, const uint8_t *pixels, uint32_t rowBytes)
{
    if (!m_canvas || !frame || !pixels || frame->x >= m_width || frame->y >= m_height)
        return;
    const uint32_t rows = std::min(frame->height, m_height - frame->y);
    const uint32_t columns = std::min(frame->width, m_width - frame->x);
    const bool blend = m_blends(*frame);
    for (uint32_t i = 0; i < rows; ++i) {
        // Source rows advance by the frame's full row size even when fewer columns are drawn, so
        // clipping at the right edge does not skew the picture.
        const uint8_t *source = pixels + size_t(i) * rowBytes;
        uint32_t *target = m_canvas.get() + size_t(frame->y + i) * m_width + frame->x;
        if (blend)
            blendRow(reinterpret_cast<const uint32_t *>(source), target, columns);
        else
            std::memcpy(target, source, size_t(columns) * 4);
    }
}

uint32_t CWebPCompositor::m_decodeFrame(CWebPReader &reader, uint32_t index,
                                        const WEBPFRAME *frame)
{
    if (!m_codec || !m_source || !m_target || !frame)
        return kWebPNotReady;
    if (!m_source->buffer)
        return kWebPReadNullBuffer;
    uint32_t stillBytes = 0;
    // The reader gets the buffer's real capacity as its limit; the length it reports becomes the
    // input size for the codec.
    const uint32_t read =
        reader.ReadStill(index, m_source->buffer, m_source->bufferSize, &stillBytes);
    if (read != kWebPOk)
        return read;
    m_source->dataSize = stillBytes;
    // Cleared so that a codec call that reports success without output is noticed by the zero test
    // after it.
    m_target->dataSize = 0;

    // The codec is set up again only when the frame size changes, as frames of one animation may
    // differ in size.
    if (frame->width != m_decoderWidth || frame->height != m_decoderHeight) {
        HKXVIDEO format = m_format;
        format.width = int32_t(frame->width);
        format.height = int32_t(frame->height);
        format.imageSize = frame->width * frame->height * 4;
        format.bufferSize = format.imageSize;
        const uint32_t formatBytes = HKXVIDEO_BYTES;
        codecSetPrivateData(m_codec, &format, &formatBytes);
        codecSetItem(m_codec, KVCODEC_ITEM_WIDTH, frame->width);
        codecSetItem(m_codec, KVCODEC_ITEM_HEIGHT, frame->height);
        m_decoderWidth = frame->width;
        m_decoderHeight = frame->height;
    }
    // Direct decoding needs rows exactly as wide as the canvas and a frame that ends inside it,
    // since nothing clips the decoder's output. On a 640x360 canvas, a 640x100 frame at y 200
    // qualifies: 100 rows fit in the 160 left, and the view starts 128000 pixels in and spans
    // 256000 bytes.
    const bool direct = !m_blends(*frame) && frame->x == 0 && frame->width == m_width &&
                        frame->y < m_height && frame->height <= m_height - frame->y;
    DFRAME *target = m_target;
    if (direct) {
        m_canvasView.buffer = reinterpret_cast<uint8_t *>(m_canvas.get() + size_t(frame->y) * m_width);
        m_canvasView.bufferSize = frame->height * m_width * 4;
        m_canvasView.dataSize = 0;
        target = &m_canvasView;
    }
    uint32_t decoded = 0;
    const uint32_t result = codecConvert(m_codec, m_source, target, &decoded);
    if (result != 0) {
        kvxLog(KvxLevel::Warning, "WebP frame decode failed");
        return result;
    }
    if (target->dataSize == 0) {
        kvxLog(KvxLevel::Warning, "WebP frame decode failed");
        return kWebPReadFailed;
    }
    // Worked out in 64 bits. m_paste reads whole rows without knowing how much was decoded, so a
    // short output has to stop here.
    if (uint64_t(target->dataSize) < uint64_t(frame->width) * 4 * frame->height) {
        kvxLog(KvxLevel::Warning, "WebP decoder returned less data than the frame rectangle needs");
        return kWebPBadFormat;
    }
    if (!direct)
        m_paste(frame, m_target->buffer, frame->width * 4);
    return kWebPOk;
}

uint32_t CWebPCompositor::Compose(CWebPReader &reader, uint32_t n)
{
    if (!m_canvas)
        return kWebPNotReady;
    if (n >= reader.frameCount())
        return kWebPReadBadFrame;
    // The canvas already holds this frame. A pending disposal stays pending, because it belongs to
    // the drawing of the next frame.
    if (n == m_shown)
        return kWebPOk;

    // Going on from the frame shown needs no replay; a key frame after it
    // makes the frames between them unnecessary.
    const uint32_t sync = reader.FindSyncPoint(n);
    // With frame 10 shown and 15 wanted, a sync point at 0 continues at 11, while one at 12 starts
    // there and skips 11. Going back to 5 starts at the sync point of 5.
    uint32_t start;
    if (m_shown != kNoFrame && m_shown < n && sync <= m_shown) {
        start = m_shown + 1;
    } else {
        start = sync;
        // A frame that paints every pixel needs no cleared canvas below it.
        const WEBPFRAME *first = reader.Frame(start);
        if (first && m_coversCanvas(*first) && !m_blends(*first))
            m_forget();
        else
            Reset();
        if (n - start > kLongReplay)
            kvxLog(KvxLevel::Caution, "WebP seek is replaying a long run of frames - the file has no key frames");
    }
    for (uint32_t k = start; k <= n; ++k) {
        const WEBPFRAME *frame = reader.Frame(k);
        // The previous frame's rectangle has to be cleared before the new frame is drawn, or the
        // new frame would blend over pixels that should be gone.
        if (m_disposePending) {
            m_fillRect(m_dispose.x, m_dispose.y, m_dispose.width, m_dispose.height, m_background);
            m_disposePending = false;
        }
        // The first frame is exempt: when the replay begins at a sync point, Reset has already
        // cleared the canvas unless that frame overwrites all of it.
        if (frame && frame->keyFrame && k != start && !m_coversCanvas(*frame))
            m_clearCanvas();
        const uint32_t result = m_decodeFrame(reader, k, frame);
        if (result != kWebPOk) {
            // The canvas may now hold part of a replay or a partly decoded picture, so the next
            // call must not continue from it.
            m_shown = kNoFrame;
            return result;
        }
        // frame is not null here, because m_decodeFrame fails on a null one. The rectangle is
        // stored unclipped; m_fillRect clips it when it is used.
        if (frame->dispose) {
            m_dispose = Rect{frame->x, frame->y, frame->width, frame->height};
            m_disposePending = true;
        }
        m_shown = k;
    }
    return kWebPOk;
}
