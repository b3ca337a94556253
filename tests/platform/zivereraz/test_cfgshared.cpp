// The store file as the family's programs share it: another process
// (cfgstore_tool) saves while this one holds the tree, the file-size limit
// of the shell, and the problems a program tells its user.
#include "zivfixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char *kNotes = "UserArea\\Notes";
const std::string kTool = VIREMO_BINARY_DIR "/bin/cfgstore_tool";

// The defaults stand for a program that could not be started or waited for: exited stays false and
// code -1, which no exit code or signal number equals.
struct ToolRun {
    bool exited = false;
    int code = -1;   // the exit code, or the signal that ended it
    std::string err; // its standard error
};

// Runs cfgstore_tool on the shared tree with the arguments, under a
// file-size limit of limitBytes (0: none) and with SIGXFSZ at its default,
// as a shell's `ulimit -f` leaves a program it starts.
ToolRun runTool(const std::vector<std::string> &arguments, const std::string &errFile, rlim_t limitBytes = 0)
{
    // The words must stay unchanged once their pointers are in argv, because argv points into
    // these strings. All of it is built before the fork, which leaves the child little to do
    // before execv.
    std::vector<std::string> words{kTool, "-"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        // The descriptor closes itself at execv, while the copy that dup2 makes on standard error
        // stays open for the tool.
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (err >= 0)
            dup2(err, STDERR_FILENO);
        // An ignored signal stays ignored across execv, so the default is set here whatever the
        // test program inherited.
        signal(SIGXFSZ, SIG_DFL);
        if (limitBytes > 0) {
            // Soft and hard limit are the same, so a tool without privileges cannot raise its own
            // limit again.
            const rlimit limit{limitBytes, limitBytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(argv[0], argv.data());
        // Reached only if execv fails; 127 is also what a shell reports for a command it cannot
        // find.
        _exit(127);
    }
    ToolRun run;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child) {
        run.exited = WIFEXITED(status);
        run.code = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    }
    std::ifstream in(errFile);
    run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

// Returns the largest 32-bit number for a value that cannot be read, so tests using this helper
// should not store that number.
uint32_t dword(const char *key, const char *name)
{
    uint32_t value = 0;
    return kvCFGValueDword(KVCFG_SHARED, key, name, &value, KVCFG_READ) == 0 ? value : 0xFFFFFFFFu;
}

std::string text(const char *key, const char *name)
{
    // The word placed here is the answer when a failed read leaves the buffer alone. Values read
    // this way must fit in 256 bytes.
    char buffer[256] = "<missing>";
    uint32_t size = sizeof buffer;
    kvCFGValueString(KVCFG_SHARED, key, name, buffer, &size, KVCFG_READ);
    return buffer;
}

// An ASSERT in a helper returns from the helper alone: the test is marked as failed but goes on
// with its next line.
void setDword(const char *key, const char *name, uint32_t value)
{
    ASSERT_EQ(kvCFGValueDword(KVCFG_SHARED, key, name, &value, KVCFG_WRITE), 0);
}

void setText(const char *key, const char *name, const char *value)
{
    // The call uses one pointer type for reading and writing, hence the cast.
    ASSERT_EQ(kvCFGValueString(KVCFG_SHARED, key, name, const_cast<char *>(value), nullptr, KVCFG_WRITE), 0);
}

} // namespace

class SharedStore : public ZivTest {
protected:
    std::string master() const { return configDir() + "config.xml"; }
    std::string errFile() const { return m_root + "/tool.err"; }

    std::string logText() const
    {
        char log[KVOS_MAX_PATH];
        return zivTestLogPath(log, sizeof log) == 0 ? readFile(log) : std::string();
    }

    // The file as another program reads it.
    uint32_t dwordInFile(const char *key, const char *name)
    {
        // Changes not yet saved are lost here. Later calls of text() and dword() also see the
        // file's values, until something is changed again.
        zivTestReset();
        return dword(key, name);
    }
};

TEST_F(SharedStore, ASaveKeepsWhatAnotherProcessSavedAndTheLaterSaveOfOneValueWins)
{
    // All cases start from a saved Count of 42. If one side alone changes it, that side's number
    // stands. If both do, the later save wins, and the log tells of it when this process replaces
    // the other's 43 with its 44.
    const struct {
        const char *what;
        bool weChangeCount;   // this process sets Count 44
        bool theyChangeCount; // the other sets Count 43
        bool theySaveLast;
        uint32_t count; // in the file at the end
        bool replacedLogged;
    } cases[] = {
        {"different values", false, true, false, 43, false},
        {"one value, this save later", true, true, false, 44, true},
        {"one value, the other's save later", true, true, true, 43, false},
        {"only this process changes it", true, false, false, 44, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zivTestReset();
        unlink(master().c_str());
        // The log can carry over from one case to the next, so its length now marks where this
        // case's messages begin.
        const std::size_t logStart = logText().size();
        setDword(kNotes, "Count", 42);
        setText(kNotes, "Kept", "as read");
        ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);

        // This process holds the tree and changes it in memory ...
        setText(kNotes, "Mine", "ours");
        if (c.weChangeCount)
            setDword(kNotes, "Count", 44);
        // The other process adds Theirs in every case, so there is a foreign value to keep even
        // when Count is not in dispute.
        const std::vector<std::string> theirs =
            c.theyChangeCount
                ? std::vector<std::string>{"set-dword", kNotes, "Count", "43", "set-string", kNotes, "Theirs", "new"}
                : std::vector<std::string>{"set-string", kNotes, "Theirs", "new"};
        // ... while the other saves before it, or after it.
        if (c.theySaveLast) {
            // Here this save comes first and none follows the tool's, so the 43 it writes over 44
            // is what remains.
            ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
        }
        const ToolRun other = runTool(theirs, errFile());
        ASSERT_TRUE(other.exited) << other.err;
        ASSERT_EQ(other.code, 0) << other.err;
        if (!c.theySaveLast) {
            ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
        }

        // The tree in memory is the file as saved.
        if (!c.theySaveLast) {
            EXPECT_EQ(text(kNotes, "Theirs"), "new");
        }
        // The smaller of the two lengths keeps substr from throwing if the log has become shorter
        // than it was.
        const std::string logged = logText().substr(std::min(logStart, logText().size()));
        EXPECT_EQ(logged.find("\"Count\" under \"UserArea\\Notes\" was changed by another program") !=
                      std::string::npos,
                  c.replacedLogged)
            << logged;
        EXPECT_EQ(dwordInFile(kNotes, "Count"), c.count);
        EXPECT_EQ(text(kNotes, "Mine"), "ours");
        EXPECT_EQ(text(kNotes, "Theirs"), "new");
        EXPECT_EQ(text(kNotes, "Kept"), "as read");
    }
}

TEST_F(SharedStore, KeysAddedAndValuesRemovedHereSurviveAnotherProcesssSave)
{
    setDword(kNotes, "Gone", 1);
    setDword(kNotes, "Stays", 2);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);

    // Gone is still in the file when this process saves, because the tool leaves it there. The
    // save has to treat it as removed here and not as a value the other program added.
    ASSERT_EQ(kvCFGDeleteValue(KVCFG_SHARED, kNotes, "Gone"), 0);
    ASSERT_EQ(kvCFGAddKeyString(KVCFG_SHARED, "UserArea\\Empty", nullptr, nullptr, nullptr, nullptr), 0);
    const ToolRun other = runTool({"add-key", "UserArea\\Theirs"}, errFile());
    ASSERT_EQ(other.code, 0) << other.err;
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);

    zivTestReset();
    EXPECT_EQ(dword(kNotes, "Gone"), 0xFFFFFFFFu);
    EXPECT_EQ(dword(kNotes, "Stays"), 2u);
    EXPECT_TRUE(kvCFGKeyExists(KVCFG_SHARED, "UserArea\\Empty"));
    EXPECT_TRUE(kvCFGKeyExists(KVCFG_SHARED, "UserArea\\Theirs"));
}

TEST_F(SharedStore, ASaveOverTheFileSizeLimitIsRefusedAsAFullDiskIsAndTheProgramRunsOn)
{
    setText(kNotes, "Small", "kept");
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    const std::string before = readFile(master());

    // 64 KiB is 65,536 bytes, less than the 100,000 characters of the value, so the tool's save
    // must run into the limit.
    constexpr rlim_t kLimit = 64 * 1024;
    // A second command follows the failing one in the same run, to show that the tool carries on.
    // By default SIGXFSZ would end it at the oversized write, and then exited would be false.
    const ToolRun run = runTool({"set-string", kNotes, "Large", std::string(100000, 'x'), "get-string", kNotes,
                             "Small"},
                            errFile(), kLimit);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.code;
    EXPECT_EQ(run.code, 1); // the save failed; the tool went on to its end
    EXPECT_NE(run.err.find("write failed (File too large); the previous file is kept"), std::string::npos)
        << run.err;
    EXPECT_EQ(readFile(master()), before);
}

TEST_F(SharedStore, AProgramLearnsWhatWentWrongWithTheFile)
{
    // Leaves the HKX key open, so each case that uses it closes both the key and the root.
    const std::string header = "<?xml version=\"1.0\"?>\n<kvconfig version=\"1\"><key name=\"HKX\">";
    // Damage and duplicates are noticed when the file is loaded, so those cases need no save. The
    // read-only file loads without trouble and becomes a problem only once a save is tried.
    const struct {
        const char *what;
        std::string file;
        mode_t mode;
        bool save;
        int kind;
        const char *detail; // the start of it
    } cases[] = {
        {"clean", header + "<dword name=\"Port\">1</dword></key></kvconfig>", 0644, true, KVCFG_PROBLEM_NONE, ""},
        {"no XML", "\x01\x02garbage", 0644, false, KVCFG_PROBLEM_SET_ASIDE, "config.xml.corrupt-"},
        {"read-only", header + "</key></kvconfig>", 0444, true, KVCFG_PROBLEM_SAVE, "config.xml: it is read-only"},
        {"a value twice",
         header + "<key name=\"NetServer\"><dword name=\"Port\">21111</dword><dword name=\"Port\">22222</dword>"
                  "</key></key></kvconfig>",
         0644, false, KVCFG_PROBLEM_DUPLICATES,
         "config.xml: 1 value(s) written more than once (the first: \"Port\" under \"HKX\\NetServer\")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zivTestReset();
        unlink(master().c_str());
        writeFile(master(), c.file);
        chmod(master().c_str(), c.mode);
        uint32_t value = 7;
        kvCFGValueDword(KVCFG_SHARED, "HKX", "Changed", &value, KVCFG_WRITE);
        if (c.save)
            kvCFGSave(KVCFG_SHARED, nullptr, 0);
        // Starts at -1 so that the comparison also shows whether the call filled it in, even when
        // there is no problem to report.
        int kind = -1;
        char detail[256] = "";
        const int problems = kvCFGProblem(KVCFG_SHARED, &kind, detail, sizeof detail);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(problems > 0, c.kind != KVCFG_PROBLEM_NONE);
        // The expected detail is compared as a prefix, because the name of a file set aside goes
        // on after "corrupt-".
        EXPECT_EQ(std::string(detail).rfind(c.detail, 0), 0u) << detail;
        chmod(master().c_str(), 0644);
    }

    // A file damaged by another program while this one holds the tree is set
    // aside by the save, and that is told too.
    unlink(master().c_str());
    // The tree starts without a file, so the damaged one written below can be met only by the
    // save.
    zivTestReset();
    uint32_t value = 1;
    kvCFGValueDword(KVCFG_SHARED, "HKX", "Held", &value, KVCFG_WRITE);
    writeFile(master(), "\x01 damaged");
    // The save still succeeds: it moves the damaged file aside and writes the tree from memory.
    // The one problem reported afterwards is the set-aside file.
    EXPECT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    int kind = -1;
    char detail[256] = "";
    EXPECT_EQ(kvCFGProblem(KVCFG_SHARED, &kind, detail, sizeof detail), 1);
    EXPECT_EQ(kind, KVCFG_PROBLEM_SET_ASIDE);
    EXPECT_EQ(std::string(detail).rfind("config.xml.corrupt-", 0), 0u) << detail;
}

TEST_F(SharedStore, AValueTheFileHoldsTwiceIsLoggedAndTheLaterOneIsSavedAlone)
{
    // "Port" and "port" are one name to the store, so the second replaces the first and 22222 is
    // read under either spelling.
    writeFile(master(), "<?xml version=\"1.0\"?>\n<kvconfig version=\"1\"><key name=\"HKX\"><key name=\"NetServer\">"
                        "<dword name=\"Port\">21111</dword><dword name=\"port\">22222</dword></key></key></kvconfig>");
    EXPECT_EQ(dword("HKX\\NetServer", "Port"), 22222u);
    EXPECT_NE(logText().find("\"port\" under \"HKX\\NetServer\" appears more than once"), std::string::npos)
        << logText();
    // Changes a value elsewhere, so the duplicate is settled by the ordinary save: the file then
    // has 22222 and no trace of 21111.
    setDword("HKX", "Other", 1);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    const std::string saved = readFile(master());
    EXPECT_EQ(saved.find("21111"), std::string::npos) << saved;
    EXPECT_NE(saved.find("22222"), std::string::npos) << saved;
}
