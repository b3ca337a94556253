#include "input.h"

#include "audio/audiofeed.h"
#include "events/detector.h"
#include "input/stillfile.h"

#include <zivereraz.h>

#include <pontel.h>

#include <algorithm>
#include <chrono>

namespace felmar {
namespace {

constexpr const char *kKey = "HKX\\Simulator";
constexpr const char *kValue = "Input";
constexpr const char *kDefaultInput = "bars75";
constexpr const char *kFilePrefix = "file:";
const char *const kPatterns[] = {"bars75", "bars100", "ramp", "moving"};
constexpr int kPatternCount = 4;
// Frames whose audio is still pushed when the worker fell behind; older
// ones are skipped so that a stall never turns into a burst of work.
constexpr uint32_t kMaxCatchUp = 120;
constexpr unsigned kToneChannels = 16;

// The stored input, the default while none is stored. Only read: the
// engine's worker reads it at any time, and a default written back from
// there could replace a value that the program (or a test) wrote between
// the read and the write.
std::string storeInput()
{
    char text[4096] = {};
    uint32_t size = sizeof text;
    if (kvCFGValueString(KVCFG_SHARED, kKey, kValue, text, &size, 0) != 0)
        return kDefaultInput;
    return text;
}

uint64_t sampleAt(uint32_t n, const VIDSIGNALRASTER &r)
{
    return uint64_t(n) * audio::kSampleRate * r.scale / r.rate;
}

} // namespace

void Input::storeDefault()
{
    char text[4096] = {};
    uint32_t size = sizeof text;
    if (kvCFGValueString(KVCFG_SHARED, kKey, kValue, text, &size, 0) != 0)
        kvCFGValueString(KVCFG_SHARED, kKey, kValue, const_cast<char *>(kDefaultInput), nullptr, 1);
}

void Input::followStore()
{
    m_wanted = storeInput();
    // A pattern the script names plays in place of the stored input.
    m_script = script::timeline().now(vsyncGetCurMs());
    if (m_script.picture == script::Picture::Pattern)
        m_wanted = m_script.pattern;
}

FramePtr Input::scriptPicture(const FramePtr &input, const VIDSIGNALRASTER &raster)
{
    if (m_script.picture != script::Picture::Freeze)
        m_scriptFrozen.reset();
    switch (m_script.picture) {
    case script::Picture::Freeze:
        if (!m_scriptFrozen)
            m_scriptFrozen = input;
        return m_scriptFrozen;
    case script::Picture::Black:
    case script::Picture::White: {
        const uint16_t luma = m_script.picture == script::Picture::Black ? 64 : 940;
        if (!m_solid || m_solid->width != int(raster.width) || m_solid->height != int(raster.height) ||
            m_solid->y.empty() || m_solid->y[0] != luma) {
            auto frame = std::make_shared<Frame>();
            frame->allocate(int(raster.width), int(raster.height));
            std::fill(frame->y.begin(), frame->y.end(), luma);
            frame->contentId = newContentId();
            m_solid = frame;
        }
        return m_solid;
    }
    default:
        return input;
    }
}

Input::OpenedFile Input::openChosenFile(const VIDSIGNALRASTER &raster, bool signal)
{
    OpenedFile opened;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        followStore();
        // As produce would switch: not while the signal is lost, and a
        // refused name not again until it changes.
        if ((!signal && !faulted()) || m_wanted == m_current || m_wanted == m_refused ||
            m_wanted.rfind(kFilePrefix, 0) != 0)
            return opened;
        opened.name = m_wanted;
    }
    opened.file = FileSource::open(opened.name.substr(5), int(raster.width), int(raster.height), &opened.why);
    return opened;
}

bool Input::switchTo(const std::string &name, const VIDSIGNALRASTER &raster, std::string *why, OpenedFile *opened)
{
    Pattern pattern;
    AvSyncSignal avsync;
    if (patternOf(name, &pattern)) {
        m_file.reset();
        m_avsync.reset();
        m_pattern = pattern;
    } else if (AvSyncSignal::parse(name, &avsync)) {
        m_file.reset();
        m_avsync = std::make_unique<AvSyncSignal>(avsync);
    } else if (name.rfind(kFilePrefix, 0) == 0) {
        std::unique_ptr<FileSource> file;
        if (opened && opened->name == name) {
            file = std::move(opened->file);
            *why = opened->why;
        } else {
            file = FileSource::open(name.substr(5), int(raster.width), int(raster.height), why);
        }
        if (!file)
            return false;
        m_file = std::move(file);
        m_avsync.reset();
        m_fileSeconds = 0;
    } else {
        ErrOut("\nUnknown simulator input: %s", name.c_str());
        *why = "unknown input";
        return false;
    }
    m_current = name;
    m_soundGaps = 0;
    m_cached.reset();
    m_still.reset();
    audio::reset();
    return true;
}

FramePtr Input::patternPicture(uint32_t n, const VIDSIGNALRASTER &raster)
{
    // A still pattern is drawn once; the moving one once per frame, so a
    // settings change within a frame finds the same picture (and the
    // panels' images of it stay current).
    const bool still = m_pattern != Pattern::Moving;
    if (m_cached && (still || m_cachedFrame == n) && m_cached->width == int(raster.width) &&
        m_cached->height == int(raster.height))
        return m_cached;
    std::shared_ptr<Frame> frame = m_spareFrames.take();
    // The moving pattern draws every sample of an even-width frame: a
    // frame drawn over needs no clearing first.
    const bool drawsAll = m_pattern == Pattern::Moving && raster.width % 2 == 0;
    if (!drawsAll || frame->width != int(raster.width) || frame->height != int(raster.height))
        frame->allocate(int(raster.width), int(raster.height));
    drawPattern(m_pattern, n, frame.get());
    frame->contentId = newContentId();
    if (!still)
        m_spareFrames.keep(m_cached);
    m_cached = frame;
    m_cachedFrame = n;
    return frame;
}

void Input::pushBlock(size_t count, unsigned channels, FrameSound *sound)
{
    if (channels) {
        audio::pushFrame(m_audio.data(), count, channels, &sound->left, &sound->right);
        return;
    }
    // Nothing to push (a file without sound): silence keeps the numbering.
    sound->left.resize(sound->left.size() + count, 0.0f);
    sound->right.resize(sound->right.size() + count, 0.0f);
}

void Input::pushAudio(uint32_t n, const VIDSIGNALRASTER &raster, std::shared_ptr<const FrameSound> *pushed,
                      double *fileSeconds, FileSource::Deadline deadline)
{
    // The same frame again (a settings change within a frame): its sound
    // has been pushed already, and pushing it again would double it.
    if (m_haveLast && n == m_lastN)
        return;
    uint32_t first = m_haveLast ? m_lastN + 1 : n;
    if (n - first > kMaxCatchUp || first > n)
        first = n - std::min(n, kMaxCatchUp);
    auto sound = std::make_shared<FrameSound>();
    sound->first = sampleAt(first, raster);
    for (uint32_t k = first; k <= n; ++k) {
        const uint64_t start = sampleAt(k, raster);
        const size_t count = size_t(sampleAt(k + 1, raster) - start);
        if (m_file && m_file->channels()) {
            // Only what the file holds: a decoder that lags leaves a gap
            // (never zeros), and the file's clock waits for the sound that
            // did not come, so picture and sound stay together.
            bool behind = false;
            const size_t took = m_file->takeAudio(count, &m_audio, &behind, deadline);
            *fileSeconds += double(behind ? took : count) / audio::kSampleRate;
            if (m_script.silent)
                std::fill(m_audio.begin(), m_audio.end(), 0);
            pushBlock(took, m_file->channels(), sound.get());
            // A frame whose sound did not come at all is no silence either.
            m_audioPeak = took ? events::audioPeak16(m_audio.data(), m_audio.size()) : -1;
            m_soundGaps = m_file->soundGaps();
        } else if (m_script.silent) {
            m_audio.assign(count * kToneChannels, 0);
            pushBlock(count, kToneChannels, sound.get());
            m_audioPeak = 0;
        } else if (m_file) {
            *fileSeconds += double(count) / audio::kSampleRate;
            pushBlock(count, 0, sound.get());
            m_audioPeak = -1;
        } else if (m_avsync) {
            m_audio.resize(count * kToneChannels);
            m_avsync->sound(m_audio.data(), count, kToneChannels, start, raster);
            pushBlock(count, kToneChannels, sound.get());
            m_audioPeak = events::audioPeak16(m_audio.data(), m_audio.size());
        } else {
            m_audio.resize(count * kToneChannels);
            audio::testTone(m_audio.data(), count, kToneChannels, start);
            pushBlock(count, kToneChannels, sound.get());
            m_audioPeak = events::audioPeak16(m_audio.data(), m_audio.size());
        }
    }
    *pushed = std::move(sound);
}

InputFrame Input::produce(uint32_t n, const VIDSIGNALRASTER &raster, int32_t timecode, bool signal)
{
    OpenedFile opened = openChosenFile(raster, signal);
    std::lock_guard<std::mutex> lock(m_mutex);
    followStore();
    // An input that cannot play is itself what takes the signal away: the
    // next choice is tried all the same.
    if (!signal && !faulted())
        return lostSignal(n, raster, timecode);
    if (m_wanted != m_current && m_wanted != m_refused) {
        std::string why;
        if (!switchTo(m_wanted, raster, &why, &opened)) {
            m_refused = m_wanted;
            setFault({m_wanted, why});
        } else {
            m_haveLast = false;
        }
    }
    if (m_current.empty()) {
        std::string why;
        switchTo(kDefaultInput, raster, &why, nullptr);
    }
    // Never the input that played before in place of the one chosen.
    if (m_wanted != m_refused)
        setFault({});
    if (faulted())
        return lostSignal(n, raster, timecode);

    InputFrame out;
    out.number = n;
    out.timecode = timecode;
    // The sound first: how much of a file's sound came sets how far its
    // clock goes. The first frame of a file shows its first picture.
    // A file's decoder that lags is waited for one frame period at most in
    // all (however many frames are caught up): the lock is held meanwhile.
    const auto deadline = FileSource::Deadline::clock::now() +
                          std::chrono::microseconds(int64_t(1e6 * raster.scale / std::max(raster.rate, 1u)));
    double fileSeconds = 0;
    const bool first = !m_haveLast;
    pushAudio(n, raster, &out.sound, &fileSeconds, deadline);
    if (m_file) {
        if (!first)
            m_fileSeconds += fileSeconds;
        out.picture = m_file->frameAt(m_fileSeconds, deadline);
    } else if (m_avsync) {
        out.picture = m_avsync->picture(n, raster);
    } else {
        out.picture = patternPicture(n, raster);
        out.anc = testPackets(raster, n, timecode);
    }
    const int periods = m_haveLast ? int(std::clamp<uint32_t>(n - m_lastN, 1, kMaxCatchUp)) : 1;
    m_haveLast = true;
    m_lastN = n;
    if (m_still)
        out.picture = m_still;
    if (!m_script.still.empty()) {
        if (m_script.still != m_scriptStillPath) {
            m_scriptStillPath = m_script.still;
            auto frame = std::make_shared<Frame>();
            m_scriptStill.reset();
            if (felmar::loadStill(m_script.still, int(raster.width), int(raster.height), frame.get()))
                m_scriptStill = frame;
        }
        if (m_scriptStill)
            out.picture = m_scriptStill;
    }
    out.picture = scriptPicture(out.picture, raster);
    events::detector().frame(out.picture, m_audioPeak, double(raster.rate) / double(raster.scale), periods);
    return out;
}

InputFrame Input::lostSignal(uint32_t n, const VIDSIGNALRASTER &raster, int32_t timecode)
{
    if (!m_noSignal || m_noSignal->width != int(raster.width) || m_noSignal->height != int(raster.height)) {
        auto frame = std::make_shared<Frame>();
        frame->allocate(int(raster.width), int(raster.height));
        std::fill(frame->y.begin(), frame->y.end(), uint16_t(64));
        frame->contentId = newContentId();
        m_noSignal = frame;
    }
    // Silence for every frame since the last call, so the meters fall to
    // their floor; the source is taken up again where it is when the
    // signal returns.
    const uint32_t first = m_haveLast && n - m_lastN <= kMaxCatchUp ? m_lastN + 1 : n;
    InputFrame out;
    if (!m_haveLast || n != m_lastN) {
        auto sound = std::make_shared<FrameSound>();
        sound->first = sampleAt(first, raster);
        for (uint32_t k = first; k <= n; ++k) {
            const size_t count = size_t(sampleAt(k + 1, raster) - sampleAt(k, raster));
            m_audio.assign(count * kToneChannels, 0);
            pushBlock(count, kToneChannels, sound.get());
        }
        out.sound = std::move(sound);
    }
    m_haveLast = true;
    m_lastN = n;
    m_audioPeak = 0;
    out.number = n;
    out.timecode = timecode;
    out.picture = m_noSignal;
    return out;
}

bool Input::loadStill(const std::string &path, int width, int height)
{
    auto frame = std::make_shared<Frame>();
    if (!felmar::loadStill(path, width, height, frame.get()))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_still = frame;
    return true;
}

void Input::dropStill()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_still.reset();
}

std::vector<std::string> Input::devices()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    followStore();
    std::vector<std::string> list(kPatterns, kPatterns + kPatternCount);
    if (m_wanted.rfind(kFilePrefix, 0) == 0)
        list.push_back(m_wanted);
    return list;
}

Input::Fault Input::fault() const
{
    std::lock_guard<std::mutex> lock(m_faultMutex);
    return m_fault;
}

void Input::setFault(Fault fault)
{
    std::lock_guard<std::mutex> lock(m_faultMutex);
    m_faulted = !fault.input.empty();
    m_fault = std::move(fault);
}

int Input::currentDevice()
{
    const std::vector<std::string> list = devices();
    std::lock_guard<std::mutex> lock(m_mutex);
    // A file the board could not play runs no input at all.
    if (!m_refused.empty() && m_wanted == m_refused)
        return kNoDevice;
    const auto it = std::find(list.begin(), list.end(), m_wanted);
    return it == list.end() ? kNoDevice : int(it - list.begin());
}

bool Input::selectDevice(int n)
{
    const std::vector<std::string> list = devices();
    if (n < 0 || n >= int(list.size()))
        return false;
    kvCFGValueString(KVCFG_SHARED, kKey, kValue, const_cast<char *>(list[size_t(n)].c_str()), nullptr, 1);
    return true;
}

void Input::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_file.reset();
    m_avsync.reset();
    m_still.reset();
    m_scriptStill.reset();
    m_scriptStillPath.clear();
    m_cached.reset();
    m_current.clear();
    m_refused.clear();
    setFault({});
    m_soundGaps = 0;
    m_haveLast = false;
}

} // namespace felmar
