// The media module's test control (felmar_test.h): the module of the test
// copy wraps every reader it opens in one that counts what it hands on and
// can be stopped before a given picture.
#include "moduleparts.h"

#include <felmar_test.h>

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace felmar::media {
namespace {

// State shared by the decoding thread and the test, guarded by `mutex`. `changed` is signalled
// when a count grows, a stall begins or a release is given.
struct Control {
    std::mutex mutex;
    std::condition_variable changed;
    // `stallAt` counts pictures from 1, so the default 0 never stalls. With 3, two pictures pass
    // and the third waits.
    uint64_t stallAt = 0, pictures = 0, samples = 0;
    bool stalled = false, released = false;
};

Control &control()
{
    static Control c;
    return c;
}

// The real reader, stopped before it hands on picture `stallAt` until the
// test lets it go.
class StallingReader final : public Reader {
public:
    explicit StallingReader(std::unique_ptr<Reader> inner) : m_inner(std::move(inner)) {}

    unsigned channels() const override { return m_inner->channels(); }
    bool audioOnly() const override { return m_inner->audioOnly(); }
    std::shared_ptr<Frame> cover() override { return m_inner->cover(); }
    void opened() override { m_inner->opened(); }
    LoopEnd rewind() override { return m_inner->rewind(); }
    void stop() override
    {
        // Released first, so that a thread held inside picture() can leave step() and the inner
        // reader's stop() does not have to wait on a stalled one.
        felmarTestReleaseDecoder();
        m_inner->stop();
    }
    bool step(ReaderSink &sink) override
    {
        // Stands between the inner reader and the caller's sink for a single step(); it lives on
        // the stack, so the inner reader must not keep it.
        struct Counting final : ReaderSink {
            ReaderSink &to;
            explicit Counting(ReaderSink &sink) : to(sink) {}
            // Counted once the board's side has taken it.
            void picture(double seconds, std::shared_ptr<Frame> frame) override
            {
                Control &c = control();
                {
                    std::unique_lock<std::mutex> lock(c.mutex);
                    if (c.pictures + 1 == c.stallAt && !c.released) {
                        c.stalled = true;
                        c.changed.notify_all();
                        // Waiting gives up the mutex, so the test can still query and release; the
                        // predicate guards against spurious wakeups.
                        c.changed.wait(lock, [&] { return c.released; });
                        c.stalled = false;
                    }
                }
                // Called without the lock, so a slow sink does not block the test's calls.
                to.picture(seconds, std::move(frame));
                std::lock_guard<std::mutex> lock(c.mutex);
                ++c.pictures;
                c.changed.notify_all();
            }
            void audio(const int32_t *samples, size_t frames) override
            {
                to.audio(samples, frames);
                Control &c = control();
                std::lock_guard<std::mutex> lock(c.mutex);
                // Adds `frames` as passed, not multiplied by the channel count.
                c.samples += frames;
                c.changed.notify_all();
            }
        } counting(sink);
        return m_inner->step(counting);
    }

private:
    std::unique_ptr<Reader> m_inner;
};

// Wraps only the readers; RGB conversion and recording go straight to the FFmpeg module, neither
// counted nor stalled.
class TestModule final : public Module {
public:
    std::unique_ptr<Reader> openReader(const std::string &path, int width, int height, std::string *why) override
    {
        std::unique_ptr<Reader> reader = ffmpegModule().openReader(path, width, height, why);
        if (!reader)
            return nullptr;
        Control &c = control();
        std::lock_guard<std::mutex> lock(c.mutex);
        // The counts start again with each reader that opens, but `stallAt` and `released` stay,
        // so a stall set beforehand holds for the new reader. The control is shared by all
        // readers, not kept per reader.
        c.pictures = c.samples = 0;
        return std::make_unique<StallingReader>(std::move(reader));
    }
    bool convertRgb(const uint8_t *rgb, int stride, int inWidth, int inHeight, int width, int height,
                    Frame *out) override
    {
        return ffmpegModule().convertRgb(rgb, stride, inWidth, inHeight, width, height, out);
    }
    std::unique_ptr<Recorder> openRecorder(const std::string &path, int width, int height, int rateNum,
                                           int rateDen) override
    {
        return ffmpegModule().openRecorder(path, width, height, rateNum, rateDen);
    }
};

} // namespace
} // namespace felmar::media

using felmar::media::control;

extern "C" FELMAR_API felmar::media::Module *felmarMediaModule(int version)
{
    // One instance for the life of the process, so the caller must not delete it. Another
    // interface version gets null.
    static felmar::media::TestModule module;
    return version == felmar::media::kInterfaceVersion ? &module : nullptr;
}

void felmarTestStallDecoder(uint64_t picture)
{
    auto &c = control();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Compared for equality with the next picture's number: if 5 have passed, asking for 3 has no
    // effect until a newly opened reader resets the count.
    c.stallAt = picture;
    c.released = false;
}

void felmarTestReleaseDecoder(void)
{
    auto &c = control();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.released = true;
    // Wakes everyone, because the stalled decoder and a test in felmarTestWaitDecoded share the
    // one condition; waking a single thread could pick the wrong one.
    c.changed.notify_all();
}

int felmarTestDecoderStalled(void)
{
    auto &c = control();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.stalled;
}

void felmarTestDecoded(uint64_t *pictures, uint64_t *samples)
{
    auto &c = control();
    std::lock_guard<std::mutex> lock(c.mutex);
    *pictures = c.pictures;
    *samples = c.samples;
}

// Nonzero once both counts are reached or the decoder is stalled, zero when the ceiling passes
// first. A stall ends the wait because the counts may not grow any more, so nonzero alone does not
// prove that they were reached.
int felmarTestWaitDecoded(uint64_t pictures, uint64_t samples, uint32_t ceilingMs)
{
    auto &c = control();
    std::unique_lock<std::mutex> lock(c.mutex);
    return c.changed.wait_for(lock, std::chrono::milliseconds(ceilingMs), [&] {
        return c.stalled || (c.pictures >= pictures && c.samples >= samples);
    });
}

const char *felmarTestModulePath(void)
{
    // Looks up the library that holds control() by its address. The string is static so that the
    // returned pointer stays valid; it is empty if the lookup fails.
    static std::string path = [] {
        Dl_info info{};
        return dladdr(reinterpret_cast<void *>(&control), &info) && info.dli_fname ? std::string(info.dli_fname)
                                                                                  : std::string();
    }();
    return path.c_str();
}
