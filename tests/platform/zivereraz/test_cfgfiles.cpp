// Store files as people and other tools leave them: written by hand,
// reformatted by other programs, deeply nested, oversized, unreadable,
// read-only, replaced by links, and littered by killed saves.
#include "cfgwalk.h"
#include "zivfixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Giving a file to this user takes root, so the cases that need another owner are skipped, or left
// unchecked, in an ordinary run.
constexpr uid_t kOtherUser = 65534; // "nobody": owns the planted files

// Reads in two steps: a call with no buffer asks for the length, then a second call fills a buffer
// of that size. An absent value comes back as the text "<missing>", so a test can tell it from an
// empty string.
std::string readStringOrMissing(KVCFGHANDLE handle, const char *path, const char *name)
{
    uint32_t size = 0;
    if (kvCFGValueString(handle, path, name, nullptr, &size, KVCFG_READ) != 0)
        return "<missing>";
    // One byte more than the reported length leaves room for a terminator. For "foobar" the buffer
    // holds 7 bytes, and the size set by the second call cuts the result back to 6, so bytes such
    // as \x01 or \r inside a value are compared as well.
    std::string text(size + 1, '\0');
    size = static_cast<uint32_t>(text.size());
    kvCFGValueString(handle, path, name, text.data(), &size, KVCFG_READ);
    text.resize(size);
    return text;
}

// Returns the number as decimal text, so that "<missing>" cannot be confused with a stored number,
// 0 included.
std::string readDword(KVCFGHANDLE handle, const char *path, const char *name)
{
    uint32_t value = 0;
    if (kvCFGValueDword(handle, path, name, &value, KVCFG_READ) != 0)
        return "<missing>";
    return std::to_string(value);
}

// Lists the names that start with the prefix, in whatever order readdir gives them. A folder that
// cannot be opened yields an empty list, the same as a folder without a match.
std::vector<std::string> namesIn(const std::string &dir, const std::string &prefix)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name).rfind(prefix, 0) == 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Runs the command through the shell and returns its standard output byte for byte, carriage
// returns included. The exit status is dropped, so callers judge success by the output; a command
// whose errors matter has to add 2>&1 itself.
std::string runCommand(const std::string &command)
{
    std::string output;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        std::size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
            output.append(chunk, got);
        pclose(pipe);
    }
    return output;
}

// Ends inside the open root element: whoever uses it must append the closing kvconfig tag.
std::string header()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvconfig version=\"1\">";
}

} // namespace

// The tests share one pattern: put something at master(), let a read or write of the shared tree
// load it, then check the values, the bytes on disk and the log. zivTestReset() drops the tree
// held in memory, so a read after it goes back to the file; without it a check after a save would
// see what memory still holds.
class StoreFiles : public ZivTest {
protected:
    std::string master() const { return configDir() + "config.xml"; }

    // An empty result stands for a log path that could not be had, so a search for a message then
    // fails instead of passing by accident.
    std::string logText() const
    {
        char log[KVOS_MAX_PATH];
        return zivTestLogPath(log, sizeof log) == 0 ? readFile(log) : std::string();
    }

    static bool isRoot() { return geteuid() == 0; }
};

// --- Text and numbers as XML means them ---------------------------------------

TEST_F(StoreFiles, ValueTextIsAllItsCharacterDataAndNumbersMayBeSpacedSignedOrHex)
{
    // Text and Hex both become string elements, Hex with the encoding attribute; Number becomes a
    // dword element.
    enum Kind { Text, Hex, Number };
    // White space counts in strings but not around numbers: "  spaced " and the two spaces after
    // the comment join to three trailing spaces, while "\n    42\n  " is 42. A comment splits
    // neither a number nor a pair of hex digits, so 1 and 2 around one make 12. The last row is
    // the largest 32-bit value.
    const struct {
        Kind kind;
        const char *body;
        const char *expected;
    } cases[] = {
        {Text, "foo<!-- x -->bar", "foobar"},
        {Text, "foo<![CDATA[bar]]>", "foobar"},
        {Text, "<![CDATA[a<b]]>&amp;c", "a<b&c"},
        {Text, "  spaced <!-- -->  ", "  spaced   "},
        {Hex, "0d<!-- split -->0a", "\r\n"},
        {Number, "1<!-- -->2", "12"},
        {Number, "\n    42\n  ", "42"},
        {Number, " 0x10 ", "16"},
        {Number, "0XfF", "255"},
        {Number, "+7", "7"},
        {Number, "007", "7"},
        {Number, "4294967295", "4294967295"},
    };
    // Builds one file with a value for each case, named v0, v1 and so on by its index, so that
    // check() can find the value again from the index alone.
    std::string file = header() + "<key name=\"HKX\"><key name=\"Case\">";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "\"v" + std::to_string(i) + "\"";
        if (cases[i].kind == Number)
            file += "<dword name=" + name + ">" + cases[i].body + "</dword>";
        else
            file += "<string name=" + name + (cases[i].kind == Hex ? " encoding=\"hex\">" : ">") +
                    cases[i].body + "</string>";
    }
    writeFile(master(), file + "</key></key></kvconfig>");

    // Run twice over the same table: first on the hand-written forms, then on what the store
    // itself wrote for them. The second pass would catch a value that loads correctly but is
    // written in a form that reads differently.
    auto check = [&](const char *when) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const std::string name = "v" + std::to_string(i);
            const std::string got = cases[i].kind == Number
                                        ? readDword(KVCFG_SHARED, "HKX\\Case", name.c_str())
                                        : readStringOrMissing(KVCFG_SHARED, "HKX\\Case", name.c_str());
            EXPECT_EQ(got, cases[i].expected) << when << ": " << cases[i].body;
        }
    };
    check("loaded");
    // The change is made outside Case, so a difference found after the save comes from writing the
    // untouched values and not from the change.
    uint32_t other = 1;
    kvCFGValueDword(KVCFG_SHARED, "HKX", "Other", &other, KVCFG_WRITE);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    zivTestReset();
    check("saved and read again");
}

// --- Entries the store cannot use are kept ------------------------------------

TEST_F(StoreFiles, EntriesThatCannotBeReadAreKeptThroughASaveOfAnotherChange)
{
    // One entry for each reason a value cannot be used: a negative number, a word, 4294967296 (one
    // above the 32-bit range), bad hex digits, a name that is not UTF-8, an unknown element, and
    // an element inside a string. "shared" and "mode" clash with the key Shared and the value Mode
    // written before them, because names match without regard to case.
    const std::string kept[] = {
        "<dword name=\"Negative\">-1</dword>",
        "<dword name=\"Word\">fast</dword>",
        "<dword name=\"Huge\">4294967296</dword>",
        "<string name=\"BadHex\" encoding=\"hex\">zz</string>",
        "<string name=\"Bad\xFFName\">x</string>",
        "<dword name=\"shared\">5</dword>",
        "<key name=\"mode\"><dword name=\"Sub\">2</dword><string name=\"Text\">t</string></key>",
        "<mystery name=\"m\" colour=\"red\"><inner>text</inner></mystery>",
        "<string name=\"Nested\">a<b/>c</string>",
    };
    std::string file = header() + "<!-- hand-written -->\n<key name=\"HKX\"><key name=\"Panel\">"
                                  "<dword name=\"Good\">7</dword>"
                                  "<key name=\"Shared\"><dword name=\"Inner\">3</dword></key>"
                                  "<dword name=\"Mode\">1</dword>";
    for (const std::string &entry : kept)
        file += entry;
    // TopValue stands directly under the root element, outside any key, so the store has no path
    // for it and it counts as kept too.
    file += "</key></key><string name=\"TopValue\">t</string></kvconfig>";
    writeFile(master(), file);

    // Nine entries in the list and TopValue make 10. The clashing key "mode" counts once although
    // it holds two values, and the comment in the file is not counted.
    EXPECT_EQ(kvCFGKeptCount(KVCFG_SHARED), static_cast<int>(std::size(kept)) + 1);
    EXPECT_EQ(readDword(KVCFG_SHARED, "HKX\\Panel", "Good"), "7");
    EXPECT_EQ(readDword(KVCFG_SHARED, "HKX\\Panel\\Shared", "Inner"), "3");
    EXPECT_EQ(storeValues(KVCFG_SHARED).size(), 8u); // the 3 roots, Panel, Good, Shared, Inner, Mode
    uint32_t changed = 8;
    kvCFGValueDword(KVCFG_SHARED, "HKX\\Panel", "Good", &changed, KVCFG_WRITE);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);

    // The entries are searched for as exact text, so attributes, inner elements and even the
    // invalid byte in a name must come through the save unchanged.
    const std::string saved = readFile(master());
    for (const std::string &entry : kept)
        EXPECT_NE(saved.find(entry), std::string::npos) << entry;
    EXPECT_NE(saved.find("<!-- hand-written -->"), std::string::npos);
    EXPECT_NE(saved.find("<string name=\"TopValue\">t</string>"), std::string::npos);

    zivTestReset();
    EXPECT_EQ(readDword(KVCFG_SHARED, "HKX\\Panel", "Good"), "8");
    EXPECT_EQ(readDword(KVCFG_SHARED, "HKX\\Panel\\Shared", "Inner"), "3");
    EXPECT_EQ(kvCFGKeptCount(KVCFG_SHARED), static_cast<int>(std::size(kept)) + 1);

    // Writing a value of a kept entry's name replaces the kept entry.
    uint32_t word = 2;
    ASSERT_EQ(kvCFGValueDword(KVCFG_SHARED, "HKX\\Panel", "word", &word, KVCFG_WRITE), 0);
    // The new value was written as "word" and the kept entry is "Word". They are one name to the
    // store, so the count falls from 10 to 9, and ">fast<" must be gone from the next saved file.
    EXPECT_EQ(kvCFGKeptCount(KVCFG_SHARED), static_cast<int>(std::size(kept)));
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    zivTestReset();
    EXPECT_EQ(readDword(KVCFG_SHARED, "HKX\\Panel", "Word"), "2");
    EXPECT_EQ(readFile(master()).find(">fast<"), std::string::npos);
}

// --- Outside tools ------------------------------------------------------------

TEST_F(StoreFiles, FilesReformattedByXmllintLoadWholeAndOtherValuesSurviveASave)
{
    uint32_t number = 9600;
    kvCFGValueDword(KVCFG_SHARED, "HKX\\Panel", "BaudRate", &number, KVCFG_WRITE);
    number = 0;
    kvCFGValueDword(KVCFG_SHARED, "Orvanta\\PlugIns\\KVAdvAudio", "Offset", &number, KVCFG_WRITE);
    // Values that a reformatting tool or a careless writer could damage: runs of spaces, markup
    // characters, line breaks, letters beyond ASCII and an empty string. The byte \x01 is not
    // allowed in XML 1.0 text. The literal for the fourth-to-last letter group is split before "e"
    // because \x9F would otherwise take the e as another hex digit.
    const struct {
        const char *name;
        const char *text;
    } strings[] = {
        {"Spaced", "  two  spaces  "}, {"Markup", "a<b>&\"c\" 'd'"}, {"Control", "x\x01y\r\n"},
        {"Lines", "one\ntwo\tthree"},  {"Gr\xC3\xBC\xC3\x9F" "e", "\xE2\x82\xAC 5"},
        {"Empty", ""},
    };
    for (const auto &s : strings) {
        // The call takes a pointer to writable characters even for a write, so each literal is
        // copied first.
        std::string text = s.text;
        kvCFGValueString(KVCFG_SHARED, "Pandrake\\Text", s.name, text.data(), nullptr, KVCFG_WRITE);
    }
    // A key without values has to survive reformatting as well; it could vanish unnoticed if the
    // test compared values alone.
    kvCFGAddKeyString(KVCFG_SHARED, "HKX\\Empty\\Deeper", 0, 0, 0, 0);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    const std::map<std::string, std::string> written = storeValues(KVCFG_SHARED);
    const std::string ours = readFile(master());

    // Python's parser reads the files after the test: our first file, then
    // the file saved after each reformatted form was changed.
    std::vector<std::string> pythonFiles = {m_root + "/ours.xml"};
    writeFile(pythonFiles[0], ours);

    // Each command reads the store file and prints the new form. The output is collected in full
    // before it is written back, so the file is not truncated while xmllint still reads it. The
    // octal bytes 357 273 277 are the UTF-8 byte order mark, EF BB BF.
    const struct {
        const char *what;
        std::string command;
    } forms[] = {
        {"xmllint --format", "xmllint --format '" + master() + "'"},
        {"with CRLF", "xmllint --format '" + master() + "' | sed 's/$/\\r/'"},
        {"with a BOM", "printf '\\357\\273\\277'; xmllint --format '" + master() + "'"},
    };
    for (const auto &form : forms) {
        const std::string formatted = runCommand(form.command);
        // If xmllint cannot be run, the output is empty or nearly so, and the test stops here
        // instead of storing that as the file. The next check makes sure that the form really
        // differs from the store's own layout.
        ASSERT_GT(formatted.size(), 100u) << form.what;
        ASSERT_NE(formatted, ours) << form.what;
        zivTestReset();
        writeFile(master(), formatted);
        EXPECT_EQ(storeValues(KVCFG_SHARED), written) << form.what;
        EXPECT_EQ(kvCFGKeptCount(KVCFG_SHARED), 0) << form.what;

        // One change and a save: every other value stays as it was.
        number = 19200;
        kvCFGValueDword(KVCFG_SHARED, "HKX\\Panel", "BaudRate", &number, KVCFG_WRITE);
        ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
        // With --noout xmllint prints nothing for a well-formed file. Its errors go to standard
        // error, which 2>&1 brings into the compared text.
        EXPECT_EQ(runCommand("xmllint --noout '" + master() + "' 2>&1"), "") << form.what;
        pythonFiles.push_back(m_root + "/form" + std::to_string(pythonFiles.size()) + ".xml");
        writeFile(pythonFiles.back(), readFile(master()));
        // The expected map is the first one with a single entry replaced, so a value that is lost,
        // added or altered by the save shows up as a difference.
        std::map<std::string, std::string> changed = written;
        changed["HKX\\Panel\\BaudRate"] = "dword:19200";
        zivTestReset();
        EXPECT_EQ(storeValues(KVCFG_SHARED), changed) << form.what;
        // Puts the old number back, so that the next form is made from a file with the same values
        // and can be compared with the same map.
        number = 9600;
        kvCFGValueDword(KVCFG_SHARED, "HKX\\Panel", "BaudRate", &number, KVCFG_WRITE);
        ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    }

    // Prints one line for each key and value, and "--" after each file. The script is passed to
    // the shell inside single quotes, so it must not contain one itself. Four backslashes here
    // become two in Python's source and one in the printed path. Numbers are stripped of the white
    // space that formatting may leave; strings are not.
    const std::string script =
        "import sys, xml.etree.ElementTree as ET\n"
        "def walk(node, path):\n"
        "    for e in node:\n"
        "        full = path + \"\\\\\" + e.get(\"name\") if path else e.get(\"name\")\n"
        "        if e.tag == \"key\":\n"
        "            print(full, \"key\"); walk(e, full)\n"
        "        else:\n"
        "            t = \"\".join(e.itertext())\n"
        "            if e.get(\"encoding\") == \"hex\": t = bytes.fromhex(t).decode()\n"
        "            print(full, e.tag, repr(t.strip() if e.tag == \"dword\" else t))\n"
        "for f in sys.argv[1:]:\n"
        "    walk(ET.parse(f).getroot(), \"\"); print(\"--\")\n";
    std::string command = "python3 -c '" + script + "'";
    for (const std::string &file : pythonFiles)
        command += " '" + file + "'";
    const std::string parsed = runCommand(command);
    // The dump of the first file, up to and including its "--" line; the 3 covers the two dashes
    // and the line feed.
    const std::string before = parsed.substr(0, parsed.find("--\n") + 3);
    ASSERT_NE(before.find("Pandrake\\Text\\Spaced string '  two  spaces  '"), std::string::npos) << parsed;
    // Also guards the replacement below, which would throw if the number were not found.
    ASSERT_NE(before.find("'9600'"), std::string::npos) << parsed;
    std::string after = before;
    // Six characters are replaced: the four digits and the two quotes that repr prints around
    // them.
    after.replace(after.find("'9600'"), 6, "'19200'");
    // The first file's dump must be followed by one changed dump for each form, three in all. As
    // whole texts are compared, the order of keys and values in the saved files has to stay the
    // same too.
    std::string expected = before;
    for (std::size_t i = 0; i < std::size(forms); ++i)
        expected += after;
    EXPECT_EQ(parsed, expected);
}

// --- Depth and size bounds ----------------------------------------------------

TEST_F(StoreFiles, DeeplyNestedFileIsSetAsideInsteadOfCrashing)
{
    std::string file = header();
    constexpr int kDepth = 30000;
    // Each level takes 20 bytes, 14 to open and 6 to close, so the file is about 600 KB. That is
    // far below the size limit, which leaves depth as the reason for setting it aside.
    file.reserve(kDepth * 20 + 100);
    for (int i = 0; i < kDepth; ++i)
        file += "<key name=\"k\">";
    for (int i = 0; i < kDepth; ++i)
        file += "</key>";
    file += "</kvconfig>";
    writeFile(master(), file);

    // HKX is present although the file never names it, and the file's own key k is absent: a
    // default tree has taken the place of the damaged one, and the file lives on under its
    // corrupt- name.
    EXPECT_TRUE(kvCFGKeyExists(KVCFG_SHARED, "HKX"));
    EXPECT_FALSE(kvCFGKeyExists(KVCFG_SHARED, "k"));
    EXPECT_EQ(namesIn(configDir(), "config.xml.corrupt-").size(), 1u);
    EXPECT_NE(logText().find("nested deeper than"), std::string::npos);
}

// The deepest path allowed must work for writing, saving and loading alike. If the bound for paths
// were looser than the one for files, the store could save a file that it would later set aside.
TEST_F(StoreFiles, KeyPathsStopAtTheDepthBoundAndTheDeepestReadsBack)
{
    // HKX is level 1, so counting from 2 makes a path of exactly KVCFG_MAX_KEY_DEPTH names, and
    // one more name is the first that must be refused.
    std::string path = "HKX";
    for (int depth = 2; depth <= KVCFG_MAX_KEY_DEPTH; ++depth)
        path += "\\Level" + std::to_string(depth);
    uint32_t value = 64;
    ASSERT_EQ(kvCFGValueDword(KVCFG_SHARED, path.c_str(), "Deepest", &value, KVCFG_WRITE), 0);
    const std::string tooDeep = path + "\\Beyond";
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, tooDeep.c_str(), "Value", &value, KVCFG_WRITE), -1);
    EXPECT_EQ(kvCFGAddKeyString(KVCFG_SHARED, tooDeep.c_str(), 0, 0, 0, 0), -1);
    // A refused write must not leave part of the path behind as a new key.
    EXPECT_FALSE(kvCFGKeyExists(KVCFG_SHARED, tooDeep.c_str()));

    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    // Indentation stays bounded: the deepest line is short.
    std::size_t longest = 0;
    const std::string text = readFile(master());
    for (std::size_t from = 0, end; from < text.size(); from = end + 1) {
        end = text.find('\n', from);
        // The last line may lack a line feed; it then ends at the end of the text, and the next
        // start lies beyond it, which ends the loop.
        if (end == std::string::npos)
            end = text.size();
        longest = std::max(longest, end - from);
    }
    EXPECT_LT(longest, 400u);
    zivTestReset();
    EXPECT_EQ(readDword(KVCFG_SHARED, path.c_str(), "Deepest"), "64");
}

// Two limits are tried: one on a single value, when it is set, and one on the whole file, when it
// is saved. A refusal at either point must leave the earlier state as it was.
TEST_F(StoreFiles, ASetOrSaveThatTheStoreCouldNotReadBackIsRefused)
{
    uint32_t value = 1;
    kvCFGValueDword(KVCFG_SHARED, "HKX\\Panel", "Before", &value, KVCFG_WRITE);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    const std::string before = readFile(master());

    // 34 MB of control bytes would be written as 68 MB of hex.
    std::string control(34u * 1000 * 1000, '\x01');
    EXPECT_EQ(kvCFGValueString(KVCFG_SHARED, "HKX\\Panel", "Huge", control.data(), nullptr, KVCFG_WRITE),
              -1);
    EXPECT_EQ(readStringOrMissing(KVCFG_SHARED, "HKX\\Panel", "Huge"), "<missing>");

    // Values that pass one by one but not together: the save is refused.
    std::string part(12u * 1000 * 1000, '\x02');
    for (const char *name : {"PartA", "PartB", "PartC"})
        ASSERT_EQ(kvCFGValueString(KVCFG_SHARED, "HKX\\Panel", name, part.data(), nullptr, KVCFG_WRITE),
                  0);
    EXPECT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), -1);
    EXPECT_EQ(readFile(master()), before);
    EXPECT_NE(logText().find("64 MiB"), std::string::npos);

    // Back under the limit, the save goes through and reads back.
    kvCFGDeleteValue(KVCFG_SHARED, "HKX\\Panel", "PartC");
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    zivTestReset();
    EXPECT_EQ(readStringOrMissing(KVCFG_SHARED, "HKX\\Panel", "PartB"), part);
    EXPECT_EQ(readDword(KVCFG_SHARED, "HKX\\Panel", "Before"), "1");
}

// --- Links, ownership and permissions -----------------------------------------

TEST_F(StoreFiles, ALinkAtTheStoreNameIsNeverFollowedRenamedOrWrittenThrough)
{
    const std::string outside = m_root + "/outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    const std::string store = header() + "<key name=\"HKX\"><dword name=\"Planted\">1</dword></key></kvconfig>";
    // The targets differ in owner and in whether they hold a valid store, because none of that may
    // matter: the link alone is the reason to refuse. The last case would show a save that creates
    // a file through a dangling link.
    const struct {
        const char *what;
        std::string content; // "" for a link to nothing
        bool otherOwner;
    } cases[] = {
        {"another user's file", "secret of nobody\n", true},
        {"the user's own file", "#!/bin/sh\necho mine\n", false},
        {"a store file elsewhere", store, false},
        {"another user's store file", store, true},
        {"nothing", "", false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherOwner && !isRoot()) {
            std::printf("[ SKIPPED  ] %s: needs root to give the target another owner\n", c.what);
            continue;
        }
        zivTestReset();
        // Removes the link of the case before and not its target, since unlink does not follow
        // links.
        unlink(master().c_str());
        // The number rises only for cases that run, so n - 1 below still names the current target.
        const std::string target = outside + "/target" + std::to_string(n++);
        if (!c.content.empty()) {
            writeFile(target, c.content);
            if (c.otherOwner) {
                ASSERT_EQ(chown(target.c_str(), kOtherUser, kOtherUser), 0);
            }
        }
        ASSERT_EQ(symlink(target.c_str(), master().c_str()), 0);

        EXPECT_EQ(kvCFGOpen(master().c_str(), 0), 0);
        // Two of the targets are valid stores holding Planted, so a number here would prove that
        // the link was followed.
        EXPECT_EQ(readDword(KVCFG_SHARED, "HKX", "Planted"), "<missing>");
        uint32_t value = 2;
        kvCFGValueDword(KVCFG_SHARED, "HKX", "Planted", &value, KVCFG_WRITE);
        EXPECT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), -1);
        EXPECT_EQ(kvCFGClose(KVCFG_SHARED, 1), -1);

        struct stat info{};
        // lstat describes the link itself; stat would report on its target and could not show that
        // the link is still there.
        ASSERT_EQ(lstat(master().c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        EXPECT_EQ(readFile(target), c.content);
        // Comparing contents is not enough for the dangling link if a missing file reads as empty,
        // so this also checks that no target was created.
        EXPECT_EQ(access(target.c_str(), F_OK) == 0, !c.content.empty());
        // The dot after the number looks for a renamed sibling of the target, and the next check
        // does the same beside the link. The plain names do not match, because they end before the
        // dot.
        EXPECT_TRUE(namesIn(outside, "target" + std::to_string(n - 1) + ".").empty());
        EXPECT_TRUE(namesIn(configDir(), "config.xml.").empty());
        EXPECT_NE(logText().find("symbolic link"), std::string::npos);
    }

    // Saving a copy to a link is refused the same way.
    zivTestReset();
    // With the link at the store's own name gone, the refusal below can only concern the copy.
    unlink(master().c_str());
    const std::string target = outside + "/copytarget";
    writeFile(target, "keep me");
    const std::string link = configDir() + "copy.xml";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(kvCFGSave(KVCFG_SHARED, link.c_str(), 0), -1);
    EXPECT_EQ(readFile(target), "keep me");
}

// Reading and changing the tree in memory still work here; just the save is refused, with the
// reason in the log and no temporary file left behind.
TEST_F(StoreFiles, FilesTheUserCannotReplaceAreReadButNeverSavedOver)
{
    const std::string store =
        header() + "<key name=\"HKX\"><dword name=\"Kept\">5</dword></key></kvconfig>";
    // Mode 0666 lets everyone write to the second file, so its owner alone has to cause the
    // refusal. The first case also runs as root, whom mode 0444 would not stop from writing, so
    // the mode itself has to count.
    const struct {
        const char *what;
        mode_t mode;
        bool otherOwner;
        const char *reason;
    } cases[] = {
        {"read-only", 0444, false, "read-only"},
        {"another user's", 0666, true, "another user"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherOwner && !isRoot()) {
            std::printf("[ SKIPPED  ] %s: needs root to give the file another owner\n", c.what);
            continue;
        }
        zivTestReset();
        unlink(master().c_str());
        writeFile(master(), store);
        ASSERT_EQ(chmod(master().c_str(), c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(chown(master().c_str(), kOtherUser, kOtherUser), 0);
        }

        EXPECT_EQ(readDword(KVCFG_SHARED, "HKX", "Kept"), "5");
        uint32_t value = 6;
        kvCFGValueDword(KVCFG_SHARED, "HKX", "Kept", &value, KVCFG_WRITE);
        EXPECT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), -1);
        EXPECT_EQ(readFile(master()), store);
        EXPECT_NE(logText().find(c.reason), std::string::npos);
        EXPECT_TRUE(namesIn(configDir(), ".config.xml.tmp").empty());

        // Once the user makes it writable again, the pending change is saved.
        if (!c.otherOwner) {
            ASSERT_EQ(chmod(master().c_str(), 0644), 0);
            EXPECT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
            zivTestReset();
            EXPECT_EQ(readDword(KVCFG_SHARED, "HKX", "Kept"), "6");
        }
    }
}

// An unreadable file is not a damaged one. Its contents may be good, so it must stay under its own
// name, and the default tree used meanwhile must not be saved over it.
TEST_F(StoreFiles, AFileThatCannotBeOpenedForReadingIsNotSetAsideNorOverwritten)
{
    const std::string store =
        header() + "<key name=\"HKX\"><dword name=\"Kept\">5</dword></key></kvconfig>";
    const struct {
        const char *what;
        bool folder;
    } cases[] = {{"no read permission", false}, {"a folder", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zivTestReset();
        if (c.folder) {
            ASSERT_EQ(mkdir(master().c_str(), 0700), 0);
        } else {
            writeFile(master(), store);
            // Write-only. The case is not skipped for root, who could open such a file all the
            // same, so the outcome has to be the same for both.
            ASSERT_EQ(chmod(master().c_str(), 0200), 0);
        }

        // Opening succeeds by full path and by bare name alike; the trouble shows in the missing
        // value, the refused save and the log.
        EXPECT_EQ(kvCFGOpen(master().c_str(), 0), 0);
        EXPECT_EQ(kvCFGOpen("config.xml", 0), 0);
        EXPECT_EQ(readDword(KVCFG_SHARED, "HKX", "Kept"), "<missing>");
        EXPECT_TRUE(kvCFGKeyExists(KVCFG_SHARED, "HKX")); // the default tree answers
        uint32_t value = 1;
        kvCFGValueDword(KVCFG_SHARED, "HKX", "Other", &value, KVCFG_WRITE);
        EXPECT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), -1);
        EXPECT_TRUE(namesIn(configDir(), "config.xml.").empty());
        EXPECT_NE(logText().find("cannot be read"), std::string::npos);
        if (c.folder) {
            rmdir(master().c_str());
            continue;
        }
        // The test needs read permission itself before it can compare the bytes.
        chmod(master().c_str(), 0600);
        EXPECT_EQ(readFile(master()), store);

        // Readable again: a fresh start reads every value.
        kvCFGClose(KVCFG_SHARED, 0);
        EXPECT_EQ(readDword(KVCFG_SHARED, "HKX", "Kept"), "5");
        unlink(master().c_str());
    }
}

// Checks the same rule with a user whom the system really denies the read, which the permission
// bits do not do for root.
TEST_F(StoreFiles, TheUserWithoutReadPermissionCannotMakeTheStoreLoseTheFile)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root to run a part of the test as another user";
    // A folder that only "nobody" uses; a child process of that user opens
    // a store file it may write but not read.
    const std::string dir = m_root + "/nobody";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string path = dir + "/config.xml";
    const std::string store =
        header() + "<key name=\"HKX\"><dword name=\"Kept\">5</dword></key></kvconfig>";
    writeFile(path, store);
    ASSERT_EQ(chmod(path.c_str(), 0200), 0);
    ASSERT_EQ(chown(dir.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);
    for (std::string up = m_root; up.size() > 1; up = up.substr(0, up.rfind('/')))
        chmod(up.c_str(), 0755); // the child must reach the folder; it is this test's own

    // Confirms first that this user cannot read the file; otherwise the result of the child below
    // would prove nothing.
    const std::string child = runCommand(
        "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c 'test -r " + path +
        " && echo readable || echo unreadable'");
    ASSERT_EQ(child, "unreadable\n");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group has to change first: once the user is no longer root, setgid would be refused.
        if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)
            _exit(2);
        // The fork copied the parent's tree in memory, so the child drops it before it opens its
        // own file.
        zivTestReset();
        uint32_t value = 1;
        const KVCFGHANDLE handle = kvCFGOpen(path.c_str(), 0);
        kvCFGValueDword(KVCFG_SHARED, "HKX", "Other", &value, KVCFG_WRITE);
        const bool ok = handle == 0 && kvCFGSave(KVCFG_SHARED, path.c_str(), 0) == -1;
        // The child reports by exit code, since a failed expectation in it would not reach the
        // parent: 0 is the right outcome, 1 a wrong one and 2 a failed change of user. _exit skips
        // the exit handlers and buffered output inherited from the test program.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(path), store);
    // The single match is the file itself; a copy set aside would start with the same name and
    // make it two.
    EXPECT_EQ(namesIn(dir, "config.xml").size(), 1u);
}

// --- Temporary files of killed saves ------------------------------------------

TEST_F(StoreFiles, AnOpenRemovesOnlyTheStoresOwnStaleTemporaries)
{
    const std::string dir = configDir();
    writeFile(master(), header() + "<key name=\"HKX\"/></kvconfig>");
    // Each of the other files differs from this one in a single respect that must protect it: a
    // held lock, another owner, another store's name, a suffix longer than six characters, or
    // being a link.
    const std::string stale = dir + ".config.xml.tmp-AbC123";
    const std::string busy = dir + ".config.xml.tmp-Busy01";
    const std::string foreign = dir + ".config.xml.tmp-Nobody";
    const std::string otherStore = dir + ".other.xml.tmp-Zz9999";
    const std::string notPattern = dir + ".config.xml.tmp-toolongname";
    const std::string linked = dir + ".config.xml.tmp-Link01";
    for (const std::string &path : {stale, busy, foreign, otherStore, notPattern})
        writeFile(path, "half a store");
    ASSERT_EQ(symlink(master().c_str(), linked.c_str()), 0);
    if (isRoot()) {
        ASSERT_EQ(chown(foreign.c_str(), kOtherUser, kOtherUser), 0);
    }
    // A save in progress holds a lock on its temporary.
    const int held = open(busy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    // This first use of the tree opens the store, and the clean-up happens with it.
    EXPECT_TRUE(kvCFGKeyExists(KVCFG_SHARED, "HKX"));
    EXPECT_NE(access(stale.c_str(), F_OK), 0);
    // AT_SYMLINK_NOFOLLOW asks about the link itself, so the check does not depend on where it
    // points.
    for (const std::string &path : {busy, otherStore, notPattern, linked})
        EXPECT_EQ(faccessat(AT_FDCWD, path.c_str(), F_OK, AT_SYMLINK_NOFOLLOW), 0) << path;
    // Without root this file belongs to the test's own user like the stale one, so nothing is
    // claimed about it.
    if (isRoot()) {
        EXPECT_EQ(access(foreign.c_str(), F_OK), 0);
    }
    EXPECT_EQ(readFile(master()), header() + "<key name=\"HKX\"/></kvconfig>");
    close(held);
}
