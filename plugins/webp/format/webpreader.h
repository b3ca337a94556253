// CWebPReader: a WebP clip on disk as a table of frames read one by one.
//
// Three kinds of clip open: an animation (mode 1, a "VP8X" file with more
// than one ANMF frame, whose frames are stored ANMF chunks), a single still
// (mode 2) and a still stream (mode 3: complete WebP stills back to back in
// segment files "<base>_frames_<n><ext>", listed by an optional index file
// "<base>.dat" of u32 record sizes with 0 closing each segment). The reader
// only reads; one thread uses an object at a time.
#ifndef WEBPREADER_H
#define WEBPREADER_H

#include "webpfile.h"
#include "kvxwindow.h"

#include <cstdint>
#include <string>
#include <vector>

struct tagWEBPFRAME {
    uint32_t segment = 0;
    uint64_t offset = 0;    // of the stored bytes within the segment
    uint32_t size = 0;      // stored bytes
    uint32_t kind = 0;      // kWebPRecord or kWebPAnmfChunks
    uint32_t x = 0, y = 0;  // position on the canvas (ANMF only)
    uint32_t width = 0, height = 0;
    uint32_t duration = 0;  // milliseconds (ANMF only)
    uint64_t startTime = 0; // milliseconds: sum of the earlier durations
    uint8_t noBlend = 0;    // the frame replaces the canvas pixels
    uint8_t dispose = 0;    // its rectangle is cleared before the next frame
    uint8_t hasAlpha = 0;   // an "ALPH" chunk or a lossless bitstream with alpha
    uint8_t keyFrame = 0;   // drawn on a cleared canvas, needing no earlier frame
};
using WEBPFRAME = tagWEBPFRAME;

enum WebPFrameKind : uint32_t {
    kWebPRecord = 0,     // a complete RIFF WebP record
    kWebPAnmfChunks = 1  // the chunks of an ANMF frame; a still header goes in front
};

enum WebPReaderMode : uint32_t {
    kWebPClosed = 0,
    kWebPAnimation = 1,
    kWebPSingleStill = 2,
    kWebPStillStream = 3
};

class CWebPReader
{
public:
    CWebPReader() = default;
    ~CWebPReader() { Close(); }
    CWebPReader(const CWebPReader &) = delete;
    CWebPReader &operator=(const CWebPReader &) = delete;

    uint32_t Open(const char *path);
    uint32_t Close();
    // One frame as a complete WebP still; *bytes receives its length.
    uint32_t ReadStill(uint32_t frame, uint8_t *buffer, uint32_t bufferSize, uint32_t *bytes);
    // The nearest key frame at or before frame (0 when there is none).
    uint32_t FindSyncPoint(uint32_t frame) const;
    const WEBPFRAME *Frame(uint32_t index) const;
    const char *SegmentPath(uint32_t index) const;

    uint32_t mode() const { return m_mode; }
    uint32_t frameCount() const { return uint32_t(m_frames.size()); }
    uint32_t canvasWidth() const { return m_canvasWidth; }
    uint32_t canvasHeight() const { return m_canvasHeight; }
    uint32_t backgroundColour() const { return m_backgroundColour; }
    uint32_t loopCount() const { return m_loopCount; }
    uint32_t vp8xFlags() const { return m_vp8xFlags; }
    uint64_t totalDurationMs() const { return m_totalDuration; }
    uint32_t scale() const { return m_scale; }
    uint32_t rate() const { return m_rate; }
    uint32_t largestRecordBytes() const { return m_largestRecord; }
    bool needsCompose() const { return m_needsCompose; }
    const std::string &indexPath() const { return m_indexPath; }
    uint32_t segmentCount() const { return uint32_t(m_segments.size()); }

private:
    struct Segment {
        std::string path;
        WebPFile file;
        uint64_t size = 0;
    };

    uint32_t m_addSegment(const std::string &path);
    uint32_t m_openAnimation(const char *path);
    uint32_t m_indexAnimation();
    uint32_t m_readAnimationChunk(uint32_t tag, uint64_t payloadOffset, uint32_t payloadSize);
    uint32_t m_readAnmf(uint64_t payloadOffset, uint32_t payloadSize);
    void m_markKeyFrames();
    uint32_t m_scanStillStream(uint32_t segment);
    uint32_t m_readIndexFile(const std::string &path);
    uint32_t m_openStillStream(const char *path);
    uint32_t m_openSegments(const std::string &folder, const std::string &base,
                            const std::string &extension);
    void m_findCanvasOfStream();
    void m_finishIndex();
    uint32_t m_appendFrame(const WEBPFRAME &record);
    uint32_t m_growFrames(uint64_t count);

    uint32_t m_mode = kWebPClosed;
    uint32_t m_canvasWidth = 0;
    uint32_t m_canvasHeight = 0;
    uint32_t m_backgroundColour = 0;
    uint32_t m_loopCount = 0;
    uint32_t m_vp8xFlags = 0;
    uint64_t m_xmpOffset = 0;
    uint32_t m_xmpSize = 0;
    bool m_sawPicture = false;         // a VP8/VP8L chunk at the top level
    uint32_t m_extendedStillBytes = 0; // the record of an extended still
    std::vector<Segment> m_segments;
    std::vector<WEBPFRAME> m_frames;
    uint64_t m_totalDuration = 0;
    uint32_t m_scale = 1001;
    uint32_t m_rate = 30000;
    uint32_t m_largestRecord = 0;
    bool m_needsCompose = false;
    std::string m_segmentExtension;
    std::string m_indexPath;
    kvx::ByteWindow m_scan;
};

#endif
