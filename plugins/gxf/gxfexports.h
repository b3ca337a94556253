// The GXF plug-in's own exports, with C linkage.
#ifndef GXFEXPORTS_H
#define GXFEXPORTS_H

#include <stdint.h>

#define GXF_EXPORT __attribute__((visibility("default")))

extern "C" {

// True when the file starts with a GXF packet header (its first 1024 bytes
// are read). handle -1: the path is opened and closed again; another handle
// is read from its current position.
GXF_EXPORT bool IsGXF(const char *path, int64_t handle);

// Makes the parts of an archived GXF file that the reader needs readable
// before it is opened. 0 when the file needs no restore or the walk
// finished, -1 on failure.
GXF_EXPORT int gxfArchiveRestore(const char *path);
}

#endif
