// kvx_webp: format record, probe and object factory of the WebP plug-in.
#include "cmfwebp.h"
#include "kvxplugin.h"
#include "webpheaders.h"

#include <new>

namespace {

const MFFORMATINFO sarFormats[] = {
    {CMFWebP::kFileType, 0, "*.webp;*.sbpxv2;*.dat", "WebP - Google WebP animation",
     "WebP - Google WebP animation, still stream and Sablewing proxy", 0x10501063, 0xC8000000, {}},
};

// mfPlugInCheckFile reports acceptance as 0, which becomes true here.
bool takesFile(const char *path, uint32_t flags)
{
    return mfPlugInCheckFile(path, flags) == 0;
}

// With nothrow, a failed allocation gives null instead of an exception, so the caller must test
// the result.
CAMediaFile *createObject(uint32_t fileType)
{
    return new (std::nothrow) CMFWebP(fileType);
}

} // namespace

// The format count is taken from the array, so a new row in sarFormats needs no change here.
const KvxPlugin kvxThisPlugin = {
    "kvx_webp", "kvx_webp", sarFormats, sizeof sarFormats / sizeof sarFormats[0],
    KvxUnseenRule::Take, takesFile, createObject, true,
};
