// CWebPCompositor: frame n of an animated WebP as a complete picture.
//
// The model: a canvas of width x height pixels (B, G, R, A bytes, rows top
// to bottom) starts clear, in the background colour. Each ANMF frame is
// decoded and drawn at its offset, clipped to the canvas: copied when it
// replaces pixels (no blending, or no alpha) and alpha-blended over the
// canvas otherwise. A frame with the dispose flag stays visible until the
// next frame is drawn, which first clears that frame's rectangle to the
// background. A key frame is drawn on a cleared canvas without blending and
// needs no earlier frame, so a backward or long jump replays from the
// nearest key frame at or before the frame asked for; forward playback
// draws only the frames after the one shown. A frame that is copied and
// spans the canvas's width is decoded straight into the canvas.
//
// One thread uses an object at a time.
#ifndef WEBPCOMPOSITOR_H
#define WEBPCOMPOSITOR_H

#include "webpreader.h"

#include <hkxrecords.h>
#include <nektra.h>

#include <cstdint>
#include <memory>

class CWebPCompositor
{
public:
    static constexpr uint32_t kNoFrame = 0xFFFFFFFF;
    // A replay longer than this is logged: the file has too few key frames.
    static constexpr uint32_t kLongReplay = 600;

    CWebPCompositor() = default;
    ~CWebPCompositor() { Close(); }
    CWebPCompositor(const CWebPCompositor &) = delete;
    CWebPCompositor &operator=(const CWebPCompositor &) = delete;

    uint32_t Open(uint32_t width, uint32_t height, uint32_t backgroundColour,
                  uint32_t largestRecordBytes);
    uint32_t Compose(CWebPReader &reader, uint32_t frame);
    void Reset();
    uint32_t Close();

    const uint8_t *canvas() const { return reinterpret_cast<const uint8_t *>(m_canvas.get()); }
    uint32_t canvasBytes() const { return m_canvasBytes; }
    uint32_t shownFrame() const { return m_shown; }

private:
    struct Rect {
        uint32_t x = 0, y = 0, width = 0, height = 0;
    };

    uint32_t m_decodeFrame(CWebPReader &reader, uint32_t index, const WEBPFRAME *frame);
    void m_paste(const WEBPFRAME *frame, const uint8_t *pixels, uint32_t rowBytes);
    void m_fillRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t colour);
    void m_clearCanvas();
    void m_forget();
    static bool m_blends(const WEBPFRAME &frame);
    bool m_coversCanvas(const WEBPFRAME &frame) const;

    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_canvasBytes = 0;
    uint32_t m_background = 0;
    std::unique_ptr<uint32_t[]> m_canvas; // one word per pixel, B G R A in memory
    uint32_t m_shown = kNoFrame;
    bool m_disposePending = false;
    Rect m_dispose;
    KVCODEC m_codec = nullptr;
    DFRAME *m_source = nullptr;
    DFRAME *m_target = nullptr;
    DFRAME m_canvasView{}; // rows of the canvas as a decode target
    HKXVIDEO m_format{};
    uint32_t m_decoderWidth = 0;
    uint32_t m_decoderHeight = 0;
};

#endif
