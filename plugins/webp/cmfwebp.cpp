#include "cmfwebp.h"

#include "kvxfile.h"
#include "kvxplugin.h"

CMFWebP::CMFWebP(uint32_t fileType) : CAMediaFile(fileType)
{
    m_SetFileType(kFileType);
}

CMFWebP::~CMFWebP()
{
    Close();
}

uint32_t CMFWebP::Open(const char *name, uint32_t access, uint32_t share,
                       _SECURITY_ATTRIBUTES *security, uint32_t disposition, uint32_t attributes,
                       uint32_t flags)
{
    m_setOpen(name, access, share, security, disposition, attributes, flags);
    // Reading and writing WebP clips arrive with the WebP reader and writer;
    // until then every clip is refused as the reader refuses what it cannot
    // take.
    uint32_t result = 0xE8023003u;
    if (!name || !*name)
        result = 0xE8023014u;
    else if (m_fCreateFile() || !kvxFileReadable(name))
        result = 0xE802300Cu;
    return kvxOpenFinished(this, m_getFileName(), result);
}

uint32_t CMFWebP::Close()
{
    m_setClose();
    return 0;
}
