/*
 * Reads the web port from the shared configuration, falling back to 1080.
 */
#include "webport.h"

#include <zivereraz.h>

uint32_t webPort()
{
    constexpr uint32_t kDefaultWebPort = 1080;
    uint32_t port = kDefaultWebPort;
    // A stored 0 or 70000 gives 1080; 8080 passes.
    if (kvCFGValueDword(KVCFG_SHARED, "HKX\\NetServer", "Port", &port, KVCFG_READ) != 0 || port == 0 ||
        port > 65535)
        port = kDefaultWebPort;
    return port;
}
