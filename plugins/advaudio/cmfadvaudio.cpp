#include "cmfadvaudio.h"

#include "kvxfile.h"
#include "kvxplugin.h"

#include <cstring>

namespace {
constexpr size_t kLongestPath = 4095;
}

CMFAdvAudio::CMFAdvAudio(uint32_t fileType) : CAMediaFile(fileType) {}

CMFAdvAudio::~CMFAdvAudio()
{
    Close();
}

uint32_t CMFAdvAudio::Open(const char *name, uint32_t access, uint32_t share,
                           _SECURITY_ATTRIBUTES *security, uint32_t disposition,
                           uint32_t attributes, uint32_t flags)
{
    // The path is checked before anything is recorded.
    if (!name || !*name || strnlen(name, kLongestPath + 1) > kLongestPath)
        return 0xE8023004u;
    m_setOpen(name, access, share, security, disposition, attributes, flags);
    // The audio readers and writers arrive with the advanced-audio Parts;
    // until then a file that opens is refused as one of unknown format.
    uint32_t result = 0xE8023003u;
    if (m_fCreateFile() || !kvxFileReadable(name))
        result = 0xE802300Cu;
    return kvxOpenFinished(this, m_getFileName(), result);
}

uint32_t CMFAdvAudio::Close()
{
    m_setClose();
    return 0;
}
