/*
 * libwelbor test control - for tests only, and only in the tests' copy of the
 * library ("testlib/<name>" in the build): the shipped library exports none of
 * it. Programs never include this header.
 *
 * Points the plug-in search at other folders, hides FFmpeg from the plug-ins
 * loaded next, records a journal of the mf calls and injects faults.
 */
#ifndef WELBOR_TEST_H
#define WELBOR_TEST_H

#include "welbor.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Replaces the plug-in folders with the given list (folders separated by
 * ':'), or returns to the default search for NULL. Unloads the plug-ins now;
 * the next call that needs them loads them from the new folders. Files
 * still open keep working only when no plug-in they use was unloaded: call
 * it with no file open.
 */
WELBOR_API void welborTestSetPluginFolders(const char *folders);

/*
 * Nonzero: plug-ins loaded from now on see a process without FFmpeg, so
 * their "gfHaveFFMpeg" byte is cleared at load. Takes effect at the next
 * load; combine with welborTestSetPluginFolders to reload.
 */
WELBOR_API void welborTestHideFFmpeg(int hide);

/* Number of objects registered with mfSetMediaInfo and not yet closed, and
 * whether a given object is among them. */
WELBOR_API uint32_t welborTestRegisteredCount(void);
WELBOR_API int welborTestIsRegistered(const void *object);
/* Empties that list: an object a test opened and deleted through a plug-in's
 * own commands never passes mfClose and would stay listed (its address may
 * come back as the next object's). */
WELBOR_API void welborTestForgetRegistered(void);

/*
 * Journal: every mf call as one line ("mfOpen", "mfSetMode", ...) with its
 * arguments and result, oldest first, lines ending in '\n'. Copies at most
 * size - 1 bytes and a NUL; returns the full length.
 */
WELBOR_API size_t welborTestJournal(char *buffer, size_t size);
WELBOR_API void welborTestClearJournal(void);

/* Makes the next count mfOpen calls fail (NULL) before any plug-in is asked;
 * 0 clears the fault. */
WELBOR_API void welborTestFailOpens(int count);

#ifdef __cplusplus
}
#endif

#endif
