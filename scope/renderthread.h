#pragma once

// The scope view's render state: the drawing library's draw object with the
// canvas it draws into, attached to the board layer, and one draw record per
// panel, sent to the board whenever a panel's type, flags, intensity,
// quality, graticule brightness or rectangle changes.
//
// It derives from QThread but is never started: every operation runs on the
// caller's thread, the GUI thread. The mutex guards the draw object pointer,
// the canvas buffers and the frozen and stop flags; the pointer changes only
// by interlocked exchange or while the object is held (qtKVPixelLock), so the
// drawing library never draws into a canvas being replaced.

#include <mediacmd.h>

#include <QImage>
#include <QMutex>
#include <QSize>
#include <QThread>

#include <array>
#include <cstdint>

struct KVDraw;

struct PanelDrawRecord {
    uint32_t type = 0;
    uint32_t flags = 0;
    uint32_t intensity = 0;
    uint32_t quality = 0;
    uint32_t gratBrightness = 50;
    int32_t x = 0, y = 0, w = 100, h = 100;
    int32_t column = 0, row = 0;
    uint8_t picture = 0;
};

// The 44-byte bitmap header that describes the canvas.
struct CanvasDescription {
    uint32_t headerSize = 44;
    int32_t width = 720;
    int32_t height = 480;   // negative: rows top-down
    uint32_t planes = 1;
    uint32_t bitCount = 32;
    uint32_t compression = 0;
    uint32_t imageSize = 720 * 480 * 4;
    uint32_t reserved[4] = {};
};
static_assert(sizeof(CanvasDescription) == 44, "canvas description is 44 bytes");

class RenderThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kPanels = 6;

    explicit RenderThread(QObject *parent);
    ~RenderThread() override;

    void startKVDraw(QSize size);
    void sizeKVDraw(QSize size);
    void endKVDraw(void *draw);
    void disableKVDraw();

    void setKVDraw(int panel, unsigned int type);
    void setKVDraw(unsigned int type);
    unsigned int setQuality(int panel, unsigned int quality);
    unsigned int setIntensity(int panel, unsigned int intensity);
    unsigned int setGratBrightness(int panel, unsigned int brightness);
    void setKVDrawFlags(int panel, unsigned int flags);
    void setKVDrawFlags(unsigned int flags);
    void setKVDrawRect(int panel, int x, int y, int w, int h, bool send);
    unsigned int getKVDraw(int panel);
    unsigned int getKVDrawFlags(int panel) { return getKVDraw(panel); }

    void setDisplayCount(long count) { m_displayCount = count; }
    void setIsCentered(bool centered) { m_centered = centered; }
    void setConnected(bool connected) { m_connected = connected; }
    bool isConnected() const { return m_connected; }
    void freeze();
    void thaw();
    bool isFrozen();

    int xDim() const { return m_canvas.width; }
    int yDim() const { return m_canvas.height < 0 ? -m_canvas.height : m_canvas.height; }
    int bufferSize(int width, int height) const;
    int pictureOffset(unsigned int *a, unsigned int *b);

    int reset(unsigned int cmdType);
    void resetKVDraw();
    void resetKVDraw(unsigned int dwDisableAjaKona, unsigned int dwDisableAjaNtv4,
                     unsigned int dwDisableAVDirectShow, unsigned int dwDisableBlueFish444,
                     unsigned int dwDisableDecklink, unsigned int dwDisableUltrascope,
                     unsigned int dwDisableMatrox, unsigned int dwDisableMtxUnc,
                     unsigned int dwDisableIPVideo, unsigned int dwDisableAVNDI,
                     unsigned int dwDisableAVLinux, unsigned int dwDisableScreenCap,
                     unsigned int dwDisableAVShMem, unsigned int dwDisableAVMediafile,
                     unsigned int dwForceAjaKonaSlave, unsigned int dwDisableStreamClass,
                     unsigned int dwDisableDekTec, unsigned int dwDisableMatroxFabric,
                     unsigned int dwDisableMagewell, unsigned int dwDisableAVMXL,
                     unsigned int dwDisableDeltaCast);
    void closing();

    // State the view and the tests read.
    const PanelDrawRecord &record(int panel) const { return m_records[size_t(panel)]; }
    PanelDrawRecord &record(int panel) { return m_records[size_t(panel)]; }
    uint32_t singleType() const { return m_singleType; }
    uint32_t singleFlags() const { return m_singleFlags; }
    uint32_t singleIntensity() const { return m_singleIntensity; }
    void setSingleValues(uint32_t intensity, uint32_t quality, uint32_t brightness);
    KVDraw *drawObject() const { return m_draw; }
    QSize canvasSize() const { return m_canvasSize; }
    bool isBusy() const { return m_busy; }
    long displayCount() const { return m_displayCount; }

signals:
    void renderedImage(QImage const &image);
    void renderedImage(const uchar *bits, QSize size);
    void ensureVideo(bool refresh);
    void noSignal();
    void refreshVideo();
    void clearBuffer();

private:
    void sendRecord(int panel);
    void releaseDraw(const char *operation);
    void reopenChannel(uint32_t flags, const QByteArray &name, bool nullName);
    void sendStartValues(bool modeWord);
    void reattachDraw();
    void allocateCanvas();

    bool m_stop = false;
    bool m_busy = false;
    bool m_connected = false;
    bool m_centered = false;
    long m_displayCount = 1;
    MEDIACMD m_cmd{};
    CanvasDescription m_canvas;
    KVDraw *m_draw = nullptr;
    uint8_t *m_canvasBytes = nullptr;
    uint8_t *m_copyBytes = nullptr;
    QSize m_canvasSize{-1, -1};
    bool m_frozen = false;
    QMutex m_mutex;
    std::array<PanelDrawRecord, kPanels> m_records;
    uint32_t m_singleType = 2, m_singleFlags = 0, m_singleIntensity = 10;
    uint32_t m_singleQuality = 100, m_singleBrightness = 50;
};
