// The log and the event log.
#include "zivfixture.h"

#include <zivereraz_logburst.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

class Logs : public ZivTest {};

namespace {

// Standard error takes every log line too: not into the test's output.
struct QuietStderr {
    QuietStderr() { dup2(null, STDERR_FILENO); }
    ~QuietStderr()
    {
        dup2(saved, STDERR_FILENO);
        close(saved);
        close(null);
    }
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
};

} // namespace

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
    {
        const QuietStderr quiet;
        for (uint64_t written = 0; written < 3 * kBound; written += line.size())
            ErrOut("%s", line.c_str());
    }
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

namespace {

// One run of a program writing the log "runs" in a process of its own:
// line written, then the log closed (a clean end) or not (a crash, a kill).
void runInChild(const std::string &line, bool clean)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ErrLogSetFileName("runs");
        ErrOut("%s", line.c_str());
        if (clean)
            ErrLogClose();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
}

} // namespace

// Each start moves the logs before it on, keeping three; the log of a run
// that did not end cleanly is kept apart, whatever starts follow, and the
// run after it says so.
TEST_F(Logs, EarlierRunsAreKeptAndAnUncleanEndIsToldAndKept)
{
    const struct Run {
        const char *line;
        bool clean;
    } runs[] = {
        {"run 1", true}, {"run 2", true}, {"run 3 crashes", false}, {"run 4", true},
        {"run 5", true}, {"run 6", true}, {"run 7", true},
    };
    const QuietStderr quiet;
    for (const Run &run : runs)
        runInChild(run.line, run.clean);

    const std::string log = m_root + "/XDG_STATE_HOME/Korvane/runs.log";
    // The run after the crash says so first, with the crashed run's process
    // and start.
    const std::string told = "] The last run (pid ";
    const std::string keptAs = ") ended uncleanly: its log is kept as runs.log.unclean\n";
    const struct {
        std::string file;
        const char *holds;
        bool tellsOfTheCrash;
    } files[] = {
        {log, "run 7", false}, {log + ".1", "run 6", false}, {log + ".2", "run 5", false},
        {log + ".3", "run 4", true}, {log + ".unclean", "run 3 crashes", false},
    };
    for (const auto &f : files) {
        const std::string text = readFile(f.file);
        EXPECT_NE(text.find(std::string("] ") + f.holds + "\n"), std::string::npos) << f.file << ":\n" << text;
        // As the first line.
        EXPECT_EQ(text.find(told) == text.find("] ") && text.find(keptAs) != std::string::npos, f.tellsOfTheCrash)
            << f.file << ":\n" << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), f.tellsOfTheCrash ? 2 : 1) << f.file << ":\n" << text;
    }
    EXPECT_FALSE(std::filesystem::exists(log + ".4"));

    // The run after the crash, and what its log says first.
    runInChild("run 8 crashes", false);
    ErrLogSetFileName("runs");
    ErrOut("run 9");
    ErrLogClose();
    const std::string text = readFile(log);
    EXPECT_EQ(text.find(told), text.find("] ")) << text;
    EXPECT_NE(text.find(keptAs), std::string::npos) << text;
    EXPECT_NE(text.find("] run 9\n"), std::string::npos) << text;
    EXPECT_NE(readFile(log + ".unclean").find("] run 8 crashes\n"), std::string::npos);
    EXPECT_NE(readFile(log + ".1").find("] run 7\n"), std::string::npos);

    // A second program starting on the log while another writes it: the
    // files stay where they are.
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ErrLogSetFileName("another");
        ErrLogSetFileName("runs");
        ErrOut("run 10");
        char go = 0;
        if (write(toParent[1], &go, 1) != 1 || read(toChild[0], &go, 1) != 1)
            _exit(1);
        ErrOut("run 10 goes on");
        ErrLogClose();
        _exit(0);
    }
    char go = 0;
    ASSERT_EQ(read(toParent[0], &go, 1), 1);
    ErrLogSetFileName("another");
    ErrLogSetFileName("runs");
    ErrOut("run 11 beside it");
    ErrLogClose();
    ASSERT_EQ(write(toChild[1], &go, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    for (int end : {toChild[0], toChild[1], toParent[0], toParent[1]})
        close(end);
    const std::string both = readFile(log);
    for (const char *line : {"] run 10\n", "] Another run (pid ", "] run 11 beside it\n", "] run 10 goes on\n"})
        EXPECT_NE(both.find(line), std::string::npos) << line << "\n" << both;
    EXPECT_NE(readFile(log + ".1").find("] run 9\n"), std::string::npos);
}

namespace {

int64_t g_burstMs = 0;
int64_t burstClock()
{
    return g_burstMs;
}

// The texts of the log's lines from byte offset on, without their stamps.
std::vector<std::string> logLinesFrom(const std::string &path, std::size_t offset)
{
    std::ifstream file(path, std::ios::binary);
    file.seekg(std::streamoff(offset));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line.substr(line.find("] ") + 2));
    return lines;
}

} // namespace

// Lines a peer can repeat at will, by reason: the first of a reason at
// once, then one line an interval with that reason's own count, under the
// last line's text, written by the timer when nothing else is logged and
// before the burst's next line when that comes first.
TEST_F(Logs, BurstsCountEachReasonApartAndWriteTheCountWhenItsIntervalEnds)
{
    const struct Step {
        int64_t ms;
        const char *reason; // null: the timer
        const char *line;
        std::vector<std::string> written;
    } steps[] = {
        {0, "missing", "No such file: a", {"No such file: a"}},
        {1, "missing", "No such file: b", {}},
        {2, "large", "big.csv is too large", {"big.csv is too large"}},
        {3, "missing", "No such file: c", {}},
        {9999, nullptr, nullptr, {}},
        {10000, nullptr, nullptr, {"No such file: c (2 in the last 10 s)"}},
        // "large" had no repeat: its next line is written at once.
        {10500, "large", "big.csv is too large", {"big.csv is too large"}},
        {15000, "missing", "No such file: d", {}},
        {15001, "missing", "No such file: e", {}},
        {20000, nullptr, nullptr, {"No such file: e (2 in the last 10 s)"}},
        {20001, "large", "huge.csv is too large", {}},
        // The timer late: the burst's next line writes the count first.
        {31000, "missing", "No such file: f", {"huge.csv is too large (1 in the last 21 s)", "No such file: f"}},
        {31001, "missing", "No such file: g", {}},
    };
    char path[KVOS_MAX_PATH];
    ASSERT_EQ(zivTestLogPath(path, sizeof path), 0);
    ErrOut("start");
    ziv::LogBurst burst(burstClock);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.ms);
        const std::size_t before = readFile(path).size();
        g_burstMs = step.ms;
        if (step.reason)
            burst.log(step.reason, step.line);
        else
            ziv::LogBurst::flushAllDue();
        EXPECT_EQ(logLinesFrom(path, before), step.written);
    }
    // Before a server stops: every count held, its interval ended or not.
    const std::size_t before = readFile(path).size();
    g_burstMs = 31500;
    ziv::LogBurst::flushAllNow();
    EXPECT_EQ(logLinesFrom(path, before), std::vector<std::string>{"No such file: g (1 in the last 1 s)"});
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
