// The board's file input and still frames against files made here: hostile
// ones (FIFOs, devices, sparse giants, network addresses, a JPEG whose
// header claims a huge picture) must be refused at once under a memory limit
// and a timeout, and unusual but valid ones (sound before the first
// picture, cover art, SD pictures) must play as FFmpeg decodes them.
#include "felmar_files.h"
#include "felmar_frames.h"
#include "engine/hsfiles.h"
#include "audio/boardaudio.h"
#include "audio/meterformat.h"
#include "felmar_decoder.h"
#include "audio/audiofeed.h"
#include "input/filesource.h"
#include "input/input.h"
#include "input/stillfile.h"
#include "media/mediamodule.h"
#include "testfiles.h"

#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace felmar;
using namespace felmartest;

namespace {

constexpr int kW = 1920, kH = 1080;
// Address space of a child that reads hostile files: far below what the
// files claim (8 GiB, 60000x60000 pixels), well above what a refusal needs.
constexpr rlim_t kChildAddressSpace = rlim_t(1536) << 20;
constexpr unsigned kChildSeconds = 60;

std::string logText()
{
    char path[4096] = {};
    zivTestLogPath(path, sizeof path);
    const std::vector<uint8_t> b = readBytes(path);
    return std::string(b.begin(), b.end());
}

// Runs body in a child process under a memory limit and an alarm; the
// child's exit code is body's result (0 good). A hang ends in SIGALRM and a
// blown allocation in an abort, both reported as failures here.
void inLimitedChild(const std::function<int()> &body)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit limit{kChildAddressSpace, kChildAddressSpace};
        setrlimit(RLIMIT_AS, &limit);
        alarm(kChildSeconds);
        _exit(body());
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a hostile file was taken";
}

// 10-bit 4:2:2 planes FFmpeg writes for a frame (yuv422p10le, rawvideo).
struct Planes {
    std::vector<uint16_t> y, cb, cr;
};
Planes readPlanes(const std::string &path, int w, int h)
{
    const std::vector<uint8_t> b = readBytes(path);
    Planes p;
    const size_t ny = size_t(w) * h, nc = size_t(w / 2) * h;
    if (b.size() < 2 * (ny + 2 * nc))
        return p;
    auto words = [&](size_t from, size_t n) {
        std::vector<uint16_t> v(n);
        for (size_t i = 0; i < n; ++i)
            v[i] = uint16_t(b[2 * (from + i)] | b[2 * (from + i) + 1] << 8);
        return v;
    };
    p.y = words(0, ny);
    p.cb = words(ny, nc);
    p.cr = words(ny + nc, nc);
    return p;
}

// FFmpeg's own decode of the first picture of a file, put on the raster as
// the board does (the raster's BT.709 matrix, studio range), at w x h in
// the middle of the raster, the rest black.
Planes ffmpegPicture(const std::string &dir, const std::string &file, const char *inMatrix, const char *map = "0:v:0",
                     int w = kW, int h = kH)
{
    const std::string out = dir + "/reference.yuv";
    EXPECT_TRUE(ffmpeg("-i \"" + file + "\" -map " + map + " -frames:v 1 -vf \"scale=" + std::to_string(w) + ":" +
                       std::to_string(h) + ":in_color_matrix=" + inMatrix +
                       ":out_color_matrix=bt709:out_range=tv:flags=bicubic+accurate_rnd+full_chroma_inp,"
                       "pad=" + std::to_string(kW) + ":" + std::to_string(kH) + ":(ow-iw)/2:(oh-ih)/2:color=black,"
                       "format=yuv422p10le\" -f rawvideo \"" + out + "\""));
    return readPlanes(out, kW, kH);
}

// The largest difference between the frame and FFmpeg's planes, and how
// many of FFmpeg's bright luma samples (above 60 %) are bright in ours.
struct Compared {
    int maxDiff = 1 << 20;
    double meanDiff = 1e9;
    double brightKept = 0;
};
Compared compare(const Frame &f, const Planes &p)
{
    Compared c;
    if (p.y.size() != f.y.size() || p.cb.size() != f.cb.size())
        return c;
    c.maxDiff = 0;
    double sum = 0;
    size_t bright = 0, kept = 0;
    for (size_t i = 0; i < p.y.size(); ++i) {
        const int d = std::abs(int(p.y[i]) - int(f.y[i]));
        c.maxDiff = std::max(c.maxDiff, d);
        sum += d;
        if (p.y[i] > 64 + 876 * 6 / 10) {
            ++bright;
            kept += f.y[i] > 64 + 876 * 5 / 10;
        }
    }
    for (size_t i = 0; i < p.cb.size(); ++i)
        c.maxDiff = std::max({c.maxDiff, std::abs(int(p.cb[i]) - int(f.cb[i])), std::abs(int(p.cr[i]) - int(f.cr[i]))});
    c.meanDiff = sum / double(p.y.size());
    c.brightKept = bright ? double(kept) / double(bright) : 0;
    return c;
}

// A JPEG whose frame header says width x height, made from a small one by
// rewriting its SOF0 segment (the pixels never match: it must be refused
// before they are decoded).
void patchJpegSize(const std::string &from, const std::string &to, int width, int height)
{
    std::vector<uint8_t> b = readBytes(from);
    for (size_t i = 0; i + 8 < b.size(); ++i)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
            b[i + 5] = uint8_t(height >> 8);
            b[i + 6] = uint8_t(height);
            b[i + 7] = uint8_t(width >> 8);
            b[i + 8] = uint8_t(width);
            break;
        }
    std::ofstream(to, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}

TEST(HostileStills, DevicesFifosGiantsAndOversizedJpegsAreRefused)
{
    const std::string dir = testFolder();
    const std::string zero = dir + "/zero.v210", fifo = dir + "/pipe.yuv", sparse = dir + "/giant.v210",
                      sparseJpeg = dir + "/giant.jpg", small = dir + "/small.jpg", claims = dir + "/claims.jpg",
                      wide = dir + "/wide.jpg", strip = dir + "/strip.jpg", column = dir + "/column.jpg",
                      shortRaw = dir + "/short.v210";
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &giant : {sparse, sparseJpeg}) {
        std::ofstream{giant};
        std::filesystem::resize_file(giant, 8ull << 30); // sparse: no disk used
    }
    std::ofstream(shortRaw) << std::string(v210RowBytes(kW) * kH - 1, '\x40');
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=s=64x64 -frames:v 1 \"" + small + "\""));
    patchJpegSize(small, claims, 60000, 60000);
    patchJpegSize(small, wide, 8200, 8200); // just over the cap
    // Fewer pixels than the cap's square, one side far past it.
    patchJpegSize(small, strip, 65000, 16);
    patchJpegSize(small, column, 16, 65000);

    inLimitedChild([&] {
        int taken = 0;
        for (const std::string &path : {zero, fifo, sparse, sparseJpeg, claims, wide, strip, column, shortRaw}) {
            Frame f;
            taken += loadStill(path, kW, kH, &f);
        }
        return taken;
    });
    const std::string log = logText();
    EXPECT_NE(log.find("not a regular file"), std::string::npos) << log;
    for (const char *size : {"8200x8200", "65000x16", "16x65000"})
        EXPECT_NE(log.find(std::string("JPEG of ") + size + " pixels, more than 8192x8192"), std::string::npos)
            << size << "\n" << log;
    EXPECT_NE(log.find("not the " + std::to_string(v210RowBytes(kW) * kH)), std::string::npos) << log;

    // What a still should be still loads.
    Frame f;
    EXPECT_TRUE(loadStill(small, kW, kH, &f));
    EXPECT_EQ(f.width, kW);
}

// What stands at a name the board writes: the writer's file is written, a
// link to a regular file of the user is followed to it, and anything else is
// left as it was, its refusal logged with the name and what is there.
struct AtName {
    const char *what;
    std::function<void(const std::string &name, const std::string &dir)> make;
    const char *refusal; // "" when the file is written
};

TEST(FileWrites, GoOnlyToARegularFileOfTheUserOrThroughALinkToOne)
{
    const std::string dir = testFolder();
    const Frame picture = solidFrame(64, 32, 700, 400, 600);
    const struct {
        const char *writer;
        const char *suffix;
        std::function<bool(const std::string &)> write;
    } writers[] = {
        {"a JPEG grab", ".jpg", [&](const std::string &path) { return writeJpeg(picture, path, 90); }},
        {"a v210 grab", ".v210", [&](const std::string &path) { return writeV210(picture, path); }},
        {"an H/S table", ".hs", [](const std::string &path) {
             HsTables tables;
             return applyHsCommand(3 | 0x40000000, path, nullptr, &tables);
         }},
    };
    const AtName names[] = {
        {"nothing", [](const std::string &, const std::string &) {}, ""},
        {"a regular file", [](const std::string &name, const std::string &) { std::ofstream(name) << "old"; }, ""},
        {"a link to the user's file",
         [](const std::string &name, const std::string &dir) {
             std::ofstream(dir + "/target") << "old";
             ASSERT_EQ(symlink((dir + "/target").c_str(), name.c_str()), 0);
         },
         ""},
        {"a FIFO", [](const std::string &name, const std::string &) { ASSERT_EQ(mkfifo(name.c_str(), 0600), 0); },
         "a FIFO"},
        {"a link to a FIFO",
         [](const std::string &name, const std::string &dir) {
             ASSERT_EQ(mkfifo((dir + "/target").c_str(), 0600), 0);
             ASSERT_EQ(symlink((dir + "/target").c_str(), name.c_str()), 0);
         },
         "a link to a FIFO"},
        {"a folder", [](const std::string &name, const std::string &) { ASSERT_EQ(mkdir(name.c_str(), 0700), 0); },
         "a folder"},
        {"a socket", [](const std::string &name, const std::string &) { makeSocket(name); }, "a socket"},
        // The stand-in for a link to a device node: nothing the test makes
        // may be a real device.
        {"a link to a socket",
         [](const std::string &name, const std::string &dir) {
             makeSocket(dir + "/target");
             ASSERT_EQ(symlink((dir + "/target").c_str(), name.c_str()), 0);
         },
         "a link to a socket"},
        {"a link to nothing",
         [](const std::string &name, const std::string &dir) {
             ASSERT_EQ(symlink((dir + "/target").c_str(), name.c_str()), 0);
         },
         "a link to nothing"},
    };
    int round = 0;
    for (const auto &writer : writers) {
        for (const AtName &at : names) {
            SCOPED_TRACE(std::string(writer.writer) + " at " + at.what);
            const std::string folder = dir + "/" + std::to_string(++round);
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            const std::string name = folder + "/file" + writer.suffix, target = folder + "/target";
            at.make(name, folder);
            const NameAndTarget before = standing(name, target);
            const bool existed = before.name.st_mode != 0;
            // A reader on a FIFO: a writer that opened it would neither block
            // nor fail, and what it wrote would be read below.
            const int reader = open(name.c_str(), O_RDONLY | O_NONBLOCK);
            const bool wrote = writer.write(name);
            const NameAndTarget after = standing(name, target);
            ASSERT_EQ(after.name.st_mode != 0, existed || !*at.refusal);
            if (!*at.refusal) {
                EXPECT_TRUE(wrote);
                const std::string written = S_ISLNK(after.name.st_mode) ? target : name;
                EXPECT_TRUE(S_ISREG(after.name.st_mode) || S_ISLNK(after.name.st_mode));
                const std::vector<uint8_t> bytes = readBytes(written);
                EXPECT_GT(bytes.size(), 3u);
                EXPECT_NE(std::string(bytes.begin(), bytes.end()).substr(0, 3), "old");
                if (std::string(writer.suffix) == ".jpg") {
                    EXPECT_EQ(probedSize(written), "64x32"); // ffprobe -show_entries stream=width,height
                }
            } else {
                EXPECT_FALSE(wrote);
                expectLeftAlone(before, after, reader);
                EXPECT_NE(logText().find(name + " is " + at.refusal + ":"), std::string::npos) << logText();
            }
            if (reader >= 0)
                close(reader);
        }
    }
}

TEST(HostileMediaInput, OnlyRegularLocalFilesAreOpened)
{
    const std::string dir = testFolder();
    const std::string fifo = dir + "/pipe.ts", clip = dir + "/clip.nut";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=s=160x90:r=25 -frames:v 5 -c:v ffv1 \"" + clip + "\""));
    // An address nobody answers (TEST-NET-1) and protocols that name other
    // places than a local file: refused before FFmpeg tries them.
    inLimitedChild([&] {
        int taken = 0;
        for (const std::string &path : {fifo, std::string("/dev/zero"), std::string("http://192.0.2.1/a.ts"),
                                        "file:" + clip, "concat:" + clip + "|" + clip})
            taken += FileSource::open(path, 320, 180) != nullptr;
        return taken;
    });
    EXPECT_NE(logText().find("not a regular file"), std::string::npos);
    // A plain local file plays, and ending it ends its decoder.
    auto source = FileSource::open(clip, 320, 180);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->frameAt(0));
    source.reset();
}

// A picture larger than the board takes is refused by its header, before
// it is decoded (in a child whose memory is far below what decoding
// 16384x16000 takes), with its size in the reason; one at the bound plays.
// The PNGs are Pillow's (blackPng), their sizes as ffprobe reads them.
TEST(HostileMediaInput, APictureLargerThanTheBoundIsRefusedByItsHeader)
{
    const std::string dir = testFolder();
    const struct {
        uint32_t width, height;
        bool plays;
    } pictures[] = {{16384, 16000, false}, {8193, 16, false}, {16, 8193, false},
                    // At the bound on either side: played. (A picture of
                    // 8192x8192 would too, but its first picture may take the
                    // input's 10 s on a loaded machine.)
                    {8192, 16, true}, {16, 8192, true}};
    std::vector<std::string> paths;
    for (const auto &p : pictures) {
        const std::string size = std::to_string(p.width) + "x" + std::to_string(p.height);
        paths.push_back(dir + "/" + size + ".png");
        ASSERT_TRUE(blackPng(paths.back(), p.width, p.height));
        ASSERT_EQ(probedSize(paths.back()), size);
    }
    inLimitedChild([&] {
        int wrong = 0;
        for (size_t i = 0; i < paths.size(); ++i)
            wrong += (FileSource::open(paths[i], kW, kH) != nullptr) != pictures[i].plays;
        return wrong;
    });
    const std::string log = logText();
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string told = "Media file not usable as input (its picture is " + std::to_string(pictures[i].width) +
                                 "x" + std::to_string(pictures[i].height) + " pixels, more than 8192x8192): " + paths[i];
        EXPECT_EQ(log.find(told) != std::string::npos, !pictures[i].plays) << told << "\n" << log;
    }
}

// A refused media file is logged with the reason a user can act on.
TEST(HostileMediaInput, EachRefusalSaysWhy)
{
    const std::string dir = testFolder();
    const std::string text = dir + "/notes.mp4", fifo = dir + "/pipe.mov";
    std::ofstream(text) << "not a film, only a text file named like one\n";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char *reason;
    } refusals[] = {
        {dir + "/missing.mp4", "no such file"},
        {fifo, "not a regular file"},
        {text, "no picture or sound format recognised in it"},
    };
    for (const auto &refused : refusals)
        EXPECT_EQ(FileSource::open(refused.path, 320, 180), nullptr) << refused.path;
    const std::string log = logText();
    for (const auto &refused : refusals)
        EXPECT_NE(log.find("Media file not usable as input (" + std::string(refused.reason)), std::string::npos)
            << refused.reason << "\n" << log;
    EXPECT_EQ(log.find("input (not a regular file): " + dir + "/missing.mp4"), std::string::npos) << log;
}

// Without the media module a media file or a JPEG still is refused at once
// with one log line naming the module and the loader's reason; raw stills
// need no FFmpeg, and the module found again plays the file.
TEST(MediaModule, AMissingModuleFailsMediaOpensWithOneLogLine)
{
    const std::string dir = testFolder();
    const std::string empty = dir + "/empty", clip = dir + "/clip.nut", jpeg = dir + "/still.jpg",
                      raw = dir + "/still.v210";
    ASSERT_TRUE(std::filesystem::create_directory(empty));
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=s=160x90:r=25 -frames:v 5 -c:v ffv1 \"" + clip + "\""));
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=s=64x64 -frames:v 1 \"" + jpeg + "\""));
    Frame f;
    f.allocate(kW, kH);
    ASSERT_TRUE(writeV210(f, raw));

    media::setModuleFolder(empty);
    EXPECT_FALSE(FileSource::open(clip, 320, 180));
    EXPECT_FALSE(loadStill(jpeg, kW, kH, &f));
    EXPECT_TRUE(loadStill(raw, kW, kH, &f)) << "a raw still needs no FFmpeg";
    const std::string log = logText();
    for (const std::string &file : {clip, jpeg}) {
        std::vector<std::string> lines;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.find(file) != std::string::npos)
                lines.push_back(line);
        ASSERT_EQ(lines.size(), 1u) << log;
        EXPECT_NE(lines[0].find(empty + "/felmar_media.so"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("cannot open shared object file"), std::string::npos) << lines[0];
    }

    media::setModuleFolder("");
    auto source = FileSource::open(clip, 320, 180);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->frameAt(0));
    EXPECT_TRUE(loadStill(jpeg, kW, kH, &f));
}

// Files whose sound decodes before the first picture: the board waits for
// the picture and shows what FFmpeg decodes.
struct AvFile {
    const char *name;
    const char *codecs;
};
// Named by what it is: GoogleTest would list the raw bytes, pointers among
// them, and the tests' names would change from one run to the next.
void PrintTo(const AvFile &file, std::ostream *os) { *os << file.name; }
class SoundFirst : public testing::TestWithParam<AvFile> {};

TEST_P(SoundFirst, FirstPictureMatchesFfmpegs)
{
    const std::string dir = testFolder();
    const std::string file = dir + "/" + GetParam().name;
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=s=640x360:r=25 -f lavfi -i sine=f=1000:r=48000 -t 2 " +
                       std::string(GetParam().codecs) + " -colorspace bt709 \"" + file + "\""));
    auto source = FileSource::open(file, kW, kH);
    ASSERT_TRUE(source) << "refused: " << GetParam().name;
    EXPECT_GT(source->channels(), 0u);
    const FramePtr first = source->frameAt(0);
    ASSERT_TRUE(first);
    const Compared c = compare(*first, ffmpegPicture(dir, file, "bt709"));
    EXPECT_LE(c.meanDiff, 2.0);
    EXPECT_GE(c.brightKept, 0.98);
}

INSTANTIATE_TEST_SUITE_P(Containers, SoundFirst,
                         testing::Values(AvFile{"mp2.ts", "-c:v mpeg2video -q:v 4 -c:a mp2"},
                                         AvFile{"mp2.mkv", "-c:v mpeg4 -q:v 4 -c:a mp2"},
                                         AvFile{"opus.mkv", "-c:v mpeg4 -q:v 4 -c:a libopus"}),
                         [](const testing::TestParamInfo<AvFile> &info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

// The board's input on a raster of 320x180 at `rate` frames a second,
// playing `file` through the media module's test copy, one frame after the
// other as the board's worker asks for them. What it pushed of the sound
// is kept (the monitored pair, channel 1), with the frames it came short.
class InputOnFile {
public:
    InputOnFile(const std::string &file, uint32_t rate)
    {
        raster.width = 320;
        raster.height = 180;
        raster.rate = rate;
        raster.scale = 1;
        const std::string input = "file:" + file;
        kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>(input.c_str()), nullptr, 1);
    }
    // The next frame; with `ready`, once the decoder has handed on the sound
    // it needs (or stands at its stop).
    InputFrame frame(bool ready)
    {
        if (ready && n > 0) { // the first frame opens the file
            EXPECT_TRUE(decoder.waitFor(0, sound.size() + samplesPerFrame()));
        }
        InputFrame f = input.produce(n++, raster, -1);
        const size_t came = f.sound ? f.sound->left.size() : 0;
        short_ += came < samplesPerFrame();
        if (f.sound)
            sound.insert(sound.end(), f.sound->left.begin(), f.sound->left.end());
        return f;
    }
    size_t samplesPerFrame() const { return 48000 / raster.rate; }

    HeldDecoder decoder;
    Input input;
    VIDSIGNALRASTER raster{};
    uint32_t n = 0;
    std::vector<float> sound; // channel 1 as pushed, gaps left out
    int short_ = 0;           // frames whose sound came short
};

// The first channel of a file's sound as FFmpeg decodes it, as -1..1.
std::vector<float> ffmpegSound(const std::string &file, const std::string &dir)
{
    const std::string pcm = dir + "/sound.s32";
    EXPECT_TRUE(ffmpeg("-i \"" + file + "\" -map 0:a -af \"pan=mono|c0=c0\" -f s32le \"" + pcm + "\""));
    const std::vector<uint8_t> raw = readBytes(pcm);
    std::vector<float> out(raw.size() / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        int32_t s;
        std::memcpy(&s, raw.data() + 4 * i, 4);
        out[i] = float(s) / 2147483648.0f;
    }
    return out;
}

size_t countOf(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A file's first picture can take a while to decode: meanwhile what reads
// the input (its device list, the device chosen) is answered at once, and
// the file plays once its picture has come.
TEST(FileInputOpening, WhatReadsTheInputNeverWaitsForAFilesFirstPicture)
{
    const std::string file = testFolder() + "/clip.nut";
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc=s=320x180:r=25:d=2 -c:v mpeg4 -q:v 4 \"" + file + "\""));
    InputOnFile board(file, 25);
    board.decoder.stallBefore(1);
    InputFrame first;
    std::thread producer([&] { first = board.input.produce(0, board.raster, -1); });
    ASSERT_TRUE(board.decoder.waitFor(1, 0));
    // Held for as long as the open waits, the input's lock would keep this
    // answer until the open gave up on the held picture.
    const std::vector<std::string> devices = board.input.devices();
    board.decoder.release();
    producer.join();
    EXPECT_NE(std::find(devices.begin(), devices.end(), "file:" + file), devices.end());
    EXPECT_TRUE(board.input.fault().input.empty()) << board.input.fault().input;
    ASSERT_TRUE(first.picture);
    EXPECT_EQ(first.picture->width, 320);
}

// A constant 1 kHz tone at -35.1 dBFS under a moving picture, its decoder
// held back two seconds in until the board has gone several frames without
// sound: what the input pushes is the file's sound sample for sample as
// FFmpeg decodes it (a gap where the decoder lagged, never zeros and
// nothing dropped), the board's loudness and peak of it equal ebur128's on
// the file within 0.1 dB, the input's clock waits for the late sound, and
// one log line names the file.
TEST(FileInputBehind, LeavesAGapNeverSilenceAndTheReadingsHold)
{
    const std::string dir = testFolder();
    const std::string file = dir + "/tone.nut";
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc=s=320x180:r=25:d=6 -f lavfi -i "
                       "\"aevalsrc=0.017579*sin(2*PI*1000*t)|0.017579*sin(2*PI*1000*t):s=48000:d=6\" "
                       "-c:v mpeg4 -q:v 4 -c:a pcm_s16le \"" + file + "\""));
    const std::vector<float> reference = ffmpegSound(file, dir);
    kvCFGValueString(KVCFG_SHARED, "HKX\\Advanced\\AudioMeters", "LoudnessMeterFormat1", const_cast<char *>("stereo1"),
                     nullptr, 1);
    kvCFGValueString(KVCFG_SHARED, "HKX\\Advanced\\AudioMeters", "LoudnessMeterMode1", const_cast<char *>("integrated"),
                     nullptr, 1);
    audio::restoreDefaults();

    InputOnFile board(file, 25);
    board.decoder.stallBefore(50);
    constexpr size_t kPlayed = 5 * 48000;
    FramePtr first, last;
    size_t lastCame = 0;
    while (board.sound.size() < kPlayed && board.n < 2000) {
        const size_t before = board.sound.size();
        last = board.frame(true).picture;
        if (!first)
            first = last;
        lastCame = board.sound.size() - before;
        if (board.short_ >= 5)
            board.decoder.release();
    }
    EXPECT_GE(board.short_, 5) << "the board went on without the held-back sound";
    ASSERT_GE(board.sound.size(), kPlayed);
    ASSERT_GE(reference.size(), board.sound.size());
    size_t mismatched = 0;
    for (size_t i = 0; i < board.sound.size(); ++i)
        mismatched += board.sound[i] != reference[i];
    EXPECT_EQ(mismatched, 0u) << "the file's sound, sample for sample";
    EXPECT_EQ(board.input.soundGaps(), uint64_t(board.short_));
    // The picture goes with the sound: the last frame shows the file's
    // picture of the moment its sound had reached (the board numbers the
    // pictures in the order they decode, one each).
    ASSERT_TRUE(first && last);
    EXPECT_EQ(last->contentId - first->contentId, uint64_t(std::llround(double(board.sound.size() - lastCame) / 1920)));

    // ebur128 on the same first five seconds.
    const std::string cmd = "ffmpeg -nostdin -nostats -v info -t 5 -i '" + file +
                            "' -map 0:a -af ebur128=peak=true -f null - 2>&1";
    std::string summary;
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    char line[512];
    while (std::fgets(line, sizeof line, p))
        summary += line;
    pclose(p);
    const size_t at = summary.rfind("Integrated loudness:");
    ASSERT_NE(at, std::string::npos) << summary;
    double integrated = 0, peak = 0;
    ASSERT_EQ(std::sscanf(summary.c_str() + summary.find("I:", at), "I: %lf", &integrated), 1);
    ASSERT_EQ(std::sscanf(summary.c_str() + summary.find("Peak:", at), "Peak: %lf", &peak), 1);
    const audio::LoudnessFigures f = audio::loudnessFigures().meters[0];
    EXPECT_NEAR(f.integrated, integrated, 0.1);
    EXPECT_NEAR(f.truePeak, peak, 0.1);
    EXPECT_NEAR(20 * std::log10(audio::readings().peak[0] / 65536.0), -35.1, 0.1);

    const std::string log = logText();
    EXPECT_EQ(countOf(log, "Media file input behind its sound: the gaps are left out of the readings: " + file), 1u)
        << log;
}

// A file whose sound and pictures end apart, played for two loops at five
// frames a second: the stream that ends first is known at once. Pictures
// that end first leave the last picture standing while the sound plays on;
// sound that ends first leaves the rest of the loop without sound (a gap,
// not silence, and no late decoder). Each loop starts its pictures and its
// sound together again, and the difference is logged once as what it is.
TEST(FileLengths, TheStreamThatEndsFirstIsKnownAtOnce)
{
    const struct {
        const char *name;
        int pictureSeconds, soundSeconds;
        const char *told;
    } files[] = {
        {"longsound.nut", 2, 4, "Media file input: its pictures end 2.00 s before its sound"},
        {"longpictures.nut", 4, 2, "Media file input: its sound ends 2.00 s before its pictures"},
    };
    for (const auto &t : files) {
        SCOPED_TRACE(t.name);
        const std::string dir = testFolder();
        const std::string file = dir + "/" + t.name;
        ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc=s=320x180:r=25:d=" + std::to_string(t.pictureSeconds) +
                           " -f lavfi -i sine=f=1000:r=48000:d=" + std::to_string(t.soundSeconds) +
                           " -c:v mpeg4 -q:v 4 -c:a pcm_s16le -ac 2 \"" + file + "\""));
        const std::vector<float> reference = ffmpegSound(file, dir);
        constexpr int kRate = 5; // frames a second
        const int loop = kRate * std::max(t.pictureSeconds, t.soundSeconds); // frames
        InputOnFile board(file, kRate);
        std::vector<FramePtr> pictures;
        std::vector<size_t> came;
        for (int k = 0; k < 2 * loop; ++k) {
            const size_t before = board.sound.size();
            pictures.push_back(board.frame(false).picture);
            came.push_back(board.sound.size() - before);
        }
        for (int k = 0; k < 2 * loop; ++k) {
            const int inLoop = k % loop;
            EXPECT_EQ(came[size_t(k)], inLoop < kRate * t.soundSeconds ? 48000u / kRate : 0u) << "frame " << k;
            if (inLoop > kRate * t.pictureSeconds) {
                EXPECT_EQ(pictures[size_t(k)], pictures[size_t(k - 1)]) << "the last picture stays, frame " << k;
            }
        }
        EXPECT_EQ(pictures[size_t(loop)]->y, pictures[0]->y) << "the next loop starts with the first picture";
        ASSERT_EQ(board.sound.size(), size_t(2 * t.soundSeconds) * 48000);
        EXPECT_TRUE(std::equal(board.sound.begin() + t.soundSeconds * 48000, board.sound.end(), reference.begin()))
            << "the next loop starts with the first sound";
        EXPECT_EQ(board.input.soundGaps(), 0u) << "no late decoder";
        const std::string log = logText();
        EXPECT_EQ(countOf(log, t.told), 1u) << log;
        EXPECT_EQ(countOf(log, "behind its sound: the gaps are left out of the readings: " + file), 0u) << log;
    }
}

// Files of one picture, stills and a video of one frame: decoded once and
// held as long as they play, the picture FFmpeg decodes.
TEST(OnePictureFiles, AreDecodedOnceAndHeld)
{
    const std::string dir = testFolder();
    // JPEG's own matrix is BT.601.
    const struct {
        const char *name, *matrix;
    } files[] = {{"still.png", "bt709"}, {"still.jpg", "bt601"}, {"still.tif", "bt709"}, {"one.nut", "bt709"}};
    for (const auto &[name, matrix] : files) {
        SCOPED_TRACE(name);
        const std::string file = dir + "/" + name;
        ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=s=1280x720 -frames:v 1 -colorspace bt709 \"" + file + "\""));
        HeldDecoder decoder;
        auto source = FileSource::open(file, kW, kH);
        ASSERT_TRUE(source);
        const FramePtr first = source->frameAt(0);
        ASSERT_TRUE(first);
        for (double seconds : {0.04, 1.0, 10.0})
            EXPECT_EQ(source->frameAt(seconds), first) << seconds << " s";
        EXPECT_EQ(decoder.pictures(), 1u);
        const Compared c = compare(*first, ffmpegPicture(dir, file, matrix));
        EXPECT_LE(c.meanDiff, 2.0);
        EXPECT_GE(c.brightKept, 0.98);
    }
}

// A sound file with cover art: the cover shows as a still and the sound
// plays on, loop after loop, sample for sample as FFmpeg decodes it.
TEST(CoverArt, ShowsAsAStillWhileTheSoundPlaysOn)
{
    const std::string dir = testFolder();
    const std::string cover = dir + "/cover.png", music = dir + "/music.flac", pcm = dir + "/music.s32";
    ASSERT_TRUE(ffmpeg("-f lavfi -i smptehdbars=s=640x360 -frames:v 1 \"" + cover + "\""));
    ASSERT_TRUE(ffmpeg("-f lavfi -i sine=f=440:r=48000:d=1 -i \"" + cover +
                       "\" -map 0 -map 1 -c:a flac -c:v png -disposition:v attached_pic \"" + music + "\""));
    ASSERT_TRUE(ffmpeg("-i \"" + music + "\" -map 0:a -f s32le -ac 1 \"" + pcm + "\""));
    const std::vector<uint8_t> raw = readBytes(pcm);
    std::vector<int32_t> reference(raw.size() / 4);
    for (size_t i = 0; i < reference.size(); ++i)
        reference[i] = int32_t(uint32_t(raw[4 * i]) | uint32_t(raw[4 * i + 1]) << 8 | uint32_t(raw[4 * i + 2]) << 16 |
                               uint32_t(raw[4 * i + 3]) << 24);
    ASSERT_EQ(reference.size(), 48000u);

    auto source = FileSource::open(music, kW, kH);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->channels(), 1u);
    const Compared c = compare(*source->frameAt(0), ffmpegPicture(dir, music, "bt709", "0:v"));
    EXPECT_LE(c.meanDiff, 2.0);
    EXPECT_GE(c.brightKept, 0.98);

    // Three and a half loops of a one-second file, one frame's sound at a time.
    std::vector<int32_t> played, chunk;
    while (played.size() < 168000) {
        bool behind = false;
        source->takeAudio(1920, &chunk, &behind);
        played.insert(played.end(), chunk.begin(), chunk.end());
    }
    int mismatched = 0;
    for (size_t i = 0; i < reference.size(); ++i)
        mismatched += played[i] != reference[i];
    EXPECT_EQ(mismatched, 0) << "the first loop as FFmpeg decodes it";
    // Every later 40 ms carries the tone: no silence after the first loop.
    for (size_t at = 48000; at + 1920 <= played.size(); at += 1920) {
        int32_t peak = 0;
        for (size_t i = at; i < at + 1920; ++i)
            peak = std::max(peak, std::abs(played[i] / 65536));
        ASSERT_GT(peak, 1000) << "silent at sample " << at;
    }
    EXPECT_EQ(source->frameAt(3.0)->y, source->frameAt(0)->y) << "the cover stays";
}

// SD pictures (BT.601, 4:3) on the HD raster take its BT.709 matrix and
// keep their shape: SMPTE bars land where zimg's 601-to-709 conversion and
// scaling to 1440x1080 put them, between black bars, the PLUGE's
// sub-black included (FFmpeg's own conversion clips it). At a bar's edge
// the two interpolate the subsampled chroma differently (zimg
// bicubically, the board linearly), which moves the converted luma of the
// edge's few samples: every code away from the edges agrees.
TEST(SdPicture, TakesTheRastersMatrixAndKeepsItsShape)
{
    const std::string dir = testFolder();
    const std::string file = dir + "/bars576.nut", raw = dir + "/reference.yuv";
    ASSERT_TRUE(ffmpeg("-f lavfi -i smptebars=s=720x576 -frames:v 1 -vf setsar=16/15,format=yuv422p10le "
                       "-colorspace bt470bg -c:v rawvideo \"" + file + "\""));
    ASSERT_TRUE(ffmpeg("-i \"" + file + "\" -vf \"zscale=w=1440:h=1080:matrixin=470bg:matrix=709:rangein=limited:"
                       "range=limited:filter=bicubic,format=yuv422p10le,pad=1920:1080:240:0:color=black\" "
                       "-f rawvideo \"" + raw + "\""));
    const Planes ref = readPlanes(raw, kW, kH);
    auto source = FileSource::open(file, kW, kH);
    ASSERT_TRUE(source);
    const Frame &f = *source->frameAt(0);
    const Compared c = compare(f, ref);
    EXPECT_LE(c.meanDiff, 1.0);
    EXPECT_GE(c.brightKept, 0.98);
    constexpr int kEdge = 6;
    int flatDiff = 0, flat = 0;
    for (int y = kEdge; y < kH - kEdge; ++y)
        for (int x = kEdge; x < kW - kEdge; x += 2) {
            const size_t at = size_t(y) * kW + size_t(x);
            bool even = true;
            for (int dy = -kEdge; dy <= kEdge && even; ++dy)
                for (int dx = -kEdge; dx <= kEdge && even; dx += 2) {
                    const size_t near = at + size_t(dy * kW + dx);
                    even = ref.y[near] == ref.y[at] && ref.cb[near / 2] == ref.cb[at / 2] &&
                           ref.cr[near / 2] == ref.cr[at / 2];
                }
            if (!even)
                continue;
            ++flat;
            flatDiff = std::max({flatDiff, std::abs(int(ref.y[at]) - int(f.y[at])),
                                 std::abs(int(ref.cb[at / 2]) - int(f.cb[at / 2])),
                                 std::abs(int(ref.cr[at / 2]) - int(f.cr[at / 2]))});
        }
    EXPECT_GT(flat, kW * kH / 4);
    EXPECT_LE(flatDiff, 8) << "10-bit codes";
    // The PLUGE's sub-black is there.
    EXPECT_LT(*std::min_element(f.y.begin(), f.y.end()), 60);
}

} // namespace
