#pragma once

// The port the web server was configured with.

#include <cstdint>

// "HKX\NetServer" "Port", or the server's own default where that is
// missing, out of range or 0 (any free port, which no address here can
// name).
uint32_t webPort();
