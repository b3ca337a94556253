/*
 * CGxfReader: the GXF format engine behind the plug-in object CMFGxf.
 *
 * Model. A GXF file is a run of packets (gxfpacket.h). Open walks the header
 * packets (map, field locator table, UMF) to learn the clip, then builds the
 * frame index: for every frame the offsets of its video packet, of its audio
 * packets per track, of its time-code packet and the caption bytes of its
 * ancillary packet. Without a field locator table (FLT) the whole file is
 * indexed at open; with one only the first frame is, and later frames are
 * indexed on demand near the offset the FLT gives. Audio is numbered in
 * blocks of 32768 samples, one media packet per block and track.
 *
 * Threads: one caller at a time. The plug-in object holds its critical
 * section around every call that can grow the index (reads, key frames).
 *
 * Every length, count and offset taken from the file is checked against the
 * bytes that remain before it is used; a bad packet ends the walk or is
 * stepped over by the packet search, and the clip is what was read whole.
 */
#ifndef GXFREADER_H
#define GXFREADER_H

#include "gxfaudio.h"
#include "gxfformat.h"
#include "gxfindex.h"
#include "gxfmap.h"
#include "kvxreader.h"
#include "kvxsource.h"
#include "kvxwindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// A video frame as the reader hands it out.
struct GxfVideoFrame {
    uint64_t essenceOffset = 0; // file offset of the essence bytes
    uint32_t essenceSize = 0;
    uint32_t flags = 0;         // picture type and key flags
    uint64_t reorder = 0;
    uint32_t captionKind = 0;
    uint32_t captionLength = 0;     // the caption's payload bytes
    std::vector<uint8_t> caption;   // DID, SDID, count and the payload
};

// Where the samples of an audio request lie in the file.
struct GxfAudioLocation {
    bool located = false;  // false: nothing of the request lies in the file
    uint64_t offset = 0;   // first byte of the first track's samples
    uint64_t length = 0;   // bytes from there to the end of the last track's
    uint32_t samples = 0;  // samples the span holds (cut at the block end)
};

// Sets the picture type flags (and the reorder value, 0 for B pictures) from
// the first MPEG picture header in the essence bytes; false when none.
bool gxfApplyMPEGPictureInfoFromEssence(uint32_t &flags, uint64_t &reorderOut, const uint8_t *bytes, size_t count,
                                        uint64_t reorder);

// Frame flags (the media-file library's vocabulary).
constexpr uint32_t kGxfFlagKey = 0x10000000;
constexpr uint32_t kGxfFlagIPicture = 0x12000000;
constexpr uint32_t kGxfFlagPPicture = 0x82000000;
constexpr uint32_t kGxfFlagBPicture = 0x22000000;
constexpr uint32_t kGxfPictureKeep = 0x4DFFFFFF;

// What one open of a clip learns and builds: the header walk, the map, FLT
// and UMF results and the frame index. The reader holds it as a base so that
// each open starts from a fresh one in one statement; the members keep the
// reader's names.
struct GxfReaderOpenState {
    // Walk state
    uint64_t m_walkPosition = 0;
    bool m_walkRun = true;
    uint64_t m_firstMediaPacket = 0;
    bool m_firstMediaPacketSeen = false;

    // Map, FLT and UMF results
    GxfVideoFormat m_video;
    GxfAudioFormat m_audio;
    GxfClipInfo m_info;
    std::vector<GxfMapTrack> m_tracks;
    std::vector<uint16_t> m_loggedTracks; // media type and track ID named in the log
    std::vector<GxfUmfMedia> m_umfMedia;
    uint32_t m_firstField = 0;
    uint32_t m_mpegLines = 0;
    uint32_t m_videoStandard = kGxfStandardUnset;
    bool m_compressed[16] = {};
    uint32_t m_compressedTracks = 0;
    uint32_t m_firstCompressedTrack = kGxfUnset;
    uint32_t m_lastCompressedTrack = kGxfUnset;
    uint32_t m_pcmTracks = 0;
    GxfTimecode m_umfTimecode;
    uint32_t m_fltFieldsPerEntry = 0;
    uint32_t m_fltEntries = 0;
    bool m_fltAtOpen = false;
    std::vector<uint32_t> m_fltTable = std::vector<uint32_t>(kGxfFltMaxEntries, 0);
    std::vector<GxfFltProgress> m_fltProgress = std::vector<GxfFltProgress>(kGxfFltMaxEntries);

    // Index
    GxfFrameIndex m_index;
    std::unordered_map<uint32_t, GxfCaption> m_captions; // by frame
    uint32_t m_frameCount = 0;
    uint32_t m_fieldsPerFrame = 1;
    uint32_t m_firstVideoField = kGxfUnset;
    uint32_t m_preChargeField = kGxfUnset;
    bool m_timecodeRead = false;
    bool m_timecodeAdjusted = false;
    bool m_fieldPackets = false;
    uint32_t m_expectedFrameSize = 144000;
    bool m_frameSizeFound = false;
    bool m_captionsPresent = false;
    uint32_t m_captionStep = kGxfUnset;
    bool m_ancillaryIndexed = false;
    uint32_t m_videoPackets = 0;
    double m_samplesPerFrame = 0;
    double m_framesPerAudioPacket = 0;
    uint32_t m_fltEntriesPerAudioPacket = 0;
    uint32_t m_firstSampleOffset = 0xFFFF;
    uint64_t m_highestSampleEnd = 0;
};

class CGxfReader : private GxfReaderOpenState
{
public:
    CGxfReader();
    ~CGxfReader();
    CGxfReader(const CGxfReader &) = delete;
    CGxfReader &operator=(const CGxfReader &) = delete;

    // Reads the header packets and builds the index. The source stays the
    // caller's and must outlive the reader (or the next open). 0 or -1.
    int open(kvx::ByteSource &source, const std::string &path);
    void close();

    const GxfVideoFormat &video() const { return m_video; }
    const GxfAudioFormat &audio() const { return m_audio; }
    const GxfClipInfo &info() const { return m_info; }
    GxfVideoFormat &video() { return m_video; }
    GxfAudioFormat &audio() { return m_audio; }
    uint32_t frameCount() const { return m_frameCount; }
    uint32_t fieldsPerFrame() const { return m_fieldsPerFrame; }
    bool fieldPackets() const { return m_fieldPackets; }
    bool hasFlt() const { return m_fltEntries > 0; }
    bool captionsPresent() const { return m_captionsPresent; }
    uint32_t compressedTrackCount() const { return m_compressedTracks; }
    bool isCompressedTrack(uint32_t channel) const { return channel < 16 && m_compressed[channel]; }
    uint32_t expectedFrameSize() const { return m_expectedFrameSize; }
    // True when the frame size is an AVC-Intra class found in the packets.
    bool frameSizeFound() const { return m_frameSizeFound; }
    static bool isMpeg(uint32_t compression);

    // Video. locateVideoFrame fills where the frame lies; readVideoFrame also
    // copies its essence into buffer, refusing a frame larger than capacity.
    // Both take the caller's frame flags in out.flags and update them with
    // the picture type. 0 or -1.
    int locateVideoFrame(uint32_t frame, GxfVideoFrame &out);
    int readVideoFrame(uint32_t frame, uint8_t *buffer, size_t capacity, GxfVideoFrame &out);
    // The picture type of a located MPEG frame from the first essence bytes.
    void refinePictureType(GxfVideoFrame &frame);
    uint32_t FindKeyFrame(uint32_t frame, uint32_t request, uint32_t direction);
    static bool isAvcIntraSize(uint32_t frameSize);

    // Audio: count samples from sample of one channel (channel >= 0, 16-bit
    // as stored, 24-bit widened to 32) or of pair (channel < 0, interleaved).
    // Delivers whole sample frames that fit; 0, -1 or an error code.
    int readAudio(int pair, int channel, uint32_t sample, uint32_t count, uint8_t *buffer, size_t capacity,
                  uint32_t &framesDelivered);
    // The sample a request for sample kGxfUnset continues at, and the bytes
    // of one sample frame a request delivers.
    uint32_t audioPosition(int pair, int channel) const;
    uint32_t audioFrameBytes(int pair, int channel) const;
    // Where count samples from sample lie (the location form of a read):
    // samples of the pre-charge lie nowhere. 0, or -1 when the block cannot
    // be indexed or a track has no packet there.
    int locateAudio(int pair, int channel, uint32_t sample, uint32_t count, GxfAudioLocation &out);
    void setAC3DecoderFactory(GxfAC3DecoderFactory factory) { m_ac3Factory = factory; }
    void resetAudioReadState();
    void resetAC3ReadState();
    uint32_t preChargeAudioSamples() const;

    // The packet search over the reader's source; -1 when nothing is found.
    int64_t findNextPacketHeader(int64_t start);

    // Header packet readers (public for the tests of their payload rules).
    int readMapPacket(uint32_t length, uint64_t &position);
    int readFLTPacket(uint32_t length, uint64_t &position);
    int readUMFPacket(uint32_t length, uint64_t &position, int64_t &fieldCount);
    int gxfSetSize();

private:
    uint64_t mpegReorder() const;

    void resetOpenState();
    void walkHeaders();
    // count bytes of the packet at pos into bytes (got: what the source
    // gave); lastLength is the length of the packet before it.
    bool readPacketHead(uint64_t pos, uint8_t *bytes, size_t count, uint32_t lastLength, int64_t &got);
    void logMediaType(uint8_t mediaType, uint8_t trackId);
    void applyMediaType(uint8_t mediaType, uint32_t audioOrdinal);
    void applyTrackTag(uint8_t tag, const uint8_t *value, uint32_t length);
    // The map packet's material section (fields, marks, description) and
    // its track section; the UMF packet's marks, media descriptions and
    // material description. Each returns 0 or -1 where it reads.
    int readMapMaterial(kvx::ByteReader &packet);
    int readMapTracks(kvx::ByteReader &packet);
    void applyUmfMarks(const uint8_t *material, int64_t &fieldCount);
    int readUmfMedia(kvx::ByteReader &umf, uint32_t trackCount, uint32_t mediaCount, int64_t &fieldCount);
    void applyUmfMaterial(const uint8_t *material);
    void applyUmfRaster(uint32_t materialFlags);
    void applyUmfCompression(uint32_t materialFlags);
    void applyAvcIntra();
    uint32_t defaultFrameSize() const;
    void chooseFrameSize();
    void recalcPcm();
    bool readPayload(uint64_t position, uint32_t length, std::vector<uint8_t> &payload);

    // gxfindex.cpp
    void countFramesAndIndex();
    void indexWholeClip();
    void finishVideoFormat();
    void findLastWholeFrame();
    uint32_t relativeField(const uint8_t *preamble, bool mpegVideo);
    int readPacketIndex(uint64_t start, uint32_t &alloc, uint32_t &videoCount, GxfNextValues &next,
                        uint64_t &endOffset, int mode);
    int readPacketIndexNearOffset(uint64_t start, uint32_t &alloc, uint32_t &videoCount, GxfNextValues &next,
                                  uint64_t &endOffset, int mode);
    uint32_t framesTheFileCanHold() const;
    bool growIndex(uint32_t &alloc);
    void indexMediaPacket(uint64_t offset, uint32_t length, const uint8_t *preamble, uint32_t alloc,
                          uint32_t &videoCount, GxfNextValues &next);
    void indexTimecode(uint64_t offset, uint32_t frame);
    void indexAudio(uint64_t offset, const uint8_t *preamble, uint32_t field, bool compressed, uint32_t alloc,
                    GxfNextValues &next);
    void indexCaptions(uint64_t offset, uint32_t length, uint32_t frame, GxfNextValues &next);
    int ensureFrameIndexAllocated(uint32_t frame);
    uint32_t fltFrameIndexEstimate() const;
    uint64_t fltStartFor(uint32_t entry, uint32_t wanted, GxfFltKind kind) const;
    bool indexWithFlt(uint32_t wanted, uint32_t entry, GxfFltKind kind, uint32_t minStep, int stopValue,
                      bool (CGxfReader::*done)(uint32_t, uint32_t, uint32_t) const, uint32_t a, uint32_t b);
    bool hasVideoPosition(uint32_t frame, uint32_t, uint32_t) const;
    bool hasCaption(uint32_t frame, uint32_t, uint32_t) const;
    bool hasAudioSlots(uint32_t block, uint32_t first, uint32_t last) const;
    bool hasAnyAudioSlot(uint32_t block, uint32_t first, uint32_t last) const;
    uint32_t fltEntryOfAudioBlock(uint32_t block) const;
    int indexVideoFrame(uint32_t frame);
    // With the FLT in use: the caption of a frame read, when none is stored.
    void indexCaptionOf(uint32_t frame);
    int indexSequentiallyTo(uint32_t frame);
    int detectMPEGFramePictureFieldCadence();
    bool hasMPEGVideoPacketAtField(uint32_t field);
    void updateVideoPreChargeFromAudioPreamble(const uint8_t *preamble);
    void applyVideoPreChargeTimeCodeOffset();

    // gxfaudio.cpp
    bool isCompressedRequest(int pair, int channel) const;
    int ensureAudioFrameIndexed(uint32_t block, uint32_t firstSlot, uint32_t lastSlot);
    int ensureAC3FrameIndexed(uint32_t block, uint32_t pair, uint32_t firstTrack, uint32_t lastTrack);
    uint32_t readTrackSamples(uint32_t slot, uint64_t sample, uint32_t count, uint32_t bytesPerSample, bool ac3Tracks,
                              std::vector<uint8_t> &out);
    int readAudioTracks(int pair, int channel, uint32_t sample, uint32_t count, uint8_t *buffer, size_t capacity,
                        uint32_t &framesDelivered, bool ac3Tracks);
    int ReadAC3Audio(int pair, int channel, uint32_t sample, uint32_t count, uint8_t *buffer, size_t capacity,
                     uint32_t &framesDelivered);
    int DecodeAC3AudioPacket(uint32_t block, uint32_t pair);
    int DecodeAC3FrameToBuffer(uint32_t pair, const uint8_t *frame, size_t length, uint64_t samplePosition);
    bool readTrackBlock(uint64_t position, std::vector<uint8_t> &samples, uint32_t &first, uint32_t &last);
    int64_t packetPayload(uint64_t preambleOffset);

    kvx::ByteSource *m_source = nullptr;
    // Packet heads of the walks: packets up to kGxfSmallPacket bytes long
    // are read many to a window.
    static constexpr size_t kGxfHeaderWindow = 0x10000;
    static constexpr uint32_t kGxfSmallPacket = 0x2000;
    kvx::ByteWindow m_headers{kGxfHeaderWindow};
    std::string m_path;
    int64_t m_fileSize = -1;

    // Audio read state
    GxfAC3DecoderFactory m_ac3Factory = nullptr;
    GxfAC3Pair m_pairs[8];
    uint32_t m_pairPosition[8];
    uint32_t m_channelPosition[16];
    std::vector<uint8_t> m_track[2];
};

#endif
