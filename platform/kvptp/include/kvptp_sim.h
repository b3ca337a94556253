/*
 * Control of the simulated grandmaster the PTP client follows. For tests
 * and the simulator only; the program never includes it.
 */
#ifndef KVPTP_SIM_H
#define KVPTP_SIM_H

#include <kvptp.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Back to the default grandmaster (identity "00-1B-21-FF-FE-00-00-01",
 * domain 0, version 2, offset 0), no forced status, counts zeroed. */
KVPTP_API void kvptpSimReset(void);
/* The grandmaster on the network: identity text and domain. */
KVPTP_API void kvptpSimSetGrandmaster(const char *identity, int domain);
/* The offset every client reports. */
KVPTP_API void kvptpSimSetOffset(int64_t offsetNano);
/* A status every running client reports from now on (e.g. -100); 1 clears. */
KVPTP_API void kvptpSimForceStatus(int enabled, int status);
/* Clients started and ended since the reset; clients running now. */
KVPTP_API int kvptpSimStartCount(void);
KVPTP_API int kvptpSimEndCount(void);
KVPTP_API int kvptpSimRunning(void);
/* What the last started client was set to follow: interface, domain,
 * grandmaster text (buffers of KVPTP_TEXT_BYTES). */
KVPTP_API void kvptpSimLastTarget(char *interfaceAddress, int *domain, char *address);

#ifdef __cplusplus
}
#endif

#endif
