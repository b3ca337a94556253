#include "cmfgxf.h"

#include "kvxfile.h"
#include "kvxplugin.h"

CMFGxf::CMFGxf(uint32_t fileType) : CAMediaFile(fileType)
{
    m_SetFileType(kFileType);
}

CMFGxf::~CMFGxf()
{
    Close();
}

uint32_t CMFGxf::Open(const char *name, uint32_t access, uint32_t share,
                      _SECURITY_ATTRIBUTES *security, uint32_t disposition, uint32_t attributes,
                      uint32_t flags)
{
    m_setOpen(name, access, share, security, disposition, attributes, flags);
    // The header walk arrives with the GXF reader; until then an open finds
    // neither video nor audio and fails as such a file does (-1).
    if (!m_fCreateFile() && (!name || !kvxFileReadable(name)))
        kvxLog(KvxLevel::Warning, "error opening GXF movie file...");
    return kvxOpenFinished(this, m_getFileName(), 0xFFFFFFFFu);
}

uint32_t CMFGxf::Close()
{
    m_setClose();
    return 0;
}

uint32_t CMFGxf::cbufReadDisk(uint64_t, void *, uint32_t)
{
    return 0;
}

uint32_t CMFGxf::cbufWriteDisk(uint64_t, const void *, uint32_t bytes)
{
    return bytes;
}
