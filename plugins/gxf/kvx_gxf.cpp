// kvx_gxf: format record, probe and object factory of the GXF plug-in.
#include "cmfgxf.h"
#include "kvxplugin.h"

#include <new>

namespace {

const MFFORMATINFO sarFormats[] = {
    {CMFGxf::kFileType, 0, "*.gxf", "gxf - SMPTE 360 Interchange Format",
     "gxf - SMPTE 360 Interchange Format (Grass Valley) ISO/IEC 13818-2 (MPEG-2)", 0x10500061,
     0xD2000000, {}},
};

// The GXF probe arrives with the packet layer; until then no file is a GXF
// file (handle -1: the probe opens the file itself).
bool IsGXF(const char *, int64_t)
{
    return false;
}

bool takesFile(const char *path, uint32_t)
{
    return IsGXF(path, -1);
}

CAMediaFile *createObject(uint32_t fileType)
{
    return new (std::nothrow) CMFGxf(fileType);
}

} // namespace

const KvxPlugin kvxThisPlugin = {
    "kvx_GXF360", "kvx_gxf", sarFormats, sizeof sarFormats / sizeof sarFormats[0],
    KvxUnseenRule::RefuseUnlessBit31, takesFile, createObject, false,
};
