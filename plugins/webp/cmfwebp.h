// CMFWebP: the media-file object of kvx_webp (WebP animations and still
// streams with sidecar audio).
#ifndef CMFWEBP_H
#define CMFWEBP_H

#include <camediafile.h>

class CMFWebP : public CAMediaFile
{
public:
    static constexpr uint32_t kFileType = 235;

    explicit CMFWebP(uint32_t fileType);
    ~CMFWebP() override;

    uint32_t Open(const char *name, uint32_t access, uint32_t share,
                  _SECURITY_ATTRIBUTES *security, uint32_t disposition, uint32_t attributes,
                  uint32_t flags) override;
    uint32_t Close() override;
};

#endif
