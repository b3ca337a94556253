#include "fakecommandtarget.h"
#include "httpcommand.h"
#include "httpeventfiles.h"
#include "httptables.h"
#include "testfiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Case {
    const char *request;
    const char *reply;
    std::vector<std::string> calls;
};

std::string run(const char *request, FakeCommandTarget &target, unsigned int *result = nullptr)
{
    QByteArray reply("untouched");
    const unsigned int length = http::dispatch(request, target, reply);
    if (result)
        *result = length;
    if (length != http::kNoCommand && length != http::kBusy) {
        EXPECT_EQ(length, unsigned(reply.size())) << request;
    }
    return reply.toStdString();
}

const char kValue4[] = "{\n \"response\": 0,\n \"value\": 4\n}";
const char kNoPanel[] = R"({ "response": -1, "error": "no such panel" })";
const char kUnknownKey[] = R"({ "response": -1, "error": "unknown key" })";
const char kOutOfRange[] = R"({ "response": -1, "error": "value out of range" })";
const char kUnreadable[] = R"({ "response": -1, "error": "unreadable input" })";
const char kTooLarge[] = R"({ "response": -1, "error": "number out of range" })";

} // namespace

TEST(HttpCommand, RequestsAnswerTheirExactBytesAndCalls)
{
    const Case cases[] = {
        {"/korvanecmd?getscopenumber", kValue4, {}},
        {"/korvanecmd?GETSCOPENUMBER", kValue4, {}},
        {"/korvanecmd?setscopenumber=&key=6", "{ \"response\": 0 }", {"count 6"}},
        {"/korvanecmd?SETSCOPENUMBER=&key=2", "{ \"response\": 0 }", {"count 2"}},
        {"/korvanecmd?setscopenumber=4", R"({ "response": -1, "error": "unsupported panel count" })", {}},
        {"/korvanecmd?setscopenumber=&key=3", R"({ "response": -1, "error": "unsupported panel count" })", {}},
        {"/korvanecmd?setscope=&x=1&y=1&key=vector", "{ \"response\": 0 }", {"scope 1,1 vector 2 0 showVector"}},
        {"/korvanecmd?setscope=&x=2&y=0&key=waveformRGB", "{ \"response\": 0 }",
         {"scope 2,0 waveformrgb 4 0 showWaveRGB"}},
        {"/korvanecmd?setscope=&x=0&y=0&key=waveform", "{ \"response\": 0 }", {"scope 0,0 waveform 3 0 showWave"}},
        {"/korvanecmd?setscope=&y=1&key=audiometerssurround", "{ \"response\": 0 }",
         {"scope 0,1 audiometerssurround 20 1"}},
        {"/korvanecmd?setscope=&y=1&key=audiometersX", "{ \"response\": 0 }",
         {"scope 0,1 audiometers 19 0 showAudMeterT"}},
        {"/korvanecmd?setscope=&x=1&y=0&key=data", "{ \"response\": 0 }", {"scope 1,0 data 20 2"}},
        {"/korvanecmd?setscope=&x=1&y=0&key=nonsense", R"({ "response": -1, "error": "unknown scope" })", {}},
        // The first "y=" is the one inside "key=": the row is read from the name.
        {"/korvanecmd?setscope=&x=1&key=picture&y=1", "{ \"response\": 0 }", {"scope 1,0 picture 1 0 showPicture"}},
        {"/korvanecmd?setscope=&x=3&y=0&key=picture", kNoPanel, {}},
        {"/korvanecmd?setscope=&x=0&y=2&key=picture", kNoPanel, {}},
        {"/korvanecmd?setscope=&x=-1&y=0&key=picture", kNoPanel, {}},
        {"/korvanecmd?getscope=&x=1&y=1", "{\n \"response\": 0,\n \"value\": 4\n}", {}},
        {"/korvanecmd?getscope=&x=3&y=1", kNoPanel, {}},
        {"/korvanecmd?getscope=&x=0&y=2", kNoPanel, {}},
        {"/korvanecmd?setmeters=", "{ \"response\": 0 }", {}},
        {"/korvanecmd?getmeters=", "{ \"response\": 0 }", {}},
        {"/korvanecmd?whatever", R"({ "response": -1, "error": "unknown command" })", {}},
        {"/korvanecmd?setsetting=&x=0&y=1&key=graticule&value=1", "{ \"response\": 1 }", {"bool 201 0,1 1"}},
        {"/korvanecmd?setsetting=&key=graticule&x=0&y=1&value=1", "{ \"response\": 1 }", {"bool 201 0,0 1"}},
        {"/korvanecmd?setsetting=&y=0&key=intensity&value=-7", kOutOfRange, {}},
        {"/korvanecmd?setsetting=&y=0&key=ycbcrvectorcolor&value=0", "{ \"response\": 0 }", {"bool 505 0,0 0"}},
        {"/korvanecmd?setsetting=&y=0&key=display_luma&value=7", "{ \"response\": 7 }", {"mode 1"}},
        {"/korvanecmd?setsetting=&y=0&key=display_zerbachroma&value=1", "{ \"response\": 1 }", {"mode 6"}},
        {"/korvanecmd?setsetting=&y=0&key=display_weightedrgb&value=1", "{ \"response\": 1 }", {"mode 25"}},
        {"/korvanecmd?setsetting=&y=0&key=display_weighted&value=1", "{ \"response\": 1 }", {"mode 15"}},
        {"/korvanecmd?setsetting=&y=0&key=display_neutral&value=1", "{ \"response\": 1 }", {"mode 40"}},
        {"/korvanecmd?setsetting=&y=0&key=displaymode&value=3", "{ \"response\": 3 }", {"int 106 0,0 3"}},
        {"/korvanecmd?setsetting=&y=0&key=nothing&value=5", kUnknownKey, {}},
        {"/korvanecmd?setsetting=&y=0&key=graticule", kUnknownKey, {}},
        {"/korvanecmd?setsetting=&x=1&y=1&key=histocalibset", "{ \"response\": 0 }", {"button 504 1,1"}},
        {"/korvanecmd?setsetting=&y=0&key=histoemuload", "{ \"response\": 0 }", {"button 509 0,0"}},
        {"/korvanecmd?setsetting=&value=3", R"({ "response": -1, "error": "no key" })", {}},
        {"/korvanecmd?getsetting=&x=1&y=0&key=graticule", "{\n \"response\": 0,\n \"value\": 1\n}",
         {"bool 1073742025 1,0 0"}},
        {"/korvanecmd?getsetting=&y=0&key=intensity", "{\n \"response\": 0,\n \"value\": 42\n}",
         {"int 1073741827 0,0 0"}},
        {"/korvanecmd?getsetting=&y=0&key=maxhdr", "{ \"response\": 0 }", {}},
        {"/korvanecmd?getsetting=&y=0&key=displaymode", "{ \"response\": 0 }", {}},
        {"/korvanecmd?getsetting=&y=0&key=display_luma", "{ \"response\": 0 }", {}},
        {"/korvanecmd?getsetting=", R"({ "response": -1, "error": "no key" })", {}},
        {"/korvanecmd?remoteinput&KeyDown=65,1,0", "{ \"response\": 0 }", {"input 2 0,0,0,0,0 key 65,1,0"}},
        {"/korvanecmd?remoteinput&xKeyDown=65,1,0", kUnreadable, {}},
        {"/korvanecmd?remoteinput&KeyUp=66", "{ \"response\": 0 }", {"input 3 0,0,0,0,0 key 66,0,0"}},
        {"/korvanecmd?remoteinput&MouseMove=10,20,1,0", "{ \"response\": 0 }", {"input 0 10,20,1,0,0 key 0,0,0"}},
        {"/korvanecmd?remoteinput&MouseButton=5,6,0,1,1", "{ \"response\": 0 }", {"input 1 5,6,0,1,1 key 0,0,0"}},
        {"/korvanecmd?remoteinput&MouseMove=10,20,1", kUnreadable, {}},
        // Numbers that do not fit are refused, never wrapped; values keep their ranges.
        {"/korvanecmd?setscope=&x=4294967297&y=0&key=vector", kTooLarge, {}},
        // ("y=" is found inside "key=": the number is read as the row too.)
        {"/korvanecmd?setscopenumber=&key=4294967297", kTooLarge, {}},
        {"/korvanecmd?setsetting=&y=0&key=intensity&value=99999", kOutOfRange, {}},
        {"/korvanecmd?setsetting=&y=0&key=brightness&value=-2147483648", kOutOfRange, {}},
        {"/korvanecmd?setsetting=&y=0&key=brightness&value=2147483648", kTooLarge, {}},
        {"/korvanecmd?setsetting=&y=0&key=intensity&value=100", "{ \"response\": 100 }", {"int 3 0,0 100"}},
        {"/korvanecmd?setsetting=&x=5&y=0&key=graticule&value=1", kNoPanel, {}},
        {"/korvanecmd?getsetting=&x=0&y=9&key=graticule", kNoPanel, {}},
        {"/korvanecmd?getscope=&x=2&y=0", kNoPanel, {}},
    };
    for (const Case &c : cases) {
        FakeCommandTarget target;
        EXPECT_EQ(run(c.request, target), c.reply) << c.request;
        EXPECT_EQ(target.calls, c.calls) << c.request;
    }
}

// The setting table is built from several tables in no order that matters
// only because no word begins another (a request's key is matched by its
// beginning): two words that did would answer by their order.
TEST(HttpCommand, NoSettingWordBeginsAnother)
{
    for (const http::SettingKey &a : http::settingKeys())
        for (const http::SettingKey &b : http::settingKeys())
            if (&a != &b) {
                EXPECT_FALSE(http::beginsWith(b.word, a.word)) << a.word << " begins " << b.word;
            }
}

TEST(HttpCommand, GetScopeIndexFollowsThePanelCount)
{
    FakeCommandTarget target;
    target.count = 6;
    EXPECT_EQ(run("/korvanecmd?getscope=&x=1&y=1", target), "{\n \"response\": 0,\n \"value\": 5\n}");
    target.count = 4;
    EXPECT_EQ(run("/korvanecmd?getscope=&x=1&y=1", target), "{\n \"response\": 0,\n \"value\": 4\n}");
    // Only the panels the layout shows: never another panel's type.
    const struct {
        int count, column, row;
        bool shown;
    } positions[] = {{1, 0, 0, true}, {1, 1, 0, false}, {1, 0, 1, false}, {2, 1, 0, true}, {2, 0, 1, false},
                     {4, 1, 1, true}, {4, 2, 0, false}, {6, 2, 1, true}};
    for (const auto &p : positions) {
        target.count = p.count;
        const std::string reply = run(("/korvanecmd?getscope=&x=" + std::to_string(p.column) + "&y=" +
                                       std::to_string(p.row)).c_str(),
                                      target);
        EXPECT_EQ(reply.find("error") == std::string::npos, p.shown) << p.count << " " << p.column << "," << p.row;
    }
}

TEST(HttpCommand, WithoutMarkerTheReplyIsUntouched)
{
    FakeCommandTarget target;
    unsigned int result = 0;
    EXPECT_EQ(run("/getscopenumber", target, &result), "untouched");
    EXPECT_EQ(result, http::kNoCommand);
    QByteArray reply;
    EXPECT_EQ(http::dispatch(nullptr, target, reply), http::kNoCommand);
}

TEST(HttpCommand, AGuiThatDoesNotAnswerMakesTheCommandBusy)
{
    const char *requests[] = {
        "/korvanecmd?setscopenumber=&key=4",     "/korvanecmd?setscope=&x=0&y=0&key=vector",
        "/korvanecmd?setsetting=&key=graticule&value=1", "/korvanecmd?setsetting=&key=display_red&value=1",
        "/korvanecmd?setsetting=&key=histocurveset",     "/korvanecmd?getsetting=&key=brightness",
    };
    for (const char *request : requests) {
        FakeCommandTarget target;
        target.answerInTime = false;
        unsigned int result = 0;
        run(request, target, &result);
        EXPECT_EQ(result, http::kBusy) << request;
    }
    // Read-only status never waits for the GUI.
    FakeCommandTarget target;
    target.answerInTime = false;
    EXPECT_EQ(run("/korvanecmd?getscopenumber", target), kValue4);
}

TEST(HttpCommand, NumbersReadLikeAtoiAndNeverWrap)
{
    const struct {
        const char *text;
        bool fits;
        int number;
    } cases[] = {
        {"12", true, 12},           {"  -12abc", true, -12},          {"+7", true, 7},
        {"", true, 0},              {"abc", true, 0},                 {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1}, {"2147483648", false, 0}, {"4294967297", false, 0},
        {"-2147483649", false, 0},  {"99999999999999999999999", false, 0},
    };
    for (const auto &c : cases) {
        int number = -1;
        EXPECT_EQ(http::readNumber(c.text, number), c.fits) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
}

class HttpEventFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string base = tempPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        root = QString::fromStdString(base);
        QDir().mkpath(root + "/events/sub.csv");
        QDir().mkpath(root + "/outside");
        folder = root + "/events";
        write("events/a.csv", "Date,Time\n2026-01-01,10:00:00.000\n");
        write("events/notes.txt", "x");
        write("outside/secret.csv", "secret,1\n");
        QFile::link(root + "/outside/secret.csv", root + "/events/out.csv");
        QFile::link(root + "/events/a.csv", root + "/events/inside.csv");
    }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(root + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString root;
    QString folder;
};

QByteArray read(const QString &folder, const QByteArray &name, http::EventFileRead *result = nullptr)
{
    QByteArray json;
    const http::EventFileRead r = http::readEventFile(folder, name, json);
    if (result)
        *result = r;
    return json;
}

TEST_F(HttpEventFiles, ListsOnlyCsvFilesInsideTheFolder)
{
    QJsonDocument names = QJsonDocument::fromJson(http::listEventFiles(folder));
    ASSERT_TRUE(names.isArray());
    QStringList got;
    for (const auto &v : names.array())
        got << v.toString();
    got.sort();
    EXPECT_EQ(got, QStringList({"a.csv", "inside.csv"}));
}

TEST_F(HttpEventFiles, RefusesNamesThatLeaveTheFolder)
{
    const char *refused[] = {"../outside/secret.csv", "..", "a/../a.csv", "/etc/passwd.csv", "sub\\a.csv",
                             "out.csv",               "notes.txt", "sub.csv", ""};
    QByteArray json;
    for (const char *name : refused)
        EXPECT_TRUE(http::readEventFile(folder, name, json).refused) << name;
    EXPECT_FALSE(http::readEventFile(folder, "inside.csv", json).refused);
}

TEST_F(HttpEventFiles, ServesRowsAsIndentedJson)
{
    FakeCommandTarget target;
    target.folder = folder;
    EXPECT_EQ(run("/korvanecmd?geteventfile=a.csv HTTP/1.1", target),
              "{\n \"response\": 0,\n \"value\": [\n    [\n        \"Date\",\n        \"Time\"\n    ],\n"
              "    [\n        \"2026-01-01\",\n        \"10:00:00.000\"\n    ]\n]\n\n}");
    EXPECT_EQ(run("/korvanecmd?geteventfile=../outside/secret.csv", target),
              R"({ "response": -1, "error": "refused file name" })");
    EXPECT_TRUE(target.calls.empty());
}

TEST_F(HttpEventFiles, AMissingFileAnswersTheErrorInTheReplyOnly)
{
    FakeCommandTarget target;
    target.folder = folder;
    EXPECT_EQ(run("/korvanecmd?geteventfile=gone.csv", target),
              R"({ "response": -1, "error": "No such file or directory" })");
    EXPECT_TRUE(target.calls.empty());
}

TEST_F(HttpEventFiles, WithoutAFolderNothingIsListedOrServed)
{
    // The working directory holds event files; no folder must not mean it.
    ASSERT_TRUE(QDir::setCurrent(folder));
    FakeCommandTarget target;
    target.folder.clear();
    EXPECT_EQ(run("/korvanecmd?geteventfiles", target), "{\n \"response\": 0,\n \"value\": [\n]\n\n}");
    EXPECT_EQ(run("/korvanecmd?geteventfile=a.csv", target), R"({ "response": -1, "error": "refused file name" })");
}

TEST_F(HttpEventFiles, AnyBytesGiveValidJsonAndLongLinesAreCut)
{
    const char odd[] = "a,\xff\xfe,\x01\x00z,\"q\"\n";
    QByteArray bytes(odd, sizeof odd - 1);
    bytes += QByteArray(100000, 'x') + "\n";
    write("events/odd.csv", bytes);
    const QByteArray json = read(folder, "odd.csv");
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    ASSERT_EQ(doc.array().size(), 2);
    EXPECT_EQ(doc.array()[0].toArray().size(), 4);
    EXPECT_EQ(doc.array()[0].toArray()[3].toString(), "\"q\"");
    EXPECT_EQ(doc.array()[1].toArray()[0].toString().size(), 64 * 1024);
    // Written as the rows stream by, byte for byte what QJsonDocument writes.
    EXPECT_EQ(json, doc.toJson(QJsonDocument::Indented));
    QByteArray controls;
    for (int c = 1; c < 0x80; ++c)
        controls += char(c == '\n' || c == '\r' || c == ',' ? ' ' : c);
    write("events/controls.csv", controls + ",\xc3\xa9\xe2\x82\xac,\n\n");
    const QByteArray all = read(folder, "controls.csv");
    EXPECT_EQ(all, QJsonDocument::fromJson(all).toJson(QJsonDocument::Indented));
    EXPECT_EQ(QJsonDocument::fromJson(all).array()[0].toArray()[0].toString().toUtf8(), controls);
}

TEST_F(HttpEventFiles, AFileOver64MiBAnswersTheEmptyList)
{
    const QString path = root + "/events/huge.csv";
    const int fd = open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, http::kMaxEventFileBytes + 1), 0);
    close(fd);
    http::EventFileRead result;
    EXPECT_EQ(read(folder, "huge.csv", &result), "[\n]\n");
    EXPECT_FALSE(result.refused);
}
