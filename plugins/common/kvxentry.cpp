// The three exported entry points of a plug-in. Everything else the plug-in
// defines stays hidden (version script and hidden visibility).
#include "kvxplugin.h"

#define KVX_EXPORT extern "C" __attribute__((visibility("default")))

KVX_EXPORT int32_t xCheckVersionAndFile(const char *path, uint32_t indexOrFlags, int *out)
{
    return kvxCheckVersionAndFile(kvxThisPlugin, path, indexOrFlags, out);
}

KVX_EXPORT intptr_t xMediaFile(void *object, uint32_t command, void *data)
{
    return kvxMediaFile(kvxThisPlugin, object, command, data);
}

KVX_EXPORT int32_t xValidateFile()
{
    return 0;
}
