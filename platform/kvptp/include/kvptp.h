/*
 * Software PTP (IEEE 1588 / SMPTE ST 2059) client: started on an interface,
 * it follows the grandmaster of a domain and reports what it sees.
 * Every text output is a buffer of KVPTP_TEXT_BYTES bytes.
 */
#ifndef KVPTP_H
#define KVPTP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KVPTP_API __attribute__((visibility("default")))
#else
#define KVPTP_API
#endif

#define KVPTP_TEXT_BYTES 64
/* Status of a client that lost its socket; it has to be started again. */
#define KVPTP_STATUS_RESTART (-100)
/* Status of a client following its grandmaster. */
#define KVPTP_STATUS_LOCKED 0
/* Status of a client that has not seen its grandmaster (yet). */
#define KVPTP_STATUS_LISTENING 1

typedef void *KVPTPHANDLE;

/* Starts a client listening on the interface with that IPv4 address
 * ("0.0.0.0": any). Null when the address is no IPv4 address. */
KVPTP_API KVPTPHANDLE kvPTPStart(const char *interfaceAddress);
/* Stops and frees a client; accepts null. */
KVPTP_API void kvPTPEnd(KVPTPHANDLE handle);
/* The domain (0-127) to follow; 0 on success, -1 otherwise. */
KVPTP_API int kvPTPSetTargetDomain(KVPTPHANDLE handle, int domain);
/* The grandmaster to follow by its MAC address or clock identity; an empty
 * text follows any. 0 on success, -1 otherwise. */
KVPTP_API int kvPTPSetTargetMacAddress(KVPTPHANDLE handle, const char *address);
/* KVPTP_STATUS_LOCKED, _LISTENING or _RESTART; _RESTART for null. */
KVPTP_API int kvPTPGetStatus(KVPTPHANDLE handle, int reserved);
/* Texts of what the client sees; 0 on success, -1 (empty text) otherwise. */
KVPTP_API int kvPTPGetDomain(KVPTPHANDLE handle, char *text);
KVPTP_API int kvPTPGetVersion(KVPTPHANDLE handle, char *text);
KVPTP_API int kvPTPGetSourcePortID(KVPTPHANDLE handle, char *text);
KVPTP_API int kvPTPGetIPAddress(KVPTPHANDLE handle, char *text);
KVPTP_API int kvPTPGetGrandmasterID(KVPTPHANDLE handle, char *text);
/* The PTP time the client keeps; 0 on success, -1 otherwise. */
KVPTP_API int kvPTPGetTime_Nano(KVPTPHANDLE handle, uint64_t *seconds, uint32_t *nanoseconds);
/* The client's offset from its grandmaster in nanoseconds (unchanged on -1). */
KVPTP_API int kvPTPGetOffset_Nano(KVPTPHANDLE handle, int64_t *offset);

#ifdef __cplusplus
}
#endif

#endif
