// The log and the event log.
#include "zivfixture.h"

#include <zivereraz_logburst.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <thread>
#include <vector>

class Logs : public ZivTest {};

TEST_F(Logs, LinesGoToTheNamedLogFileWithOneLineEnd)
{
    ASSERT_EQ(ErrLogSetFileName("ZivorurEdiza"), 0);
    char path[KVOS_MAX_PATH];
    ASSERT_EQ(zivTestLogPath(path, sizeof path), 0);
    EXPECT_EQ(std::string(path), m_root + "/XDG_STATE_HOME/Korvane/ZivorurEdiza.log");

    ErrOut("trace %d", 42);
    ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "CAUTION(gen): %s\n\r", "Unable to close thread, terminating (ViremoPanel)");
    EXPECT_EQ(ErrMsgOut(0xE802300Fu, "CWebPWriter::WriteFrame"), 0xE802300Fu);
    ErrLogClose();

    const std::string text = readFile(path);
    EXPECT_NE(text.find("] trace 42\n"), std::string::npos);
    EXPECT_NE(text.find("] CAUTION(gen): Unable to close thread, terminating (ViremoPanel)\n"), std::string::npos);
    EXPECT_NE(text.find("ERROR(0xE802300F write failed): CWebPWriter::WriteFrame\n"), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);

    // Logging after a close opens the file again and appends.
    ErrOut("after close");
    EXPECT_NE(readFile(path).find("] trace 42\n"), std::string::npos);
    EXPECT_NE(readFile(path).find("after close"), std::string::npos);
    EXPECT_EQ(ErrLogSetFileName(""), -1);
}

// A link or a FIFO at the log's name is left as it is: the lines go to
// standard error only, never into a link's target.
TEST_F(Logs, ALinkOrAFifoAtTheLogFilesNameIsLeftAlone)
{
    ASSERT_EQ(ErrLogSetFileName("shared"), 0);
    char path[KVOS_MAX_PATH];
    ASSERT_EQ(zivTestLogPath(path, sizeof path), 0);
    const std::string target = m_root + "/elsewhere";
    const struct {
        const char *what;
        bool fifo;
    } cases[] = {{"a link to the user's file", false}, {"a FIFO", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ErrLogClose();
        unlink(path);
        unlink(target.c_str());
        if (c.fifo) {
            ASSERT_EQ(mkfifo(path, 0600), 0);
        } else {
            writeFile(target, "keep");
            ASSERT_EQ(symlink(target.c_str(), path), 0);
        }
        ErrOut("a line");
        ErrLogClose();
        struct stat info{};
        ASSERT_EQ(lstat(path, &info), 0);
        EXPECT_EQ(c.fifo ? S_ISFIFO(info.st_mode) : S_ISLNK(info.st_mode), true);
        if (!c.fifo) {
            EXPECT_EQ(readFile(target), "keep");
        }
    }
}

// Whatever a program writes, the log files hold a bounded amount: the file
// moves aside at its bound and the new one says so.
TEST_F(Logs, TheLogFileIsMovedAsideAtItsBound)
{
    constexpr uint64_t kBound = 32u * 1024 * 1024;
    ASSERT_EQ(ErrLogSetFileName("bounded"), 0);
    char path[KVOS_MAX_PATH];
    ASSERT_EQ(zivTestLogPath(path, sizeof path), 0);
    const std::string moved = std::string(path) + ".1";
    const std::string line(8000, 'x');
    // Standard error takes every line too: not into the test's output.
    const int savedErr = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    for (uint64_t written = 0; written < 3 * kBound; written += line.size())
        ErrOut("%s", line.c_str());
    dup2(savedErr, STDERR_FILENO);
    close(savedErr);
    close(null);
    ErrLogClose();

    const std::string text = readFile(path);
    EXPECT_LE(text.size(), kBound);
    EXPECT_LE(std::filesystem::file_size(moved), kBound);
    EXPECT_GT(std::filesystem::file_size(moved), kBound - line.size() - 100); // filled up to the bound
    // The new file begins with the line saying so, and holds the last lines.
    const std::size_t firstEnd = text.find('\n');
    ASSERT_NE(firstEnd, std::string::npos);
    const std::string note = "] The log file reached 32 MiB: the lines before are in bounded.log.1\n";
    EXPECT_NE(text.substr(0, firstEnd + 1).find(note), std::string::npos);
    EXPECT_NE(text.find(line, firstEnd), std::string::npos);
}

// A line a peer can repeat at will: the first written, then at most one an
// interval, each telling how many were left out before it.
TEST(LogBurst, FirstLineThenOneAnIntervalWithTheCountLeftOut)
{
    const struct {
        int64_t nowMs;
        bool written;
        const char *note;
    } cases[] = {
        {5000, true, ""},    {5001, false, ""},   {14999, false, ""},
        {15000, true, " (2 more since the last)"}, {15000, false, ""},
        {40000, true, " (1 more since the last)"}, {50000, true, ""},
    };
    ziv::LogBurst burst;
    for (const auto &c : cases) {
        std::string note = "unset";
        EXPECT_EQ(burst.admit(c.nowMs, note), c.written) << c.nowMs;
        if (c.written) {
            EXPECT_EQ(note, c.note) << c.nowMs;
        }
    }
}

TEST_F(Logs, ConcurrentLinesNeverInterleave)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            const std::string body(200, static_cast<char>('a' + t));
            for (int i = 0; i < 200; ++i)
                ErrOut("%s", body.c_str());
        });
    for (std::thread &thread : threads)
        thread.join();
    char path[KVOS_MAX_PATH];
    ASSERT_EQ(zivTestLogPath(path, sizeof path), 0);
    std::istringstream lines(readFile(path));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        const std::string body = line.substr(line.find("] ") + 2);
        EXPECT_EQ(body, std::string(200, body[0]));
        ++count;
    }
    EXPECT_EQ(count, 800);
}

TEST_F(Logs, EventsAppendToTodaysFileInTheHttpEventFolder)
{
    zivTestSetWallClock(1700000000);
    EXPECT_EQ(kvEventLog_GetLastEventCode(), 0u);
    ASSERT_EQ(kvEventLog_Event(12, 12, "SignalChanged", "Video signal has changed",
                               "Signal format has changed from 1080i, 59.94 to \"2160p\"\nx", "n/a"), 0);
    ASSERT_EQ(kvEventLog_Event(14, 13, "VideoInput", "Video input missing",
                               "Unable to detect a valid video input", "n/a"), 0);
    EXPECT_EQ(kvEventLog_GetLastEventCode(), 14u);

    char httpd[KVOS_MAX_PATH];
    ASSERT_EQ(kvOSGetHTTPDDir(httpd), 0);
    EXPECT_EQ(std::string(httpd), m_root + "/XDG_DATA_HOME/Korvane/httpd/");
    char path[KVOS_MAX_PATH];
    ASSERT_EQ(zivEventLogPath(path, sizeof path), 0);
    char date[KVOS_DATETIME_BYTES];
    kvOSGetDateTimeString(date, nullptr, 0);
    EXPECT_EQ(std::string(path), std::string(httpd) + "events/events_" + date + ".csv");

    // The viewer splits at every comma; a CSV parser must see the same fields.
    const std::string script =
        "import sys, csv\n"
        "text = open(sys.argv[1]).read()\n"
        "plain = [l.split(\",\") for l in text.splitlines()]\n"
        "parsed = list(csv.reader(text.splitlines()))\n"
        "print(plain == parsed, len(plain), set(len(r) for r in plain))\n"
        "print(\"|\".join(plain[0]))\n"
        "print(\"|\".join(plain[1][2:]))\n";
    EXPECT_EQ(python(script, path),
              "True 3 {8}\n"
              "Date|Time|Code|SubCode|Name|Title|Detail|Extra\n"
              "12|12|SignalChanged|Video signal has changed|"
              "Signal format has changed from 1080i; 59.94 to '2160p' x|n/a\n");
}

TEST_F(Logs, EventFolderFollowsTheStoredHttpPath)
{
    const std::string web = m_root + "/web";
    std::string stored = web; // no final separator: the library adds it
    kvCFGValueString(KVCFG_SHARED, "HKX\\NetServer\\HttpDirs", "Path", stored.data(), nullptr, KVCFG_WRITE);
    char httpd[KVOS_MAX_PATH];
    ASSERT_EQ(kvOSGetHTTPDDir(httpd), 0);
    EXPECT_EQ(std::string(httpd), web + "/");

    ASSERT_EQ(kvOSMakeDir((web + "/events").c_str(), 777), 0);
    writeFile(web + "/events/events_2023-01-02.csv", "Date\n");
    writeFile(web + "/events/events_2023-01-01.csv", "Date\n");
    writeFile(web + "/events/notes.txt", "x");
    kvOSMakeDir((web + "/events/folder.csv").c_str(), 777);

    uint32_t count = 99;
    const char *const *names = kvEventLog_FindFiles(&count);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(names[0], "events_2023-01-01.csv");
    EXPECT_STREQ(names[1], "events_2023-01-02.csv");
    kvEventLog_Close();
}

TEST_F(Logs, NoEventFilesGiveAnEmptyList)
{
    uint32_t count = 99;
    const char *const *names = kvEventLog_FindFiles(&count);
    EXPECT_EQ(count, 0u);
    EXPECT_NE(names, nullptr);
}

// A long text is cut before the character that would not fit whole, so the
// field stays valid UTF-8 whatever the width of the character at the cut.
TEST_F(Logs, LongEventTextsAreCutAtACharacterBoundary)
{
    struct Case {
        const char *character;
        std::size_t keptBytes;
    } cases[] = {{"a", 1023}, {"\xC3\xA9", 1022}, {"\xE2\x82\xAC", 1023}, {"\xF0\x9F\x8E\xA5", 1020}};
    char path[KVOS_MAX_PATH];
    ASSERT_EQ(zivEventLogPath(path, sizeof path), 0);
    for (const Case &c : cases) {
        std::string text;
        while (text.size() < 1100)
            text += c.character;
        ASSERT_EQ(kvEventLog_Event(1, 5, "Cut", text.c_str(), "", ""), 0);
    }
    const std::string script =
        "import sys\n"
        "lines = open(sys.argv[1], \"rb\").read().decode(\"utf-8\").splitlines()\n"
        "print(\" \".join(str(len(l.split(\",\")[5].encode())) for l in lines[1:]))\n";
    EXPECT_EQ(python(script, path), "1023 1022 1023 1020\n");
}
