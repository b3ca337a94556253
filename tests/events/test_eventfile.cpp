// Event files: the reader's bounds, line ends and UTF-8 repair (checked
// against Python's decoder), the information-event rule, and how a followed
// file is read again as it grows, shrinks or changes.
#include "eventfile.h"
#include "zivereraz.h"
#include "zivereraz_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace eventfile;

namespace {

// Gives each test a folder of its own, so that files of one test are not seen by another. m_path
// names the events file but does not create it: a test has to call write first.
class EventFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the six X characters, so it needs a writable
        // string and not a literal. TMPDIR has to be set, since a std::string cannot be built from
        // a null pointer.
        std::string pattern = std::string(std::getenv("TMPDIR")) + "/evXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_path = m_dir + "/events.csv";
    }
    void write(const std::string &text, std::ios::openmode mode = std::ios::trunc)
    {
        // The default mode replaces the file, and std::ios::app adds to its end. Binary mode keeps
        // CR and LF exactly as given, and the stream closes on return, so a poll that follows sees
        // all the bytes.
        std::ofstream out(m_path, std::ios::binary | std::ios::out | mode);
        out << text;
    }
    std::string python(const std::string &script)
    {
        const std::string file = m_dir + "/script.py";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the shell starts Python.
        std::ofstream(file) << script;
        FILE *pipe = popen(("python3 " + file + " " + m_path).c_str(), "r");
        std::string out;
        char buffer[4096];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
        return out;
    }
    std::string m_dir;
    std::string m_path;
};

// Zero fields and one empty field both give an empty string, so tests that care about the
// difference also check the size.
std::string joined(const Fields &fields)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i)
        out += (i ? "|" : "") + fields[i];
    return out;
}

std::vector<std::string> linesOf(const std::string &path)
{
    std::vector<std::string> lines;
    const int fd = open(path.c_str(), O_RDONLY);
    // The range runs from the first byte to the largest offset, which covers the whole file. The
    // callback returns true to be given the next line.
    readLines(fd, 0, UINT64_MAX, [&](uint64_t, std::string &&line) {
        lines.push_back(line);
        return true;
    });
    close(fd);
    return lines;
}

} // namespace

TEST(EventFields, SplitAtEveryCommaWithinTheColumnBound)
{
    // Quotes have no special meaning: "a,b" in quotes becomes two fields that keep their quote
    // characters. A line with n commas gives n + 1 fields, so an empty line gives one.
    const struct {
        std::string raw;
        std::string fields;
        std::size_t count;
    } cases[] = {
        {"a,,b", "a||b", 3}, {"", "", 1}, {"one", "one", 1}, {",", "|", 2}, {"\"a,b\"", "\"a|b\"", 2},
    };
    for (const auto &c : cases) {
        const Fields fields = splitLine(c.raw);
        EXPECT_EQ(joined(fields), c.fields) << c.raw;
        EXPECT_EQ(fields.size(), c.count) << c.raw;
    }
    // 20000 commas would make 20001 fields, far past the bound, so the split has to stop at
    // kMaxColumns.
    const Fields wide = splitLine(std::string(20000, ','));
    EXPECT_EQ(wide.size(), kMaxColumns);
}

TEST_F(EventFile, InvalidUtf8AndNulBytesBecomeReplacementCharactersAsPythonDecodes)
{
    // Every case also goes to Python's decoder with errors="replace".
    const std::vector<std::string> cases = {
        "plain", "caf\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xA5", "\xFF", "a\0b", "\xE2\x82" "A",
        "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80", "\xF0\x9F\x8E", "\x80\x80", "\xE0\x80\xAF", "\xC3",
    };
    // No case contains a line break, so each becomes one line. The break after the last case
    // leaves an empty piece at the end of Python's split, which its [:-1] removes.
    std::string blob;
    for (const std::string &c : cases)
        blob += c + std::string(1, '\n');
    blob[blob.find("a") + 1] = '\0'; // the literal above stops at its NUL
    write(blob);
    // Both sides are compared as hex, which keeps the pipe to plain ASCII whatever encoding Python
    // prints in. Python's decoder accepts a NUL as valid, so the script replaces it separately.
    const std::string expected = python(
        "import sys\n"
        "for line in open(sys.argv[1], 'rb').read().split(b'\\n')[:-1]:\n"
        "    print(line.decode('utf-8', 'replace').replace('\\0', '\\ufffd').encode('utf-8').hex())\n");
    std::string ours;
    std::size_t start = 0;
    for (std::size_t end; (end = blob.find('\n', start)) != std::string::npos; start = end + 1) {
        std::ostringstream hex;
        // The unsigned type matters: as a plain char, a byte above 0x7f could be negative and
        // print as a long hex number. Values below 16 get a leading zero, so that 0x0a prints as
        // 0a, as in Python.
        for (unsigned char c : sanitizeUtf8(blob.substr(start, end - start)))
            hex << std::hex << (c < 16 ? "0" : "") << int(c);
        ours += hex.str() + "\n";
    }
    EXPECT_EQ(ours, expected);
}

TEST_F(EventFile, LineEndsAndOverlongLines)
{
    const std::string longLine = "L" + std::string(kMaxLineBytes + 5000, 'x');
    write("h\r\nlf\ncr\rcrlf\r\n\r\n\nend-without-break" "\n" + longLine + "\nafter\rlast");
    const std::vector<std::string> lines = linesOf(m_path);
    // Ten lines: a CR followed by LF counts as one end and a lone CR or LF as one each. The two
    // empty lines are kept at this level, and the last line counts although nothing ends it.
    ASSERT_EQ(lines.size(), 10u);
    const std::vector<std::string> expected = {"h", "lf", "cr", "crlf", "", "", "end-without-break"};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]);
    // The excess is skipped up to the line's end and does not come back as another line, so the
    // next entry is "after".
    EXPECT_EQ(lines[7].size(), kMaxLineBytes);
    EXPECT_EQ(lines[7].substr(0, 2), "Lx");
    EXPECT_EQ(lines[8], "after");
    EXPECT_EQ(lines[9], "last");
}

TEST(EventFields, SubCodeColumnAndInformationEvents)
{
    // The name is found inside a longer one and in any case of letters. With two matches the last
    // one wins, which is why the second header gives 2 and not 0. A space inside the name is no
    // match.
    EXPECT_EQ(subCodeColumn({"Date", "Code", "subcode_ext"}), 2);
    EXPECT_EQ(subCodeColumn({"SubCode", "x", "MySUBCODE"}), 2);
    EXPECT_EQ(subCodeColumn({"Date", "Code", "Sub Code"}), -1);
    // Numbers are read as in C: 0x marks hex and a leading 0 octal, so 010 is 8 and passes, while
    // 08 is no number. The limit lies between 4 and 5. 4294967295 is the largest 32-bit value, and
    // one more is refused instead of wrapping to 0.
    const struct {
        const char *field;
        bool information;
    } cases[] = {{"5", true},  {"0x5", true}, {"010", true}, {" 7 ", true}, {"4294967295", true},
                 {"4", false}, {"-1", false}, {"word", false}, {"", false}, {"4294967296", false},
                 {"5x", false}, {"08", false}};
    for (const auto &c : cases)
        EXPECT_EQ(isInformationEvent({"d", c.field}, 1), c.information) << c.field;
    EXPECT_FALSE(isInformationEvent({"d"}, 1)); // no field at the column
    // -1 is what subCodeColumn gives when there is no such column, so it has to be accepted here
    // and must not be used as an index.
    EXPECT_FALSE(isInformationEvent({"d", "9"}, -1));
}

TEST_F(EventFile, FollowerReadsWholeThenOnlyWhatWasAdded)
{
    Follower follower;
    write("Date,Code,SubCode\n");
    // The first poll is always a whole read for the follower, even when the file holds only a
    // header.
    Follower::Result result = follower.poll(m_path);
    EXPECT_EQ(result.change, Follower::Change::Whole);
    EXPECT_EQ(joined(result.header), "Date|Code|SubCode");
    EXPECT_TRUE(result.events.empty());

    write("d1,1,1\nd2,2,5\npart", std::ios::app);
    result = follower.poll(m_path);
    ASSERT_EQ(result.change, Follower::Change::Appended);
    // Only the header had been read before, so there is no earlier event for this result to
    // replace.
    EXPECT_FALSE(result.replacesLast);
    ASSERT_EQ(result.events.size(), 3u);
    // An unfinished line is handed over at once as an event, before its line end has been written.
    EXPECT_EQ(joined(result.events[2]), "part");

    // The line being written is read again, completed, with what follows.
    write("ial,3,1\nd4,4,1\n", std::ios::app);
    result = follower.poll(m_path);
    ASSERT_EQ(result.change, Follower::Change::Appended);
    // This tells the caller to drop its last event before adding these. Otherwise both "part" and
    // "partial|3|1" would stay in its list.
    EXPECT_TRUE(result.replacesLast);
    ASSERT_EQ(result.events.size(), 2u);
    EXPECT_EQ(joined(result.events[0]), "partial|3|1");
    EXPECT_EQ(joined(result.events[1]), "d4|4|1");

    // Same size, other bytes: not read.
    std::string text = "Date,Code,SubCode\nd1,1,1\nd2,2,5\npartial,3,1\nd4,4,1\n";
    // The header takes 18 bytes with its line end, so index 20 is the comma after d1. Changing it
    // alters an event but neither the header nor the size.
    text[20] = 'X';
    write(text);
    EXPECT_EQ(follower.poll(m_path).change, Follower::Change::None);

    write("x,y\n", std::ios::app); // a CR-only line end, completed by its LF later
    write("z\r", std::ios::app);
    result = follower.poll(m_path);
    write("\nw\n", std::ios::app);
    result = follower.poll(m_path);
    ASSERT_EQ(result.change, Follower::Change::Appended);
    // Reading starts again at z. The LF added later belongs to the CR already there, so it ends
    // the same line and adds nothing between z and w.
    ASSERT_EQ(result.events.size(), 2u);
    EXPECT_EQ(joined(result.events[0]), "z");
    EXPECT_EQ(joined(result.events[1]), "w");
}

TEST_F(EventFile, FollowerReadsWholeAfterShrinkNewHeaderNewPathOrForget)
{
    Follower follower;
    write("A,B\n1,2\n3,4\n");
    follower.poll(m_path);

    // The file goes from 12 to 8 bytes. What was read no longer fits the offsets kept, so
    // everything is read again.
    write("A,B\n5,6\n"); // shrunk
    Follower::Result result = follower.poll(m_path);
    EXPECT_EQ(result.change, Follower::Change::Whole);
    ASSERT_EQ(result.events.size(), 1u);

    // At 14 bytes the file is longer than the 8 read before, so size alone would pass for growth.
    // The changed first line is what makes this a whole read.
    write("C,D,E\n5,6\n7,8\n"); // grown, but another header
    result = follower.poll(m_path);
    EXPECT_EQ(result.change, Follower::Change::Whole);
    EXPECT_EQ(joined(result.header), "C|D|E");
    EXPECT_EQ(result.events.size(), 2u);

    // Without this call the unchanged size would give None, as in the test above.
    follower.forget(); // same size, read anyway
    EXPECT_EQ(follower.poll(m_path).change, Follower::Change::Whole);

    const std::string other = m_dir + "/other.csv";
    std::ofstream(other) << "";
    result = follower.poll(other); // a new day's file, even an empty one
    EXPECT_EQ(result.change, Follower::Change::Whole);
    EXPECT_TRUE(result.header.empty());
    // Still empty: nothing to read again.
    EXPECT_EQ(follower.poll(other).change, Follower::Change::None);
    // A missing file and a folder both answer None and not an empty Whole, so a caller does not
    // take them for an emptied file.
    EXPECT_EQ(follower.poll(m_dir + "/missing.csv").change, Follower::Change::None);
    EXPECT_EQ(follower.poll(m_dir).change, Follower::Change::None); // a folder
}

TEST_F(EventFile, AGrownFileIsReadWholeExactlyWhenItsFirstLineChanged)
{
    // A poll compares only the bytes around the first line kept: each change
    // of that line, however small, and each growth that keeps it.
    const std::string longHeader = std::string(kMaxLineBytes + 10, 'h');
    // Each after text is longer than its before text, so a shrunken size never decides the result.
    // An unfinished first line that goes on counts as changed, while one that only gets its line
    // end does not.
    const struct {
        const char *name;
        std::string before, after;
        bool whole;
    } cases[] = {
        {"appended events", "A,B\n1,2\n", "A,B\n1,2\n3,4\n", false},
        {"header without line end goes on", "A,B", "A,B,C\n1,2,3\n", true},
        {"header without line end ends", "A,B", "A,B\n1,2\n", false},
        {"CR then LF", "A,B\r", "A,B\r\n1,2\n", false},
        {"header one character longer", "A,B\n1,2\n", "A,BC\n1,2\n", true},
        {"header one character shorter", "A,BC\n1,2\n", "A,B\n1,2,3\n", true},
        {"same length, other text", "A,B\n1,2\n", "A,C\n1,2\n3\n", true},
        {"empty first line", "\n1,2\n", "\n1,2\n3,4\n", false},
        {"empty file gets a header", "", "A,B\n", true},
        {"empty file gets an empty first line", "", "\n1,2\n", true},
        {"cut header, then events", longHeader + "\n", longHeader + "\n1,2\n", false},
        {"cut header changes past the cut", longHeader + "\n", longHeader + "xx\n1,2\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new follower for each row makes the first poll a whole read, from which the second one
        // is then judged.
        Follower follower;
        write(c.before);
        ASSERT_EQ(follower.poll(m_path).change, Follower::Change::Whole);
        write(c.after);
        EXPECT_EQ(follower.poll(m_path).change, c.whole ? Follower::Change::Whole : Follower::Change::Appended);
    }
}

TEST_F(EventFile, SparseFilesOfManyGigabytesReadQuicklyAndBounded)
{
    Follower follower;
    write("H,SubCode\na,1\n");
    // Ten bytes for the header line and four for the event line. The offset is added to 4 GiB
    // below, so a size cut to 32 bits would come out as the same 14.
    const uint64_t small = 14;
    EXPECT_EQ(follower.poll(m_path).events.size(), 1u);

    // 4 GiB + n bytes is not n bytes: the grown file is read.
    ASSERT_EQ(truncate(m_path.c_str(), static_cast<off_t>((uint64_t(4) << 30) + small)), 0);
    Follower::Result result = follower.poll(m_path);
    EXPECT_EQ(result.change, Follower::Change::Appended);
    EXPECT_TRUE(result.replacesLast);
    ASSERT_EQ(result.events.size(), 2u); // the hole is one line of NULs, cut
    // The line is cut at kMaxLineBytes NULs, and each becomes a replacement character of three
    // bytes in UTF-8.
    EXPECT_EQ(result.events[1][0].size(), kMaxLineBytes * 3);

    ASSERT_EQ(truncate(m_path.c_str(), static_cast<off_t>(uint64_t(5) << 30)), 0);
    // The leading line break ends the hole's line, so b,5 stands as an event of its own. These
    // five bytes are the 5 in the size checked below.
    write("\nb,5\n", std::ios::app);
    follower.forget();
    result = follower.poll(m_path);
    ASSERT_EQ(result.events.size(), 3u);
    EXPECT_EQ(joined(result.events[2]), "b|5");
    EXPECT_EQ(follower.sizeRead(), (uint64_t(5) << 30) + 5);
}

TEST_F(EventFile, OnlyTheNewestEventsAreKept)
{
    std::string text = "H\n";
    // The values repeat 0 to 9. With two events too many, the oldest ones, 0 and 1, have to go,
    // which leaves 2 at the front. The header does not count towards the bound.
    for (std::size_t i = 0; i < kMaxEvents + 2; ++i)
        text += std::to_string(i % 10) + "\n";
    write(text);
    Follower follower;
    const Follower::Result result = follower.poll(m_path);
    EXPECT_EQ(result.events.size(), kMaxEvents);
    EXPECT_EQ(result.dropped, 2u);
    EXPECT_EQ(result.events.front()[0], "2");
}

TEST_F(EventFile, EmptyLinesHoldNoEventAndTheCellsStayBounded)
{
    // A wide header over a million empty lines (about 1 MB) holds no event.
    write(std::string(255, ',') + "\n" + std::string(1000000, '\n'));
    Follower follower;
    Follower::Result result = follower.poll(m_path);
    EXPECT_EQ(result.change, Follower::Change::Whole);
    EXPECT_EQ(result.header.size(), 256u);
    EXPECT_TRUE(result.events.empty());
    // Blank lines ended by CR LF are skipped as well, so only a,1 comes out of this growth.
    write("\r\n\r\na,1\n\n", std::ios::app);
    result = follower.poll(m_path);
    ASSERT_EQ(result.events.size(), 1u);
    EXPECT_EQ(joined(result.events[0]), "a|1");
    write("b,2\n", std::ios::app); // read again from the last event, not the blank line
    result = follower.poll(m_path);
    // The last event a,1 is handed over again together with b,2, although a blank line was read
    // after it.
    EXPECT_TRUE(result.replacesLast);
    ASSERT_EQ(result.events.size(), 2u);
    EXPECT_EQ(joined(result.events[1]), "b|2");

    // The newest events within the byte bound: each event of four fields
    // costs four cells and its text; room for two of the four.
    write("A,B,C,D\n1,,,\n2,,,\n\n3,,,\n4,,,\n");
    const std::size_t event = heldBytes(4, 1);
    // The count limit of 100 is not reached, so the byte limit decides. The one spare byte is too
    // little for a third event.
    Follower bounded(Follower::Limits{100, 2 * event + 1});
    result = bounded.poll(m_path);
    ASSERT_EQ(result.events.size(), 2u);
    // Only events 1 and 2 count as dropped. The blank line between 2 and 3 was never an event.
    EXPECT_EQ(result.dropped, 2u);
    EXPECT_EQ(result.bytes, 2 * event);
    EXPECT_EQ(result.events[0][0], "3");
    // A long field costs its text: the same room holds one such event.
    write("A,B,C,D\n1,,,\n" + std::string(event, 'x') + ",,,\n");
    // The long field uses up the room that a second event would need, so the older event gives way
    // and the newest one stays.
    result = Follower(Follower::Limits{100, 2 * event + 1}).poll(m_path);
    ASSERT_EQ(result.events.size(), 1u);
    EXPECT_EQ(result.dropped, 1u);
}

TEST_F(EventFile, ALinkOrAFifoInPlaceOfTheFileIsNeitherReadNorWritten)
{
    const std::string target = m_dir + "/target.csv";
    std::ofstream(target) << "H\nsecret,1\n";
    ASSERT_EQ(symlink(target.c_str(), m_path.c_str()), 0);
    Follower follower;
    // The link leads to a readable regular file, so None shows that the link itself is refused.
    EXPECT_EQ(follower.poll(m_path).change, Follower::Change::None);
    const std::string fifo = m_dir + "/fifo.csv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(follower.poll(fifo).change, Follower::Change::None); // returns, never blocks

    // The writer refuses a link at today's file: its target stays as it was.
    ASSERT_EQ(kvEventLog_Event(1, 1, "A", "B", "C", "D"), 0);
    char path[KVOS_MAX_PATH];
    ASSERT_EQ(zivEventLogPath(path, sizeof path), 0);
    ASSERT_EQ(unlink(path), 0);
    ASSERT_EQ(symlink(target.c_str(), path), 0);
    EXPECT_EQ(kvEventLog_Event(2, 1, "A", "B", "C", "D"), -1);
    std::ifstream in(target);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "H\nsecret,1\n");
    // unlink takes away the link and not its target, which frees the path for the FIFO.
    unlink(path);
    ASSERT_EQ(mkfifo(path, 0600), 0);
    EXPECT_EQ(kvEventLog_Event(3, 1, "A", "B", "C", "D"), -1); // returns, never blocks
    struct stat info{};
    // lstat shows that the FIFO itself still stands at the path, so the writer did not put a new
    // file there.
    EXPECT_TRUE(lstat(path, &info) == 0 && S_ISFIFO(info.st_mode));
    unlink(path);
    // Each refusal names the file and what stood there.
    char logPath[KVOS_MAX_PATH];
    ASSERT_EQ(zivTestLogPath(logPath, sizeof logPath), 0);
    std::stringstream log;
    // The temporary stream lives until the end of the statement, long enough for its whole buffer
    // to be copied.
    log << std::ifstream(logPath).rdbuf();
    EXPECT_NE(log.str().find(std::string(path) + " is a link to a regular file:"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find(std::string(path) + " is a FIFO:"), std::string::npos) << log.str();
}

TEST_F(EventFile, TheEventLogWritesWhatTheReaderFindsInformationEventsIn)
{
    // The second number is the subcode: 13 reaches the limit for an information event, while the 1
    // of the next event does not.
    ASSERT_EQ(kvEventLog_Event(14, 13, "VideoInput", "Video input missing", "Unable to detect", "n/a"), 0);
    ASSERT_EQ(kvEventLog_Event(3, 1, "SingleColor", "Black frames", "Y 16 <= 20", ""), 0);
    char path[KVOS_MAX_PATH];
    ASSERT_EQ(zivEventLogPath(path, sizeof path), 0);
    Follower follower;
    const Follower::Result result = follower.poll(path);
    EXPECT_EQ(joined(result.header), "Date|Time|Code|SubCode|Name|Title|Detail|Extra");
    const int column = subCodeColumn(result.header);
    EXPECT_EQ(column, 3);
    // Two events are expected exactly, so the day's file has to be empty or absent when this test
    // starts.
    ASSERT_EQ(result.events.size(), 2u);
    EXPECT_TRUE(isInformationEvent(result.events[0], column));
    EXPECT_FALSE(isInformationEvent(result.events[1], column));
    // The empty last argument still gives a field, so the row has as many fields as the header and
    // the columns stay aligned.
    EXPECT_EQ(result.events[1].size(), result.header.size());
}
