/*
 * The plug-in contract shared by kvx_webp, kvx_gxf and kvx_AdvAudio.
 *
 * The sources here are compiled into each plug-in. Each plug-in defines one
 * KvxPlugin named kvxThisPlugin (its records, probe, log tag and object
 * factory); the entry points xCheckVersionAndFile, xMediaFile and
 * xValidateFile (kvxentry.cpp), the log helpers and the common end of Open
 * all work from it. Plug-ins bind their own symbols first, so every plug-in
 * reaches its own kvxThisPlugin.
 */
#ifndef KVXPLUGIN_H
#define KVXPLUGIN_H

#include <camediafile.h>
#include <mfplugin.h>

#include "kvxlog.h"

#include <cstdarg>
#include <cstdint>

// How a plug-in treats probe flag MF_PROBE_UNSEEN (bit 30).
enum class KvxUnseenRule {
    Take,                // bit 30 set: take the file without looking
    RefuseUnlessBit31    // bit 30 set and bit 31 clear: refuse without looking
};

struct KvxPlugin {
    const char *logTag;     // tag of the log formats: "LEVEL(tag): %s\n\r"
    const char *traceName;  // name of the open trace "\n<name>(%s)  "
    const MFFORMATINFO *formats;
    uint32_t formatCount;
    KvxUnseenRule unseenRule;
    bool (*takesFile)(const char *path, uint32_t flags); // the format's own probe
    CAMediaFile *(*create)(uint32_t fileType);           // NULL when allocation fails
    bool readsShowFileOnFailedOpen;
};

extern const KvxPlugin kvxThisPlugin;

// The common end of every Open. result 0: registers the object with the
// library (mfSetMediaInfo) and writes the open trace when "ShowFilePlugin"
// allows it. Returns result unchanged.
uint32_t kvxOpenFinished(CAMediaFile *object, const char *fileName, uint32_t result);

// "ShowFilePlugin" under "Orvanta\Advanced": 1 when missing, which is then
// written there.
uint32_t kvxShowFilePlugin();

// The contract logic behind the exported entry points (kvxentry.cpp).
int32_t kvxCheckVersionAndFile(const KvxPlugin &plugin, const char *path, uint32_t indexOrFlags,
                               int *out);
intptr_t kvxMediaFile(const KvxPlugin &plugin, void *object, uint32_t command, void *data);

#endif
