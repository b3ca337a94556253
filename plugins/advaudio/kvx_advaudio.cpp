// kvx_AdvAudio: format records, probe and object factory of the
// advanced-audio plug-in.
#include "cmfadvaudio.h"
#include "kvxplugin.h"

#include <new>

namespace {

constexpr uint32_t kTypeFlags = 0x10000043;
constexpr uint32_t kTypeFlags2 = 0xC8000000;

// The row count is taken with sizeof in kvxThisPlugin, so a new format needs only a new row here.
// One row can hold several patterns separated by semicolons, as the pcm/302 row does.
const MFFORMATINFO sarFormats[] = {
    {107, 0, "*.wav", "wav - Windows Wave Multi Channel",
     "wav - Windows Wave extensible multi channel WM9 4/5/6/7.1 Compatible", kTypeFlags,
     kTypeFlags2, {}},
    {117, 0, "*.bwf", "bwf - Broadcast Wave Format",
     "bwf - Broadcast wave format which includes extended time code and other meta data",
     kTypeFlags, kTypeFlags2, {}},
    {171, 0, "*.pcm;*.302", "pcm/302 - Raw AES-3 PCM audio",
     "pcm/302 - Raw AES-3 PCM and SMPTE 302M audio", kTypeFlags, kTypeFlags2, {}},
    {23, 0, "*.aac", "aac - Raw AAC audio", "aac - Raw AAC audio", kTypeFlags, kTypeFlags2, {}},
};

// Handle -1: the probe opens the file itself.
bool takesFile(const char *path, uint32_t)
{
    return IsAdvAudio(path, -1);
}

CAMediaFile *createObject(uint32_t fileType)
{
    // A failed allocation gives a NULL result instead of an exception, so the caller has to test
    // the pointer.
    return new (std::nothrow) CMFAdvAudio(fileType);
}

} // namespace

// The members are filled by position, so their order must follow the declaration of KvxPlugin.
const KvxPlugin kvxThisPlugin = {
    "kvx_AdvAudio", "kvx_AdvAudio", sarFormats, sizeof sarFormats / sizeof sarFormats[0],
    KvxUnseenRule::Take, takesFile, createObject, false,
};
