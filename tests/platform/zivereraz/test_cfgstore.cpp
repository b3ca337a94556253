// The configuration store through its public entry points.
#include "zivfixture.h"

#include <atomic>
#include <cstring>
#include <sys/stat.h>
#include <dirent.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Drives a tree-shaped configuration store through its C-style calls: typed values are written and
// read under backslash paths, listed, deleted, saved as XML and loaded again. Many tests use the
// shared tree KVCFG_SHARED, whose file in the config folder is named after the current default
// name; others open a file by path and work on the returned handle. Where a test must prove that a
// value came from disk, it saves and then calls zivTestReset, so that nothing held in memory can
// answer. Output variables are set to a recognisable value before a read, which shows whether the
// call really wrote to them.
constexpr const char *kPanel = "HKX\\Panel";

struct Entry {
    std::string name;
    int type;
};

// Walks the direct children of a key by passing the same cursor back on each call and relying on
// kvCFGGetNext to advance it. The limit of 100 entries ends a walk whose cursor never moves on, so
// such a fault shows as a wrong count and not as a hang.
std::vector<Entry> listKey(KVCFGHANDLE handle, const char *path)
{
    std::vector<Entry> entries;
    char name[KVCFG_NAME_BYTES];
    // An empty cursor asks for the first entry.
    char cursor[KVCFG_NAME_BYTES] = "";
    int type = -1;
    while (kvCFGGetNext(handle, path, name, cursor, &type) == 0 && entries.size() < 100)
        entries.push_back({name, type});
    return entries;
}

// Ignores the result of the read on purpose: a failed read returns "untouched", so callers can
// tell a missing value from a stored empty string. The buffer holds 255 bytes of text plus the
// zero, which bounds what a test can compare.
std::string readString(KVCFGHANDLE handle, const char *path, const char *name)
{
    char buffer[256] = "untouched";
    uint32_t size = sizeof buffer;
    kvCFGValueString(handle, path, name, buffer, &size, KVCFG_READ);
    return buffer;
}

// Lists a folder without its hidden files, except those with ".tmp" in the name, so that a
// temporary file left by a save would show up even if it began with a dot. A folder that cannot be
// opened gives an empty list, and the order is whatever readdir delivers.
std::vector<std::string> filesIn(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.' || std::string(e->d_name).find(".tmp") != std::string::npos)
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

} // namespace

class ConfigStore : public ZivTest {};

TEST_F(ConfigStore, ConfigDirEndsInSeparatorUnderXdgConfigHome)
{
    const std::string dir = configDir();
    // The closing separator matters to the other tests, which append bare file names such as
    // "config.xml" to configDir().
    EXPECT_EQ(dir, m_root + "/XDG_CONFIG_HOME/Korvane/");
}

TEST_F(ConfigStore, DwordReadLeavesDefaultWhenMissingAndWriteCreatesOrReplaces)
{
    // 77 stands for the caller's default: a read of a missing value fails and must leave it in
    // place.
    uint32_t value = 77;
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, kPanel, "BaudRate", &value, KVCFG_READ), -1);
    EXPECT_EQ(value, 77u);

    value = 9600;
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, kPanel, "BaudRate", &value, KVCFG_WRITE), 0);
    // Cleared so that the 9600 checked below can only come from the store.
    value = 0;
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, kPanel, "BaudRate", &value, KVCFG_READ), 0);
    EXPECT_EQ(value, 9600u);

    // The largest 32-bit value shows that all bits are kept and that nothing passes through a
    // signed type on the way. It also replaces the 9600 already stored under this name.
    value = 0xFFFFFFFFu;
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, kPanel, "BaudRate", &value, KVCFG_WRITE), 0);
    value = 0;
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, kPanel, "BaudRate", &value, KVCFG_READ), 0);
    EXPECT_EQ(value, 0xFFFFFFFFu);
}

TEST_F(ConfigStore, StringReadSizeAndTruncationRules)
{
    char buffer[16] = "untouched";
    uint32_t size = sizeof buffer;
    // A failed read into a real buffer changes neither the text nor the size, unlike the size
    // query below, which sets the size to 0.
    EXPECT_NE(kvCFGValueString(KVCFG_SHARED, kPanel, "Port", buffer, &size, KVCFG_READ), 0);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(size, sizeof buffer);

    // A null buffer asks for the size: 0 when missing, the length when present.
    size = 99;
    kvCFGValueString(KVCFG_SHARED, kPanel, "Port", nullptr, &size, KVCFG_READ);
    EXPECT_EQ(size, 0u);

    // A write takes the text up to its zero byte, whatever the size says.
    char text[] = "/dev/ttyUSB0-long-name";
    // If the size counted on a write, only "/de" would be stored.
    size = 3;
    EXPECT_EQ(kvCFGValueString(KVCFG_SHARED, kPanel, "Port", text, &size, KVCFG_WRITE), 0);
    size = 0;
    EXPECT_EQ(kvCFGValueString(KVCFG_SHARED, kPanel, "Port", nullptr, &size, KVCFG_READ), 0);
    // The reported length is 22 and leaves out the closing zero, so a caller needs one byte more
    // than this to read the whole text.
    EXPECT_EQ(size, std::strlen(text));

    // A small buffer is filled to its size and never beyond it.
    char small[16];
    // The filler makes any write past the stated size visible.
    std::memset(small, 'x', sizeof small);
    // Eight bytes hold seven characters and the zero: "/dev/tt". Bytes 8 to 15 of the array must
    // keep their filler.
    size = 8;
    EXPECT_EQ(kvCFGValueString(KVCFG_SHARED, kPanel, "Port", small, &size, KVCFG_READ), 0);
    EXPECT_STREQ(small, "/dev/tt");
    // Even for a cut read the size comes back as the full length, 22, so a caller can notice the
    // cut by comparing it with the 8 it passed in.
    EXPECT_EQ(size, std::strlen(text));
    EXPECT_EQ(std::string(small + 8, 8), "xxxxxxxx");

    // A cut never splits a UTF-8 sequence.
    char accented[] = "ab\xC3\xA9\xC3\xA9";
    // A write accepts a null size, since the text ends at its zero byte.
    kvCFGValueString(KVCFG_SHARED, kPanel, "Name", accented, nullptr, KVCFG_WRITE);
    char four[4];
    size = sizeof four;
    // The stored text is 61 62 C3 A9 C3 A9 in hex. Four bytes leave room for three of text, which
    // would end in a lone C3, so the cut moves back to "ab".
    EXPECT_EQ(kvCFGValueString(KVCFG_SHARED, kPanel, "Name", four, &size, KVCFG_READ), 0);
    EXPECT_STREQ(four, "ab");
}

TEST_F(ConfigStore, ValuesConvertBetweenStringAndDword)
{
    // A string with the 0x prefix converts as hexadecimal: 1 * 16 + 14 = 30.
    char hex[] = "0x1E";
    kvCFGValueString(KVCFG_SHARED, kPanel, "Hex", hex, nullptr, KVCFG_WRITE);
    char word[] = "fast";
    kvCFGValueString(KVCFG_SHARED, kPanel, "Word", word, nullptr, KVCFG_WRITE);
    uint32_t value = 5;
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, kPanel, "Hex", &value, KVCFG_READ), 0);
    EXPECT_EQ(value, 30u);
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, kPanel, "Word", &value, KVCFG_READ), -1);
    // The text "fast" is no number, so the read fails as if the value were missing, and the 30
    // from the read before stays.
    EXPECT_EQ(value, 30u);
    value = 255;
    kvCFGValueDword(KVCFG_SHARED, kPanel, "Number", &value, KVCFG_WRITE);
    // A number read as a string comes back in decimal.
    EXPECT_EQ(readString(KVCFG_SHARED, kPanel, "Number"), "255");
}

TEST_F(ConfigStore, PathsAndNamesIgnoreCaseAndKeepFirstSpelling)
{
    uint32_t value = 1;
    kvCFGValueDword(KVCFG_SHARED, "HKX\\Advanced\\AvHAL", "NmosOverride", &value, KVCFG_WRITE);
    value = 2;
    // Every part of the path and the name differ in case from the first write, yet this must
    // replace the 1 and not add a second entry.
    kvCFGValueDword(KVCFG_SHARED, "hkx\\ADVANCED\\AvHal", "nmosoverride", &value, KVCFG_WRITE);
    value = 0;
    // One separator at the end of a path is accepted, while a leading or doubled one is refused in
    // the test below.
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, "HKX\\Advanced\\avhal\\", "NMOSOVERRIDE", &value, KVCFG_READ), 0);
    EXPECT_EQ(value, 2u);
    EXPECT_TRUE(kvCFGKeyExists(KVCFG_SHARED, "hkx\\advanced"));

    // A single entry proves that the second write found the first, and its name shows that the
    // spelling used at creation stays.
    const std::vector<Entry> entries = listKey(KVCFG_SHARED, "HKX\\Advanced\\AVHAL");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "NmosOverride");
    EXPECT_EQ(listKey(KVCFG_SHARED, "HKX\\Advanced")[0].name, "AvHAL");
}

TEST_F(ConfigStore, RefusesMalformedPathsAndNames)
{
    const std::string tooLong(128, 'n');
    // The cases are an empty path, a leading and a doubled separator, then an empty name, a name
    // with a separator, one with a control character, one with the byte FF, which cannot occur in
    // UTF-8, and one of 128 characters.
    const struct {
        const char *path;
        const char *name;
    } cases[] = {
        {"", "Value"},          {"\\HKX\\Panel", "Value"}, {"HKX\\\\Panel", "Value"},
        {kPanel, ""},           {kPanel, "Bad\\Name"},     {kPanel, "Bad\nName"},
        {kPanel, "Bad\xFFName"}, {kPanel, tooLong.c_str()},
    };
    for (const auto &c : cases) {
        uint32_t value = 1;
        EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, c.path, c.name, &value, KVCFG_WRITE), -1)
            << c.path << " / " << c.name;
    }
    EXPECT_EQ(kvCFGAddKeyString(KVCFG_SHARED, "", 0, 0, 0, 0), -1);
    EXPECT_EQ(kvCFGAddKeyString(KVCFG_SHARED, "\\NewKey", 0, 0, 0, 0), -1);
    // Five of the cases combine a valid path with a bad name. An empty HKX shows that a refused
    // write does not leave the Panel key behind either.
    EXPECT_EQ(listKey(KVCFG_SHARED, "HKX").size(), 0u);
}

TEST_F(ConfigStore, GetNextListsKeysAndValuesInCreationOrderWithTypes)
{
    char text[] = "COM1";
    uint32_t value = 9600;
    kvCFGValueString(KVCFG_SHARED, kPanel, "Port", text, nullptr, KVCFG_WRITE);
    kvCFGAddKeyString(KVCFG_SHARED, "HKX\\Panel\\Menu", 0, 0, 0, 0);
    kvCFGValueDword(KVCFG_SHARED, kPanel, "BaudRate", &value, KVCFG_WRITE);
    // One call creates both Leds and Colours below it. Only Leds is a direct child of Panel, so
    // the listing has four entries and not five.
    kvCFGAddKeyString(KVCFG_SHARED, "HKX\\Panel\\Leds\\Colours", 0, 0, 0, 0);

    const std::vector<Entry> entries = listKey(KVCFG_SHARED, kPanel);
    ASSERT_EQ(entries.size(), 4u);
    // Keys and values share one sequence in order of creation; they are neither sorted nor grouped
    // by type.
    EXPECT_EQ(entries[0].name, "Port");
    EXPECT_EQ(entries[0].type, KVCFG_TYPE_STRING);
    EXPECT_EQ(entries[1].name, "Menu");
    EXPECT_EQ(entries[1].type, KVCFG_TYPE_KEY);
    EXPECT_EQ(entries[2].name, "BaudRate");
    EXPECT_EQ(entries[2].type, KVCFG_TYPE_DWORD);
    EXPECT_EQ(entries[3].name, "Leds");

    EXPECT_TRUE(kvCFGHasSubKey(KVCFG_SHARED, kPanel));
    // A key without children and a key that does not exist both answer false, so this call cannot
    // tell them apart.
    EXPECT_FALSE(kvCFGHasSubKey(KVCFG_SHARED, "HKX\\Panel\\Menu"));
    EXPECT_TRUE(kvCFGHasSubKey(KVCFG_SHARED, "HKX\\Panel\\Leds"));
    EXPECT_FALSE(kvCFGHasSubKey(KVCFG_SHARED, "HKX\\Missing"));

    // A caller that copies the name into the cursor itself gets the same walk.
    char name[KVCFG_NAME_BYTES];
    char cursor[KVCFG_NAME_BYTES] = "";
    int type = -1;
    int count = 0;
    while (kvCFGGetNext(KVCFG_SHARED, kPanel, name, cursor, &type) == 0 && count < 10) {
        // The copy fits because both arrays have KVCFG_NAME_BYTES. It must do no harm although the
        // call has already advanced the cursor.
        std::strcpy(cursor, name);
        ++count;
    }
    EXPECT_EQ(count, 4);

    // A cursor that names no entry ends the walk with an error and does not start again from the
    // first entry.
    std::strcpy(cursor, "NoSuchEntry");
    EXPECT_EQ(kvCFGGetNext(KVCFG_SHARED, kPanel, name, cursor, &type), -1);
    // With the cursor back at the start, only the missing key can cause the failure.
    cursor[0] = '\0';
    EXPECT_EQ(kvCFGGetNext(KVCFG_SHARED, "HKX\\Missing", name, cursor, &type), -1);
}

TEST_F(ConfigStore, ValueAndSubKeyCannotShareAName)
{
    uint32_t value = 1;
    kvCFGAddKeyString(KVCFG_SHARED, "HKX\\Panel\\Menu", 0, 0, 0, 0);
    // The clash is found regardless of case: "menu" meets the key "Menu". The second half of the
    // test checks the other direction, a key over an existing value.
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, kPanel, "menu", &value, KVCFG_WRITE), -1);
    kvCFGValueDword(KVCFG_SHARED, kPanel, "Speed", &value, KVCFG_WRITE);
    EXPECT_EQ(kvCFGAddKeyString(KVCFG_SHARED, "HKX\\Panel\\Speed", 0, 0, 0, 0), -1);
}

TEST_F(ConfigStore, NewFileHasTheThreeRootsAndFirstSaveWritesIt)
{
    const std::string path = configDir() + "other.xml";
    const KVCFGHANDLE handle = kvCFGOpen(path.c_str(), 0);
    // Zero is the failure result of an open, and a handle equal to KVCFG_SHARED would silently
    // send the calls below to the shared tree.
    ASSERT_NE(handle, 0);
    ASSERT_NE(handle, KVCFG_SHARED);
    for (const char *root : {"HKX", "Orvanta", "Pandrake"})
        EXPECT_TRUE(kvCFGKeyExists(handle, root)) << root;
    // Opening a path that has no file builds the tree in memory only; the disk is first touched by
    // the save.
    EXPECT_FALSE(kvOSFileExists(path.c_str()));
    // A null path saves to the path the handle was opened with.
    EXPECT_EQ(kvCFGSave(handle, nullptr, 0), 0);
    EXPECT_TRUE(kvOSFileExists(path.c_str()));
    kvCFGClose(handle, 0);
}

TEST_F(ConfigStore, ValuesSurviveSaveCloseAndReopen)
{
    const std::string path = configDir() + "values.xml";
    KVCFGHANDLE handle = kvCFGOpen(path.c_str(), 0);
    uint32_t value = 1234;
    // Leading and doubled spaces, markup characters, quotes and a two-byte UTF-8 letter must all
    // come back unchanged.
    char text[] = "  spaced  <&> \"quoted\" \xC3\xA9";
    // Plain XML text cannot carry this value: a parser turns CR LF into LF, and the byte 01 is not
    // allowed in XML 1.0.
    char control[] = "line1\r\nline2\x01";
    kvCFGValueDword(handle, "Orvanta\\PlugIns\\KVAdvAudio", "TimeCodeOffset", &value, KVCFG_WRITE);
    kvCFGValueString(handle, "Pandrake\\Text", "Spaced", text, nullptr, KVCFG_WRITE);
    kvCFGValueString(handle, "Pandrake\\Text", "Control", control, nullptr, KVCFG_WRITE);
    char empty[] = "";
    kvCFGValueString(handle, "Pandrake\\Text", "Empty", empty, nullptr, KVCFG_WRITE);
    ASSERT_EQ(kvCFGSave(handle, nullptr, 0), 0);
    kvCFGClose(handle, 0);
    zivTestReset(); // nothing left in memory: the file alone answers

    handle = kvCFGOpen(path.c_str(), 0);
    value = 0;
    EXPECT_EQ(kvCFGValueDword(handle, "Orvanta\\PlugIns\\KVAdvAudio", "TimeCodeOffset", &value, KVCFG_READ), 0);
    EXPECT_EQ(value, 1234u);
    EXPECT_EQ(readString(handle, "Pandrake\\Text", "Spaced"), text);
    EXPECT_EQ(readString(handle, "Pandrake\\Text", "Control"), control);
    // A lost value would read as "untouched" here, so this proves that the empty string itself was
    // stored.
    EXPECT_EQ(readString(handle, "Pandrake\\Text", "Empty"), "");
    kvCFGClose(handle, 0);
}

TEST_F(ConfigStore, FileReadsBackWithAnOutsideXmlParser)
{
    uint32_t value = 9600;
    char text[] = "a<b>&\"c\"";
    char control[] = "x\x01y";
    kvCFGValueDword(KVCFG_SHARED, kPanel, "BaudRate", &value, KVCFG_WRITE);
    kvCFGValueString(KVCFG_SHARED, kPanel, "Odd", text, nullptr, KVCFG_WRITE);
    kvCFGValueString(KVCFG_SHARED, kPanel, "Ctl", control, nullptr, KVCFG_WRITE);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);

    // The script finds HKX and then Panel by their name attributes and prints tag, name and text
    // of each child. Entries marked encoding="hex" are decoded first, so "780179" gives x, the
    // byte 01 and y.
    const std::string script =
        "import sys, xml.etree.ElementTree as ET\n"
        "root = ET.parse(sys.argv[1]).getroot()\n"
        "panel = root.find(\"key[@name=\\\"HKX\\\"]/key[@name=\\\"Panel\\\"]\")\n"
        "for e in panel:\n"
        "    t = e.text or \"\"\n"
        "    if e.get(\"encoding\") == \"hex\": t = bytes.fromhex(t).decode()\n"
        "    print(e.tag, e.get(\"name\"), repr(t))\n";
    // The lines come in the order in which the values were written, so the file keeps creation
    // order too.
    EXPECT_EQ(python(script, configDir() + "config.xml"),
              "dword BaudRate '9600'\nstring Odd 'a<b>&\"c\"'\nstring Ctl 'x\\x01y'\n");
}

TEST_F(ConfigStore, DeletionSurvivesCloseWithoutSaveAndReopen)
{
    const std::string path = configDir() + "config.xml";
    KVCFGHANDLE handle = kvCFGOpen(path.c_str(), 0);
    uint32_t value = 1;
    kvCFGValueDword(handle, kPanel, "Keep", &value, KVCFG_WRITE);
    kvCFGValueDword(handle, kPanel, "Drop", &value, KVCFG_WRITE);
    kvCFGAddKeyString(handle, "HKX\\Panel\\Sub\\Deeper", 0, 0, 0, 0);
    // Everything up to here is in the file, so the deletions below are the only changes that the
    // close without a save could lose.
    ASSERT_EQ(kvCFGSave(handle, path.c_str(), 0), 0);

    EXPECT_EQ(kvCFGDeleteValue(handle, kPanel, "drop"), 0);
    // The call for deleting a value also removes a sub-key together with everything below it; the
    // repeat fails because nothing of that name is left.
    EXPECT_EQ(kvCFGDeleteValue(handle, kPanel, "Sub"), 0);
    EXPECT_EQ(kvCFGDeleteValue(handle, kPanel, "Sub"), -1);
    kvCFGClose(handle, 0);

    handle = kvCFGOpen(path.c_str(), 0);
    EXPECT_EQ(kvCFGValueDword(handle, kPanel, "Drop", &value, KVCFG_READ), -1);
    EXPECT_EQ(kvCFGValueDword(handle, kPanel, "Keep", &value, KVCFG_READ), 0);
    EXPECT_FALSE(kvCFGKeyExists(handle, "HKX\\Panel\\Sub"));
    EXPECT_FALSE(kvCFGKeyExists(handle, "HKX\\Panel\\Sub\\Deeper"));
    // Recreating a deleted key starts empty.
    kvCFGAddKeyString(handle, "HKX\\Panel\\Sub", 0, 0, 0, 0);
    // If the old subtree had only been hidden, Deeper would reappear here.
    EXPECT_FALSE(kvCFGHasSubKey(handle, "HKX\\Panel\\Sub"));
    kvCFGClose(handle, 0);
}

TEST_F(ConfigStore, CloseWithoutSaveWritesNothingAndSharedTreeStaysUsable)
{
    uint32_t value = 5;
    kvCFGValueDword(KVCFG_SHARED, kPanel, "Pending", &value, KVCFG_WRITE);
    // Closing with 0 succeeds even though a change is pending, but it writes no file.
    EXPECT_EQ(kvCFGClose(KVCFG_SHARED, 0), 0);
    EXPECT_FALSE(kvOSFileExists((configDir() + "config.xml").c_str()));
    // Unsaved changes are not lost by the close.
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, kPanel, "Pending", &value, KVCFG_READ), 0);

    // A close with 1 saves, and the shared tree answers afterwards.
    EXPECT_EQ(kvCFGClose(KVCFG_SHARED, 1), 0);
    EXPECT_TRUE(kvOSFileExists((configDir() + "config.xml").c_str()));
    value = 0;
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, kPanel, "Pending", &value, KVCFG_READ), 0);
    EXPECT_EQ(value, 5u);
    // A handle that was never given out is refused.
    EXPECT_EQ(kvCFGClose(12345, 0), -1);
}

TEST_F(ConfigStore, SharedTreeAndExplicitOpenOfTheSameFileAgree)
{
    uint32_t value = 42;
    kvCFGValueDword(KVCFG_SHARED, kPanel, "Shared", &value, KVCFG_WRITE);
    // Nothing has been saved yet, so the new handle can see 42 only if it works on the same tree
    // in memory as KVCFG_SHARED.
    const KVCFGHANDLE handle = kvCFGOpen((configDir() + "config.xml").c_str(), 0);
    value = 0;
    EXPECT_EQ(kvCFGValueDword(handle, kPanel, "Shared", &value, KVCFG_READ), 0);
    EXPECT_EQ(value, 42u);
    kvCFGClose(handle, 0);
}

TEST_F(ConfigStore, DefaultNameChoosesTheSharedFile)
{
    char name[64];
    EXPECT_EQ(kvCFGGetDefaultName(name, sizeof name), 0);
    EXPECT_STREQ(name, "config");
    uint32_t value = 1;
    kvCFGValueDword(KVCFG_SHARED, kPanel, "InConfig", &value, KVCFG_WRITE);
    // Saved before the switch, so InConfig belongs to config.xml when the shared tree changes its
    // file.
    kvCFGClose(KVCFG_SHARED, 1);

    EXPECT_EQ(kvCFGSetDefaultName("ZivorurEdiza"), 0);
    // After the change of name KVCFG_SHARED stands for another file, in which this value was never
    // written.
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, kPanel, "InConfig", &value, KVCFG_READ), -1);
    kvCFGValueDword(KVCFG_SHARED, kPanel, "InOther", &value, KVCFG_WRITE);
    kvCFGSave(KVCFG_SHARED, nullptr, 0);
    EXPECT_TRUE(kvOSFileExists((configDir() + "ZivorurEdiza.xml").c_str()));
    kvCFGGetDefaultName(name, sizeof name);
    EXPECT_STREQ(name, "ZivorurEdiza");

    // The name becomes a file name with ".xml" added, so an empty name, one with a separator and
    // ".." are refused; they could lead out of the config folder.
    for (const char *bad : {"", "../escape", "a/b", ".."})
        EXPECT_EQ(kvCFGSetDefaultName(bad), -1) << bad;
    // The name has 12 characters and needs 13 bytes. A buffer of 4 is refused, not filled with a
    // cut name.
    EXPECT_EQ(kvCFGGetDefaultName(name, 4), -1);
}

TEST_F(ConfigStore, FailedSaveReportsFailureAndKeepsThePreviousFile)
{
    uint32_t value = 1;
    kvCFGValueDword(KVCFG_SHARED, kPanel, "Version", &value, KVCFG_WRITE);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    const std::string path = configDir() + "config.xml";
    // The exact bytes are kept to show that a failed save leaves the old file whole.
    const std::string before = readFile(path);

    value = 2;
    kvCFGValueDword(KVCFG_SHARED, kPanel, "Version", &value, KVCFG_WRITE);
    // Makes one save fail; the save after it must work again.
    zivTestFailSaves(1);
    EXPECT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), -1);
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(filesIn(configDir()), std::vector<std::string>{"config.xml"}); // no temporary left

    // The change is still pending and the next save writes it.
    EXPECT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    // Drops the tree in memory, so the 2 below has to come from the file.
    zivTestReset();
    value = 0;
    kvCFGValueDword(KVCFG_SHARED, kPanel, "Version", &value, KVCFG_READ);
    EXPECT_EQ(value, 2u);
}

TEST_F(ConfigStore, SaveWhereNoFolderCanBeMadeFailsCleanly)
{
    // A file where the folder should be: even root cannot save there.
    writeFile(m_root + "/plainfile", "x");
    const KVCFGHANDLE handle = kvCFGOpen((m_root + "/plainfile/x.xml").c_str(), 0);
    // The open works although the path is impossible, because the folder is needed only when
    // saving.
    ASSERT_NE(handle, 0);
    EXPECT_EQ(kvCFGSave(handle, nullptr, 0), -1);
    // A close that is asked to save passes the failure of that save on to its caller.
    EXPECT_EQ(kvCFGClose(handle, 1), -1);
}

TEST_F(ConfigStore, CorruptFileIsKeptAsideAndTheStoreStartsFromDefaults)
{
    const std::string path = configDir() + "config.xml";
    // The text breaks off inside a closing tag, after a complete-looking entry x = 1. That entry
    // must not be loaded.
    const std::string garbage = "<kvconfig><key name=\"HKX\"><dword name=\"x\">1</dw";
    writeFile(path, garbage);
    // Set before the first access to the store, because that access is what loads the file and
    // moves it aside.
    zivTestSetWallClock(1700000000);

    uint32_t value = 3;
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, kPanel, "x", &value, KVCFG_READ), -1);
    // The default roots are there although the file could not be used.
    EXPECT_TRUE(kvCFGKeyExists(KVCFG_SHARED, "Pandrake"));
    EXPECT_FALSE(kvOSFileExists(path.c_str()));

    std::vector<std::string> aside;
    // Matches on the prefix alone, since the rest of the name is not fixed by this test.
    for (const std::string &name : filesIn(configDir()))
        if (name.rfind("config.xml.corrupt-", 0) == 0)
            aside.push_back(name);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(configDir() + aside[0]), garbage);

    // A second corrupt file in the same second gets a name of its own.
    kvCFGClose(KVCFG_SHARED, 0);
    zivTestReset();
    // The same second as before, so a name made from the time alone would collide with the first
    // one.
    zivTestSetWallClock(1700000000);
    writeFile(path, "not xml at all");
    // Called only for its side effect: the first access loads the file and finds it corrupt.
    kvCFGKeyExists(KVCFG_SHARED, "HKX");
    int corrupt = 0;
    for (const std::string &name : filesIn(configDir()))
        corrupt += name.rfind("config.xml.corrupt-", 0) == 0;
    EXPECT_EQ(corrupt, 2);
    // The first copy must still hold its own bytes and not those of the second file.
    EXPECT_EQ(readFile(configDir() + aside[0]), garbage);

    // The log says what happened.
    char log[KVOS_MAX_PATH];
    ASSERT_EQ(zivTestLogPath(log, sizeof log), 0);
    EXPECT_NE(readFile(log).find("cannot be used"), std::string::npos);
}

TEST_F(ConfigStore, WrongRootElementCountsAsCorrupt)
{
    const std::string path = configDir() + "config.xml";
    writeFile(path, "<?xml version=\"1.0\"?><html><key name=\"HKX\"/></html>");
    // HKX exists in either case, as a default root or from the file, so the check that decides is
    // the one below: the file has been moved away.
    EXPECT_TRUE(kvCFGKeyExists(KVCFG_SHARED, "HKX"));
    EXPECT_FALSE(kvOSFileExists(path.c_str()));
}

TEST_F(ConfigStore, BadEntriesInAFileAreSkippedAndTheRestLoads)
{
    // Here 4294967296 is one more than 32 bits can hold, one string has an empty name, "mystery"
    // is an unknown element and "zz" is not hexadecimal. The second key, "panel", differs only in
    // case and is merged into the first.
    writeFile(configDir() + "config.xml",
              "<kvconfig version=\"1\"><key name=\"HKX\"><key name=\"Panel\">"
              "<dword name=\"Good\">7</dword><dword name=\"Big\">4294967296</dword>"
              "<string name=\"\">empty name</string><mystery name=\"m\"/>"
              "<string name=\"Hex\" encoding=\"hex\">zz</string>"
              "</key><key name=\"panel\"><string name=\"Merged\">yes</string></key></key></kvconfig>");
    uint32_t value = 0;
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, kPanel, "Good", &value, KVCFG_READ), 0);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, kPanel, "Big", &value, KVCFG_READ), -1);
    EXPECT_EQ(readString(KVCFG_SHARED, kPanel, "Merged"), "yes");
    // Good and Merged remain; the four bad entries leave no trace in the listing.
    EXPECT_EQ(listKey(KVCFG_SHARED, kPanel).size(), 2u);
}

TEST_F(ConfigStore, CleanTreeSeesAnotherProcessSaveAfterReopen)
{
    const std::string path = configDir() + "config.xml";
    uint32_t value = 1;
    kvCFGValueDword(KVCFG_SHARED, kPanel, "Counter", &value, KVCFG_WRITE);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    // Opened before the shared tree is closed, so there is still a user of the tree while the
    // other process saves.
    KVCFGHANDLE handle = kvCFGOpen(path.c_str(), 0);
    kvCFGClose(KVCFG_SHARED, 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other process starts from nothing, as a second program would.
        zivTestReset();
        uint32_t written = 2;
        const bool ok = kvCFGValueDword(KVCFG_SHARED, kPanel, "Counter", &written, KVCFG_WRITE) == 0 &&
                        kvCFGSave(KVCFG_SHARED, nullptr, 0) == 0;
        // _exit ends the child at once, without running the rest of the test program a second
        // time. The outcome travels in the exit status.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The checks below mean something only if the child really saved its 2.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The open handle keeps its tree; a reopen after the last close reads the file.
    kvCFGValueDword(handle, kPanel, "Counter", &value, KVCFG_READ);
    EXPECT_EQ(value, 1u);
    // The last close. The tree has no unsaved changes, so the next open may take its content from
    // the file.
    kvCFGClose(handle, 0);
    handle = kvCFGOpen(path.c_str(), 0);
    kvCFGValueDword(handle, kPanel, "Counter", &value, KVCFG_READ);
    EXPECT_EQ(value, 2u);
    kvCFGClose(handle, 0);
}

TEST_F(ConfigStore, ConcurrentReadersAndWritersKeepTheTreeConsistent)
{
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failed] {
            // Each thread has a key of its own, so it must read back exactly what it wrote, while
            // all four change the same tree.
            const std::string key = "HKX\\Thread" + std::to_string(t);
            for (uint32_t i = 0; i < 2000; ++i) {
                uint32_t value = i;
                kvCFGValueDword(KVCFG_SHARED, key.c_str(), "Count", &value, KVCFG_WRITE);
                // No thread ever writes this value, so a read that leaves it untouched counts as a
                // failure.
                value = ~0u;
                if (kvCFGValueDword(KVCFG_SHARED, key.c_str(), "Count", &value, KVCFG_READ) != 0 || value != i)
                    failed = true;
                // Saves at rounds 0, 500, 1000 and 1500, so each thread writes the file four times
                // while the others keep changing the tree.
                if (i % 500 == 0)
                    kvCFGSave(KVCFG_SHARED, nullptr, 0);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Checked after the joins, when no thread can set the flag any more.
    EXPECT_FALSE(failed);
    // One key per thread, none lost and none doubled.
    EXPECT_EQ(listKey(KVCFG_SHARED, "HKX").size(), 4u);
}
