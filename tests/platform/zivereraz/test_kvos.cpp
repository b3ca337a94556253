// The OS layer: folders, paths, files, threads, named events and texts.
#include "zivfixture.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

// Checks the operating system layer call by call: standard folders, path texts, file handles,
// threads, locks, named events, library loading, time texts and the update query. Files are
// created below the fixture's own folders, so the tests write nothing into the user's real ones.
// Tests that need a second process, or must survive a lock that never returns, fork a child and
// read the outcome from its exit status. The thread tests share the flag g_run, which has to be
// set before a worker starts and cleared to let it end.
class OsLayer : public ZivTest {};

TEST_F(OsLayer, StandardFoldersLieUnderHomeAndEndInSeparator)
{
    char dir[KVOS_MAX_PATH];
    const std::string home = std::getenv("HOME");
    ASSERT_EQ(kvOSGetDocumentsDir(dir), 0);
    EXPECT_EQ(std::string(dir), home + "/Documents/");
    ASSERT_EQ(kvOSGetPicturesDir(dir), 0);
    EXPECT_EQ(std::string(dir), home + "/Pictures/");
    ASSERT_EQ(kvOSGetTempPath(dir, 256), 0);
    EXPECT_EQ(std::string(dir), m_root + "/XDG_CACHE_HOME/Korvane/tmp/");
    // The path does not fit into 8 bytes. The call fails and leaves an empty text, never half a
    // path that someone might use.
    EXPECT_EQ(kvOSGetTempPath(dir, 8), -1);
    EXPECT_STREQ(dir, "");
    ASSERT_EQ(kvOSGetAppDir(dir), 0);
    // The folder of the program is recognised by the test program itself, which must lie in it.
    EXPECT_TRUE(kvOSFileExists((std::string(dir) + "test_zivereraz").c_str()));
}

TEST_F(OsLayer, UserDirsFileMovesTheDocumentsFolder)
{
    kvOSMakeDir((m_root + "/XDG_CONFIG_HOME").c_str(), 777);
    // Covers both forms of entry, one relative to $HOME and one absolute, after a comment line
    // that has to be skipped.
    writeFile(m_root + "/XDG_CONFIG_HOME/user-dirs.dirs",
              "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_PICTURES_DIR=\"" + m_root + "/pics\"\n");
    char dir[KVOS_MAX_PATH];
    ASSERT_EQ(kvOSGetDocumentsDir(dir), 0);
    // The entry has no separator at its end; the call adds it.
    EXPECT_EQ(std::string(dir), std::string(std::getenv("HOME")) + "/Papers/");
    ASSERT_EQ(kvOSGetPicturesDir(dir), 0);
    EXPECT_EQ(std::string(dir), m_root + "/pics/");
}

TEST_F(OsLayer, SplitPathTable)
{
    // Only the last dot of the last path part starts an extension: "x.tar.gz" gives "x.tar" and
    // ".gz", the dot in "/a.b/c" belongs to the folder, and the leading dot of ".profile" belongs
    // to the name.
    const struct {
        const char *path, *dir, *name, *ext;
    } cases[] = {
        {"/home/u/Pictures/Input_a_b.jpg", "/home/u/Pictures/", "Input_a_b", ".jpg"},
        {"clip.sbpxV2", "", "clip", ".sbpxV2"},
        {"/a.b/c", "/a.b/", "c", ""},
        {"x.tar.gz", "", "x.tar", ".gz"},
        {"/etc/.profile", "/etc/", ".profile", ""},
        {"dir/", "dir/", "", ""},
        {"", "", "", ""},
    };
    for (const auto &c : cases) {
        // The "?" shows that the call really writes an empty drive and does not just leave the
        // buffer alone.
        char drive[KVOS_MAX_DRIVE] = "?", dir[KVOS_MAX_DIR], name[KVOS_MAX_FNAME], ext[KVOS_MAX_EXT];
        EXPECT_EQ(kvOSSplitPath(c.path, drive, dir, name, ext), 0) << c.path;
        EXPECT_STREQ(drive, "");
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;

        // Joining the parts gives the path back.
        char joined[KVOS_MAX_PATH];
        // The folder already ends in a separator and the extension begins with its dot, so joining
        // must not add either a second time.
        EXPECT_EQ(kvOSMakePath(joined, drive, dir, name, ext), 0);
        EXPECT_STREQ(joined, c.path);
    }
    // Only the wanted part.
    char name[KVOS_MAX_FNAME];
    // Null is accepted for each part the caller does not want.
    EXPECT_EQ(kvOSSplitPath("/usr/bin/viremo", nullptr, nullptr, name, nullptr), 0);
    EXPECT_STREQ(name, "viremo");
    // A name longer than its buffer is refused, not cut.
    const std::string longName = "/x/" + std::string(300, 'n') + ".ext";
    EXPECT_EQ(kvOSSplitPath(longName.c_str(), nullptr, nullptr, name, nullptr), -1);
    // The refused call also empties the buffer, which still held "viremo" from the call before.
    EXPECT_STREQ(name, "");
}

TEST_F(OsLayer, MakePathAddsSeparatorAndDot)
{
    char path[KVOS_MAX_PATH];
    // Here both are missing, so the call puts a separator after "/pics" and a dot before "v210".
    EXPECT_EQ(kvOSMakePath(path, nullptr, "/pics", "Input_1_2", "v210"), 0);
    EXPECT_STREQ(path, "/pics/Input_1_2.v210");
    // An existing separator is not doubled, and without an extension no dot is added.
    EXPECT_EQ(kvOSMakePath(path, "", "/pics/", "a", nullptr), 0);
    EXPECT_STREQ(path, "/pics/a");
    // The folder alone is as long as the whole buffer, so no room is left for the name or the
    // closing zero.
    const std::string huge(KVOS_MAX_PATH, 'd');
    EXPECT_EQ(kvOSMakePath(path, nullptr, huge.c_str(), "a", nullptr), -1);
}

TEST_F(OsLayer, MakeDirCreatesOneFolder)
{
    const std::string dir = m_root + "/one";
    // 0x309 is 777 in decimal, so this passes the same mode number as the calls below.
    EXPECT_EQ(kvOSMakeDir(dir.c_str(), 0x309), 0);
    EXPECT_EQ(kvOSMakeDir(dir.c_str(), 777), 0); // already there
    // Only the last part of a path is created; missing parents make the call fail.
    EXPECT_EQ(kvOSMakeDir((m_root + "/no/such/parent").c_str(), 777), -1);
    // The existence check answers true for folders as well as for files.
    EXPECT_TRUE(kvOSFileExists(dir.c_str()));
}

TEST_F(OsLayer, FilesWriteSeekReadAndLines)
{
    const std::string path = m_root + "/file.txt";
    KVHANDLE file = kvOSCreateFile(path.c_str(), KVOS_GENERIC_WRITE, KVOS_FILE_SHARE_READ, nullptr,
                                   KVOS_CREATE_ALWAYS, KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, KVOS_INVALID_HANDLE);
    // The text mixes CR LF, a bare LF, an empty line and a last line without an ending. It has 19
    // + 8 + 1 + 4 = 32 bytes, which the size and seek checks below build on.
    EXPECT_GE(kvOSfputs("[KorvaneIpConfig]\r\nfirst=1\n\nlast", file), 0);
    kvOSCloseFile(file);
    // KVOS_CREATE_NEW refuses a file that exists, and KVOS_OPEN_EXISTING below refuses one that
    // does not.
    EXPECT_EQ(kvOSCreateFile(path.c_str(), KVOS_GENERIC_WRITE, 0, nullptr, KVOS_CREATE_NEW, 0x80, nullptr),
              KVOS_INVALID_HANDLE);
    EXPECT_EQ(kvOSCreateFile((m_root + "/missing").c_str(), KVOS_GENERIC_READ, 1, nullptr,
                             KVOS_OPEN_EXISTING, 0x80, nullptr),
              KVOS_INVALID_HANDLE);

    // Despite the flag against buffering, reads of any length at any offset must work, such as 5
    // bytes at offset 19 below.
    file = kvOSCreateFile(path.c_str(), KVOS_GENERIC_READ, 1, nullptr, KVOS_OPEN_EXISTING,
                          KVOS_FILE_ATTRIBUTE_NORMAL | KVOS_FILE_FLAG_NO_BUFFERING, nullptr);
    ASSERT_NE(file, KVOS_INVALID_HANDLE);
    char line[4096];
    std::vector<std::string> lines;
    // Line endings of both kinds are stripped. An empty line gives an empty text and not null, so
    // it does not end the loop.
    while (kvOSfgets(line, sizeof line, file))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"[KorvaneIpConfig]", "first=1", "", "last"}));

    uint32_t high = 0;
    EXPECT_EQ(kvOSGetFileSize(file, &high), 32u);
    // The upper half of the size is written through the pointer; it is 0 for a file this small.
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(kvOSGetFileSizeEx(file), 32);
    int32_t distanceHigh = 0;
    // Offset 19 lies just behind the first line: 17 characters plus CR LF.
    EXPECT_EQ(kvOSSetFilePointer(file, 19, &distanceHigh, KVOS_FILE_BEGIN), 19u);
    // Filled with zeros, so the five bytes read below form a terminated text.
    char word[8] = {};
    uint32_t got = 0;
    EXPECT_TRUE(kvOSReadFile(file, word, 5, &got, nullptr));
    EXPECT_EQ(got, 5u);
    EXPECT_STREQ(word, "first");
    // Four bytes before the end of 32 is 28, the start of "last".
    EXPECT_EQ(kvOSSeek(file, -4, KVOS_FILE_END), 28);
    // Eight bytes are asked for and four are left. That still counts as success, so a caller has
    // to look at the count.
    EXPECT_TRUE(kvOSReadFile(file, word, 8, &got, nullptr));
    EXPECT_EQ(got, 4u);
    distanceHigh = 0;
    // A position before the start of the file is refused with all bits set.
    EXPECT_EQ(kvOSSetFilePointer(file, -100, nullptr, KVOS_FILE_BEGIN), 0xFFFFFFFFu);
    EXPECT_TRUE(kvOSCloseFile(file));
    EXPECT_TRUE(kvOSDeleteFile(path.c_str()));
    EXPECT_FALSE(kvOSFileExists(path.c_str()));
}

TEST_F(OsLayer, LongLineIsCutAndTheNextLineFollows)
{
    const std::string path = m_root + "/long.txt";
    writeFile(path, std::string(10000, 'x') + "\nnext\n");
    const KVHANDLE file = kvOSCreateFile(path.c_str(), KVOS_GENERIC_READ, 1, nullptr, KVOS_OPEN_EXISTING, 0x80, nullptr);
    char line[16];
    ASSERT_NE(kvOSfgets(line, sizeof line, file), nullptr);
    // Sixteen bytes hold 15 characters and the zero. The other 9985 are dropped, so the next call
    // starts at "next" and not in the middle of the long line.
    EXPECT_EQ(std::string(line), std::string(15, 'x'));
    ASSERT_NE(kvOSfgets(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "next");
    EXPECT_EQ(kvOSfgets(line, sizeof line, file), nullptr);
    kvOSCloseFile(file);
}

namespace {
// Keeps worker running. It is atomic because the test thread clears it while the worker reads it.
std::atomic<bool> g_run{true};

// Reports the handle it sees for itself through the argument, then waits until g_run is cleared
// and returns 7 as its exit code. The argument must outlive the thread.
uint32_t worker(void *argument)
{
    static_cast<std::atomic<KVHANDLE> *>(argument)->store(kvOSGetCurrentThread());
    while (g_run)
        usleep(1000);
    return 7;
}

// Never ends by itself and watches no flag, so only a call from outside can stop it.
uint32_t stubborn(void *)
{
    while (true)
        usleep(1000);
    return 0;
}

// Waits for the thread's end itself, however long a loaded machine takes to
// schedule it; a thread that never ends is left to the test's time-out.
uint32_t exitCodeOnceEnded(KVHANDLE thread, const char *name)
{
    uint32_t code = KVOS_STILL_ACTIVE;
    // The loop also ends when the query itself fails, so a handle that is not valid cannot keep it
    // running.
    while (kvOSGetExitCodeThread(thread, &code, name) && code == KVOS_STILL_ACTIVE)
        usleep(1000);
    return code;
}
} // namespace

TEST_F(OsLayer, ThreadReportsStillActiveThenItsExitCode)
{
    std::atomic<KVHANDLE> seenByThread{0};
    // Set before the thread is created; otherwise the worker could return at once and would not be
    // found still active.
    g_run = true;
    uint32_t id = 0;
    const KVHANDLE thread = kvOSCreateThread(nullptr, 0, worker, &seenByThread, 0, &id, "fpanelScope");
    ASSERT_NE(thread, KVOS_INVALID_HANDLE);
    EXPECT_NE(id, 0u);
    uint32_t code = 0;
    // The name given here differs from the one at creation, so it is the handle that identifies
    // the thread.
    EXPECT_TRUE(kvOSGetExitCodeThread(thread, &code, "ViremoPanel"));
    EXPECT_EQ(code, KVOS_STILL_ACTIVE);
    EXPECT_EQ(kvOSGetThreadPriority(thread), 0);
    EXPECT_TRUE(kvOSSetThreadPriority(thread, 15));
    EXPECT_EQ(kvOSGetThreadPriority(thread), 15);

    g_run = false;
    code = exitCodeOnceEnded(thread, "ViremoPanel");
    EXPECT_EQ(code, 7u);
    // Compared only after the thread has ended, when its store has certainly happened. Inside a
    // created thread the call gives the same handle that the creator received.
    EXPECT_EQ(seenByThread, thread);
    EXPECT_TRUE(kvOSCloseThread(thread, "ViremoPanel"));
    // Once closed, the handle no longer answers, so the exit code has to be fetched before.
    EXPECT_FALSE(kvOSGetExitCodeThread(thread, &code, "ViremoPanel"));
}

TEST_F(OsLayer, TerminateEndsAStubbornThread)
{
    const KVHANDLE thread = kvOSCreateThread(nullptr, 0, stubborn, nullptr, 0, nullptr, "stubborn");
    ASSERT_NE(thread, KVOS_INVALID_HANDLE);
    EXPECT_TRUE(kvOSTerminateThread(thread, 0, "stubborn"));
    // The 0 passed to the terminate call becomes the exit code. It is polled for because the
    // thread need not have ended when that call returns.
    EXPECT_EQ(exitCodeOnceEnded(thread, "stubborn"), 0u);
    EXPECT_TRUE(kvOSCloseThread(thread, "stubborn"));
}

TEST_F(OsLayer, CurrentThreadPriorityOfTheCallingThread)
{
    const KVHANDLE self = kvOSGetCurrentThread();
    // The test's own thread was not created through the layer, so it gets the general handle for
    // the calling thread and not one of its own.
    EXPECT_EQ(self, KVOS_CURRENT_THREAD);
    EXPECT_EQ(kvOSGetThreadPriority(self), 0);
    EXPECT_TRUE(kvOSSetThreadPriority(self, 15));
    EXPECT_EQ(kvOSGetThreadPriority(self), 15);
    // Priority 15 is accepted and 16 is refused.
    EXPECT_FALSE(kvOSSetThreadPriority(self, 16));
}

// The thread that holds the section enters it again; another thread waits
// until the holder has left it as often as it entered. Run in a child
// process, so that a lock that does not recurse fails the test within the
// bound instead of hanging it.
TEST_F(OsLayer, CriticalSectionIsRecursive)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KVOS_CRITICAL_SECTION section;
        kvOSInitializeCriticalSection(&section);
        kvOSEnterCriticalSection(&section);
        // With a lock that does not recurse, the child would hang here and the parent's time limit
        // would end it.
        kvOSEnterCriticalSection(&section);
        kvOSLeaveCriticalSection(&section);
        // Another thread asks without waiting, so the answer does not hang
        // on how soon that thread runs: still held after one leave, free
        // after the second, and then entered through the section itself.
        const auto othersMayTake = [&] {
            bool taken = false;
            std::thread([&] {
                // Works on the mutex inside the section because the probe must not block. The
                // thread that took the mutex also gives it back, since a mutex belongs to the
                // thread that locked it.
                taken = pthread_mutex_trylock(&section.mutex) == 0;
                if (taken)
                    pthread_mutex_unlock(&section.mutex);
            }).join();
            return taken;
        };
        // Entered twice and left once, so the section must still be closed to others.
        const bool heldOnce = !othersMayTake();
        kvOSLeaveCriticalSection(&section);
        const bool freed = othersMayTake();
        bool entered = false;
        // Repeats the probe through the layer's own calls. The join makes the plain bool readable
        // without a race.
        std::thread([&] {
            kvOSEnterCriticalSection(&section);
            entered = true;
            kvOSLeaveCriticalSection(&section);
        }).join();
        kvOSDeleteCriticalSection(&section);
        _exit(heldOnce && freed && entered ? 0 : 1);
    }
    int status = 0;
    pid_t done = 0;
    // With WNOHANG the wait returns 0 while the child runs; 3000 rounds of 10 ms give the limit of
    // 30 s.
    for (int waited = 0; waited < 3000 && (done = waitpid(child, &status, WNOHANG)) == 0; ++waited)
        usleep(10000);
    if (done == 0) {
        kill(child, SIGKILL);
        // Collects the killed child, so that no dead process stays behind.
        waitpid(child, &status, 0);
        FAIL() << "the second entry by the holding thread did not return within 30 s";
    }
    ASSERT_EQ(done, child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another thread could take the section while it was still held once, or not after it was left";
}

TEST_F(OsLayer, NamedEventIsOpenedNeverCreatedAndSignalsAcrossProcesses)
{
    // The process number keeps test runs at the same time from meeting in one event. The name is
    // built before the fork, so the child uses the parent's number.
    const std::string name = "KorvaneNMOSConfigChange_1_tx_{test-" + std::to_string(getpid()) + "}";
    // Opening an event that nobody has created fails and must not create it.
    EXPECT_EQ(kvOSOpenEvent(KVOS_EVENT_MODIFY_STATE, 0, name.c_str()), KVOS_INVALID_HANDLE);

    const KVHANDLE waiter = zivTestCreateEvent(name.c_str());
    ASSERT_NE(waiter, KVOS_INVALID_HANDLE);
    // A wait gives 0 when the time runs out and 1 when the event was set.
    EXPECT_EQ(zivTestWaitEvent(waiter, 10), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const KVHANDLE event = kvOSOpenEvent(KVOS_EVENT_MODIFY_STATE, 0, name.c_str());
        // The child knows only the name, so a signal that arrives must have crossed the process
        // border.
        const bool ok = event != KVOS_INVALID_HANDLE && kvOSSetEvent(event) && kvOSSetEvent(event) &&
                        kvOSCloseEvent(event);
        _exit(ok ? 0 : 1);
    }
    // Both sets land before the first wait, so the second wait shows that
    // setting a set event twice leaves it set once.
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(zivTestWaitEvent(waiter, 5000), 1);
    // The successful wait above has cleared the event again.
    EXPECT_EQ(zivTestWaitEvent(waiter, 10), 0);
    zivTestDestroyEvent(waiter, name.c_str());
}

TEST_F(OsLayer, LibraryLoadingBindsSymbols)
{
    void *library = kvOSLoadLibrary("libzivereraz.so", 2);
    ASSERT_NE(library, nullptr);
    // The same address as in the test program itself shows that the library was bound, not loaded
    // as a second copy with its own state.
    EXPECT_EQ(kvOSGetProcAddress(library, "kvOSGetMicro"), reinterpret_cast<void *>(&kvOSGetMicro));
    EXPECT_EQ(kvOSGetProcAddress(library, "noSuchSymbol"), nullptr);
    EXPECT_TRUE(kvOSFreeLibrary(library));
    EXPECT_EQ(kvOSLoadLibrary("ruzivorazad2-missing.so", 2), nullptr);
}

TEST_F(OsLayer, TimeTexts)
{
    char date[KVOS_DATETIME_BYTES], time[KVOS_DATETIME_BYTES];
    // All rows use the second 1700000000, which is 22:13:20 UTC. The file name form replaces the
    // colons, and the last two rows show the fraction cut to three digits or written with all
    // nine.
    const struct {
        uint32_t flags;
        uint32_t nanoseconds;
        const char *time;
    } cases[] = {
        {KVOS_DT_UTC, 0, "22:13:20"},
        {KVOS_DT_UTC | KVOS_DT_FILENAME, 0, "22-13-20"},
        {0x10080, 123456789, "22:13:20.123"},
        {0x210200, 123456789, "22:13:20.123456789"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(kvOSGetEpochDateTimeString(1700000000, date, time, c.nanoseconds, c.flags), 0);
        EXPECT_STREQ(date, "2023-11-14");
        EXPECT_STREQ(time, c.time) << std::hex << c.flags;
    }
    // A fraction of 1000000000 nanoseconds is a whole second and therefore out of range; 999999999
    // is the largest that makes sense.
    EXPECT_EQ(kvOSGetEpochDateTimeString(0, date, time, 1000000000u, 0), -1);

    zivTestSetWallClock(1700000000);
    ASSERT_EQ(kvOSGetDateTimeString(date, time, KVOS_DT_UTC), 0);
    EXPECT_STREQ(time, "22:13:20");
    // The set second times 10^9, with no offset for leap seconds added.
    EXPECT_EQ(kvOSGetTimePTPNano(), 1700000000ull * 1000000000ull);
    const uint64_t before = kvOSGetMicro();
    usleep(2000);
    // The microsecond counter must advance by at least the time slept, although the wall clock was
    // set by the test.
    EXPECT_GE(kvOSGetMicro() - before, 2000u);
}

TEST_F(OsLayer, AddressesAndStreams)
{
    EXPECT_TRUE(kvOSIPExists("127.0.0.1"));
    // This address is from a range reserved for documentation, so no interface of the machine
    // should have it.
    EXPECT_FALSE(kvOSIPExists("192.0.2.77"));
    EXPECT_FALSE(kvOSIPExists("not an address"));
    EXPECT_TRUE(kvOSIsNetworkStream("udp://239.1.1.1:5004"));
    // The scheme is recognised regardless of case.
    EXPECT_TRUE(kvOSIsNetworkStream("SRT://host:9000"));
    EXPECT_FALSE(kvOSIsNetworkStream("ndi://"));
    EXPECT_FALSE(kvOSIsNetworkStream("/local/file.ts"));
}

TEST_F(OsLayer, UpdateQueryAnswersCurrentWithoutNetwork)
{
    char *version = nullptr, *url = nullptr, *message = nullptr;
    EXPECT_EQ(kvOSGetAppVersion("zivorurediza", 8, 0, 216, &version, &url, &message), 0);
    ASSERT_NE(message, nullptr);
    EXPECT_STRNE(message, "");
    // Without an answer the version is an empty text and not null, so a caller may print it
    // unchecked.
    EXPECT_STREQ(version, "");
}

TEST_F(OsLayer, UpdateQueryAnswersFromTheAnswerFile)
{
    // The answer file has one field per line: result, version, address, message. Empty lines keep
    // their place, lines that are absent give empty texts, and an absent message gets a default. A
    // first line of "yes", "7" or nothing gives -1, yet the fields after it are still delivered.
    const struct {
        const char *file;
        int result;
        const char *version, *url, *message;
    } cases[] = {
        {"1\n8.1.3\nhttps://example.org/get\nNew!\n", 1, "8.1.3", "https://example.org/get", "New!"},
        {"1\r\n9.0\r\nhttp://h/x\r\nm\r\n", 1, "9.0", "http://h/x", "m"},
        {"0\n\n\nUp to date\n", 0, "", "", "Up to date"},
        {"-1\n", -1, "", "", "You are running the latest version."},
        {"yes\n8.2\nhttps://a\nx\n", -1, "8.2", "https://a", "x"},
        {"7\n8.2\n", -1, "8.2", "", "You are running the latest version."},
        {"", -1, "", "", "You are running the latest version."},
    };
    for (const auto &c : cases) {
        writeFile(configDir() + "update-answer.txt", c.file);
        char *version = nullptr, *url = nullptr, *message = nullptr;
        EXPECT_EQ(kvOSGetAppVersion("zivorurediza", 8, 0, 216, &version, &url, &message), c.result)
            << c.file;
        EXPECT_STREQ(version, c.version) << c.file;
        EXPECT_STREQ(url, c.url) << c.file;
        EXPECT_STREQ(message, c.message) << c.file;
    }
    // A line longer than the library keeps is cut, and the next line is the
    // next field.
    writeFile(configDir() + "update-answer.txt",
              "1\n" + std::string(5000, 'v') + "\nhttps://b\n");
    char *version = nullptr, *url = nullptr;
    // Null is accepted for a field the caller does not want.
    EXPECT_EQ(kvOSGetAppVersion("p", 8, 0, 216, &version, &url, nullptr), 1);
    // Of the 5000 characters 1024 are kept. The rest is dropped and does not spill into the
    // address.
    EXPECT_EQ(std::string(version), std::string(1024, 'v'));
    EXPECT_STREQ(url, "https://b");
}

TEST_F(OsLayer, MemoryHelpers)
{
    char buffer[8] = "abcdefg";
    kvOSZeroMemory(buffer, 3);
    // Only the first three bytes are cleared; the text from index 3 on is untouched.
    EXPECT_EQ(std::string(buffer + 3), "defg");
    EXPECT_EQ(buffer[0], 0);
    kvOSCopyMemory(buffer, "xyz", 3);
    // Three bytes are copied without a closing zero, so the length is given explicitly.
    EXPECT_EQ(std::string(buffer, 3), "xyz");
    int a = 1, b = 2;
    void *slot = &a;
    // The call returns the old pointer and leaves the new one in the slot.
    EXPECT_EQ(kvOSInterlockedExchangePointer(&slot, &b), &a);
    EXPECT_EQ(slot, &b);
    EXPECT_EQ(kvOSGetCurrentProcessId(), static_cast<uint32_t>(getpid()));
}
