#pragma once

// Binding of the HTTP server library. Until the server library exists here
// there is nothing to load: the interface stays off and every call says so.

#include <mediacmd.h>

typedef unsigned int (*VmoMediaCmdCallback)(void *, MEDIACMD *);
typedef unsigned int (*VmoHttpCallback)(char *, char *&);

// 0 when the server library is loaded and initialised.
int vmo_httpInit();
int vmo_httpStart();
// -1 when no library is loaded.
int vmo_httpQuit();
// -1 when the library does not offer the registration.
int vmo_httpSetMediaCmdCallback(unsigned int reserved, VmoMediaCmdCallback callback);
int vmo_httpSetHTTPCallback(VmoHttpCallback callback);

// The callbacks the main window registers; both forward to the one main
// window and answer -1 while there is none.
unsigned int mcmdhttpSetMode(void *context, MEDIACMD *cmd);
unsigned int httpCallback(char *request, char *&reply);
