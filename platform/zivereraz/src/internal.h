// Helpers that the library's modules share; nothing here is exported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "zivereraz.h"

namespace ziv {

// --- Standard folders (xdg.cpp) ---------------------------------------------
enum class XdgBase { Config, Data, State, Cache };

// The base folder itself ("$XDG_CONFIG_HOME/" ...), not created; "" when
// no home folder can be found.
std::string baseDir(XdgBase base);

// "<base>/Korvane/" for the base folder, created (mode 0700) when missing;
// empty when no home folder can be found or the folder cannot be made.
std::string productDir(XdgBase base);
// The user's home folder, "" when unknown.
std::string homeDir();
// Creates path and its missing parents. True when it exists as a folder.
bool makeDirs(const std::string &path, unsigned mode);
// Copies text and its zero byte into buffer; false (buffer "") when it
// does not fit.
bool copyOut(std::string_view text, char *buffer, std::size_t size);
// "<config dir>", as kvOSGetConfigDir answers it ("" when unavailable).
std::string configDir();

// --- Clock (clock.cpp) ------------------------------------------------------
// The wall clock, or the time fixed by the test build's control.
timespec wallNow();
void clockReset(); // test build only

// --- Hooks of the test build's controls (testcontrol.cpp) -------------------
// Defined only in the tests' copy of the library, compiled with
// VIREMO_TEST_CONTROLS, which exports controls over them (zivereraz_test.h);
// the shipped library holds neither them nor the state they work on.
void storeReset();
void logReset();
void eventLogReset();
void coldCacheReset();
void failSaves(int count);
// A save the test build's control makes fail after the temporary file is
// written, as a full disk does; never one in the shipped library.
#ifdef VIREMO_TEST_CONTROLS
bool takeSaveFault();
#else
inline bool takeSaveFault()
{
    return false;
}
#endif
void setWallClock(int64_t epochSeconds);
std::string logPath();
KVHANDLE createEvent(const char *name);
int waitEvent(KVHANDLE event, uint32_t timeoutMs);
void destroyEvent(KVHANDLE event, const char *name);
void recordColdCache(int refuseAfter);
int coldCacheRanges(uint64_t *first, uint64_t *last, int max);

// --- Log (log.cpp) ----------------------------------------------------------
// Writes one line (line ends normalised) to the log file and standard error.
void logLine(std::string_view text);
// printf-style convenience for the library's own messages.
void logf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// --- Files written for the user (userfiles.cpp) -----------------------------
// What stands at path that may not be written ("" when it may: a regular
// file of this user, with followLink a link to one, or nothing at all).
std::string userFileRefusal(const char *path, bool followLink);
// kvOSOpenUserFile without the log line: a refusal's reason goes to *why
// ("" when the open failed otherwise; errno tells).
int openUserFile(const char *path, uint32_t how, std::string *why);

} // namespace ziv
