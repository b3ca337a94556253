/*
 * Loads the HTTP server library at run time and keeps its entry points in g_hkxHttpd2.
 * vmo_httpInit and vmo_httpStart both fill that record anew; the callback setters need it filled,
 * and vmo_httpQuit stops the server and empties it. C++ exceptions from the library's init, start
 * and quit calls are caught here. g_status keeps how far the last init or start got.
 */
#include "Vmohttp.h"

#include <zivereraz.h>

#include <cstring>
#include <exception>

HkxHttpd2 g_hkxHttpd2 = {};

namespace {

VmoHttpStatus g_status;

const char kLibrary[] = "ruzivorazad2.so";
const char kName[] = "WebServer";
constexpr uint32_t kLoadFlags = 2;

// The field's own type picks the cast, so a signature declared wrongly in HkxHttpd2 would still
// compile and bind.
template <typename T> void bindEntry(T &entry, const char *name)
{
    entry = reinterpret_cast<T>(kvOSGetProcAddress(g_hkxHttpd2.library, name));
}

void release()
{
    if (g_hkxHttpd2.library)
        kvOSFreeLibrary(g_hkxHttpd2.library);
    // Clearing the whole record drops the function pointers too, so the null tests in the callback
    // setters stop calls into an unloaded library.
    g_hkxHttpd2 = {};
}

// Clears the record, loads the library and looks every entry point up;
// all but hkxHttpdCallback are required.
int bind()
{
    g_hkxHttpd2 = {};
    g_hkxHttpd2.library = kvOSLoadLibrary(kLibrary, kLoadFlags);
    if (!g_hkxHttpd2.library)
        return -1;
    HkxHttpd2 &r = g_hkxHttpd2;
    bindEntry(r.hkxInit, "hkxInit");
    bindEntry(r.hkxStart, "hkxStart");
    bindEntry(r.hkxQuit, "hkxQuit");
    bindEntry(r.hkxOpen, "hkxOpen");
    bindEntry(r.hkxConfigure, "hkxConfigure");
    bindEntry(r.hkxCmd, "hkxCmd");
    bindEntry(r.hkxHttpdCallback, "hkxHttpdCallback");
    bindEntry(r.httpdSetMediaCmd, "httpdSetMediaCmd");
    bindEntry(r.hkxClose, "hkxClose");
    if (!r.hkxInit || !r.hkxStart || !r.hkxQuit || !r.hkxOpen || !r.hkxConfigure || !r.hkxCmd ||
        !r.httpdSetMediaCmd || !r.hkxClose) {
        release();
        return -1;
    }
    return 0;
}

} // namespace

int vmo_httpInit()
{
    g_status = {VmoHttpStage::NoLibrary, 0};
    if (bind() != 0)
        return -1;
    // Set before the call, so both failure paths below leave the right stage behind.
    g_status = {VmoHttpStage::InitFailed, 0};
    ErrFmtOut(ERRLEVEL_STATUS, 0, 0, "STATUS(gen): %s\n\r", "Initialing [WebServer]");
    try {
        g_hkxHttpd2.initResult = g_hkxHttpd2.hkxInit();
    } catch (...) {
        ErrOut("Fail Load Init <%s> EXP", kName);
        release();
        return -1;
    }
    if (g_hkxHttpd2.initResult < 0) {
        // Starting a server that has no callbacks would serve nothing of
        // ours: the caller goes on without one.
        release();
        ErrOut("Fail Load Init <%s>", kName);
        return -1;
    }
    g_status = {};
    return 0;
}

int vmo_httpStart()
{
    g_status = {VmoHttpStage::NoLibrary, 0};
    if (bind() != 0)
        return -1;
    try {
        g_hkxHttpd2.startResult = g_hkxHttpd2.hkxStart();
    } catch (...) {
        ErrOut("Fail Load Start <%s> EXP", kName);
        // After an exception the library is let go, so a following vmo_httpQuit returns -1. A
        // negative result below keeps it bound, and vmo_httpQuit still calls hkxQuit.
        release();
        g_status = {VmoHttpStage::StartFailed, -1};
        return 0;
    }
    if (g_hkxHttpd2.startResult < 0) {
        ErrOut("Fail Load Start <%s>", kName);
        g_status = {VmoHttpStage::StartFailed, g_hkxHttpd2.startResult};
    } else {
        g_status = {VmoHttpStage::Serving, 0};
    }
    return 0;
}

VmoHttpStatus vmo_httpStatus()
{
    return g_status;
}

int vmo_httpQuit()
{
    // Returns before g_status is reset, so the reason for a failed load or init stays readable.
    if (!g_hkxHttpd2.library)
        return -1;
    int result = 0;
    if (g_hkxHttpd2.hkxQuit) {
        try {
            result = g_hkxHttpd2.hkxQuit();
            if (result < 0)
                ErrOut("Fail Load Quit <%s>", kName);
        } catch (...) {
            ErrOut("Fail Load Quit <%s> EXP", kName);
            result = 0;
        }
    }
    g_status = {};
    ErrOut("Free <%s>", kName);
    try {
        release();
    } catch (...) {
        ErrOut("Fail Free <%s> EXP", kName);
        // The exception skipped the clearing in release, so it is done here.
        g_hkxHttpd2 = {};
    }
    return result;
}

int vmo_httpSetMediaCmdCallback(unsigned int reserved, VmoMediaCmdCallback callback)
{
    if (!g_hkxHttpd2.httpdSetMediaCmd)
        return -1;
    g_hkxHttpd2.httpdSetMediaCmd(reserved, callback);
    return 0;
}

int vmo_httpSetHTTPCallback(VmoHttpCallback callback)
{
    // bind accepts a library without this entry point, so it can be null even while the library is
    // bound.
    if (!g_hkxHttpd2.hkxHttpdCallback)
        return -1;
    g_hkxHttpd2.hkxHttpdCallback(callback);
    return 0;
}
