/*
 * zivereraz - the product family's utility library.
 *
 * One flat C interface for four services that every program, plug-in and
 * tool of the family shares:
 *
 *   1. the configuration store: a tree of keys with named string and DWORD
 *      values, kept as XML files in the configuration directory;
 *   2. the log: one log file plus standard error, one whole line per call;
 *   3. the event log: comma-separated event files for the event viewer;
 *   4. an OS layer with Windows-style conventions: standard folders, paths,
 *      files, threads, critical sections, named events, library loading,
 *      clocks, time texts and memory helpers.
 *
 * Conventions
 *   - Every text passed in or out is a zero-terminated 8-bit string (UTF-8 on
 *     this platform). Inputs are never modified.
 *   - Unless a function says otherwise it returns 0 on success and -1 on
 *     failure. The file, thread and event functions follow the Windows
 *     convention instead (nonzero on success, 0 on failure) and say so.
 *   - Every function may be called from any thread; the library serialises
 *     access to its shared state itself.
 *   - Output buffers are always bounded: a function either takes the buffer's
 *     size or documents the size it assumes (KVOS_MAX_PATH and friends).
 *   - Standard folders follow the XDG base directories (HOME, XDG_CONFIG_HOME,
 *     XDG_DATA_HOME, XDG_STATE_HOME, XDG_CACHE_HOME); the library reads no
 *     other environment variable.
 *
 * Link with -lzivereraz.
 */
#ifndef ZIVERERAZ_H
#define ZIVERERAZ_H

#include <pthread.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Common types and sizes
 * ------------------------------------------------------------------------ */

/* Handle of an open file, thread or named event. -1 is "no handle". */
typedef intptr_t KVHANDLE;
#define KVOS_INVALID_HANDLE ((KVHANDLE)-1)

/* Size of every path buffer the library fills without being told its size. */
#define KVOS_MAX_PATH 4096
/* Minimum sizes of the part buffers of kvOSSplitPath. */
#define KVOS_MAX_DRIVE 3
#define KVOS_MAX_DIR KVOS_MAX_PATH
#define KVOS_MAX_FNAME 256
#define KVOS_MAX_EXT 256
/* Minimum size of each text buffer of the date and time functions. */
#define KVOS_DATETIME_BYTES 32

/* ------------------------------------------------------------------------
 * Configuration store
 *
 * A store file holds one tree of keys. Top-level keys are the roots "HKX",
 * "Orvanta" and "Pandrake" (a new file starts with these three, empty). A
 * key holds sub-keys and named values; a value is a string or a DWORD
 * (32-bit unsigned). Within one key a name belongs to one entry only: a
 * value and a sub-key cannot share a name.
 *
 * Key paths are key names joined by single backslashes, beginning with the
 * root: "HKX\Panel", "Orvanta\PlugIns\KVAdvAudio". A trailing backslash is
 * ignored; an empty path, a leading backslash, an empty component ("A\\B")
 * or more than KVCFG_MAX_KEY_DEPTH names is refused. Key paths and value names compare without regard to case
 * (ASCII letters); a key or value keeps the spelling it was created with.
 * Names are at most 127 bytes (KVCFG_NAME_BYTES - 1) and hold no control
 * characters.
 *
 * Files: "config.xml" in the configuration directory (kvOSGetConfigDir) is
 * the master file; every other "*.xml" file there is a store file too. The
 * process's default file is "<default name>.xml" in that directory, the
 * default name being "config" until kvCFGSetDefaultName changes it.
 *
 * Handles: KVCFG_SHARED (-1) is the shared tree, the default file, opened
 * on first use. kvCFGOpen gives further handles (never 0 or -1). All handles
 * of one file in one process share one tree in memory.
 *
 * Saving is atomic: the tree is written to a temporary file in the same
 * folder, flushed to disk and renamed over the old file, so a crash during
 * a save leaves either the old or the new file, never a broken one; the
 * next open removes the temporaries that killed saves left behind. A save
 * that would write more than the 64 MiB a store file may hold is refused.
 *
 * Sharing: the file is the family's shared tree, which the programs read and
 * write without a lock. A save reads the file again and writes back only
 * what this process changed since it read the file (values set, keys added,
 * entries removed), in the order it changed them, so that the changes
 * another program saved in between survive. Where both changed one value,
 * the later save wins and its process logs that it replaced the other's.
 * The tree in memory then holds the file as saved. A write past the
 * process's file-size limit fails (EFBIG) and is refused as a full disk is:
 * while the library is loaded, SIGXFSZ is ignored unless the program
 * handles it.
 *
 * Files the store cannot use. Whatever it does, it never follows a
 * symbolic link at a store file's name, and it writes, renames or sets
 * aside only regular files of the user:
 *   - a file that cannot be opened for reading (a link, not a regular file,
 *     no read permission for its owner) is left alone: kvCFGOpen returns 0,
 *     the shared tree starts as a default tree, and saves to the file are
 *     refused until a new open can read it;
 *   - a file that is not a store file (no XML, another root element, larger
 *     than 64 MiB, elements nested deeper than the store allows) is renamed
 *     aside to "<file>.corrupt-<date>-<time>[-n]" (never overwriting an
 *     earlier one) and the tree starts as a new file's default tree;
 *   - a file of another user or one whose owner may not write it is read,
 *     but saves over it are refused;
 *   - entries of a file that the tree cannot take are kept and written back
 *     by every save (see kvCFGKeptCount).
 * Each of these is reported in the log, and kvCFGProblem tells it to the
 * program.
 *
 * Lifetime of a tree in memory: closing the last handle of a tree that has
 * no unsaved changes drops it, so the next kvCFGOpen reads the file anew
 * (and sees what other processes saved). A tree with unsaved changes stays
 * in memory after its handles are closed without saving, and the next
 * kvCFGOpen of the same file gives it back with those changes (a deletion
 * followed by a close with 0 and a reopen is still deleted).
 * ------------------------------------------------------------------------ */

typedef intptr_t KVCFGHANDLE;
#define KVCFG_SHARED ((KVCFGHANDLE)-1)

/* Size of the name and cursor buffers of kvCFGGetNext. */
#define KVCFG_NAME_BYTES 128

/* Entry types reported by kvCFGGetNext. */
#define KVCFG_TYPE_KEY 0
#define KVCFG_TYPE_STRING 1
#define KVCFG_TYPE_DWORD 2

/* Most names a key path holds ("HKX\\A" holds two); deeper keys are refused. */
#define KVCFG_MAX_KEY_DEPTH 64

/* Write flag of kvCFGValueDword and kvCFGValueString. */
#define KVCFG_READ 0
#define KVCFG_WRITE 1

/*
 * Opens the store file at path and returns a handle of its tree.
 * A path without '/' names a file in the configuration directory. A file
 * that does not exist gives the default tree (the three empty roots),
 * which the first save writes. flags: pass 0.
 * Returns 0 (no handle) for a null or empty path and for a file that cannot
 * be opened for reading (see above); calls with handle 0 fail.
 */
KVCFGHANDLE kvCFGOpen(const char *path, uint32_t flags);

/*
 * Ends a handle. save 0: nothing is saved (unsaved changes stay in memory,
 * see above). save 1: unsaved changes are saved first; when that save fails
 * the changes stay in memory and the failure is logged.
 * Closing KVCFG_SHARED unbinds the shared tree: the handle stays usable and
 * its next use opens the default file again.
 * 0 on success; -1 for an unknown handle, or when the save failed (the
 * handle is closed all the same).
 */
int kvCFGClose(KVCFGHANDLE handle, int save);

/*
 * Reads or writes one DWORD value.
 * write 0: when the value exists, *value receives it and the result is 0;
 *   otherwise the result is -1 and *value is left untouched (so a caller
 *   presets its default). A string value holding a decimal or "0x"
 *   hexadecimal number (with an optional "+" and white space around it)
 *   reads as that number.
 * write 1: creates or replaces the value (creating missing keys on the
 *   way); a string value of the same name becomes a DWORD. 0 on success.
 * The change is in memory until kvCFGSave.
 */
int kvCFGValueDword(KVCFGHANDLE handle, const char *keyPath, const char *name,
                    uint32_t *value, int write);

/*
 * Reads or writes one string value.
 * write 0, buffer not null: when the value exists, the text is copied into
 *   buffer, at most *size - 1 bytes plus the zero byte (a cut never splits a
 *   UTF-8 sequence), *size receives the text's full length in bytes without
 *   the zero byte (so *size >= the buffer size tells the text was cut), and
 *   the result is 0. When it is missing, or *size is 0, the result is -1 and
 *   buffer and *size are left untouched. A DWORD value reads as its decimal
 *   text.
 * write 0, buffer null: *size receives the text's length in bytes without
 *   the zero byte (allocate *size + 1), 0 when the value is missing; the
 *   result is 0 when it exists, -1 otherwise.
 * write 1: stores the text of buffer up to its zero byte, whatever *size
 *   says (size may be null); creates missing keys on the way; a DWORD value
 *   of the same name becomes a string. 0 on success; -1 also for a text
 *   too long for a store file.
 */
int kvCFGValueString(KVCFGHANDLE handle, const char *keyPath, const char *name,
                     char *buffer, uint32_t *size, int write);

/*
 * Writes the tree atomically. path null or the tree's own file: saves to its
 * own file (nothing is written when the tree has no unsaved changes and its
 * file exists). Another path: writes a copy there; the tree stays bound to
 * its own file and keeps its unsaved state. flags: pass 0.
 * 0 on success; -1 on failure (also when the file at the path may not be
 * replaced, see above), the previous file being left intact.
 */
int kvCFGSave(KVCFGHANDLE handle, const char *path, uint32_t flags);

/* Nonzero when the key exists in the handle's tree. */
int kvCFGKeyExists(KVCFGHANDLE handle, const char *keyPath);

/* Nonzero when the key exists and has at least one sub-key. */
int kvCFGHasSubKey(KVCFGHANDLE handle, const char *keyPath);

/*
 * Enumerates the entries (sub-keys and values) of a key, in the order in
 * which they were created (for a loaded file: the file's order).
 * cursor holds "" for the first entry, then the name of the last entry
 * returned; name receives the entry after the cursor and *type its type
 * (KVCFG_TYPE_KEY, _STRING or _DWORD). Both name and cursor are buffers of
 * KVCFG_NAME_BYTES bytes; the library also copies the name into cursor, so
 * a caller may loop without copying it itself.
 * Returns 0 for an entry, -1 after the last entry, for a missing key and
 * for a cursor that names no entry of the key.
 */
int kvCFGGetNext(KVCFGHANDLE handle, const char *keyPath, char *name, char *cursor,
                 int *type);

/*
 * Creates the key (and every missing key above it). The four reserved
 * arguments must be 0. 0 on success, also when the key existed already;
 * -1 for a bad path or when a value of that name is in the way.
 */
int kvCFGAddKeyString(KVCFGHANDLE handle, const char *keyPath, const void *reserved1,
                      const void *reserved2, const void *reserved3, const void *reserved4);

/*
 * Removes the value or the sub-key (with everything below it) named name
 * from the key. 0 when something was removed, -1 otherwise.
 */
int kvCFGDeleteValue(KVCFGHANDLE handle, const char *keyPath, const char *name);

/*
 * How many entries of the handle's file the store could not read (a number
 * that is no 32-bit number, a name it does not accept, a value and a key
 * of one name, an element it does not know). They are kept: every save
 * writes them back as they were. kvCFGGetNext does not list them. Writing a
 * value or key of such an entry's name replaces the kept entry.
 * -1 for a bad handle.
 */
int kvCFGKeptCount(KVCFGHANDLE handle);

/*
 * Copies the default name (the shared tree's file name without ".xml",
 * "config" at start) into buffer of size bytes. -1 when it does not fit.
 */
int kvCFGGetDefaultName(char *buffer, uint32_t size);

/*
 * Makes name (with or without ".xml") the default file of the shared tree
 * and unbinds the shared tree as kvCFGClose(KVCFG_SHARED, 0) does, so later
 * calls with KVCFG_SHARED use "<name>.xml" in the configuration directory.
 * -1 for an empty name or one holding '/' or ".." (nothing changes).
 */
int kvCFGSetDefaultName(const char *name);

/* Problems of a tree's file that a program tells its user (kvCFGProblem). */
#define KVCFG_PROBLEM_NONE 0
#define KVCFG_PROBLEM_SET_ASIDE 1  /* unusable at the open: set aside; detail: the copy's file name */
#define KVCFG_PROBLEM_UNREADABLE 2 /* cannot be opened for reading: left alone; detail: why */
#define KVCFG_PROBLEM_SAVE 3       /* the last failed save; detail: why */
#define KVCFG_PROBLEM_DUPLICATES 4 /* values the file held twice (the later used); detail: how many, the first */

/*
 * The latest problem with the file of the handle's tree (kept for the file
 * beyond the tree's life in memory; a value twice is forgotten when the file
 * is read again without one): *kind receives one
 * of KVCFG_PROBLEM_..., detail (size bytes, may be null) its text. Returns
 * how many problems the tree has had (0: none; a caller that polls sees a
 * new one by a larger number), -1 for a bad handle. The details are short
 * and name the file: "config.xml.corrupt-20261217-012345" (the copy),
 * "config.xml: a symbolic link", "config.xml: write failed (File too large)".
 */
int kvCFGProblem(KVCFGHANDLE handle, int *kind, char *detail, uint32_t size);

/* ------------------------------------------------------------------------
 * Log
 *
 * Every call writes one whole line, time-stamped, to the log file and to
 * standard error; lines of concurrent callers never interleave. Line ends
 * in the text ("\n", "\r\n", "\n\r") are replaced by one line end. The log
 * file is "<name>.log" in "$XDG_STATE_HOME/Korvane/" (the name being
 * "zivereraz" until ErrLogSetFileName). A line longer than 16 KiB is cut.
 *
 * Each run's first line moves the previous run's log to "<name>.log.1",
 * the older ones to ".2" and ".3" (the oldest is dropped). A log file holds
 * at most 32 MiB: the line that would pass it moves the files on the same
 * way and begins a new one with a line saying so.
 *
 * While a run writes the log it holds "<name>.log.run" (locked, with its
 * process id and start); ErrLogClose, a change of name or the end of the
 * program through exit empties it. A run that ended otherwise (a crash, a
 * kill) left it filled: the next run keeps that run's log apart as
 * "<name>.log.unclean" (in place of an older one) and begins its own log
 * with "The last run (pid P, started T) ended uncleanly: its log is kept
 * as <name>.log.unclean". A run that starts while another still writes the
 * same log leaves the files as they are and appends, saying so.
 * ------------------------------------------------------------------------ */

/* Level words of ErrFmtOut. */
#define ERRLEVEL_STATUS 0x00000000u
#define ERRLEVEL_CAUTION 0x40000000u
#define ERRLEVEL_WARNING 0x80000000u
#define ERRLEVEL_ERROR 0xC0000000u

/* One printf-style trace line. */
void ErrOut(const char *format, ...) __attribute__((format(printf, 1, 2)));

/*
 * One line at a level: ErrFmtOut(ERRLEVEL_CAUTION, 0, 0,
 * "CAUTION(gen): %s\n\r", text). The line is the formatted text, which
 * names its level itself; reserved1 and reserved2 must be 0.
 */
void ErrFmtOut(uint32_t level, uint32_t reserved1, uint32_t reserved2, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

/*
 * One error line with a family error code and the reporting function or
 * place, e.g. ErrMsgOut(0xE802300F, "CWebPWriter::WriteFrame").
 * Returns code, so that a caller may write "return ErrMsgOut(code, where);".
 */
uint32_t ErrMsgOut(uint32_t code, const char *where);

/*
 * Names the log file: "<name>.log" in the log folder. name is a file name
 * without folder; a folder part is dropped. Closes the previous log file.
 * -1 for an empty name.
 */
int ErrLogSetFileName(const char *name);

/* Closes the log file: the run has ended cleanly. A later log call opens it
 * again (appending, as part of the same run). */
void ErrLogClose(void);

/* ------------------------------------------------------------------------
 * Event log
 *
 * Event files are comma-separated text files "events_<YYYY-MM-DD>.csv" (one
 * per day, local time) in the "events/" folder of the web-server directory
 * (kvOSGetHTTPDDir). The first line names the columns:
 *
 *   Date,Time,Code,SubCode,Name,Title,Detail,Extra
 *
 * and every event is one line: date "YYYY-MM-DD", time "HH:MM:SS.mmm", the
 * code and the sub-code (the kind argument) in decimal, then the four texts.
 * A sub-code above 4 marks an information event; 1 and 2 are faults (2 a
 * critical one), 5 the end of a fault. Readers split lines at
 * every ',' without quoting, so the writer keeps each field free of commas
 * (replaced by ';'), double quotes (replaced by '\'') and line breaks
 * (replaced by ' '); the file reads the same with a plain split and with a
 * CSV parser. Several writers (threads or processes) may append to one file.
 * ------------------------------------------------------------------------ */

#define KV_EVENTLOG_COLUMNS "Date,Time,Code,SubCode,Name,Title,Detail,Extra"

/*
 * Appends one event, e.g. kvEventLog_Event(14, 13, "VideoInput",
 * "Video input missing", "Unable to detect a valid video input", "n/a").
 * Null texts are written as empty fields; each text is cut to at most 1023
 * bytes, before a UTF-8 character that would not fit whole.
 * 0 on success, -1 when the file cannot be written (logged).
 */
int kvEventLog_Event(uint32_t code, uint32_t kind, const char *name, const char *title,
                     const char *detail, const char *extra);

/* Code of the last event this process wrote; 0 before the first. */
uint32_t kvEventLog_GetLastEventCode(void);

/*
 * Lists the event files ("*.csv") of the event folder by file name, oldest
 * first, so the last entry is the newest. *count receives the number of
 * names. The array and its names belong to the library and stay valid until
 * the next kvEventLog_FindFiles or kvEventLog_Close; no entry is null.
 * A missing or empty folder gives count 0 (the result is then still a
 * valid, empty array).
 */
const char *const *kvEventLog_FindFiles(uint32_t *count);

/* Releases the event log's state (the file list). Events may follow. */
void kvEventLog_Close(void);

/* ------------------------------------------------------------------------
 * Standard folders
 *
 * Each fills a buffer with a folder path that ends in '/', creating the
 * folder when it does not exist, and returns 0; -1 (buffer left as an empty
 * string) when no folder can be found or the path does not fit. Buffers
 * without a size argument must hold KVOS_MAX_PATH bytes.
 * ------------------------------------------------------------------------ */

/* The user's documents folder (XDG user-dirs entry, else "$HOME/Documents/"). */
int kvOSGetDocumentsDir(char *buffer);

/* The user's pictures folder (XDG user-dirs entry, else "$HOME/Pictures/"). */
int kvOSGetPicturesDir(char *buffer);

/* The folder of the running program's executable. */
int kvOSGetAppDir(char *buffer);

/*
 * The configuration directory of the store, "$XDG_CONFIG_HOME/Korvane/"
 * (default "$HOME/.config/Korvane/"). reserved: pass 0.
 */
int kvOSGetConfigDir(char *buffer, uint32_t reserved);

/*
 * The web-server directory: the string value "Path" under
 * "HKX\NetServer\HttpDirs" of the shared tree, or, when it is missing or
 * empty, "$XDG_DATA_HOME/Korvane/httpd/". Event files live in its "events/"
 * folder. The store value is not created or changed.
 */
int kvOSGetHTTPDDir(char *buffer);

/*
 * The user's private folder for temporary files,
 * "$XDG_CACHE_HOME/Korvane/tmp/" (mode 0700), into a buffer of size bytes.
 */
int kvOSGetTempPath(char *buffer, uint32_t size);

/* ------------------------------------------------------------------------
 * Paths
 * ------------------------------------------------------------------------ */

/*
 * Splits path into drive (always "" on this platform), folder (up to and
 * with the last '/'), base name and extension (from the last '.' of the
 * file name, with the dot; a name starting with its only dot, ".profile",
 * has no extension). Each part pointer may be null when that part is not
 * wanted; otherwise its buffer holds at least KVOS_MAX_DRIVE, KVOS_MAX_DIR,
 * KVOS_MAX_FNAME or KVOS_MAX_EXT bytes. A part too long for its buffer, or a
 * path of KVOS_MAX_PATH bytes or more, gives -1 with every wanted part "".
 */
int kvOSSplitPath(const char *path, char *drive, char *dir, char *name, char *ext);

/*
 * Joins drive, folder, base name and extension into path (KVOS_MAX_PATH
 * bytes). Null parts are skipped; a folder without a final '/' gets one; an
 * extension without a leading '.' gets one. -1 (path "") when it does not
 * fit.
 */
int kvOSMakePath(char *path, const char *drive, const char *dir, const char *name,
                 const char *ext);

/*
 * Creates one folder (its parent must exist). mode is the callers'
 * customary 777 (0x309) and stands for read, write and search for all,
 * narrowed by the process's umask. 0 on success or when the folder exists.
 */
int kvOSMakeDir(const char *path, uint32_t mode);

/* Nonzero when something exists at path. */
int kvOSFileExists(const char *path);

/* ------------------------------------------------------------------------
 * Files written for the user
 *
 * Whatever a program writes under the user's folders (tables, frame grabs,
 * the log, event files, settings) goes only to a regular file of this user,
 * or through a link to one. Anything else at the name (a device, a FIFO, a
 * folder, a socket, another user's file, a link to one of them or to
 * nothing) is left as it is: never emptied, never written, and a FIFO never
 * makes the open wait.
 * ------------------------------------------------------------------------ */

/* Writes go to the file's end; without it the file is emptied once it has
 * been found to be one that may be written. */
#define KVOS_USERFILE_APPEND 0x1u
/* A link at the name is refused rather than followed. */
#define KVOS_USERFILE_NO_LINK 0x2u

/*
 * Opens path for writing, creating a regular file when nothing is there.
 * how: KVOS_USERFILE_ flags. Returns a descriptor (close() it, or fdopen()
 * it for stdio), or -1: for a name that may not be written the log says the
 * path and what is there, and errno is EINVAL; otherwise errno is the
 * open's.
 */
int kvOSOpenUserFile(const char *path, uint32_t how);

/* kvOSOpenUserFile as a stdio stream (fclose() it); null when refused or
 * when the open failed. */
FILE *kvOSOpenUserStream(const char *path, uint32_t how);

/*
 * Why path may not be written: copies "" (it may: a regular file of this
 * user, a link to one, or nothing there) or what is there ("a FIFO", "a
 * link to a character device", "another user's file", ...) into why (size
 * bytes). Returns 0 when it may be written, 1 when not, -1 for a null
 * argument or a buffer too small.
 */
int kvOSUserFileRefusal(const char *path, char *why, uint32_t size);

/*
 * Replaces the whole file at path by size bytes of data, as a save must: a
 * temporary beside the file (the link's target's, for a link to a regular
 * file of this user), flushed, then renamed over it, so that a full disk, a
 * size limit or a kill midway leaves the previous file as it was. A name
 * that may not be written is refused as kvOSOpenUserFile refuses it.
 * Returns 0 when saved; -1 with the reason copied into why (why_size bytes,
 * in words a user can be shown) and logged.
 */
int kvOSSaveUserFile(const char *path, const void *data, uint32_t size, char *why, uint32_t why_size);

/* ------------------------------------------------------------------------
 * Files (Windows-style; a handle is -1 on failure)
 * ------------------------------------------------------------------------ */

#define KVOS_GENERIC_READ 0x80000000u
#define KVOS_GENERIC_WRITE 0x40000000u
#define KVOS_FILE_SHARE_READ 0x1u
#define KVOS_FILE_SHARE_WRITE 0x2u
#define KVOS_FILE_SHARE_DELETE 0x4u
#define KVOS_CREATE_NEW 1u
#define KVOS_CREATE_ALWAYS 2u
#define KVOS_OPEN_EXISTING 3u
#define KVOS_OPEN_ALWAYS 4u
#define KVOS_TRUNCATE_EXISTING 5u
#define KVOS_FILE_ATTRIBUTE_NORMAL 0x80u
#define KVOS_FILE_FLAG_NO_BUFFERING 0x20000000u
#define KVOS_FILE_BEGIN 0u
#define KVOS_FILE_CURRENT 1u
#define KVOS_FILE_END 2u

/*
 * Opens or creates a file. access: KVOS_GENERIC_READ and/or _WRITE.
 * share, security and templateFile are accepted and ignored (this platform
 * does not lock files against other openers). disposition: KVOS_CREATE_NEW
 * (fails when the file exists), _CREATE_ALWAYS (creates or truncates),
 * _OPEN_EXISTING, _OPEN_ALWAYS, _TRUNCATE_EXISTING. attributes: 0x80 normal;
 * KVOS_FILE_FLAG_NO_BUFFERING is accepted, transfers need no alignment.
 * Returns the handle, -1 on failure.
 */
KVHANDLE kvOSCreateFile(const char *path, uint32_t access, uint32_t share, void *security,
                        uint32_t disposition, uint32_t attributes, void *templateFile);

/* Reads up to bytes bytes. Nonzero on success (0 bytes at end of file),
 * *bytesRead (may be null) receives the count. overlapped: pass null. */
int kvOSReadFile(KVHANDLE file, void *buffer, uint32_t bytes, uint32_t *bytesRead,
                 void *overlapped);

/* Writes bytes bytes. Nonzero when all were written; *bytesWritten (may be
 * null) receives the count. overlapped: pass null. */
int kvOSWriteFile(KVHANDLE file, const void *buffer, uint32_t bytes, uint32_t *bytesWritten,
                  void *overlapped);

/* Closes a file handle. Nonzero on success. */
int kvOSCloseFile(KVHANDLE file);

/*
 * Moves the file position by the 64-bit distance made of distanceLow and,
 * when distanceHigh is not null, *distanceHigh, from origin KVOS_FILE_BEGIN,
 * _CURRENT or _END. Returns the low 32 bits of the new position and puts
 * the high 32 bits into *distanceHigh; on failure returns 0xFFFFFFFF and
 * sets *distanceHigh to 0xFFFFFFFF (-1).
 */
uint32_t kvOSSetFilePointer(KVHANDLE file, int32_t distanceLow, int32_t *distanceHigh,
                            uint32_t origin);

/* Moves the file position; returns the new position, -1 on failure. */
int64_t kvOSSeek(KVHANDLE file, int64_t offset, uint32_t origin);

/* Low 32 bits of the file size, the high 32 bits into *sizeHigh (may be
 * null); 0xFFFFFFFF (and *sizeHigh 0xFFFFFFFF) on failure. */
uint32_t kvOSGetFileSize(KVHANDLE file, uint32_t *sizeHigh);

/* The 64-bit file size, -1 on failure. */
int64_t kvOSGetFileSizeEx(KVHANDLE file);

/* Deletes a file. Nonzero on success; on failure errno tells why. */
int kvOSDeleteFile(const char *path);

/*
 * Reads the next line from the file position into buffer (size bytes) and
 * moves the position past it. The line end ("\n" or "\r\n") is not stored.
 * A line longer than size - 1 bytes is cut and the rest of it skipped.
 * Returns buffer, or null at end of file, on error or for size < 1.
 */
char *kvOSfgets(char *buffer, int size, KVHANDLE file);

/* Writes a zero-terminated text. Non-negative on success, -1 on failure. */
int kvOSfputs(const char *text, KVHANDLE file);

/* ------------------------------------------------------------------------
 * Serial lines (the handle is an open serial file, as the front-panel
 * functions return it)
 * ------------------------------------------------------------------------ */

/*
 * The number of received bytes waiting to be read; flags: pass 1. -1 once
 * the line is hung up (the far end closed, the device unplugged) with
 * nothing left to read, or for a bad handle. Never blocks.
 */
int kvOSSerialGetStat(KVHANDLE serial, uint32_t flags);

/*
 * Reads up to bytes bytes that are waiting, without blocking; *bytesRead
 * (may be null) receives how many. Nonzero on success (also when nothing
 * was waiting), 0 on a read error or hang-up.
 */
int kvOSSerialRead(KVHANDLE serial, void *buffer, uint32_t bytes, uint32_t *bytesRead);

/* ------------------------------------------------------------------------
 * Threads
 * ------------------------------------------------------------------------ */

/* Thread entry: one untyped argument, an unsigned exit code. */
typedef uint32_t (*KVOS_THREAD_START)(void *argument);

/* Exit code reported by kvOSGetExitCodeThread while the thread runs. */
#define KVOS_STILL_ACTIVE 1u

/* Pseudo handle of the calling thread (kvOSGetCurrentThread of a thread the
 * library did not start). */
#define KVOS_CURRENT_THREAD ((KVHANDLE)-2)

/*
 * Starts start(argument) on a new thread named name (the system shows its
 * first 15 bytes). security and creationFlags: pass 0; stackSize 0 takes
 * the default. *threadId (may be null) receives a nonzero id.
 * Returns the thread's handle, -1 on failure. Release it with
 * kvOSCloseThread.
 */
KVHANDLE kvOSCreateThread(void *security, uint32_t stackSize, KVOS_THREAD_START start,
                          void *argument, uint32_t creationFlags, uint32_t *threadId,
                          const char *name);

/*
 * *exitCode receives KVOS_STILL_ACTIVE (1) while the thread runs, then the
 * entry's result (a thread that itself returns 1 therefore looks running).
 * name is used in log lines only. Nonzero on success, 0 for a bad handle.
 */
int kvOSGetExitCodeThread(KVHANDLE thread, uint32_t *exitCode, const char *name);

/*
 * Ends a running thread at its next cancellation point (a sleep, wait or
 * blocking read) - a last resort after a bounded wait. Its exit code
 * becomes exitCode. Nonzero on success.
 */
int kvOSTerminateThread(KVHANDLE thread, uint32_t exitCode, const char *name);

/* Releases the handle. A thread still running goes on, detached.
 * Nonzero on success. */
int kvOSCloseThread(KVHANDLE thread, const char *name);

/* The calling thread's handle (KVOS_CURRENT_THREAD when the library did
 * not start it). Needs no release. */
KVHANDLE kvOSGetCurrentThread(void);

/*
 * Thread priority on the Windows scale (-15 idle .. 0 normal .. 15 time
 * critical); a new thread has 0. The value is kept per thread and read back
 * as set; this platform does not raise scheduling priority for normal users.
 * Get returns the priority (0 for an unknown handle); Set returns nonzero
 * on success.
 */
int kvOSGetThreadPriority(KVHANDLE thread);
int kvOSSetThreadPriority(KVHANDLE thread, int priority);

/* Identifier of the calling process. */
uint32_t kvOSGetCurrentProcessId(void);

/* ------------------------------------------------------------------------
 * Critical sections (recursive locks, as on Windows)
 * ------------------------------------------------------------------------ */

typedef struct KVOS_CRITICAL_SECTION {
    pthread_mutex_t mutex;
} KVOS_CRITICAL_SECTION;

void kvOSInitializeCriticalSection(KVOS_CRITICAL_SECTION *section);
void kvOSEnterCriticalSection(KVOS_CRITICAL_SECTION *section);
void kvOSLeaveCriticalSection(KVOS_CRITICAL_SECTION *section);
void kvOSDeleteCriticalSection(KVOS_CRITICAL_SECTION *section);

/* ------------------------------------------------------------------------
 * Named system-wide events
 *
 * A named event is shared by every process of the user's session. Another
 * party creates it and waits on it; these functions open and signal it and
 * never create it.
 * ------------------------------------------------------------------------ */

#define KVOS_EVENT_MODIFY_STATE 0x0002u

/* Opens the existing event called name. access and inherit are accepted
 * and ignored. Returns its handle, -1 when there is no such event. */
KVHANDLE kvOSOpenEvent(uint32_t access, int inherit, const char *name);

/* Signals the event. Nonzero on success. */
int kvOSSetEvent(KVHANDLE event);

/* Releases the handle (the event itself stays). Nonzero on success. */
int kvOSCloseEvent(KVHANDLE event);

/* ------------------------------------------------------------------------
 * Shared libraries
 * ------------------------------------------------------------------------ */

/*
 * Loads a shared library by path or bare file name (a bare name is looked
 * for in the program's own folder first, then on the system's library
 * path). flags are accepted and ignored; symbols are bound
 * at once and kept local to the library. Returns null on failure (logged).
 */
void *kvOSLoadLibrary(const char *name, uint32_t flags);

/* Address of the named symbol, null when missing. */
void *kvOSGetProcAddress(void *library, const char *symbol);

/* Releases a library from kvOSLoadLibrary. Nonzero on success. */
int kvOSFreeLibrary(void *library);

/* ------------------------------------------------------------------------
 * Clocks and time texts
 * ------------------------------------------------------------------------ */

/* Monotonic clock in microseconds (arbitrary origin). */
uint64_t kvOSGetMicro(void);

/* Wall-clock time in nanoseconds since 1970-01-01 UTC (this platform has no
 * hardware PTP clock; the system clock stands in). */
uint64_t kvOSGetTimePTPNano(void);

/* Flag bits of the time-text functions (other bits are ignored). */
#define KVOS_DT_FILENAME 0x00000010u /* time as "HH-MM-SS": fit for file names */
#define KVOS_DT_MILLI 0x00000080u    /* time with ".mmm" */
#define KVOS_DT_NANO 0x00000200u     /* time with ".nnnnnnnnn" (epoch texts) */
#define KVOS_DT_UTC 0x00010000u      /* UTC instead of local time */

/*
 * Formats the current time: date "YYYY-MM-DD" and time "HH:MM:SS" (with the
 * flags above), each into a buffer of KVOS_DATETIME_BYTES bytes; either
 * buffer may be null. Returns 0 (-1 only for a clock beyond the calendar).
 */
int kvOSGetDateTimeString(char *date, char *time, uint32_t flags);

/* Formats the time seconds + nanoseconds after 1970-01-01 UTC as
 * kvOSGetDateTimeString does. -1 (texts "") for nanoseconds above
 * 999999999 or a time the calendar cannot hold. */
int kvOSGetEpochDateTimeString(uint64_t seconds, char *date, char *time, uint32_t nanoseconds,
                               uint32_t flags);

/* ------------------------------------------------------------------------
 * Memory
 * ------------------------------------------------------------------------ */

void kvOSZeroMemory(void *destination, uint64_t bytes);
void kvOSCopyMemory(void *destination, const void *source, uint64_t bytes);

/* Atomically stores value in *target and returns the previous pointer. */
void *kvOSInterlockedExchangePointer(void **target, void *value);

/* ------------------------------------------------------------------------
 * Network helpers and the update query
 * ------------------------------------------------------------------------ */

/* Nonzero when address (IPv4 or IPv6 text) belongs to an interface of this
 * host. */
int kvOSIPExists(const char *address);

/* Nonzero when address is a network stream URL (udp, rtp, rtsp, rtmp,
 * rtmps, srt, rist, tcp, http, https; scheme in any case, then "://"). */
int kvOSIsNetworkStream(const char *address);

/*
 * Asks whether a newer version of product exists than major.minor.build.
 * This platform has no update service: the answer is read from
 * "update-answer.txt" in the configuration directory, four lines: the result
 * (1, 0 or -1), the version name, the download address and the message.
 * Without the file the answer is 0 (current) with *newVersion "",
 * *downloadUrl "" and *message a text saying the version is current; a
 * first line that is no such number answers -1. Nothing is sent over the
 * network. Each output pointer may be null; the texts belong to the library
 * and stay valid until the next query.
 * Returns 1 newer version, 0 current, -1 failure.
 */
int kvOSGetAppVersion(const char *product, uint32_t major, uint32_t minor, uint32_t build,
                      char **newVersion, char **downloadUrl, char **message);

#ifdef __cplusplus
}
#endif

#include "zivereraz_m3u8.h"

#endif /* ZIVERERAZ_H */
