/*
 * ruzivorazad2: the family's HTTP server library. The program loads it at
 * run time, registers its two callbacks and starts it; the library serves
 * its own web page, turns command requests into request texts for the
 * request callback and preview fetches into MEDIACMD blocks for the
 * media-command callback.
 *
 * Configuration (shared store, read by hkxInit): "HKX\NetServer" "Port"
 * (DWORD, default 1080; 0 takes any free port) and "HKX\NetServer"
 * "AllowFrom" (text: addresses or CIDR prefixes separated by commas; empty
 * or missing: loopback and this machine's own addresses; other peers are
 * closed at accept) and "HKX\NetServer" "RequireRemoteHeader" (DWORD,
 * default 0; not 0: every command but the "get" queries must carry the
 * header "X-Viremo-Remote", which the page sends and a page of another site
 * cannot).
 */
#ifndef RUZIVORAZAD2_H
#define RUZIVORAZAD2_H

#include <mediacmd.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RUZIVORAZAD2_API __attribute__((visibility("default")))

/* The request callback: request is the request target, percent-decoded
 * once; the reply is a KVAlloc'd JSON text the library frees with KVFree.
 * It answers the reply's length, HKX_HTTP_STREAM for a streamed reply,
 * HKX_HTTP_NO_COMMAND for a request that is no command (404) or
 * HKX_HTTP_BUSY when the program cannot answer now (503). */
typedef unsigned int (*HkxHttpCallback)(char *request, char *&reply);
typedef unsigned int (*HkxMediaCmdCallback)(void *context, MEDIACMD *cmd);

#define HKX_HTTP_NO_COMMAND 0xFFFFFFFFu
#define HKX_HTTP_BUSY 0xFFFFFFFEu
/* The reply is written out as it is made: reply points at a KVAlloc'd
 * HkxReplyStream (the library frees it with KVFree). The library calls
 * read, from the request's thread, until it answers 0 (the end) or -1 (the
 * reply stops short: the connection is closed), and release once at the
 * end, also when the reply is never sent. */
#define HKX_HTTP_STREAM 0xFFFFFFFDu
typedef struct HkxReplyStream {
    void *context;
    long (*read)(void *context, char *buffer, size_t room);
    void (*release)(void *context);
} HkxReplyStream;

/* 0 on success, negative on failure. hkxQuit stops serving and joins every
 * request thread before it returns. hkxStart's failures say why: */
/* the request-head check does not hold with the libmicrohttpd loaded */
#define HKX_START_HEAD_CHECK (-2)
/* the port is in use by another program */
#define HKX_START_PORT_IN_USE (-3)
/* the port cannot be listened on for another reason (logged) */
#define HKX_START_NO_LISTEN (-4)
RUZIVORAZAD2_API int hkxInit(void);
RUZIVORAZAD2_API int hkxStart(void);
RUZIVORAZAD2_API int hkxQuit(void);
/* Present for the binding; they do nothing and answer -1. */
RUZIVORAZAD2_API int hkxOpen(void);
RUZIVORAZAD2_API int hkxConfigure(void);
RUZIVORAZAD2_API int hkxCmd(void);
RUZIVORAZAD2_API int hkxClose(void);

RUZIVORAZAD2_API int hkxHttpdCallback(HkxHttpCallback callback);
RUZIVORAZAD2_API int httpdSetMediaCmd(unsigned int reserved, HkxMediaCmdCallback callback);

#ifdef __cplusplus
}
#endif

#endif
