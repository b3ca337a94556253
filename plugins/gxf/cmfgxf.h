// CMFGxf: the media-file object of kvx_gxf (GXF reader).
#ifndef CMFGXF_H
#define CMFGXF_H

#include <camediafile.h>
#include <ccachebuffer.h>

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

    // The reader reads through its own unbuffered handle: the cache never
    // touches the file.
    uint32_t cbufReadDisk(uint64_t offset, void *buffer, uint32_t bytes) override;
    uint32_t cbufWriteDisk(uint64_t offset, const void *buffer, uint32_t bytes) override;
};

#endif
