// The UI stream's worker, outputs and configuration values.
#include "qtUIStream.h"
#include "testfiles.h"
#include "uistreamoutput.h"

#include <triska.h>
#include <zivereraz.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Drives the UI stream end to end: letterboxing and queueing in the worker, the outputs chosen by
// a config's type, the configured timer interval, and the widget capture that joins them. Most
// tests that reach the board playback first store a path with recordInto, then open, write and
// close, and two helpers outside the process, ffprobe and the WebP tools, read the finished file
// back. Closing comes before reading, because only then is the recording complete. The playback
// path lives in the shared configuration store, so it outlasts the test that set it. Frame numbers
// start at 0 and are expected without holes throughout.
UIStreamOutputConfig config(int type, int width, int height, int num, int den)
{
    UIStreamOutputConfig c;
    c.type = type;
    c.width = width;
    c.height = height;
    c.rateNum = num;
    c.rateDen = den;
    return c;
}

// Points the simulator's board playback at a new file in the test's folder;
// its path.
std::string recordInto(const std::string &name)
{
    const std::string path = tempPath(name);
    // The last argument 1 stores the value, where 0 reads it. Callers do this before they open an
    // output, so that the playback goes to the new file.
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "PlaybackFile", const_cast<char *>(path.c_str()), nullptr, 1);
    return path;
}

QImage solid(int width, int height, QColor colour)
{
    // Four bytes per pixel leave no padding at the end of a row, so constBits() can be handed to
    // writeFrame as width * height * 4 contiguous bytes.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(UIStreamWorker, LetterboxKeepsTheAspectOnBlack)
{
    // The smaller of the two scale factors wins and the rest is split evenly. 1000x500 into
    // 1920x1080 allows 1.92 across and 2.16 down, so it becomes 1920x960 with (1080 - 960) / 2 =
    // 60 black rows above. 500x1000 into 1280x720 scales by 0.72 to 360x720, with 460 black
    // columns on the left.
    struct Case {
        QSize source, frame, scaled;
        QPoint at;
    } const cases[] = {
        {{1000, 500}, {1920, 1080}, {1920, 960}, {0, 60}},
        {{500, 1000}, {1280, 720}, {360, 720}, {460, 0}},
        {{1920, 1080}, {1280, 720}, {1280, 720}, {0, 0}},
    };
    for (const Case &c : cases) {
        QUIStreamWorker worker;
        worker.configure(c.frame, UIStream2997);
        const QImage out = worker.scaleWithLetterbox(solid(c.source.width(), c.source.height(), Qt::red));
        ASSERT_EQ(out.size(), c.frame);
        EXPECT_EQ(out.format(), QImage::Format_ARGB32);
        // QRect's bottomRight() is the last pixel inside, not one past it: for the first case it
        // is (1919, 1019). Checking both corners therefore pins the picture's exact extent.
        const QRect inside(c.at, c.scaled);
        for (QPoint p : {inside.topLeft(), inside.bottomRight(), inside.center()})
            EXPECT_EQ(out.pixel(p), qRgba(255, 0, 0, 255)) << p.x() << "," << p.y();
        // The pixel directly before the picture must already be opaque black, which catches a
        // picture placed one row too high. The third case has no bars, so it skips both checks.
        if (c.at.y() > 0) {
            EXPECT_EQ(out.pixel(0, c.at.y() - 1), qRgba(0, 0, 0, 255));
        }
        if (c.at.x() > 0) {
            EXPECT_EQ(out.pixel(c.at.x() - 1, 0), qRgba(0, 0, 0, 255));
        }
    }
}

TEST(UIStreamWorker, FullQueueDropsTheOldestPictureAndTheNextFillsItsFrames)
{
    // The worker is not started until all pictures are queued. Nothing drains the queue meanwhile,
    // so which picture gets dropped does not depend on timing.
    QUIStreamWorker worker;
    worker.configure({64, 36}, UIStream25);
    QSignalSpy dropped(&worker, &QUIStreamWorker::frameDropped);
    // The worker signals from its own thread: collect there, under a lock.
    QMutex mutex;
    QList<qint64> written;
    // A direct connection runs the lambda in the thread that emits. A queued one would need an
    // event loop in the test's thread, and the polling below runs none.
    QObject::connect(&worker, &QUIStreamWorker::frameWritten, &worker, [&](qint64 number) {
        QMutexLocker lock(&mutex);
        written << number;
    }, Qt::DirectConnection);
    // Hands out a copy made under the lock, so the test never reads the list while the worker
    // appends to it.
    const auto writtenNow = [&] {
        QMutexLocker lock(&mutex);
        return written;
    };
    // The arguments are the picture, its first frame number and how many frames it stands for, one
    // by default. These three cover 0..3, 4 and 5 and fit the queue; the fourth, for 6 and 7,
    // pushes out the oldest.
    worker.enqueueFrame(solid(16, 9, Qt::white), 0, 4);
    worker.enqueueFrame(solid(16, 9, Qt::white), 4);
    worker.enqueueFrame(solid(16, 9, Qt::white), 5);
    EXPECT_EQ(dropped.count(), 0);
    worker.enqueueFrame(solid(16, 9, Qt::white), 6, 2);
    EXPECT_EQ(dropped.count(), 1);
    // The frames 0..3 of the dropped picture are still written, with the
    // picture of frame 4: the numbers run 0..7 without a hole.
    recordInto("drop.mp4");
    ASSERT_TRUE(worker.openOutput(config(0, 64, 36, 25, 1)));
    worker.start();
    QElapsedTimer waited;
    waited.start();
    // Eight numbers are due: 4 + 1 + 1 + 2. The ten second limit turns a stalled worker into a
    // failed comparison instead of a hang.
    while (writtenNow().size() < 8 && waited.elapsed() < 10000)
        QThread::msleep(10);
    // The order matters: the thread has to be finished before its output is closed, or it could
    // still be writing to it.
    worker.requestStop();
    worker.wait();
    worker.closeOutput();
    EXPECT_EQ(writtenNow(), QList<qint64>({0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(UIStreamTables, RatesAndSizes)
{
    // Intervals are cut down to whole milliseconds: 1001 / 30 is 33.37 and becomes 33, 1001 / 60
    // is 16.68 and becomes 16. The nanosecond period keeps the part lost here.
    EXPECT_EQ(uiStreamIntervalMs(UIStream2997), 33);
    EXPECT_EQ(uiStreamIntervalMs(UIStream5994), 16);
    EXPECT_EQ(uiStreamPeriodNs(UIStream5994), 16683333);
    // A value outside the enumeration, as a stored setting could hold, falls back to 33 ms, and an
    // unknown resolution to 1920x1080.
    EXPECT_EQ(uiStreamIntervalMs(UIStreamFrameRate(9)), 33);
    EXPECT_EQ(uiStreamFrameSize(UIStream720p), QSize(1280, 720));
    EXPECT_EQ(uiStreamFrameSize(UIStreamResolution(7)), QSize(1920, 1080));
}

TEST(UIStreamOutput, SignalFormatCodes)
{
    // Each row pins a whole code. At 720 lines, 60000/1001 and 60/1 share one code, so the code
    // alone does not tell these two rates apart.
    struct Case {
        int height, num, den;
        uint32_t code;
    } const cases[] = {
        {720, 25, 1, 0x22109019},    {720, 50, 1, 0x22109032},     {720, 60000, 1001, 0x2210903B},
        {720, 60, 1, 0x2210903B},    {720, 30000, 1001, 0x2210901D}, {2160, 25, 1, 0x2640F019},
        {2160, 50, 1, 0x2640F01D},   {1080, 50, 1, 0x2380B232},     {1080, 25, 1, 0x2380B219},
        {1080, 60000, 1001, 0x2380B21D},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QUIStreamOutput::signalFormat(c.height, c.num, c.den), c.code) << c.height << " " << c.num;
}

TEST(UIStreamOutput, RecordsAndRefusals)
{
    QUIStreamOutput output;
    const uint8_t pixel[4] = {};
    EXPECT_FALSE(output.writeFrame(pixel, 1, 1, 0));
    EXPECT_EQ(output.lastError(), "Output not open");

    // Type 3 is refused without touching the last error, yet the stream records are already filled
    // in from the config. That lets their arithmetic be checked without any device: 1000000 * 1 /
    // 25 is 40000 microseconds per frame.
    EXPECT_FALSE(output.open(config(3, 1280, 720, 25, 1)));
    EXPECT_EQ(output.lastError(), "Output not open"); // unchanged
    EXPECT_EQ(output.systemRecord().microSecPerFrame, 40000u);
    EXPECT_EQ(output.systemRecord().streams, 1u);
    EXPECT_EQ(output.videoRecord().headerSize, 1428u);
    EXPECT_EQ(output.videoRecord().imageSize, 1280u * 720 * 4);
    EXPECT_EQ(output.videoRecord().scale, 1u);
    EXPECT_EQ(output.videoRecord().rate, 25u);

    // A zero denominator has to give a period of 0 rather than keep the 40000 of the previous
    // attempt.
    EXPECT_FALSE(output.open(config(3, 1280, 720, 25, 0)));
    EXPECT_EQ(output.systemRecord().microSecPerFrame, 0u);

    // Type 2 is refused at two stages: first for want of a path, then, once a path is set, by
    // mfOpen itself. The second message names the path, and neither refusal may leave the output
    // open.
    UIStreamOutputConfig file = config(2, 64, 36, 25, 1);
    EXPECT_FALSE(output.open(file));
    EXPECT_EQ(output.lastError(), "MediaFile: no output path specified");
    file.filePath = QString::fromStdString(tempPath("stream.dat"));
    file.fileType = 222;
    EXPECT_FALSE(output.open(file));
    EXPECT_EQ(output.lastError(), "mfOpen failed for " + file.filePath);
    EXPECT_FALSE(output.isOpen());
}

// A media file's record says top-to-bottom rows (negative height) only to a
// file type that reads pictures as bitmaps; the streaming type 222 keeps the
// height and gets its codec.
TEST(UIStreamOutput, FileRecordRowOrderFollowsTheFileType)
{
    // Value initialisation zeroes the fields not set here. The handler check below relies on that,
    // since it expects 0 wherever the file type does not fill the handler in.
    HKXVIDEO video{};
    video.width = 1280;
    video.height = 720;
    video.compression = 0x41524742; // "BGRA"
    // Type 235 only turns the height negative, type 222 only replaces the codec and copies it to
    // the handler, and type 0 passes the record through unchanged.
    struct Case {
        int fileType;
        int32_t height;
        uint32_t compression;
    } const cases[] = {{235, -720, 0x41524742}, {222, 720, 0x77727463}, {0, 720, 0x41524742}};
    for (const Case &c : cases) {
        const HKXVIDEO out = QUIStreamOutput::fileVideoRecord(video, c.fileType);
        EXPECT_EQ(out.height, c.height) << c.fileType;
        EXPECT_EQ(out.compression, c.compression) << c.fileType;
        EXPECT_EQ(out.handler, c.fileType == 222 ? c.compression : 0u) << c.fileType;
    }
}

TEST(UIStreamOutput, FrameTraceReleasesOnlyItsOwnRecords)
{
    // This record lives on the stack and was never handed out by the trace. The release must
    // report failure with a nonzero result and leave the caller's pointer as it was.
    DFRAME foreign{};
    DFRAME *record = &foreign;
    EXPECT_NE(DFrameMemTrace(TRISKA_RELEASE, 0, 0, &record, "test", __LINE__), 0u);
    EXPECT_EQ(record, &foreign);
    DFRAME *own = nullptr;
    ASSERT_EQ(DFrameMemTrace(TRISKA_ALLOCATE | TRISKA_WITH_BUFFER, 16, DFRAME_SHORT_BYTES, &own, "test",
                             __LINE__),
              0u);
    // Release takes the address of the pointer so that it can clear it; the caller is not left
    // holding a record that has been given back.
    EXPECT_EQ(DFrameMemTrace(TRISKA_RELEASE, 0, 0, &own, "test", __LINE__), 0u);
    EXPECT_EQ(own, nullptr);
}

// Kind 1: every frame arrives whole, with continuous sequence numbers.
TEST(UIStreamOutput, IpSenderSendsWholeFramesInSequence)
{
    QUdpSocket receiver;
    // Port 0 lets the system pick a free port, which localPort() then supplies to the sender's
    // config.
    ASSERT_TRUE(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
    // Nothing is read until the sender has closed, so the socket must hold all three frames: 3 *
    // 320 * 180 * 4 = 691200 bytes plus headers. UDP discards what does not fit, which would show
    // up as a gap.
    receiver.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 8 * 1024 * 1024);
    constexpr int kWidth = 320, kHeight = 180, kFrames = 3;
    UIStreamOutputConfig c = config(1, kWidth, kHeight, 25, 1);
    c.destAddress = "127.0.0.1";
    c.destPort = receiver.localPort();
    QUIStreamOutput output;
    ASSERT_TRUE(output.open(c)) << output.lastError().toStdString();
    QImage frame = solid(kWidth, kHeight, QColor(10, 20, 30));
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_TRUE(output.writeFrame(frame.constBits(), kWidth, kHeight, i));
        QThread::msleep(20);
    }
    output.close();

    // -1 means no packet seen yet. The 64-bit type keeps it distinct from all 32-bit sequence
    // numbers.
    int64_t lastSequence = -1;
    int markers = 0, lineBytes = 0;
    bool gap = false, pixelsOk = true;
    // The sender is already closed, so 200 ms without a datagram is taken as the end of the
    // stream.
    while (receiver.waitForReadyRead(200) || receiver.hasPendingDatagrams()) {
        while (receiver.hasPendingDatagrams()) {
            QByteArray d(int(receiver.pendingDatagramSize()), 0);
            receiver.readDatagram(d.data(), d.size());
            // Twenty bytes of header precede the pixels, and the fields below are read at fixed
            // offsets inside them, so a shorter datagram has to end the test first.
            ASSERT_GE(d.size(), 20);
            const auto *p = reinterpret_cast<const uint8_t *>(d.constData());
            EXPECT_EQ(p[0], 0x80);
            // The sequence number is split: bytes 2 and 3 carry the low half, bytes 12 and 13 the
            // high half. After 0x0000FFFF comes high 1 and low 0, which joins to 65536 and so
            // still counts as the next number.
            const uint32_t seq = (uint32_t(p[12]) << 24) | (uint32_t(p[13]) << 16) | (p[2] << 8) | p[3];
            // Casting the sum to 32 bits lets the number wrap from 0xFFFFFFFF to 0 without being
            // taken for a gap.
            if (lastSequence >= 0 && seq != uint32_t(lastSequence + 1))
                gap = true;
            lastSequence = seq;
            const int length = (p[14] << 8) | p[15];
            EXPECT_EQ(length, d.size() - 20);
            lineBytes += length;
            // The colour (10, 20, 30) lies in memory as blue, green, red, so a payload starts with
            // 30, 20, 10. This also shows that each payload begins on a pixel boundary.
            pixelsOk = pixelsOk && p[20] == 30 && p[21] == 20 && p[22] == 10;
            // The top bit of byte 1 is the RTP marker. The count below expects it once per frame.
            if (p[1] & 0x80)
                ++markers;
        }
    }
    EXPECT_FALSE(gap);
    EXPECT_EQ(markers, kFrames);
    EXPECT_EQ(lineBytes, kFrames * kWidth * kHeight * 4);
    EXPECT_TRUE(pixelsOk);
}

// A rate or scale of 0 keeps the default interval; missing values are
// stored with their defaults.
TEST(QThreadUIStream, IntervalFromTheConfigurationValues)
{
    // 50 * 1 and 25 * 2 both give 20 ms, in line with 1000 / (rate * scale). The rows with a zero
    // check that it is not used as a divisor but replaced by the 33 ms default.
    struct Case {
        int rate, scale; // -1: missing
        int interval;
    } const cases[] = {{-1, -1, 33}, {0, 1, 33}, {25, 0, 33}, {50, 1, 20}, {25, 2, 20}};
    for (const Case &c : cases) {
        // The store is shared and keeps the previous row's values, so both are removed first.
        // Otherwise a row marked -1 would find an old number instead of a missing value.
        kvCFGDeleteValue(KVCFG_SHARED, "HKX\\Config", "UIStreamRate");
        kvCFGDeleteValue(KVCFG_SHARED, "HKX\\Config", "UIStreamScale");
        uint32_t v;
        // The call wants an address even when it stores. An assignment yields v itself in C++, so
        // its address can be taken in the same expression.
        if (c.rate >= 0)
            kvCFGValueDword(KVCFG_SHARED, "HKX\\Config", "UIStreamRate", &(v = uint32_t(c.rate)), 1);
        if (c.scale >= 0)
            kvCFGValueDword(KVCFG_SHARED, "HKX\\Config", "UIStreamScale", &(v = uint32_t(c.scale)), 1);
        // The interval comes from the stored values at construction, so they have to be in place
        // before this line.
        QThreadUIStream thread(nullptr);
        EXPECT_EQ(thread.intervalMs(), c.interval) << c.rate << "/" << c.scale;
        if (c.rate < 0) {
            // Reads back what the constructor left behind: the missing rate must now exist, with
            // its default of 30.
            ASSERT_EQ(kvCFGValueDword(KVCFG_SHARED, "HKX\\Config", "UIStreamRate", &v, 0), 0);
            EXPECT_EQ(v, 30u);
        }
    }
}

namespace {

// The defaults double as the result of a failed probe: zero sizes and frames and no gapless flag,
// which fail the callers' comparisons. The timestamps stay as text so that a failure can print
// them.
struct Probe {
    int width = 0, height = 0, frames = 0;
    std::string rate;
    bool gapless = false;
    std::string pts;
};

// What ffprobe reads of the recording's video stream.
Probe probe(const std::string &path)
{
    Probe p;
    std::string out;
    if (!runCommand("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                    "stream=width,height,r_frame_rate,nb_read_frames -of default=nw=1 '" + path + "'",
                    &out))
        return p;
    std::sscanf(out.c_str() + out.find("width="), "width=%d", &p.width);
    std::sscanf(out.c_str() + out.find("height="), "height=%d", &p.height);
    std::sscanf(out.c_str() + out.find("nb_read_frames="), "nb_read_frames=%d", &p.frames);
    // 13 is the length of "r_frame_rate=". The rate is kept as text up to the line's end, since
    // ffprobe prints an exact fraction such as 60000/1001 that a number would round.
    const size_t r = out.find("r_frame_rate=") + 13;
    p.rate = out.substr(r, out.find('\n', r) - r);
    std::string &pts = p.pts;
    runCommand("ffprobe -v error -select_streams v:0 -show_entries frame=pts -of csv=p=0 '" + path + "'",
               &pts);
    std::vector<long> values;
    // Takes one timestamp per line and skips lines that do not start with a digit. A last line
    // without a newline sets the position to the end, which stops the loop.
    for (size_t at = 0; at < pts.size();) {
        const size_t end = pts.find('\n', at);
        const std::string line = pts.substr(at, end - at);
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            values.push_back(std::atol(line.c_str()));
        at = end == std::string::npos ? pts.size() : end + 1;
    }
    std::sort(values.begin(), values.end());
    // Every step must equal the first one: 0, 512, 1024 passes, while 0, 512, 1536 fails at its
    // second step. An empty list counts as not gapless, and a single timestamp passes because
    // there is no step to compare.
    p.gapless = !values.empty();
    for (size_t i = 1; i < values.size(); ++i)
        p.gapless = p.gapless && values[i] - values[i - 1] == values[1] - values[0];
    return p;
}

} // namespace

// Kind 0 into the simulator's playback channel, which records it.
TEST(UIStreamOutput, BoardPlaybackIsRecordedFrameForFrame)
{
    struct Case {
        int width, height, num, den;
        const char *rate;
    } const cases[] = {{1280, 720, 60000, 1001, "60000/1001"}, {1920, 1080, 25, 1, "25/1"},
                       {1920, 1080, 30000, 1001, "30000/1001"}};
    // Numbers the files, so that no case can pass on the recording of the one before it.
    int n = 0;
    for (const Case &c : cases) {
        const std::string path = recordInto("playback" + std::to_string(n++) + ".mp4");
        constexpr int kFrames = 12;
        QUIStreamOutput output;
        ASSERT_TRUE(output.open(config(0, c.width, c.height, c.num, c.den)))
            << output.lastError().toStdString();
        const QImage frame = solid(c.width, c.height, QColor(200, 100, 50));
        for (int i = 0; i < kFrames; ++i)
            ASSERT_TRUE(output.writeFrame(frame.constBits(), c.width, c.height, i))
                << output.lastError().toStdString();
        // The recording has to be finished before ffprobe counts its frames.
        output.close();
        const Probe p = probe(path);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.rate, c.rate);
        EXPECT_EQ(p.frames, kFrames);
        EXPECT_TRUE(p.gapless) << p.pts;
    }
}

// Kind 2 with file type 235: a WebP still stream (an index "ui.dat" and the
// records in "ui_frames_0.webp" beside the path). Every record passes
// webpinfo, dwebp shows the grab the right way up, and mfdump counts the
// frames written.
TEST(UIStreamOutput, MediaFileWritesAWebPStillStream)
{
    constexpr int kWidth = 64, kHeight = 36, kFrames = 10;
    UIStreamOutputConfig file = config(2, kWidth, kHeight, 25, 1);
    file.filePath = QString::fromStdString(tempPath("ui.webp"));
    file.fileType = 235;
    QUIStreamOutput output;
    ASSERT_TRUE(output.open(file)) << output.lastError().toStdString();
    // Red above and blue below make a vertical flip visible. One flat colour would look right
    // either way up.
    QImage frame = solid(kWidth, kHeight, QColor(220, 30, 30));
    for (int y = kHeight / 2; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame.setPixelColor(x, y, QColor(30, 30, 220));
    for (int i = 0; i < kFrames; ++i)
        ASSERT_TRUE(output.writeFrame(frame.constBits(), kWidth, kHeight, i)) << output.lastError().toStdString();
    output.close();

    // The dump prints a line per frame, so counting lines counts frames; its error output is
    // discarded to keep it out of the way.
    std::string frames;
    ASSERT_TRUE(runCommand(std::string(VIREMO_BINARY_DIR) + "/bin/mfdump frames '" + tempPath("ui.dat") +
                               "' 2>/dev/null | wc -l",
                           &frames));
    EXPECT_EQ(std::atoi(frames.c_str()), kFrames);

    // The index beside the path holds each record's size; the records follow
    // one another in the segment.
    const std::vector<uint8_t> index = readFileBytes(tempPath("ui.dat"));
    const std::vector<uint8_t> segment = readFileBytes(tempPath("ui_frames_0.webp"));
    size_t offset = 0;
    int records = 0;
    // Reads the index as 32-bit sizes in the machine's own byte order and skips zero entries. The
    // offset is the sum of the sizes so far, so one wrong size would shift every later record and
    // webpinfo would reject it.
    for (size_t at = 0; at + 4 <= index.size(); at += 4) {
        uint32_t size = 0;
        std::memcpy(&size, &index[at], 4);
        if (size == 0)
            continue;
        // Checked before slicing, because an iterator past the segment's end would be undefined
        // behaviour.
        ASSERT_LE(offset + size, segment.size());
        // Every round overwrites the same file, so after the loop it holds the last record, which
        // is the one dwebp decodes.
        const std::string record = tempPath("record.webp");
        ASSERT_TRUE(writeFileBytes(record, std::vector<uint8_t>(segment.begin() + long(offset),
                                                                segment.begin() + long(offset + size))));
        offset += size;
        ++records;
        EXPECT_TRUE(runCommand("webpinfo -quiet '" + record + "'")) << records;
    }
    EXPECT_EQ(records, kFrames);
    const std::string picture = tempPath("record.ppm");
    ASSERT_TRUE(runCommand("dwebp -quiet '" + tempPath("record.webp") + "' -ppm -o '" + picture + "'"));
    const std::vector<uint8_t> ppm = readFileBytes(picture);
    // The header is 13 bytes, and 64 * 36 * 3 = 6912 bytes of pixels follow, so the file must have
    // exactly 6925. The test for the size also guards the indexing below.
    const size_t header = std::string("P6\n64 36\n255\n").size();
    ASSERT_EQ(ppm.size(), header + size_t(kWidth) * kHeight * 3);
    const auto rgb = [&](int x, int y) { return &ppm[header + (size_t(y) * kWidth + x) * 3]; };
    // The samples lie four rows from the top and bottom, well away from the colour change at row
    // 18. The limit of 180 against a painted 220 leaves room for loss in the coding.
    EXPECT_GT(rgb(32, 4)[0], 180) << "the top half is red";
    EXPECT_GT(rgb(32, kHeight - 4)[2], 180) << "the bottom half is blue";
}

TEST(QUIStreamCapture, OpenNeedsAWidgetAndReopenClosesFirst)
{
    QUIStreamCapture capture(nullptr);
    QSignalSpy errors(&capture, &QUIStreamCapture::error);
    QSignalSpy closed(&capture, &QUIStreamCapture::closed);
    // Without a widget the open fails and reports it once through the error signal. The close
    // after it must stay silent, because nothing was open.
    EXPECT_FALSE(capture.open(config(0, 1280, 720, 25, 1)));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), "No widget set for capture");
    capture.close();
    EXPECT_EQ(closed.count(), 0);

    QWidget widget;
    widget.resize(320, 240);
    capture.setWidget(&widget);
    capture.setResolution(UIStream720p);
    ASSERT_TRUE(capture.open(config(0, 1280, 720, 25, 1)));
    // The second open succeeds by closing the first stream itself, which accounts for the one
    // closed signal before any explicit close.
    ASSERT_TRUE(capture.open(config(0, 1280, 720, 25, 1)));
    EXPECT_EQ(closed.count(), 1);
    capture.close();
    EXPECT_EQ(closed.count(), 2);
    EXPECT_FALSE(capture.isOpen());
}

// A capture of a widget into the simulator's recording: closing logs what
// the stream grabbed and cost the GUI thread, and the finished recording
// holds every frame grabbed (a dropped picture's frames go to the next, and
// the close writes out the queue).
TEST(QUIStreamCapture, CloseLogsTheGrabsTheRecordingHolds)
{
    const std::string path = recordInto("capture.mp4");
    QWidget widget;
    widget.resize(320, 180);
    QUIStreamCapture capture(nullptr);
    capture.setWidget(&widget);
    capture.setResolution(UIStream720p);
    capture.setFrameRate(UIStream25);
    QSignalSpy written(&capture, &QUIStreamCapture::frameWritten);
    ASSERT_TRUE(capture.open(config(0, 1280, 720, 25, 1)));
    constexpr int kFrames = 5;
    // The wait runs the event loop, which the grabs and the worker's signals both depend on. It
    // returns at the first signal or after a second, so the loop is bounded at about twenty
    // seconds.
    for (int wait = 0; wait < 20 && written.count() < kFrames; ++wait)
        written.wait(1000);
    capture.close();
    ASSERT_GE(written.count(), kFrames);

    // Closes the log before it is read back from disk.
    ErrLogClose();
    const QString folder = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME")) + "/Korvane";
    // The -1 values remain if no line matches the format below. A change to the wording of the
    // logged line therefore fails the comparison with the written count.
    long long grabbed = -1, repeated = -1, dropped = -1;
    double span = 0, perGrab = -1, longest = -1;
    // A tool run by an earlier test may have moved this process's log aside.
    for (const QString &name : QDir(folder).entryList({"*.log", "*.log.1"}, QDir::Files)) {
        QFile log(folder + "/" + name);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        for (const QByteArray &line : log.readAll().split('\n')) {
            const int at = line.indexOf("UI stream: ");
            if (at >= 0 && line.contains("frames grabbed"))
                std::sscanf(line.constData() + at,
                            "UI stream: %lld frames grabbed in %lf s, %lld of them repeats while the GUI "
                            "thread was late, GUI thread %lf ms per grab (longest %lf ms), %lld dropped",
                            &grabbed, &span, &repeated, &perGrab, &longest, &dropped);
        }
    }
    // A lower bound only: signals from the worker's thread that no event loop has delivered yet
    // are missing from the spy, though their frames are written.
    ASSERT_GE(grabbed, written.count());
    EXPECT_GT(span, 0.0);
    EXPECT_EQ(repeated, capture.repeatedFrames());
    EXPECT_GE(perGrab, 0.0);
    EXPECT_GE(longest, perGrab);
    ASSERT_GE(dropped, 0);
    EXPECT_EQ(probe(path).frames, grabbed);
}

namespace {

// Counts its paints: each grab of the capture paints it once.
class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    // Draws nothing; the tests compare the counter before and after a call to see how many grabs
    // it made.
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

// The stream keeps real time on an injected clock: an on-time tick grabs
// and writes one frame, a tick between two frames does nothing, and a tick
// k periods late grabs once and writes the k frames it missed and its own
// with that picture. The close fills the frames due since the last grab
// with its picture. The numbers stay contiguous, nothing drops, and the
// recording's timestamps have no gap.
TEST(QUIStreamCapture, LateTickFillsTheFramesItMissedWithOneGrab)
{
    const std::string path = recordInto("late.mp4");
    PaintCounter widget;
    widget.resize(320, 180);
    // Any origin: the schedule counts from open.
    constexpr qint64 kOriginNs = 5000000000, kMs = 1000000;
    qint64 nowNs = kOriginNs;
    QUIStreamCapture capture(nullptr);
    // The clock reads the local variable by reference, so assigning to it moves the stream's time.
    // The variable is declared before the capture and thus outlives it.
    capture.setClock([&nowNs] { return nowNs; });
    capture.setWidget(&widget);
    capture.setResolution(UIStream720p);
    capture.setFrameRate(UIStream25);
    QSignalSpy written(&capture, &QUIStreamCapture::frameWritten);
    QSignalSpy dropped(&capture, &QUIStreamCapture::frameDropped);
    ASSERT_TRUE(capture.open(config(0, 1280, 720, 25, 1)));

    // The frame due is the elapsed time divided by 40, rounded down. At 240 ms that is frame 6;
    // frame 2 was the last one written, so a single grab covers 3..6. At 330 ms it is frame 8, and
    // at 401 ms still frame 10, which is already written.
    struct Tick {
        qint64 atMs;    // after open; the period is 40 ms
        int grabs;      // 0: nothing due yet
        qint64 first, last;
    } const ticks[] = {
        {0, 1, 0, 0},   {40, 1, 1, 1},  {60, 0, 0, 0},   {80, 1, 2, 2},    // on time, early
        {240, 1, 3, 6},                                                    // 3 periods late
        {280, 1, 7, 7}, {330, 1, 8, 8}, {400, 1, 9, 10}, {401, 0, 0, 0},   // jitter, 1 late
    };
    qint64 next = 0;
    for (const Tick &t : ticks) {
        nowNs = kOriginNs + t.atMs * kMs;
        const int paints = widget.paints;
        // Calls the slot by name and at once, so the tick happens at exactly the time just set.
        // While the wait below runs the event loop the clock stands still, and a further tick
        // would find nothing due.
        ASSERT_TRUE(QMetaObject::invokeMethod(&capture, "onCaptureTimer", Qt::DirectConnection));
        EXPECT_EQ(widget.paints - paints, t.grabs) << "tick at " << t.atMs << " ms";
        if (t.grabs == 0)
            continue;
        // The worker writes on its thread; its signals arrive in the event loop.
        const int expected = int(t.last + 1);
        while (written.count() < expected && written.wait(5000)) {
        }
        ASSERT_EQ(written.count(), expected) << "tick at " << t.atMs << " ms";
        // The position carries over from tick to tick, so each number is compared once and in
        // order.
        for (; next <= t.last; ++next)
            EXPECT_EQ(written.at(int(next)).at(0).toLongLong(), next) << "tick at " << t.atMs << " ms";
    }
    // Only the extra frames count as repeats: three from the tick at 240 ms and one from the tick
    // at 400 ms.
    EXPECT_EQ(capture.repeatedFrames(), 4);
    // Frames 11 (440 ms) and 12 (480 ms) are due by the close.
    nowNs = kOriginNs + 500 * kMs;
    const int paints = widget.paints;
    // The close must add frames 11 and 12 without painting the widget again, which takes the
    // repeats from 4 to 6.
    capture.close();
    EXPECT_EQ(widget.paints, paints);
    EXPECT_EQ(capture.repeatedFrames(), 6);
    EXPECT_EQ(dropped.count(), 0);

    const Probe p = probe(path);
    // Frames 0 to 12 make 13.
    EXPECT_EQ(p.frames, 13);
    EXPECT_TRUE(p.gapless) << p.pts;
}
