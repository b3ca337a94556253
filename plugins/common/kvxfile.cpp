/*
 * Tests readability by really opening the file; the handle is closed at once, so nothing stays
 * held.
 */
#include "kvxfile.h"

#include <zivereraz.h>

bool kvxFileReadable(const char *path)
{
    const KVHANDLE file = kvOSCreateFile(path, KVOS_GENERIC_READ, KVOS_FILE_SHARE_READ, nullptr,
                                         KVOS_OPEN_EXISTING, KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == KVOS_INVALID_HANDLE)
        return false;
    kvOSCloseFile(file);
    return true;
}
