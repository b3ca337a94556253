// kvx_gxf: format record, probe and object factory of the GXF plug-in.
#include "cmfgxf.h"
#include "gxfexports.h"
#include "gxfpacket.h"
#include "kvxplugin.h"

#include <zivereraz.h>

#include <new>

namespace {

const MFFORMATINFO sarFormats[] = {
    {CMFGxf::kFileType, 0, "*.gxf", "gxf - SMPTE 360 Interchange Format",
     "gxf - SMPTE 360 Interchange Format (Grass Valley) ISO/IEC 13818-2 (MPEG-2)", 0x10500061,
     0xD2000000, {}},
};

bool takesFile(const char *path, uint32_t)
{
    return IsGXF(path, -1);
}

CAMediaFile *createObject(uint32_t fileType)
{
    // A failed allocation comes back as a null pointer, not as an exception.
    return new (std::nothrow) CMFGxf(fileType);
}

} // namespace

// Fills a probe buffer from the file and leaves the verdict to gxfProbeBytes. A null path, a
// failed open and a failed read all give false.
extern "C" GXF_EXPORT bool IsGXF(const char *path, int64_t handle)
{
    KVHANDLE file = KVHANDLE(handle);
    if (handle == -1) {
        if (!path)
            return false;
        file = kvOSCreateFile(path, KVOS_GENERIC_READ, KVOS_FILE_SHARE_READ, nullptr, KVOS_OPEN_EXISTING,
                              KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == KVOS_INVALID_HANDLE)
            return false;
    }
    uint8_t head[kGxfProbeBytes] = {};
    uint32_t got = 0;
    const bool read = kvOSReadFile(file, head, sizeof head, &got, nullptr) != 0;
    // Only a handle opened here is closed. A caller's handle stays open, with its position moved
    // on by the read.
    if (handle == -1)
        kvOSCloseFile(file);
    // The buffer must be filled completely, so a file shorter than kGxfProbeBytes is refused
    // whatever it starts with.
    return read && got == sizeof head && gxfProbeBytes(head, sizeof head);
}

// Ties the format table, the probe and the factory together; the row count follows the table by
// itself.
const KvxPlugin kvxThisPlugin = {
    "kvx_GXF360", "kvx_gxf", sarFormats, sizeof sarFormats / sizeof sarFormats[0],
    KvxUnseenRule::RefuseUnlessBit31, takesFile, createObject, false,
};
