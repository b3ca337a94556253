// The board's file input and still frames against files made here: hostile
// ones (FIFOs, devices, sparse giants, network addresses, a JPEG whose
// header claims a huge picture) must be refused at once under a memory limit
// and a timeout, and unusual but valid ones (sound before the first
// picture, cover art, SD pictures) must play as FFmpeg decodes them.
#include "felmar_files.h"
#include "audio/boardaudio.h"
#include "audio/meterformat.h"
#include "input/filesource.h"
#include "input/stillfile.h"
#include "media/mediamodule.h"

#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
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

// The real decoder of a file, stopped before it hands on picture `stallAt`
// until the test lets it go: a decoder that falls behind the board.
class StallingReader final : public media::Reader {
public:
    StallingReader(std::unique_ptr<media::Reader> inner, size_t stallAt) : m_inner(std::move(inner)), m_stallAt(stallAt) {}

    unsigned channels() const override { return m_inner->channels(); }
    bool audioOnly() const override { return m_inner->audioOnly(); }
    std::shared_ptr<Frame> cover() override { return m_inner->cover(); }
    void opened() override { m_inner->opened(); }
    void rewind() override { m_inner->rewind(); }
    void stop() override
    {
        release();
        m_inner->stop();
    }
    bool step(media::ReaderSink &sink) override
    {
        struct Pass final : media::ReaderSink {
            StallingReader &r;
            media::ReaderSink &to;
            Pass(StallingReader &reader, media::ReaderSink &sink) : r(reader), to(sink) {}
            void picture(double seconds, std::shared_ptr<Frame> frame) override
            {
                r.beforePicture();
                to.picture(seconds, std::move(frame));
            }
            void audio(const int32_t *samples, size_t frames) override { to.audio(samples, frames); }
        } pass(*this, sink);
        return m_inner->step(pass);
    }

    bool stalled()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stalled;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    void beforePicture()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (++m_pictures != m_stallAt)
            return;
        m_stalled = true;
        m_changed.wait(lock, [&] { return m_released; });
    }

    std::unique_ptr<media::Reader> m_inner;
    const size_t m_stallAt;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_pictures = 0;
    bool m_stalled = false, m_released = false;
};

// A constant 1 kHz tone at -35.1 dBFS under a moving picture, its decoder
// stalled two seconds in until the board has gone several frames without
// sound: what the file input hands on is the file's sound sample for sample
// as FFmpeg decodes it (a gap where the decoder lagged, never zeros and
// nothing dropped), the board's loudness and peak of it equal ebur128's on
// the file within 0.1 dB, the lag is reported so that the file's clock
// waits, and one log line names the file.
TEST(FileInputBehind, LeavesAGapNeverSilenceAndTheReadingsHold)
{
    const std::string dir = testFolder();
    const std::string file = dir + "/tone.nut", pcm = dir + "/tone.s32";
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc=s=320x180:r=25:d=6 -f lavfi -i "
                       "\"aevalsrc=0.017579*sin(2*PI*1000*t)|0.017579*sin(2*PI*1000*t):s=48000:d=6\" "
                       "-c:v mpeg4 -q:v 4 -c:a pcm_s16le \"" + file + "\""));
    ASSERT_TRUE(ffmpeg("-i \"" + file + "\" -map 0:a -f s32le \"" + pcm + "\""));
    const std::vector<uint8_t> raw = readBytes(pcm);
    std::vector<int32_t> reference(raw.size() / 4);
    std::memcpy(reference.data(), raw.data(), reference.size() * 4);

    std::string why;
    media::Module *module = media::module(&why);
    ASSERT_TRUE(module) << why;
    auto inner = module->openReader(file, 320, 180, &why);
    ASSERT_TRUE(inner) << why;
    auto *stalling = new StallingReader(std::move(inner), 50);
    auto source = FileSource::play(std::unique_ptr<media::Reader>(stalling), file, 320, 180);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->channels(), 2u);

    // The board's loop at 25 frames a second, its file clock as the input
    // keeps it: it waits while the decoder is behind.
    constexpr size_t kFrame = 1920, kPlayed = 5 * 48000;
    audio::BoardAudio board;
    std::array<audio::MeterSetup, audio::kLoudnessMeters> setups{};
    setups[0] = audio::meterSetup("stereo1", "integrated");
    board.configure(setups);
    std::vector<int32_t> played, chunk;
    double seconds = 0;
    int behindFrames = 0, guard = 0;
    while (played.size() < kPlayed * 2 && ++guard < 2000) {
        bool behind = false;
        const size_t took = source->takeAudio(kFrame, &chunk, &behind);
        ASSERT_EQ(chunk.size(), took * 2);
        behindFrames += behind;
        if (behindFrames >= 5)
            stalling->release();
        seconds += double(behind ? took : kFrame) / 48000;
        source->frameAt(seconds);
        board.push(chunk.data(), took, 2);
        played.insert(played.end(), chunk.begin(), chunk.end());
    }
    EXPECT_TRUE(stalling->stalled());
    EXPECT_GE(behindFrames, 5);
    ASSERT_GE(played.size(), kPlayed * 2);
    ASSERT_GE(reference.size(), played.size());
    size_t mismatched = 0;
    for (size_t i = 0; i < played.size(); ++i)
        mismatched += played[i] != reference[i];
    EXPECT_EQ(mismatched, 0u) << "the file's sound, sample for sample";
    EXPECT_GT(source->soundGaps(), 0u);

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
    const audio::LoudnessFigures f = board.figures().meters[0];
    EXPECT_NEAR(f.integrated, integrated, 0.1);
    EXPECT_NEAR(f.truePeak, peak, 0.1);
    const audio::Readings r = board.readings();
    EXPECT_NEAR(20 * std::log10(r.peak[0] / 65536.0), -35.1, 0.1);

    const std::string log = logText();
    const std::string told = "Media file input behind its sound: the gaps are left out of the readings: " + file;
    EXPECT_NE(log.find(told), std::string::npos) << log;
    EXPECT_EQ(log.find(told), log.rfind(told)) << "one line";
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
