// CWebPWriter: records a clip as a WebP still stream. Every frame (a VP8
// key frame) becomes one complete WebP still appended to the open segment
// "<base>_frames_<n><ext>"; a segment closes after frames-per-segment
// records or before it would pass 0x7F000000 bytes. The index "<base>.dat"
// lists every record's size, with 0 after the last record of each segment,
// and is written whole at close. One thread uses an object at a time.
#ifndef WEBPWRITER_H
#define WEBPWRITER_H

#include "webpfile.h"

#include <cstdint>
#include <string>
#include <vector>

class CWebPWriter
{
public:
    static constexpr uint32_t kDefaultFramesPerSegment = 250;
    static constexpr uint64_t kMaxSegmentBytes = 0x7F000000;
    static constexpr uint32_t kMaxXmpBytes = 65536;

    CWebPWriter() = default;
    ~CWebPWriter();
    CWebPWriter(const CWebPWriter &) = delete;
    CWebPWriter &operator=(const CWebPWriter &) = delete;

    uint32_t Open(const char *path, uint32_t width, uint32_t height, uint32_t framesPerSegment);
    // One frame from its VP8 key-frame bitstream (the header is added).
    uint32_t WriteFrame(const uint8_t *bytes, uint32_t size);
    // One frame that is a whole WebP file already, stored as it is.
    uint32_t WriteRecord(const uint8_t *bytes, uint32_t size);
    uint32_t SetTimecodeXmp(const char *text);
    uint32_t Close();
    const char *SegmentPath(uint32_t segment, char *out, uint64_t outSize) const;

    bool hasOpenSegment() const { return m_segment.isOpen(); }
    uint32_t framesWritten() const { return m_totalFrames; }
    const std::string &indexPath() const { return m_indexPath; }

private:
    uint32_t m_openSegment(uint32_t number);
    uint32_t m_append(const uint8_t *bytes, uint32_t size, bool bitstream);
    uint32_t m_closeSegment();
    uint32_t m_pushIndex(uint32_t entry);
    uint32_t m_writeIndexFile();
    uint32_t m_buildHeader(uint32_t size, uint32_t &headerBytes);
    std::string m_segmentPath(uint32_t number) const;

    std::string m_folder;
    std::string m_base;
    std::string m_extension;
    std::string m_indexPath;
    WebPFile m_segment;
    uint32_t m_nextSegment = 0;
    uint32_t m_framesPerSegment = kDefaultFramesPerSegment;
    uint32_t m_segmentFrames = 0;
    uint64_t m_segmentBytes = 0;
    uint32_t m_totalFrames = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::vector<uint32_t> m_index;
    std::vector<uint8_t> m_xmp;
    std::vector<uint8_t> m_header; // the record header, XMP included when set
};

#endif
