// CMFAdvAudio: the media-file object of kvx_AdvAudio (WAV, Broadcast Wave,
// raw PCM, SMPTE 302M, raw AAC and segmented audio).
#ifndef CMFADVAUDIO_H
#define CMFADVAUDIO_H

#include <camediafile.h>

class CMFAdvAudio : public CAMediaFile
{
public:
    explicit CMFAdvAudio(uint32_t fileType);
    ~CMFAdvAudio() override;

    uint32_t Open(const char *name, uint32_t access, uint32_t share,
                  _SECURITY_ATTRIBUTES *security, uint32_t disposition, uint32_t attributes,
                  uint32_t flags) override;
    uint32_t Close() override;
};

#endif
