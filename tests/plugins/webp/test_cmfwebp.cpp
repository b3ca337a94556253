// The WebP media-file object through the media-file library and the built
// kvx_webp plug-in: composed animations, written still streams with sidecar
// audio read back, items, codecs and location answers.
#include "webpfixtures.h"
#include "webpreference.h"

#include <camediafile.h>
#include <mfplugin.h>
#include <welbor.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Exercises WebP reading and writing on two levels: through the media-file library's handle calls,
// and directly on the object created by the plug-in. Reading tests compare delivered frames or
// records with what libwebp and its command-line tools decode from the same file. Writing tests
// create a clip, close it, and then check the index, the stills segment and the audio by reading
// them back. A frame goes in and out through a record that points at a buffer owned by the same
// helper, and this constant is the file type passed when a clip is created or the plug-in object
// is made.
constexpr uint32_t kType = 235;

// Couples a DFRAME with the storage it points to. A copy would still point at the source's buffer,
// and growing the vector can leave the pointer stale, so one instance is filled and read in place.
struct FrameRecord {
    explicit FrameRecord(uint32_t bytes) : buffer(bytes)
    {
        std::memset(&record, 0, sizeof record);
        // The size tells the library which form of the record it gets; the location request below
        // is refused when this holds the short size.
        record.size = DFRAME_BYTES;
        record.buffer = buffer.data();
        record.bufferSize = bytes;
    }
    DFRAME record;
    std::vector<uint8_t> buffer;
};

// Passes 0 as the type, unlike the creating call in writeClip, which names kType.
HMFFILE openForReading(const std::string &path)
{
    return mfOpen(path.c_str(), MF_ACCESS_READ, 1, nullptr, MF_OPEN_EXISTING, MF_ATTRIBUTE_NORMAL, 0);
}

TEST(MediaFileWebP, DeliversComposedAnimationFramesAsTheWebPLibraryShowsThem)
{
    ReferenceAnimation reference;
    ASSERT_TRUE(decodeWithLibwebp(webpFixture("gif_lossy.webp"), reference));
    HMFFILE file = openForReading(webpFixture("gif_lossy.webp"));
    ASSERT_NE(file, nullptr);
    HKXVIDEO video{};
    HKXSYSTEM sys{};
    ASSERT_EQ(mfGetFileInfo(file, 0, &sys, &video, nullptr, nullptr), 0u);
    EXPECT_EQ(video.width, int32_t(reference.width));
    // Composed frames are uncompressed and report a negative height, while the stored stills in
    // the written clip report a positive one.
    EXPECT_EQ(video.height, -int32_t(reference.height));
    EXPECT_EQ(video.compression, 0u);
    EXPECT_EQ(video.bufferSize, reference.width * reference.height * 4);
    EXPECT_EQ(video.length, reference.frames.size());
    EXPECT_EQ(sys.totalFrames, reference.frames.size());

    FrameRecord frame(video.bufferSize);
    const uint32_t count = uint32_t(reference.frames.size());
    // The order runs forward, jumps to the last frame and then goes back twice. Animation frames
    // can build on earlier ones, so a backward step must not show leftovers of a later frame.
    for (uint32_t n : {0u, 1u, 2u, count - 1, 3u, 0u}) {
        ASSERT_EQ(mfReadFrame(file, n, 1, 1, MF_KIND_VIDEO, &frame.record, nullptr), 0u) << n;
        EXPECT_EQ(frame.record.dataSize, video.bufferSize);
        EXPECT_EQ(frame.buffer, reference.frames[n]) << "frame " << n;
        // The first frame is flagged 2, the last 4 and those between 0.
        EXPECT_EQ(frame.record.position, n == 0 ? 2u : n == count - 1 ? 4u : 0u);
    }
    // Frame -1 reads the position after the last one read.
    ASSERT_EQ(mfReadFrame(file, 0xFFFFFFFF, 1, 1, MF_KIND_VIDEO, &frame.record, nullptr), 0u);
    EXPECT_EQ(frame.record.frame, 1u);
    EXPECT_EQ(frame.buffer, reference.frames[1]);
    // Frame numbers start at 0, so count is the first one past the end.
    EXPECT_EQ(mfReadFrame(file, count, 1, 1, MF_KIND_VIDEO, &frame.record, nullptr), 0xFFFFFFFFu);
    // One byte less than a frame needs, to pin the limit exactly: the read must be refused and not
    // cut short.
    FrameRecord small(video.bufferSize - 1);
    EXPECT_EQ(mfReadFrame(file, 0, 1, 1, MF_KIND_VIDEO, &small.record, nullptr), 0xE8024018u);
    mfClose(file);
}

// Supplies a fresh folder and four different 64x48 key frames. Nothing is written until a test
// calls writeClip, which also totals the audio samples for later comparison.
class WrittenClip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = freshFolder("written");
        for (int seed = 0; seed < 4; ++seed)
            frames.push_back(lossyKeyFrame(64, 48, seed));
    }

    void writeClip()
    {
        HMFFILE file = mfOpen((folder + "clip.dat").c_str(), MF_ACCESS_READ | MF_ACCESS_WRITE, 1,
                              nullptr, MF_CREATE_ALWAYS, MF_ATTRIBUTE_NORMAL, kType);
        ASSERT_NE(file, nullptr);
        HKXVIDEO video{};
        video.width = 64;
        // Written as -48 but expected back as 48, since the clip stores compressed stills.
        video.height = -48;
        HKXAUDIO audio{};
        audio.formatTag = 1;
        audio.channels = 2;
        audio.samplesPerSec = 48000;
        ASSERT_EQ(mfSetFileInfo(file, 0, nullptr, &video, &audio, nullptr), 0u);
        for (const auto &bytes : frames) {
            FrameRecord frame(uint32_t(bytes.size()));
            std::memcpy(frame.buffer.data(), bytes.data(), bytes.size());
            frame.record.dataSize = uint32_t(bytes.size());
            // Frame number 0xFFFFFFFF appends, so the frames land in loop order.
            ASSERT_EQ(mfWriteFrameUnc(file, 0xFFFFFFFF, 1, 1, MF_KIND_VIDEO, &frame.record, nullptr, 0), 0u);
            // The address difference gives the loop index, which works because bytes is a
            // reference into frames. The blocks hold 1601, 1698, 1795 and 1892 samples, 6986 in
            // total, so audio arrives in uneven amounts per video frame.
            const uint32_t samples = 1601 + 97 * uint32_t(&bytes - frames.data());
            FrameRecord sound(samples * 4);
            // Even positions are the left channel at -3000 and odd ones the right at 3000, so
            // swapped channels can be told apart after encoding.
            for (uint32_t i = 0; i < samples * 2; ++i)
                reinterpret_cast<short *>(sound.buffer.data())[i] = short(i % 2 ? 3000 : -3000);
            sound.record.dataSize = samples * 4;
            ASSERT_EQ(mfWriteFrameUnc(file, 0xFFFFFFFF, samples, 1, MF_KIND_AUDIO, &sound.record, nullptr, 0), 0u);
            writtenSamples += samples;
        }
        EXPECT_EQ(mfClose(file), 0u);
    }

    std::string folder;
    std::vector<std::vector<uint8_t>> frames;
    uint32_t writtenSamples = 0;
};

TEST_F(WrittenClip, ReadsBackItsStillsAndSidecarAudio)
{
    writeClip();
    HMFFILE file = openForReading(folder + "clip.dat");
    ASSERT_NE(file, nullptr);
    uint32_t videoMask = 0, audioMask = 0, infoMask = 0;
    ASSERT_EQ(mfChannels(file, &videoMask, &audioMask, &infoMask), 0u);
    EXPECT_EQ(videoMask, 1u);
    // Bits 0 and 1 stand for the two audio channels.
    EXPECT_EQ(audioMask, 3u);
    HKXVIDEO video{};
    HKXAUDIO audio{};
    ASSERT_EQ(mfGetFileInfo(file, 0, nullptr, &video, &audio, nullptr), 0u);
    EXPECT_EQ(video.compression, 0x77656270u);
    EXPECT_EQ(video.width, 64);
    EXPECT_EQ(video.height, 48);
    EXPECT_EQ(video.length, frames.size());
    EXPECT_EQ(audio.channels, 2);
    // The sidecar may hold more than was written, because encoding adds samples around the sound.
    EXPECT_GE(audio.length, writtenSamples);

    FrameRecord still(video.bufferSize);
    for (uint32_t n = 0; n < frames.size(); ++n) {
        ASSERT_EQ(mfReadFrame(file, n, 1, 1, MF_KIND_VIDEO, &still.record, nullptr), 0u);
        // A record is a 12-byte RIFF header, an 8-byte chunk header and the frame, padded to an
        // even length. A 501-byte frame gives 20 + 501 + 1 = 522.
        ASSERT_EQ(still.record.dataSize, 20 + frames[n].size() + (frames[n].size() & 1));
        // The frame bytes must come back unchanged after the 20 header bytes, which shows the
        // writer wraps them without encoding again.
        EXPECT_EQ(std::memcmp(still.buffer.data() + 20, frames[n].data(), frames[n].size()), 0) << n;
    }
    // The encoder's priming comes first, then the written square wave.
    FrameRecord sound(4096 * 4);
    // Samples 2048 to 6143 lie within the 6986 written, so the end of the sound stays out of the
    // averages.
    ASSERT_EQ(mfReadFrame(file, 2048, 4096, 1, MF_KIND_AUDIO, &sound.record, nullptr), 0u);
    const short *pair = reinterpret_cast<const short *>(sound.buffer.data());
    double left = 0, right = 0;
    for (uint32_t i = 0; i < 4096; ++i) {
        left += pair[2 * i];
        right += pair[2 * i + 1];
    }
    // Encoded audio does not return exact samples, so channel averages are tested, with a margin
    // of 1000 from the written level.
    EXPECT_LT(left / 4096, -2000);
    EXPECT_GT(right / 4096, 2000);

    // Sixteen bytes are enough here because a location request answers with a file name and offset
    // in the record instead of the picture.
    FrameRecord location(16);
    ASSERT_EQ(mfReadFrame(file, 1, 1, 1, MF_KIND_VIDEO | MF_REQUEST_LOCATION, &location.record, nullptr), 0u);
    EXPECT_EQ(std::string(location.record.fileName), folder + "clip_frames_0.sbpxV2");
    // Records follow each other without a gap, so the second starts at the padded size of the
    // first.
    EXPECT_EQ(location.record.fileOffset, 20 + frames[0].size() + (frames[0].size() & 1));
    // A record that declares the short size must be refused with the same code as a picture buffer
    // that is too small.
    location.record.size = DFRAME_SHORT_BYTES;
    EXPECT_EQ(mfReadFrame(file, 1, 1, 1, MF_KIND_VIDEO | MF_REQUEST_LOCATION, &location.record, nullptr),
              0xE8024018u);
    mfClose(file);
}

// Loads the plug-in and creates its media-file object without the library in between, so tests can
// call its methods directly. If the entry point is not found, object stays null, and the test must
// check that before use.
struct PluginObject {
    PluginObject()
    {
        library = dlopen((std::string(VIREMO_BINARY_DIR) + "/lib/kvx_webp.so").c_str(), RTLD_LAZY | RTLD_LOCAL);
        auto create = reinterpret_cast<MfMediaFileFn>(dlsym(library, MF_ENTRY_MEDIA_FILE));
        uint32_t type = kType;
        object = create ? reinterpret_cast<CAMediaFile *>(create(nullptr, 0, &type)) : nullptr;
    }
    ~PluginObject()
    {
        // The object goes first: its destructor is code inside the plug-in, which dlclose may
        // unmap.
        delete object;
        if (library)
            dlclose(library);
    }
    void *library = nullptr;
    CAMediaFile *object = nullptr;
};

TEST(MediaFileWebP, ItemsCodecsAndCanvasLimits)
{
    PluginObject plugin;
    ASSERT_NE(plugin.object, nullptr);
    CAMediaFile &webp = *plugin.object;
    EXPECT_EQ(webp.GetItem(0), 250u);
    EXPECT_EQ(webp.SetItem(0, 100), 0u);
    EXPECT_EQ(webp.GetItem(0), 100u);
    EXPECT_EQ(webp.SetItem(7, 5000), 0u);
    EXPECT_EQ(webp.GetItem(7), 5000u);
    EXPECT_EQ(webp.GetItem(8), 1u);
    EXPECT_EQ(webp.SetItem(9, 1), 0xFFFFFFFFu);
    char name[64], description[64];
    uint32_t a = 0, b = 0;
    EXPECT_EQ(webp.GetCodecs(0, 0, name, description, &a, &b), 0x76703038u);
    EXPECT_STREQ(description, "VP8 Intra (all key frames)");
    EXPECT_EQ(a, 35u);
    // Index 0 is the single codec listed, so index 1 marks the end of the list.
    EXPECT_EQ(webp.GetCodecs(0, 1, name, description, &a, &b), 0xFFFFFFFFu);
    char units[64];
    uint32_t minimum = 0, maximum = 0;
    EXPECT_EQ(webp.GetCodecOptions(0, 0, 1, nullptr, &minimum, &maximum, name, units, nullptr), 0u);
    EXPECT_STREQ(name, "Frames Per Segment");
    EXPECT_EQ(maximum, 100000u);

    const std::string folder = freshFolder("limits");
    const std::string path = folder + "clip.dat";
    ASSERT_EQ(webp.Open(path.c_str(), MF_ACCESS_READ | MF_ACCESS_WRITE, 1, nullptr, MF_CREATE_ALWAYS,
                        MF_ATTRIBUTE_NORMAL, 0),
              0u);
    HKXVIDEO wide{};
    // WebP allows at most 16383 pixels a side, so a width of 20000 must be refused.
    wide.width = 20000;
    wide.height = 100;
    EXPECT_EQ(webp.SetFileInfo(0, nullptr, &wide, nullptr, nullptr), 0xE8023016u);
    // The refused format must not leave any bytes in the stills segment.
    EXPECT_TRUE(readFileBytes(folder + "clip_frames_0.sbpxV2").empty());
    HKXVIDEO hd{};
    hd.width = 1920;
    hd.height = -1080;
    // The same open object must still accept a valid size after the refusal.
    ASSERT_EQ(webp.SetFileInfo(0, nullptr, &hd, nullptr, nullptr), 0u);
    HKXVIDEO stored{};
    ASSERT_EQ(webp.GetFileInfo(0, nullptr, &stored, nullptr, nullptr), 0u);
    // 1920 * 1080 * 4 = 8294400, taken from the magnitude of the height although it was set
    // negative.
    EXPECT_EQ(stored.imageSize, 8294400u);
    EXPECT_EQ(stored.bufferSize, 3126784u);
    EXPECT_EQ(stored.dataRate, 5000000u);
    EXPECT_EQ(webp.Close(), 0u);
    // A clip closed without a frame leaves an index of one zero entry of four bytes.
    EXPECT_EQ(readFileBytes(path), std::vector<uint8_t>(4, 0));
}

} // namespace

// Extended stills (lossy with alpha straight from cwebp, or a still with
// EXIF, ICC or XMP beside it) open as one frame whose record decodes to
// libwebp's pixels of the file.
TEST(MediaFileWebP, ExtendedStillsOpenAsOneFrame)
{
    const std::string folder = freshFolder("extended");
    const std::string png = folder + "/picture.png";
    ASSERT_TRUE(runCommand("convert -size 40x30 gradient:red-blue -alpha set -channel A -evaluate set 60% '" + png +
                           "'"));
    // These four bytes serve as the ICC, EXIF and XMP payload alike; the test is about the extra
    // chunk being present, not about its content.
    ASSERT_TRUE(runCommand("printf 'exif' > '" + folder + "/meta.bin'"));
    struct StillCase {
        const char *name;
        std::string make;
    };
    const std::string plain = folder + "/plain.webp";
    // Made without alpha, so the EXIF and XMP cases built from it need the extended layout for
    // their metadata alone.
    ASSERT_TRUE(runCommand("cwebp -quiet -q 80 -noalpha '" + png + "' -o '" + plain + "'"));
    const StillCase cases[] = {
        {"alpha.webp", "cwebp -quiet -q 80 '" + png + "' -o $OUT"},
        {"lossless_icc.webp", "cwebp -quiet -lossless '" + png + "' -o $OUT.tmp && webpmux -set icc '" + folder +
                                  "/meta.bin' $OUT.tmp -o $OUT"},
        {"exif.webp", "webpmux -set exif '" + folder + "/meta.bin' '" + plain + "' -o $OUT"},
        {"xmp.webp", "webpmux -set xmp '" + folder + "/meta.bin' '" + plain + "' -o $OUT"},
    };
    for (const StillCase &c : cases) {
        const std::string path = folder + "/" + c.name;
        std::string command = c.make;
        // Replaces each $OUT with the quoted path, searching from the start until none is left.
        // $OUT.tmp turns into the quoted path followed by .tmp, which the shell joins into one
        // name.
        for (size_t at; (at = command.find("$OUT")) != std::string::npos;)
            command.replace(at, 4, "'" + path + "'");
        ASSERT_TRUE(runCommand(command + " >/dev/null 2>&1")) << command;
        HMFFILE file = openForReading(path);
        ASSERT_NE(file, nullptr) << c.name;
        HKXVIDEO video{};
        ASSERT_EQ(mfGetFileInfo(file, 0, nullptr, &video, nullptr, nullptr), 0u);
        EXPECT_EQ(video.length, 1u) << c.name;
        EXPECT_EQ(video.width, 40) << c.name;
        // Without a record the call returns the number of bytes the frame needs, which sizes the
        // buffer for the real read.
        const uint32_t bytes = mfReadFrame(file, 0, 1, 1, MF_KIND_VIDEO, nullptr, nullptr);
        ASSERT_GT(bytes, 0u);
        FrameRecord frame(bytes);
        ASSERT_EQ(mfReadFrame(file, 0, 1, 1, MF_KIND_VIDEO, &frame.record, nullptr), 0u) << c.name;
        const std::string record = folder + "/record_" + c.name;
        // Trims to the bytes delivered so the saved file has no trailing padding. This may only
        // follow the read, as the record points into this vector.
        frame.buffer.resize(frame.record.dataSize);
        ASSERT_TRUE(writeFileBytes(record, frame.buffer));
        mfClose(file);
        std::string ours, theirs;
        // PAM output carries the alpha channel, so equal sums mean that transparency matches as
        // well as colour.
        ASSERT_TRUE(runCommand("dwebp -quiet '" + record + "' -pam -o - | md5sum", &ours)) << c.name;
        ASSERT_TRUE(runCommand("dwebp -quiet '" + path + "' -pam -o - | md5sum", &theirs));
        EXPECT_EQ(ours, theirs) << c.name;
    }
}

// An animation converted through the media-file interface: every record of
// the written stream is a WebP file webpinfo passes and dwebp decodes, near
// the composed frame it came from, and the stream reads back frame for frame.
TEST(MediaFileWebP, ConvertedAnimationWritesRecordsTheWebPToolsRead)
{
    const std::string folder = freshFolder("converted");
    const std::string mfdump = std::string(VIREMO_BINARY_DIR) + "/bin/mfdump ";
    const std::string source = webpFixture("mixed_alpha.webp");
    ASSERT_TRUE(runCommand(mfdump + "convert '" + source + "' '" + folder + "/out.webp' 2>/dev/null"));
    const std::vector<uint8_t> index = readFileBytes(folder + "/out.dat");
    const std::vector<uint8_t> segment = readFileBytes(folder + "/out_frames_0.webp");
    ASSERT_GE(index.size(), 8u);
    // Dumps the composed source frames into the folder, where they serve as the reference pictures
    // for the loop below.
    ASSERT_TRUE(runCommand(mfdump + "video '" + source + "' '" + folder + "' 2>/dev/null"));
    size_t offset = 0;
    uint32_t records = 0;
    // The index is a row of 4-byte record sizes and holds no offsets, so the position in the
    // segment is the running sum. Sizes 0, 500 and 620 would put records at 0 and 500, the zero
    // entry being skipped.
    for (size_t at = 0; at + 4 <= index.size(); at += 4) {
        uint32_t size = 0;
        std::memcpy(&size, &index[at], 4);
        if (size == 0)
            continue;
        // Checked before the copy, so a wrong size in the index cannot take the iterators past the
        // segment.
        ASSERT_LE(offset + size, segment.size());
        const std::string record = folder + "/record.webp";
        ASSERT_TRUE(writeFileBytes(record, std::vector<uint8_t>(segment.begin() + long(offset),
                                                                segment.begin() + long(offset + size))));
        offset += size;
        EXPECT_TRUE(runCommand("webpinfo -quiet '" + record + "'")) << records;
        ASSERT_TRUE(runCommand("dwebp -quiet '" + record + "' -o '" + folder + "/record.png'")) << records;
        char frame[32];
        // The frame number counts records and not index entries, so skipped zero entries do not
        // shift the pairing with the dumped pictures.
        std::snprintf(frame, sizeof frame, "/frame%05u.bmp", records);
        std::string psnr;
        // compare writes its figure to stderr and exits with an error when pictures differ, as
        // lossy ones do, so stderr is captured and the result is not tested.
        runCommand("compare -metric PSNR '" + folder + frame + "' '" + folder + "/record.png' null: 2>&1", &psnr);
        // Text that is not a number converts to 0 and fails the limit, so an error from compare
        // cannot pass as a good match.
        EXPECT_GT(std::atof(psnr.c_str()), 30.0) << records << " " << psnr;
        ++records;
    }
    EXPECT_EQ(records, 12u);
    std::string frames;
    // Counts the lines mfdump prints for the written clip, which must agree with the 12 records
    // found in the index.
    ASSERT_TRUE(runCommand(mfdump + "frames '" + folder + "/out.dat' 2>/dev/null | wc -l", &frames));
    EXPECT_EQ(std::atoi(frames.c_str()), 12);
}
