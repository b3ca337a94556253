// CMFWebP: the media-file object of kvx_webp.
//
// Opened for reading it serves a WebP clip through CWebPReader: still
// streams and animations whose frames are whole pictures are delivered as
// WebP stills, other animations as composed top-down 32-bit B, G, R, A
// pictures (CWebPCompositor); sidecar AAC tracks beside the clip are
// delivered as interleaved 16-bit stereo pairs (CWebPAudioSet). Opened for
// writing it records VP8 key frames as a still stream (CWebPWriter) and the
// audio channels as mono AAC sidecars (CWebPAudioWriter). WriteUnc encodes
// uncompressed pictures with libwebp's fastest method, Write with its default.
//
// The library calls an object from one thread at a time (CAMediaFile).
#ifndef CMFWEBP_H
#define CMFWEBP_H

#include "webpaudio.h"
#include "webpcompositor.h"
#include "webpreader.h"
#include "webpwriter.h"

#include <camediafile.h>

#include <memory>

class CMFWebP : public CAMediaFile
{
public:
    static constexpr uint32_t kFileType = 235;
    static constexpr uint32_t kVP8 = 0x76703038;  // "vp80": what the writer records
    static constexpr uint32_t kWebP = 0x77656270; // stills delivered as WebP
    static constexpr uint32_t kStreamVids = 0x73646976;
    static constexpr uint32_t kStreamAuds = 0x73647561;
    static constexpr uint32_t kTwos = 0x736F7774; // 16-bit PCM

    explicit CMFWebP(uint32_t fileType);
    ~CMFWebP() override;

    uint32_t Open(const char *name, uint32_t access, uint32_t share,
                  _SECURITY_ATTRIBUTES *security, uint32_t disposition, uint32_t attributes,
                  uint32_t flags) override;
    uint32_t Close() override;
    uint32_t SetFileInfo(uint32_t index, HKXSYSTEM *sys, HKXVIDEO *video, HKXAUDIO *audio,
                         HKXINFO *info) override;
    uint32_t WriteUnc(uint32_t frame, uint32_t count, uint32_t channels, uint32_t request,
                      DFRAME *record, _OVERLAPPED *overlapped, uint32_t format) override;
    uint32_t Write(uint32_t frame, uint32_t count, uint32_t channels, uint32_t request,
                   DFRAME *record, _OVERLAPPED *overlapped) override;
    uint32_t Read(uint32_t frame, uint32_t count, uint32_t channels, uint32_t request,
                  DFRAME *record, _OVERLAPPED *overlapped) override;
    int GetOverlappedResult(_OVERLAPPED *overlapped, uint32_t *bytes, int wait) override;
    using CAMediaFile::GetOverlappedResult;
    uint32_t Length() override;
    uint32_t FindKeyFrame(uint32_t channels, uint32_t request, uint32_t frame,
                          uint32_t direction) override;
    uint32_t GetCodecs(uint32_t kind, uint32_t index, char *name, char *description,
                       uint32_t *value1, uint32_t *value2) override;
    uint32_t GetCodecOptions(uint32_t kind, uint32_t codec, uint32_t option, uint32_t *type,
                             uint32_t *minimum, uint32_t *maximum, char *name, char *units,
                             uint32_t *flags) override;
    uint32_t SetCodecOption(uint32_t kind, uint32_t codec, uint32_t item, uint32_t value,
                            CODEC_DESCRIPTION *description) override;
    uint32_t GetItem(uint32_t item) override;
    uint32_t GetAudItem(uint32_t channel, uint32_t item) override;
    uint32_t SetItem(uint32_t item, uint32_t value) override;
    uint32_t SetGraphicItem(uint32_t graphic, uint32_t item, uint32_t value) override;
    uint32_t SetAudioItem(uint32_t channel, uint32_t item, uint32_t value,
                          uint32_t flags) override;

private:
    uint32_t m_openRead();
    void m_openWrite();
    uint32_t m_publishReadFormat();
    void m_registerSecondaryFiles();
    uint32_t m_readVideo(uint32_t frame, uint32_t count, uint32_t channels, uint32_t request,
                         DFRAME *record);
    uint32_t m_readAudio(uint32_t frame, uint32_t count, uint32_t channels, uint32_t request,
                         DFRAME *record);
    uint32_t m_readInfo(uint32_t frame, uint32_t channel, uint32_t request, DFRAME *record);
    // method: libwebp's for an uncompressed picture (kWebPMethodFast, ...).
    uint32_t m_writeVideo(uint32_t frame, uint32_t channels, DFRAME *record, int method);
    uint32_t m_writeAudio(uint32_t count, uint32_t channels, DFRAME *record);
    uint32_t m_setVideoFormat(const HKXVIDEO &video);
    uint32_t m_writeRecord(const uint8_t *bytes, uint32_t size, int method);
    void m_setAudioFormat(const HKXAUDIO &audio);
    uint32_t m_publishAudio(uint32_t channels, const HKXAUDIO &record);
    void m_fillSystem();
    void m_setName(char *field);

    CWebPReader m_reader;
    std::unique_ptr<CWebPCompositor> m_compositor;
    std::unique_ptr<CWebPWriter> m_writer;
    CWebPAudioSet m_audioSet;
    CWebPAudioWriter m_audioWriter;
    bool m_compose = false;
    uint32_t m_largestRecord = 0;
    uint32_t m_framesPerSegment = 0;
    uint32_t m_dataRate = 0;
    uint32_t m_inputCompression = 0; // of the frames handed to Write
    int32_t m_inputWidth = 0;
    int32_t m_inputHeight = 0;
};

#endif
