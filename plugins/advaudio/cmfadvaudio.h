/*
 * CMFAdvAudio: the media-file object of kvx_AdvAudio. Reads WAV, Broadcast
 * Wave, raw PCM, SMPTE 302M, raw AAC in ADTS framing and AAC segment lists;
 * writes WAV, Broadcast Wave and raw PCM, optionally in numbered segments.
 *
 * Threads and locks:
 * - The library calls the object from one thread at a time. Read, Write and
 *   SetActive hold m_lock (a critical section) for their whole run, so a
 *   reader and a writer of one object never meet inside it.
 * - A first write far behind the end of a file that is read while it is
 *   written may start the silence thread "AdvAudio::NullAudio"
 *   (advaudio_nullaudio.cpp). It writes zeros through its own handle into
 *   the gap before the first written sample, a region the object itself
 *   never writes, and touches no other member than m_ioBusy (atomic). Close
 *   and the destructor join it before anything it uses goes away.
 *
 * Sample layout: stored samples are those of the file; delivered samples
 * are those exchanged with the library (16-bit as stored, 20 and 24-bit as
 * 32-bit words with the sample in bits 8-31, 32-bit float as 32-bit
 * integers). m_fileFrameSize is the stored frame, the audio record's block
 * align the delivered one, both for all channels.
 *
 * The members are split over the files by job: open and probe
 * (advaudio_open.cpp), header (advaudio_header.cpp), reading
 * (advaudio_read.cpp), AAC and 302M input (advaudio_aac.cpp,
 * advaudio_s302m.cpp), writing (advaudio_write.cpp), segments
 * (advaudio_segments.cpp), the silence thread (advaudio_nullaudio.cpp), and
 * the object's commands, items and format setting (cmfadvaudio.cpp).
 */
#ifndef CMFADVAUDIO_H
#define CMFADVAUDIO_H

#include "kvaabuf.h"

#include <adts.h>
#include <floatsamples.h>
#include <kv_audio_encode.h>
#include <pcmconvert.h>
#include <s302m.h>
#include <wavreader.h>

#include <camediafile.h>
#include <zivereraz.h>

#include <atomic>
#include <ctime>
#include <string>
#include <vector>

bool IsAdvAudio(const char *path, int64_t handle);

class CMFAdvAudio : public CAMediaFile
{
public:
    explicit CMFAdvAudio(uint32_t fileType);
    ~CMFAdvAudio() override;

    uint32_t Open(const char *name, uint32_t access, uint32_t share, _SECURITY_ATTRIBUTES *security,
                  uint32_t disposition, uint32_t attributes, uint32_t flags) override;
    uint32_t Close() override;
    uint32_t SetFileInfo(uint32_t mask, HKXSYSTEM *sys, HKXVIDEO *video, HKXAUDIO *audio,
                         HKXINFO *info) override;
    uint32_t SetSysInfo(uint32_t index, HKXSYSTEM *sys, HKXVIDEO *video, HKXAUDIO *audio,
                        HKXINFO *info) override;
    uint32_t SetMode(MEDIACMD *cmd) override;
    uint32_t SetActive(int active, int flags) override;
    uint32_t Write(uint32_t start, uint32_t count, uint32_t channels, uint32_t flags, DFRAME *frame,
                   _OVERLAPPED *overlapped) override;
    uint32_t Read(uint32_t start, uint32_t count, uint32_t channels, uint32_t flags, DFRAME *frame,
                  _OVERLAPPED *overlapped) override;
    int GetOverlappedResult(_OVERLAPPED *overlapped, uint32_t *bytes, int wait) override;
    uint32_t Length() override;
    uint32_t GetCodecs(uint32_t index, uint32_t kind, char *name, char *description, uint32_t *code,
                       uint32_t *flags) override;
    uint32_t GetCodecOptions(uint32_t kind, uint32_t codec, uint32_t option, uint32_t *type,
                             uint32_t *minimum, uint32_t *maximum, char *name, char *unit,
                             uint32_t *flags) override;
    uint32_t SetCodecOption(uint32_t kind, uint32_t codec, uint32_t item, uint32_t value,
                            CODEC_DESCRIPTION *description) override;
    uint32_t GetItem(uint32_t item) override;
    uint32_t GetAudItem(uint32_t channel, uint32_t item) override;
    uint32_t SetItem(uint32_t item, uint32_t value) override;
    uint32_t SetGraphicItem(uint32_t graphic, uint32_t item, uint32_t value) override;
    uint32_t SetAudioItem(uint32_t channel, uint32_t item, uint32_t value, uint32_t flags) override;

    uint32_t SetAudioPlaybackFileName(char *name);

private:
    // advaudio_open.cpp
    uint32_t openFile(uint32_t access, uint32_t share, _SECURITY_ATTRIBUTES *security,
                      uint32_t disposition, uint32_t attributes, uint32_t flags);
    uint32_t openWriteHandles(uint32_t access, _SECURITY_ATTRIBUTES *security, uint32_t disposition);
    uint32_t openReadHandles(uint32_t access, uint32_t share, _SECURITY_ATTRIBUTES *security, bool writing);
    uint32_t openWav();
    uint32_t openS302M();
    uint32_t openRawPcm();
    uint32_t completeRead();
    void startSamplesPerFrame();
    uint32_t nextFrameSamples();
    uint64_t samplesForFrames(uint64_t frames) const;
    uint32_t framesForLength(uint32_t samples) const;

    // advaudio_header.cpp
    uint32_t m_writeHeader();

    // advaudio_read.cpp
    uint32_t readLocation(uint32_t start, uint32_t count, DFRAME *frame);
    void remeasureGrowingFile();
    bool allocReadCaches(uint32_t count);
    void resetReadCaches();
    uint32_t ReadCacheBuffered(int64_t first, KVAABUF &cache);
    uint8_t *GetStereo(uint32_t pair, uint8_t *out, int64_t &position, uint32_t &count, const KVAABUF &cache);
    uint8_t *GetAllAudio(uint8_t *out, int64_t &position, uint32_t &count, const KVAABUF &cache);
    // Counts float samples delivered as silence; the file's first are logged.
    void countNan(size_t found);
    uint32_t readPcm(uint32_t pair, bool allChannels, int64_t start, uint32_t count, uint8_t *out);
    uint8_t *takeFromCache(uint32_t pair, bool allChannels, uint8_t *out, int64_t &position, uint32_t &count,
                           const KVAABUF &cache);
    void finishRead(MFSTREAMHOLDER *holder, bool allChannels, uint32_t start, uint32_t count, DFRAME *frame);
    advaudio::SampleLayout storedLayout() const;
    uint32_t deliveredFrameBytes(bool allChannels) const;

    // advaudio_s302m.cpp
    bool EnsureS302MRawCache(uint64_t firstFrame, uint32_t frames);
    uint32_t ReadCacheS302M(int64_t first, KVAABUF &cache);
    uint32_t frameWrittenS302M(const char *framedPath);
    // Whether 302M carries channels of validBits (floats never).
    static bool s302mCarries(uint32_t channels, uint32_t validBits, bool isFloat);

    // advaudio_aac.cpp
    uint32_t openAac();
    bool read_id3_header(advaudio::Id3Header &header);
    bool readAacInput(uint8_t *buffer, uint32_t bytes, uint32_t &got);
    bool seekAacInput(uint64_t offset);
    uint64_t aacInputSize();
    uint32_t readAac(MFSTREAMHOLDER *holder, uint32_t pair, bool allChannels, uint32_t start, uint32_t count,
                     DFRAME *frame);
    bool takeAdtsFrame(uint32_t &frameBytes);
    bool fillAdtsBuffer(bool &atEnd);
    uint32_t SeekSampleM3U8(uint32_t sample);
    bool placeAac(uint32_t start);
    bool restartAacDecoder(size_t frame);
    uint32_t aacStreamChannels();

    // advaudio_write.cpp
    uint32_t writeAllChannels(MFSTREAMHOLDER *holder, int64_t position, uint32_t count, const uint8_t *data,
                              DFRAME *frame);
    uint32_t writePair(uint32_t pair, int64_t position, uint32_t count, const uint8_t *data);
    uint32_t writeDirect(int64_t position, const uint8_t *data, uint32_t bytes);
    bool allocWriteCache(KVAABUF &cache, uint32_t size);
    const uint8_t *PutStereo(uint32_t pair, const uint8_t *source, int64_t &position, uint32_t &count,
                             KVAABUF &cache, bool allChannels);
    uint32_t WriteCacheBuffered(KVAABUF &cache, bool advance);
    void followLength(int64_t end);
    uint32_t FlushWrite();
    void releaseCaches();
    void closeHandles();

    // advaudio_segments.cpp
    int FindNextSegment(uint32_t &frameNumber);
    uint32_t MakeNewSegment(uint32_t frameNumber);
    void updateSegmentSamples();
    bool reopenHandles(const char *path);

    // advaudio_nullaudio.cpp
    uint32_t AddNullAudio(int64_t position, uint32_t frameSize, uint32_t frameSamples);
    void joinNullAudio();

    // cmfadvaudio.cpp
    void readConfiguration();
    void setDefaultAudio();
    uint32_t rebuildChannels(uint32_t mask);
    // The holder of a channel pair, allocated when missing, with that pair's
    // PCM layout (two channels, or what is left for the last); nullptr when
    // it cannot be allocated.
    MFSTREAMHOLDER *fillPairHolder(uint32_t pair, uint32_t channels);
    uint32_t setItemValue(uint32_t item, uint32_t value);
    uint32_t moveFile(const char *newName);
    MFSTREAMHOLDER *holderForMask(uint32_t mask, uint32_t &pair, bool &allChannels) const;
    // Logs a parser's line once, with the file it is about and any detail.
    void logStatus(const advaudio::Status &status, const std::string &detail = {}) const;

    friend struct NullAudioJob;

    // Open flag of the object's own reopen on the next segment file.
    static constexpr uint32_t kSegmentOpenFlag = 0x4000000;

    KVOS_CRITICAL_SECTION m_lock;

    KVHANDLE m_directWriteHandle = KVOS_INVALID_HANDLE;
    KVHANDLE m_readHandle = KVOS_INVALID_HANDLE;
    KVHANDLE m_directReadHandle = KVOS_INVALID_HANDLE;
    bool m_created = false;
    bool m_isRawPcm = false;
    bool m_isS302M = false;
    // Valid bits of the samples a recording was given (20 or 24 in a 32-bit
    // word, say): the depth a ".302" is framed at.
    uint32_t m_validBits = 0;
    bool m_isAac = false;
    bool m_isSegmentList = false;
    uint32_t m_floatBits = 0;
    floatsamples::NanTally m_nanSamples; // of the file open now
    uint64_t m_dataOffset = 0;
    uint64_t m_dataSize = 0;
    uint64_t m_sizeAtOpen = 0;
    uint32_t m_fileFrameSize = 4;
    uint32_t m_storedBytes = 2; // bytes of one stored sample
    std::vector<uint8_t> m_headerBlock;
    advaudio::BextInfo m_bext;
    bool m_hasFilm = false;
    bool m_writeBwf = true;
    uint32_t m_timeCodeOffset = 0;
    std::tm m_originTime{};
    uint32_t m_fileExtendGranularity = 0;
    uint32_t m_audioBufferSize = 0;
    char m_fileName[KVOS_MAX_PATH] = {};
    uint32_t m_segmentFrames = 0;
    uint64_t m_segmentSamples = 0;
    uint32_t m_segmentStartFrame = 0; // frame that started the current segment file, 0 = none
    std::atomic<bool> m_ioBusy{false};
    bool m_written = false;
    bool m_readStale = false;
    bool m_writeStarted = false;
    KVAABUF m_writeCache[2];
    KVAABUF m_readCache[2];

    struct S302MRawCache
    {
        std::vector<uint8_t> buffer;
        uint64_t firstFrame = UINT64_MAX;
        uint32_t frames = 0;
    } m_s302mRawCache;
    advaudio::S302MParams m_s302m;

    std::vector<uint8_t> m_aacBuffer;
    uint32_t m_aacFill = 0;
    uint64_t m_aacStart = 0;
    uint32_t m_aacFrameAverage = advaudio::kAacDefaultFrameAverage;
    uint64_t m_aacReadPosition = 0; // input offset of the byte behind the ADTS buffer
    advaudio::AdtsIndex m_aacIndex;  // the frames of a plain file (not a segment list)
    uint64_t m_aacDecoderBase = 0;   // the sample the decoder's first decoded sample is
    uint64_t m_aacDecodedEnd = 0;    // the sample behind the last one decoded
    bool m_aacPlaced = false;        // the decoder is placed for sequential reads
    bool m_aacLayoutInStream = false; // a program config element sets the layout
    char m_utcTimestamp[advaudio::kUtcTimestampBytes] = {};
    uint64_t m_transportTimestamp = 0;
    KV_Audio_Decode m_decoder;
    bool m_decoderReady = false;

    KVHANDLE m_nullAudioThread = KVOS_INVALID_HANDLE;
};

#endif
