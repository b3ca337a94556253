// The GXF reader's bytes through the utility library's file layer: one open
// handle, positioned before every read.
#ifndef GXFKVOSSOURCE_H
#define GXFKVOSSOURCE_H

#include "kvxsource.h"

#include <zivereraz.h>

class GxfKvosSource : public kvx::ByteSource
{
public:
    // Takes a handle that stays the caller's; -1 makes every read fail.
    void attach(KVHANDLE file);

    int64_t size() const override { return m_size; }
    int64_t readAt(uint64_t offset, void *buffer, size_t len) override;

private:
    KVHANDLE m_file = KVOS_INVALID_HANDLE;
    int64_t m_size = -1;
};

#endif
