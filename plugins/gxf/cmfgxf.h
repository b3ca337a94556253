/*
 * CMFGxf: the media-file object of kvx_gxf, a GXF reader for the media-file
 * library. The format work (packets, index, audio) is CGxfReader's; this
 * object opens the file through the utility library, publishes what the
 * reader learnt in the library's format records and stream holders, and
 * turns the library's requests (DFRAME reads, location reads, items, values)
 * into reader calls.
 *
 * Threads: the library calls an object from one thread at a time, except
 * Read, ReadUnc and FindKeyFrame, which may come from another thread; they
 * hold the object's critical section (recursive) for their whole run.
 * Everything else belongs to the thread that owns the object.
 *
 * A clip without audio tracks plays the audio of a ".302" file beside it
 * (the companion), opened through the media-file library.
 */
#ifndef CMFGXF_H
#define CMFGXF_H

#include "gxfreader.h"
#include "kvxsource.h"

#include <camediafile.h>
#include <ccachebuffer.h>
#include <zivereraz.h>

class CMFGxf : public CAMediaFile, public CCacheBuffer
{
public:
    static constexpr uint32_t kFileType = 72;

    explicit CMFGxf(uint32_t fileType);
    ~CMFGxf() override;

    uint32_t Open(const char *name, uint32_t access, uint32_t share,
                  _SECURITY_ATTRIBUTES *security, uint32_t disposition, uint32_t attributes,
                  uint32_t flags) override;
    uint32_t Close() override;
    uint32_t SetFileInfo(uint32_t index, HKXSYSTEM *sys, HKXVIDEO *video, HKXAUDIO *audio,
                         HKXINFO *info) override;
    uint32_t SetMode(MEDIACMD *cmd) override;
    uint32_t SetActive(int active, int flags) override;
    uint32_t ReadUnc(uint32_t frame, uint32_t count, uint32_t channels, uint32_t request,
                     DFRAME *record, _OVERLAPPED *overlapped, uint32_t format) override;
    uint32_t Write(uint32_t frame, uint32_t count, uint32_t channels, uint32_t request,
                   DFRAME *record, _OVERLAPPED *overlapped) override;
    uint32_t Read(uint32_t frame, uint32_t count, uint32_t channels, uint32_t request,
                  DFRAME *record, _OVERLAPPED *overlapped) override;
    uint32_t Length() override;
    // (frame, request, unused, direction): the nearest I picture from frame
    // in the direction (1 forward, else backward), or frame itself.
    uint32_t FindKeyFrame(uint32_t frame, uint32_t request, uint32_t unused,
                          uint32_t direction) override;
    uint32_t GetCodecs(uint32_t kind, uint32_t index, char *name, char *description,
                       uint32_t *flags, uint32_t *second) override;
    uint32_t GetCodecOptions(uint32_t kind, uint32_t codec, uint32_t option, uint32_t *flags,
                             uint32_t *minimum, uint32_t *maximum, char *name, char *unit,
                             uint32_t *optionKind) override;
    uint32_t SetCodecOption(uint32_t kind, uint32_t codec, uint32_t item, uint32_t value,
                            CODEC_DESCRIPTION *description) override;
    uint32_t GetItem(uint32_t item) override;
    uint32_t GetAudItem(uint32_t channel, uint32_t item) override;
    uint32_t SetItem(uint32_t item, uint32_t value) override;
    uint32_t SetGraphicItem(uint32_t graphic, uint32_t item, uint32_t value) override;
    uint32_t SetAudioItem(uint32_t channel, uint32_t item, uint32_t value, uint32_t flags) override;

    // The reader reads through its own descriptor: the cache never touches
    // the file.
    uint32_t cbufReadDisk(uint64_t offset, void *buffer, uint32_t bytes) override;
    uint32_t cbufWriteDisk(uint64_t offset, const void *buffer, uint32_t bytes) override;

private:
    // cmfgxf.cpp: open and the format records
    void setDefaultRecords();
    uint32_t openForReading();
    uint32_t publishVideo();
    uint32_t publishAudio();
    void publishClipInfo();
    void setMpeg2MediaType();
    uint32_t openCompanion();
    uint32_t makeHolder(MFSTREAMHOLDER *&slot, uint32_t kind);
    void setTimecodes();
    uint32_t timecodeOf(uint32_t frame, bool alternate) const;

    // cmfgxf_read.cpp
    uint32_t readVideo(uint32_t frame, uint32_t request, DFRAME *record);
    uint32_t locateVideo(uint32_t frame, DFRAME *record);
    uint32_t readAudio(uint32_t sample, uint32_t count, uint32_t channels, uint32_t request,
                       DFRAME *record, _OVERLAPPED *overlapped);
    uint32_t LocateAudioPositionSize(uint32_t sample, uint32_t count, uint32_t channels,
                                     uint32_t request, DFRAME *record, int pair, int channel);
    uint32_t readSecondaryFile(uint32_t frame, uint32_t channels, uint32_t request, DFRAME *record);
    void putCaption(const GxfVideoFrame &frame, DFRAME *record) const;
    // A mask whose channels lie in more than one pair, and the read that
    // delivers all of them interleaved.
    bool spansPairs(uint32_t channels) const;
    uint32_t readAudioPairs(uint32_t sample, uint32_t count, uint32_t channels, DFRAME *record);
    // The channel of a one-channel request, or -1 for a pair.
    int singleChannel(uint32_t channels, int channel) const;
    // Converts what an audio read delivered to the library's 32-bit layout.
    uint32_t convertAudio(DFRAME *record, uint32_t channels);

    KVOS_CRITICAL_SECTION m_lock;
    // The second opening of the file, for the walk, the indexer and every
    // read: one positioned read per request. Through the object's handle
    // each read would be a seek and a read, and the walk without a field
    // locator table makes tens of thousands of them.
    kvx::FileSource m_source;
    CGxfReader m_reader;
    HMFFILE m_companion = nullptr;
    uint32_t m_startTimecode = 0;
    uint32_t m_altTimecode = 0;
};

#endif
