/*
 * Keeps one draw object of the drawing library, with its canvas, attached to the board, and sends
 * the board a panel's whole draw record after its values change. startKVDraw() makes or reattaches
 * the object, sizeKVDraw() swaps the canvas under it, and releaseDraw() takes it away for the two
 * resets and for closing(). The panel setters write into m_records and then go through
 * setKVDraw(), which sends the record. m_mutex is not recursive, so nothing called while it is
 * held may lock it again; that decides where the locked blocks below end.
 */
#include "renderthread.h"

#include "appglobals.h"
#include "boardgateway.h"
#include "boardopen.h"
#include "channelrecords.h"
#include "locktrace.h"
#include "mediacmdblock.h"
#include "settingsvmo.h"
#include "vidsignal.h"

#include <drawflags.h>
#include <dudureziz.h>
#include <felmar.h>
#include <zivereraz.h>

#include <QMutexLocker>

#include <thread>

namespace {

// Spare bytes behind the image in both buffers; bufferSize() adds the same amount. A 1280 x 720
// canvas has 1280 * 720 * 4 = 3686400 bytes of image and takes 3694592 in all.
constexpr uint32_t kCanvasSlack = 8192;
constexpr uint32_t kDrawObjectMask = MCMD_MASK_VALUES | MCMD_VALID_EXTRA1;
constexpr int32_t kQualityWord = 0x10001000;
constexpr int32_t kPanelExtra1 = 500;
constexpr uint32_t kValueMask = MCMD_MASK_VALUE;
constexpr auto kReopenPause = std::chrono::milliseconds(100);
const char kAvHalKey[] = "HKX\\Advanced\\AvHAL";
char kLockSource[] = "scope/scopeview";

// The member block zeroed, with tag, size and the given words.
void writeSwitch(const char *name, uint32_t value)
{
    kvCFGValueDword(KVCFG_SHARED, kAvHalKey, name, &value, 1);
}

KVDraw *exchangeDraw(KVDraw **slot, KVDraw *value)
{
    return static_cast<KVDraw *>(kvOSInterlockedExchangePointer(reinterpret_cast<void **>(slot), value));
}

} // namespace

RenderThread::RenderThread(QObject *parent)
    : QThread(parent)
{
    exchangeDraw(&m_draw, nullptr);
    // Panel 0 starts as the picture view; the other panels keep type 0 until setKVDraw() gives
    // them one.
    m_records[0].type = DT_PICTURE_VIEW;
    m_records[0].picture = 1;
}

RenderThread::~RenderThread()
{
    // The object goes before the canvas bytes it draws into. After closing() there is no object
    // left and just the buffers are freed.
    if (m_draw)
        qtReleaseDraw(m_draw);
    delete[] m_canvasBytes;
    delete[] m_copyBytes;
}

// Replaces both buffers with zeroed ones. The size comes from m_canvas.imageSize, so that must be
// set first, and the caller holds the mutex. The old bytes are gone afterwards: a draw object that
// still points at them needs qtKVPixelSetCanvas() before it draws again.
void RenderThread::allocateCanvas()
{
    delete[] m_canvasBytes;
    delete[] m_copyBytes;
    m_canvasBytes = new uint8_t[m_canvas.imageSize + kCanvasSlack]();
    m_copyBytes = new uint8_t[m_canvas.imageSize + kCanvasSlack]();
}

// Makes the draw object when there is none, then points it at the canvas and attaches it to the
// board. With an object present the size given does not change the canvas; sizeKVDraw() does that
// first. An empty size is just recorded.
void RenderThread::startKVDraw(QSize size)
{
    m_busy = true;
    if (size.width() <= 0 || size.height() <= 0) {
        m_canvasSize = size;
        m_busy = false;
        return;
    }
    if (!m_draw) {
        QMutexLocker lock(&m_mutex);
        m_canvas = CanvasDescription{};
        m_canvas.width = size.width();
        m_canvas.height = size.height();
        m_canvas.imageSize = uint32_t(size.width()) * uint32_t(size.height()) * 4;
        allocateCanvas();
        exchangeDraw(&m_draw, qtGetDraw(1, size.width(), size.height(), size.width() * 4, m_canvasBytes));
        // Negated after the library was given the positive height; yDim() takes the sign off
        // again.
        m_canvas.height = -m_canvas.height;
        if (!m_draw) {
            m_canvasSize = size;
            m_busy = false;
            return;
        }
    }
    {
        QMutexLocker lock(&m_mutex);
        qtKVPixelSetCanvas(m_draw, m_canvasBytes, yDim(), m_canvas.width, m_canvas.width * 4);
        m_cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_DRAW_OBJECT, kDrawObjectMask);
        // The command carries 32-bit words, so the pointer is split: 0x00007F1234567890 goes out
        // as value 0x34567890 and extra1 0x00007F12.
        const auto address = uint64_t(reinterpret_cast<uintptr_t>(m_draw));
        m_cmd.value = int32_t(uint32_t(address));
        m_cmd.extra1 = int32_t(uint32_t(address >> 32));
        m_cmd.value2 = 1;
        m_cmd.value3 = 0;
        SetMode(&m_cmd);
    }
    m_canvasSize = size;
    m_busy = false;
}

// Detaches whatever object the board has: the argument is tested for null but not sent, so
// releaseDraw() can call this after m_draw is emptied. It takes no mutex, and m_busy stays set on
// return for the caller to clear.
void RenderThread::endKVDraw(void *draw)
{
    m_busy = true;
    if (!draw)
        return;
    // No draw object: address and flags all zero.
    m_cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_DRAW_OBJECT, kDrawObjectMask);
    m_cmd.value = m_cmd.value2 = m_cmd.value3 = 0;
    m_cmd.extra1 = 0;
    SetMode(&m_cmd);
}

void RenderThread::disableKVDraw()
{
    endKVDraw(m_draw);
    m_busy = false;
}

// Detaches the object, then takes one of three ways: without an object or with an empty size it
// records the size, for an unchanged size it reattaches, and otherwise it moves the same object to
// a new canvas.
void RenderThread::sizeKVDraw(QSize size)
{
    endKVDraw(m_draw);
    m_busy = true;
    if (!m_draw || size.width() <= 0 || size.height() <= 0) {
        m_canvasSize = size;
        m_busy = false;
        return;
    }
    if (size.width() == m_canvas.width && size.height() == yDim()) {
        startKVDraw(size);
        m_canvasSize = size;
        m_busy = false;
        return;
    }
    KVDraw *draw = m_draw;
    qtKVPixelLock(draw, -1);
    // The pointer leaves m_draw while the object is held; the local keeps the object for the
    // canvas swap.
    exchangeDraw(&m_draw, nullptr);
    qtKVPixelUnlock(draw);
    m_canvas.width = size.width();
    m_canvas.height = size.height();
    m_canvas.imageSize = uint32_t(size.width()) * uint32_t(size.height()) * m_canvas.bitCount / 8;
    {
        QMutexLocker lock(&m_mutex);
        // Emitted with the mutex held, so a directly connected slot that calls isFrozen() would
        // deadlock. The view connects it queued.
        emit clearBuffer();
        allocateCanvas();
        qtKVPixelSetCanvas(draw, m_canvasBytes, size.height(), size.width(), size.width() * 4);
    }
    // Back in place before startKVDraw(), which would otherwise make a second object.
    exchangeDraw(&m_draw, draw);
    startKVDraw(size);
    // The display count is whatever setDisplayCount() was given, hence the second bound.
    for (int i = 0; i < m_displayCount && i < kPanels; ++i)
        setKVDraw(i, m_records[size_t(i)].type);
    m_canvas.height = -m_canvas.height;
    m_canvasSize = size;
    m_busy = false;
}

// The way to the board for the panel setters. The type is stored and the whole record sent, even
// when nothing changed.
void RenderThread::setKVDraw(int panel, unsigned int type)
{
    if (panel < 0 || panel >= kPanels)
        return;
    m_busy = true;
    PanelDrawRecord &r = m_records[size_t(panel)];
    // The added flag is stored in the record, so it also goes out with later sends.
    // setKVDrawFlags() replaces the flags, but on a vector panel it ends here and the flag is
    // added again.
    r.type = type;
    if (type == DT_VECTOR)
        r.flags |= DF_LUMA_STICK_OFF;
    sendRecord(panel);
    m_busy = false;
}

// Sends two messages: the record with position and size packed in pairs, then quality and
// graticule brightness. The bit depth is asked from the board at each send.
void RenderThread::sendRecord(int panel)
{
    const PanelDrawRecord &r = m_records[size_t(panel)];
    board::PanelRecord record;
    record.panel = panel;
    record.type = r.type;
    record.flags = r.flags;
    record.intensity = r.intensity;
    record.extra1 = kPanelExtra1;
    record.origin = board::packPair(r.x, r.y);
    record.size = board::packPair(r.w, r.h);
    record.bitDepth = getBitCount();
    boardClient().panelRecord(record);
    boardClient().panelQuality(panel, r.quality, r.gratBrightness, kQualityWord);
}

void RenderThread::setKVDraw(unsigned int type)
{
    m_singleType = type;
    m_busy = true;
    // The single view's intensity is sent times ten: the initial 10 goes out as 100.
    boardClient().singleRecord(type, m_singleFlags, m_singleIntensity * 10, getBitCount());
    m_busy = false;
}

void RenderThread::setSingleValues(uint32_t intensity, uint32_t quality, uint32_t brightness)
{
    m_singleIntensity = intensity;
    m_singleQuality = quality;
    m_singleBrightness = brightness;
}

// Like the other panel setters, this indexes m_records before setKVDraw() checks the range, so the
// panel must be 0 to 5.
unsigned int RenderThread::setQuality(int panel, unsigned int quality)
{
    m_records[size_t(panel)].quality = quality;
    setKVDraw(panel, m_records[size_t(panel)].type);
    return m_records[size_t(panel)].quality;
}

unsigned int RenderThread::setIntensity(int panel, unsigned int intensity)
{
    m_records[size_t(panel)].intensity = intensity;
    setKVDraw(panel, m_records[size_t(panel)].type);
    return m_records[size_t(panel)].intensity;
}

unsigned int RenderThread::setGratBrightness(int panel, unsigned int brightness)
{
    m_records[size_t(panel)].gratBrightness = brightness;
    setKVDraw(panel, m_records[size_t(panel)].type);
    return m_records[size_t(panel)].gratBrightness;
}

void RenderThread::setKVDrawFlags(int panel, unsigned int flags)
{
    m_records[size_t(panel)].flags = flags;
    setKVDraw(panel, m_records[size_t(panel)].type);
}

void RenderThread::setKVDrawFlags(unsigned int flags)
{
    m_singleFlags = flags;
    setKVDraw(m_singleType);
}

void RenderThread::setKVDrawRect(int panel, int x, int y, int w, int h, bool send)
{
    PanelDrawRecord &r = m_records[size_t(panel)];
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    // Without send the rectangle is just stored and goes out with the panel's next record.
    if (send)
        setKVDraw(panel, r.type);
}

unsigned int RenderThread::getKVDraw(int panel)
{
    return boardClient().drawWord(panel).value_or(board::kNoDrawWord);
}

void RenderThread::freeze()
{
    QMutexLocker lock(&m_mutex);
    m_frozen = true;
}

void RenderThread::thaw()
{
    QMutexLocker lock(&m_mutex);
    m_frozen = false;
}

bool RenderThread::isFrozen()
{
    QMutexLocker lock(&m_mutex);
    return m_frozen;
}

int RenderThread::bufferSize(int width, int height) const
{
    // At 32 bits, 1920 x 1080 gives 8294400 + 8192 = 8302592. The product is formed in bits in
    // 32-bit unsigned arithmetic, so it holds for fewer than 2^27 pixels.
    return width * height * m_canvas.bitCount / 8 + int(kCanvasSlack);
}

int RenderThread::pictureOffset(unsigned int *a, unsigned int *b)
{
    MEDIACMD cmd = mediaCmdGet(MCV_ACTIVE_REGION, MCMD_VALID_VALUECMD);
    SetMode(&cmd);
    *a = uint32_t(cmd.extra1);
    *b = uint32_t(cmd.aux);
    return cmd.index;
}

// Returns the board's configuration switch. With MCMD_SET_VALUE a switch read as 1 is also written
// again as 1; with another value, or with MCMD_GET_VALUE, this is a plain read.
int RenderThread::reset(unsigned int cmdType)
{
    MEDIACMD cmd = mediaCmdGet(MCV_CONFIG_SWITCH, kValueMask);
    SetMode(&cmd);
    if (cmdType != MCMD_SET_VALUE || cmd.value != 1)
        return cmd.value;
    cmd.command = MCMD_SET_VALUE;
    cmd.validMask = kValueMask;
    cmd.value = 1;
    SetMode(&cmd);
    return cmd.value;
}

// Holds the draw object, takes it away, detaches it from the board and
// frees it. The caller holds the mutex.
void RenderThread::releaseDraw(const char *operation)
{
    KVDraw *draw = m_draw;
    if (!draw)
        return;
    qLockEvent(kLockSource, __LINE__, operation, "locking");
    qtKVPixelLock(draw, -1);
    exchangeDraw(&m_draw, nullptr);
    qtKVPixelUnlock(draw);
    qLockEvent(kLockSource, __LINE__, operation, "unlocking");
    // Passes the local, as m_draw is already null and a null argument would skip the detach.
    endKVDraw(draw);
    qtReleaseDraw(draw);
}

// The result replaces g_dChanInt; the resets take 0 as a failed open.
void RenderThread::reopenChannel(uint32_t flags, const QByteArray &name, bool nullName)
{
    g_dChanInt = avOpen(g_dwVidChan, g_dwAudChan, flags, nullName ? nullptr : name.constData(), 0, 0, 0);
}

void RenderThread::sendStartValues(bool modeWord)
{
    sendChannelStartValues(gdwFramesToDelayVideo, (modeWord ? kStartModeWord : 0u) | kStartVBlank);
}

// After a successful open: the channel's formats, a new draw object on a
// canvas of the video size, and the single view's record.
void RenderThread::reattachDraw()
{
    if (avChannels(&g_dChanInt, &g_dwVidChan, &g_dwAudChan, &g_dwInfChan) != 0)
        return;
    avGetInfo(&g_dChanInt, g_dwVidChan, AV_INFO_VIDEO, &m_channelVid);
    avGetInfo(&g_dChanInt, g_dwAudChan, AV_INFO_AUDIO, &m_channelAud);
    // The format's height can be negative, but a canvas needs a positive size: startKVDraw() makes
    // no object for a height of -1080.
    const QSize size(m_channelVid.width, m_channelVid.height < 0 ? -m_channelVid.height : m_channelVid.height);
    m_canvasSize = size;
    // releaseDraw() left m_draw null, so this makes a new object at the video size.
    startKVDraw(size);
    setKVDraw(m_singleType);
}

// Closes the channel, opens it again with the same board settings and restores the active region.
// The draw object is released before the channel closes. The caller's thread is blocked for the
// pause and the open.
void RenderThread::resetKVDraw()
{
    reset(MCMD_GET_VALUE);
    m_busy = true;
    std::this_thread::sleep_for(kReopenPause);
    {
        QMutexLocker lock(&m_mutex);
        // avClose() gets a copy, so the global already reads 0 while the old channel closes.
        uint64_t previous = g_dChanInt;
        releaseDraw("resetKVDraw()");
        reset(MCMD_SET_VALUE);
        g_dChanInt = 0;
        avClose(&previous);
        const BoardOpenArgs open = boardOpenArgs(BoardOpenCaller::Reopen, gdwBoard, gqstrNetworkAddress.toUtf8());
        reopenChannel(open.flags, open.name, open.nullName);
    }
    // Outside the locked block because reattachDraw() leads to startKVDraw(), which locks the
    // mutex itself.
    if (g_dChanInt) {
        sendStartValues(true);
        reattachDraw();
    }
    MEDIACMD cmd = mediaCmdGet(MCV_ACTIVE_LINES, kValueMask);
    SetMode(&cmd);
    const int32_t lines = cmd.value2;
    cmd.command = MCMD_GET_VALUE;
    cmd.validMask = kValueMask;
    cmd.valueId = MCV_ACTIVE_WIDTH;
    SetMode(&cmd);
    const int32_t width = cmd.value2;
    // A failed open answers -1 for both: keep the region we had.
    if (lines > 0 && width > 0) {
        const int top = int(vidSignalMinOffset());
        setActiveRegion(0, width, top, top + lines);
    }
    // Read back rather than reused: after a failed open this is the earlier region, and it is sent
    // all the same.
    const QRect region = getActiveRegion();
    cmd.command = MCMD_SET_VALUE;
    cmd.valueId = MCV_ACTIVE_REGION;
    cmd.validMask = MCMD_VALID_VALUECMD | MCMD_VALID_INDEX | MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3;
    cmd.extra2 = region.left();
    cmd.extra3 = region.right();
    cmd.value2 = region.top();
    cmd.value3 = region.bottom();
    SetMode(&cmd);
    m_busy = false;
}

// The reset that also stores board switches: they are written and the board selected between the
// close and the new open, so the open finds them in place.
void RenderThread::resetKVDraw(unsigned int, unsigned int, unsigned int, unsigned int, unsigned int,
                               unsigned int, unsigned int, unsigned int, unsigned int, unsigned int,
                               unsigned int, unsigned int, unsigned int, unsigned int dwDisableAVMediafile,
                               unsigned int, unsigned int dwDisableStreamClass, unsigned int, unsigned int,
                               unsigned int, unsigned int, unsigned int)
{
    reset(MCMD_GET_VALUE);
    m_busy = true;
    std::this_thread::sleep_for(kReopenPause);
    {
        QMutexLocker lock(&m_mutex);
        uint64_t previous = g_dChanInt;
        releaseDraw("resetKVDraw()");
        reset(MCMD_SET_VALUE);
        g_dChanInt = 0;
        if (previous)
            avClose(&previous);
        avSetActiveBoard(gdwBoard);
        writeSwitch("DisableAVMediafile", dwDisableAVMediafile);
        writeSwitch("DisableAVStream", dwDisableStreamClass);
        QSettingsVmo().setValue("board", gdwBoard);
        // Null for a board without such a switch; nothing is written then.
        if (const char *enable = boardOpenEnableSwitch(gdwBoard))
            writeSwitch(enable, 0);
        const BoardOpenArgs open =
            boardOpenArgs(BoardOpenCaller::ReopenWithSwitches, gdwBoard, gqstrNetworkAddress.toUtf8());
        reopenChannel(open.flags, open.name, open.nullName);
        kvCFGSave(KVCFG_SHARED, nullptr, 0);
        kvCFGClose(KVCFG_SHARED, 1);
    }
    if (g_dChanInt) {
        sendStartValues(false);
        reattachDraw();
    }
    // Unlike the plain reset, this sets the region to the whole frame, from the format
    // reattachDraw() has just read. If that failed, the earlier format is used.
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_ACTIVE_REGION, MCMD_MASK_VALUES | MCMD_VALID_INDEX);
    cmd.extra2 = 0;
    cmd.extra3 = m_channelVid.width;
    cmd.value2 = 0;
    cmd.value3 = m_channelVid.height;
    SetMode(&cmd);
    m_busy = false;
}

// wait() returns at once for a thread that was not started. The first block must end before
// releaseDraw() locks again, and a second call finds no object to release.
void RenderThread::closing()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_busy = true;
    }
    wait();
    QMutexLocker lock(&m_mutex);
    releaseDraw("closing()");
}
