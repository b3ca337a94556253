#pragma once

// Binding of the HTTP server library "ruzivorazad2.so", loaded at run time.
// All calls run on the GUI thread (main-window construction and
// destruction); the callbacks they register run on the library's threads.

#include <mediacmd.h>

#include <cstddef>
#include <cstdint>

typedef unsigned int (*VmoMediaCmdCallback)(void *, MEDIACMD *);
typedef unsigned int (*VmoHttpCallback)(char *, char *&);

// A reply the library writes out as it is made: the request callback
// answers kVmoHttpStream with the reply pointing at a KVAlloc'd record,
// which the library reads to its end (0) or a stop (-1), then releases.
constexpr unsigned int kVmoHttpStream = 0xFFFFFFFDu;
struct VmoReplyStream {
    void *context;
    long (*read)(void *context, char *buffer, std::size_t room);
    void (*release)(void *context);
};

// The binding record: all zero while nothing is bound.
struct HkxHttpd2 {
    void *library;
    int32_t initResult;
    int32_t startResult;
    int (*hkxInit)();
    int (*hkxStart)();
    int (*hkxQuit)();
    void *hkxOpen;
    void *hkxConfigure;
    void *hkxCmd;
    void *hkxClose;
    int (*hkxHttpdCallback)(VmoHttpCallback);
    int (*httpdSetMediaCmd)(unsigned int, VmoMediaCmdCallback);
};
extern HkxHttpd2 g_hkxHttpd2;

// 0 when the library is bound and its server initialised; -1 when the
// library or an entry point is missing, or its initialisation failed (so no
// server ever runs without the program's callbacks).
int vmo_httpInit();
// Binds afresh and starts serving; 0 also when starting failed (logged).
int vmo_httpStart();
// Stops the server (its request threads joined) and releases the library;
// -1 when nothing is bound.
int vmo_httpQuit();
// How the last of them went: the server serving, or where it stopped
// short (the window tells the user that the remote is off, and why).
enum class VmoHttpStage { Off, Serving, NoLibrary, InitFailed, StartFailed };
struct VmoHttpStatus {
    VmoHttpStage stage = VmoHttpStage::Off;
    int result = 0; // hkxStart's result when it failed (-1 when it threw)
};
VmoHttpStatus vmo_httpStatus();
// 0 when the entry point is bound and was called, -1 otherwise.
int vmo_httpSetMediaCmdCallback(unsigned int reserved, VmoMediaCmdCallback callback);
int vmo_httpSetHTTPCallback(VmoHttpCallback callback);

// The callbacks the main window registers; both forward to the one main
// window and answer -1 while there is none.
unsigned int mcmdhttpSetMode(void *context, MEDIACMD *cmd);
unsigned int httpCallback(char *request, char *&reply);
