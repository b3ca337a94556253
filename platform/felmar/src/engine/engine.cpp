#include "engine.h"

#include "engine/beam.h"
#include "engine/otherimages.h"
#include "engine/scopeoptions.h"
#include "engine/shownpicture.h"
#include "engine/videoscope.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <tuple>

namespace felmar {
namespace {

constexpr int kDefaultPanelW = 640, kDefaultPanelH = 360;
// The worker looks at the clock at least this often, so an injected clock
// that jumps is followed without a wake-up.
constexpr auto kPoll = std::chrono::milliseconds(2);


int slotOf(int panel)
{
    return panel == kMainView ? 0 : panel + 1;
}

// What the record asks the panel's image to be made for (a panel that has
// not told its size yet gets the default one).
ImageFor imageFor(const PanelRecord &rec)
{
    if (isPicture(rec.type))
        return ImageFor{};
    return {rec.type, rec.flags, rec.width > 0 ? rec.width : kDefaultPanelW, rec.height > 0 ? rec.height : kDefaultPanelH};
}

// A still that shows one field: its lines doubled.
FramePtr fieldOf(const Frame &f, int field)
{
    auto out = std::make_shared<Frame>(f);
    for (int r = 0; r < f.height; ++r) {
        const int src = std::min(f.height - 1, (r & ~1) + field);
        std::copy_n(f.row(src), f.width, out->y.data() + size_t(r) * f.width);
        std::copy_n(f.cbRow(src), f.chromaWidth(), out->cb.data() + size_t(r) * f.chromaWidth());
        std::copy_n(f.crRow(src), f.chromaWidth(), out->cr.data() + size_t(r) * f.chromaWidth());
    }
    out->contentId = newContentId();
    return out;
}

// Half the frozen picture, half the live one.
FramePtr dissolve(const Frame &frozen, const Frame &live)
{
    if (frozen.width != live.width || frozen.height != live.height)
        return std::make_shared<Frame>(live);
    auto out = std::make_shared<Frame>(live);
    auto mix = [](std::vector<uint16_t> &a, const std::vector<uint16_t> &b) {
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = uint16_t((a[i] + b[i] + 1) / 2);
    };
    mix(out->y, frozen.y);
    mix(out->cb, frozen.cb);
    mix(out->cr, frozen.cr);
    out->contentId = newContentId();
    return out;
}

} // namespace

Engine::Engine(std::function<Tick()> clock, unsigned threads) : m_clock(std::move(clock)), m_pool(threads)
{
    m_thread = std::thread([this] { run(); });
}

Engine::~Engine()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_done.notify_all();
    m_requestsDone.notify_all();
    m_thread.join();
}

namespace {

bool sameMonitor(const MonitorSettings &a, const MonitorSettings &b)
{
    // Every member, so that one added later is not forgotten here.
    struct Members {
        int32_t words[26];
        bool switches[2];
        std::shared_ptr<const KeyFile> keyFile;
    };
    static_assert(sizeof(MonitorSettings) == sizeof(Members), "compare the new monitor setting too");
    const auto tie = [](const MonitorSettings &m) {
        return std::tie(m.mode, m.zebraLuma, m.zebraChroma, m.clipHigh, m.clipLow, m.clipColour, m.focusColour,
                        m.brightness, m.contrast, m.saturation, m.warmth, m.gamma, m.interlaced, m.flipFlop,
                        m.opacity, m.keyHigh, m.keyLow, m.smoothing, m.keyColour, m.hueDiff, m.satDiff,
                        m.lightness, m.despillColour, m.keyType, m.intensity, m.neutralColour, m.fullRange,
                        m.invert, m.keyFile);
    };
    return tie(a) == tie(b);
}

// What every image is computed with, beside its panel's record.
bool sameSource(const EngineSettings &a, const EngineSettings &b)
{
    return a.regionSet == b.regionSet && a.regionL == b.regionL && a.regionR == b.regionR &&
           a.regionT == b.regionT && a.regionB == b.regionB && a.colour.space == b.colour.space &&
           a.colour.transfer == b.colour.transfer && a.freezeType == b.freezeType && sameMonitor(a.monitor, b.monitor) &&
           a.hs.calibrationSet == b.hs.calibrationSet && a.hs.curveSet == b.hs.curveSet &&
           a.hs.emulationSet == b.hs.emulationSet && a.hs.calibration == b.hs.calibration &&
           a.hs.curve == b.hs.curve && a.hs.emulation == b.hs.emulation;
}

// A panel's image is the same under both records.
bool samePanelImage(const PanelRecord &a, const PanelRecord &b)
{
    const bool sync = a.type == DT_AV_SYNC || b.type == DT_AV_SYNC;
    return a.type == b.type && a.flags == b.flags && a.intensity == b.intensity && a.width == b.width &&
           a.height == b.height && a.zoomMilli == b.zoomMilli && a.used == b.used && a.frozen == b.frozen &&
           (!sync || (a.sync.x == b.sync.x && a.sync.y == b.sync.y && a.sync.distanceWhole == b.sync.distanceWhole &&
                      a.sync.distanceHundredths == b.sync.distanceHundredths && a.sync.clockHost == b.sync.clockHost));
}

// The slot's image is a function of the picture and the settings alone:
// the same picture gives the same image. Audio, pages (timecode, packets,
// the A/V sync reading) and unknown types change with every frame.
bool followsPictureOnly(int slot, const EngineSettings &s)
{
    if (slot == slotOf(kMainView))
        return true;
    switch (s.panels[slot - 1].type) {
    case DT_VECTOR:
    case DT_LUMA_Q_VECTOR:
    case DT_YCBCR_VECTOR:
    case DT_WAVE:
    case DT_WAVE_5:
    case DT_WAVE_RGB:
    case DT_COLOR_CUBE:
    case DT_CHANNEL_PLOT:
    case DT_YC_PEAK:
    case DT_LUMA_PEAK:
    case DT_HISTOGRAM:
    case DT_CHROMATICITY:
    case DT_BAR_GAMUT:
        return true;
    default:
        return isPicture(s.panels[slot - 1].type);
    }
}

bool showsStatus(const EngineSettings &s)
{
    for (const PanelRecord &p : s.panels)
        if (p.used && p.type == DT_STATUS)
            return true;
    return false;
}

bool sameImage(const PanelImage &a, const PanelImage &b)
{
    const auto layout = [](const Layout &l) {
        return std::tie(l.type, l.flags, l.panelW, l.panelH, l.answerW, l.answerH, l.rectL, l.rectT, l.rectR,
                        l.rectB, l.passStep, l.vectorSize);
    };
    if (layout(a.layout) != layout(b.layout) || a.planes.size() != b.planes.size())
        return false;
    for (size_t i = 0; i < a.planes.size(); ++i) {
        const Plane &p = a.planes[i], &q = b.planes[i];
        if (p.width != q.width || p.height != q.height || p.r16 != q.r16 || p.colour != q.colour || p.data != q.data)
            return false;
    }
    return true;
}

} // namespace

void Engine::noteChange(const EngineSettings &before)
{
    ++m_version;
    const bool source = sameSource(before, m_settings);
    if (!source) // the single view shows the picture only
        ++m_slotVersion[slotOf(kMainView)];
    for (int panel = 0; panel < kPanels; ++panel)
        if (!source || !samePanelImage(before.panels[panel], m_settings.panels[panel]))
            ++m_slotVersion[slotOf(panel)];
}

EngineSettings Engine::settings()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

bool Engine::frameTime(uint32_t *ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    *ms = m_frameTimeMs;
    return m_haveFrame;
}

InputFrame Engine::currentFrame()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_current;
}

uint64_t Engine::computedImages()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_computed;
}

uint64_t Engine::imageSerial(int panel)
{
    if (panel < kMainView || panel >= kPanels)
        return 0;
    const int slot = slotOf(panel);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A panel that asks is being drawn: its images are computed ahead.
    m_askedFor[slot] = m_frames;
    // A frozen panel keeps the image it has; one whose next image is being
    // computed ahead is named the image a fill takes now.
    const bool frozen = panel != kMainView && m_publishedSettings.panels[panel].frozen;
    return frozen || servesHeld(slot) ? m_imageSince[slot] : m_sameSince[slot];
}

bool Engine::servesHeld(int slot) const
{
    // The worker computes this panel's image of the published frame before
    // it announces that frame: until then a fill takes the image of the
    // frame before (made with the same settings) instead of computing the
    // same image again on the caller's thread, behind the worker's
    // computes. The panel, painting for the frame before, shows that
    // frame's image.
    return m_pending[slot] && !m_ahead[slot] && m_images[slot] &&
           m_imageVersion[slot] == m_publishedSlotVersion[slot];
}

bool Engine::needsCompute(int panel) const
{
    // Nothing published yet, the image already of the published frame, or
    // a frozen panel, which keeps the image it had.
    const int slot = slotOf(panel);
    if (!m_publishedFrame.picture || m_imageOf[slot] == m_published)
        return false;
    return panel == kMainView || !m_publishedSettings.panels[panel].frozen;
}

PanelImagePtr Engine::image(int panel, uint64_t *serial, bool laterPlane, bool paint)
{
    if (panel < kMainView || panel >= kPanels)
        return nullptr;
    PanelImagePtr image = handOver(panel, serial, laterPlane, paint);
    if (!paint || !image)
        return image;
    std::lock_guard<std::mutex> lock(m_mutex);
    return madeForRecord(panel, *image) ? image : nullptr;
}

bool Engine::madeForRecord(int panel, const PanelImage &image) const
{
    if (panel == kMainView)
        return true;
    const PanelRecord &rec = m_settings.panels[panel];
    const ImageFor wanted = imageFor(rec);
    // A panel frozen on its own keeps the image it froze (there is no frame
    // left to make another from): at a new size it shows it scaled.
    if (rec.frozen)
        return image.madeFor.type == wanted.type && image.madeFor.flags == wanted.flags;
    return image.madeFor == wanted;
}

PanelImagePtr Engine::handOver(int panel, uint64_t *serial, bool laterPlane, bool paint)
{
    const int slot = slotOf(panel);
    uint64_t ignored;
    uint64_t &serialOut = serial ? *serial : ignored;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_askedFor[slot] = m_frames;
        // The planes of one paint show one image: a frame published while
        // the first plane was drawn would otherwise have the next plane
        // computed anew on the caller's thread, of another frame.
        if (laterPlane && m_handed[slot]) {
            serialOut = m_handedSerial[slot];
            return m_handed[slot];
        }
        // The image computed ahead for this request: the next one is
        // computed with the next frame.
        if (m_ahead[slot]) {
            m_ahead[slot] = false;
            serialOut = m_imageSince[slot];
            m_handed[slot] = m_images[slot];
            m_handedSerial[slot] = serialOut;
            return m_images[slot];
        }
        // The image held is the one to take (being computed ahead for the
        // published frame, already of that frame, or a frozen panel's):
        // taken without waiting behind the worker's computes.
        //
        // A paint never computes an image while one made with the same
        // settings is held (the panel missed frames, its polls held up
        // behind a long compose): it takes that one, and the worker
        // computes the newest for its next paint.
        const bool heldFits = m_images[slot] && m_imageVersion[slot] == m_publishedSlotVersion[slot];
        const bool computeAhead = paint && heldFits && needsCompute(panel) && !m_pending[slot];
        if (computeAhead)
            m_pending[slot] = true;
        if (servesHeld(slot) || !needsCompute(panel)) {
            serialOut = m_imageSince[slot];
            m_handed[slot] = m_images[slot];
            m_handedSerial[slot] = serialOut;
            PanelImagePtr held = m_images[slot];
            lock.unlock();
            if (computeAhead)
                m_wake.notify_all();
            return held;
        }
        ++m_requests;
    }
    PanelImagePtr result = computed(panel, &serialOut);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_requests;
        m_handed[slot] = result;
        m_handedSerial[slot] = serialOut;
    }
    m_requestsDone.notify_all();
    return result;
}

void Engine::markPending()
{
    // A panel being drawn that took its last image gets the next one
    // before the frame is announced: its paint finds it ready, and a panel
    // slower than the input costs one image per paint. A panel that stopped
    // asking (hidden, its window minimised) costs nothing. Marked as the
    // frame is published, so that no fill in between computes the image.
    constexpr uint64_t kAskedFrames = 30;
    for (int panel = kMainView; panel < kPanels; ++panel) {
        const int slot = slotOf(panel);
        // An image computed ahead and not taken yet is replaced by the new
        // frame's while the panel still asks each frame (its refresh tick
        // polls the frame time even when its paint comes late): its next
        // paint finds the newest image ready (or takes the one before
        // while it is computed) and never computes one on the painting
        // thread. A panel that stopped asking keeps the image it has.
        // An image that follows the frame is computed for each frame even
        // while one is held: one that comes out as before keeps its name
        // before the frame is announced, so the panel draws nothing.
        const uint64_t asked = m_askedFor[slot];
        const bool stopped = asked + 1 < m_frames;
        const bool held = m_ahead[slot] && stopped && followsPictureOnly(slot, m_publishedSettings);
        m_pending[slot] = asked != 0 && asked + kAskedFrames >= m_frames && !held && m_imageOf[slot] != m_published;
    }
}

void Engine::prefetch()
{
    // The panels marked as the frame was published (or by a paint since),
    // in turn.
    std::vector<int> drawn;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int panel = kMainView; panel < kPanels; ++panel)
            if (m_pending[slotOf(panel)])
                drawn.push_back(panel);
    }
    for (int panel : drawn) {
        {
            // A request (a paint, a grab) goes first: it computes what it
            // needs, and this panel's image may be among it.
            std::unique_lock<std::mutex> lock(m_mutex);
            m_requestsDone.wait(lock, [this] { return m_requests == 0 || m_stop; });
            if (m_stop)
                return;
        }
        computed(panel);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ahead[slotOf(panel)] = m_imageOf[slotOf(panel)] == m_published;
        m_pending[slotOf(panel)] = false;
    }
}

PanelImagePtr Engine::computed(int panel, uint64_t *sinceOut)
{
    const int slot = slotOf(panel);
    uint64_t ignored;
    uint64_t &sinceOf = sinceOut ? *sinceOut : ignored;
    std::lock_guard<std::mutex> computing(m_computeMutex);
    InputFrame frame;
    EngineSettings s;
    Tick tick;
    uint64_t published, since, version;
    PanelImagePtr held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sinceOf = m_imageSince[slot];
        if (!needsCompute(panel))
            return m_images[slot];
        frame = m_publishedFrame;
        s = m_publishedSettings;
        tick = m_publishedTick;
        published = m_published;
        since = m_sameSince[slot];
        version = m_publishedSlotVersion[slot];
        // Written only under both locks: stable while computing.
        held = m_images[slot];
    }
    const ScopeSource src = sourceOf(*frame.picture, s);
    PanelImagePtr result;
    const bool picture = panel == kMainView || isPicture(s.panels[panel].type);
    if (picture) {
        result = pictureFor(src, published, tick.signal, panel == kMainView ? PanelRecord{} : s.panels[panel]);
    } else {
        const PanelRecord &rec = s.panels[panel];
        // An image nobody holds any more is reused, so its planes keep their memory.
        auto img = m_spare[slot].take();
        ScopeSource panelSrc = src;
        panelSrc.intensity = std::clamp(rec.intensity, 1, 100);
        computePanel(panel, rec, panelSrc, tick, frame, img.get());
        if (isTrace(img->layout.type)) {
            for (Plane &plane : img->planes) {
                int w, h;
                beamSpot(img->layout, int(img->planes.size()), plane, &w, &h);
                spreadBeam(&plane, w, h, m_pool, &m_beamScratch);
            }
        }
        result = img;
    }
    // An image that follows the frame (meters of a steady sound, a page with
    // nothing new) and came out as the one held keeps the held one and its
    // name: a panel showing it draws nothing.
    const bool repeated = !picture && held && !followsPictureOnly(slot, s) && sameImage(*held, *result);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (repeated) {
        m_spare[slot].keep(result);
        if (m_sameSince[slot] == since)
            m_sameSince[slot] = m_imageSince[slot];
        since = m_imageSince[slot];
        result = held;
    }
    // The pictures keep their own spares.
    if (m_images[slot] != result && !picture)
        m_spare[slot].keep(m_images[slot]);
    m_images[slot] = result;
    m_imageOf[slot] = published;
    m_imageSince[slot] = since;
    m_imageVersion[slot] = version;
    sinceOf = since;
    ++m_computed;
    return result;
}

void Engine::reset()
{
    m_input.reset();
    {
        std::lock_guard<std::mutex> computing(m_computeMutex);
        m_picture.reset();
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_published;
        m_publishedFrame = InputFrame{};
        std::fill(std::begin(m_askedFor), std::end(m_askedFor), 0);
        std::fill(std::begin(m_ahead), std::end(m_ahead), false);
        m_settings = EngineSettings{};
        ++m_version;
        for (uint64_t &v : m_slotVersion)
            ++v;
        ++m_resets;
        m_haveFrame = false;
        m_frameTimeMs = 0;
        m_current = InputFrame{};
        for (PanelImagePtr &p : m_images)
            p.reset();
        for (PanelImagePtr &p : m_handed)
            p.reset();
    }
    m_wake.notify_all();
}

void Engine::settle()
{
    const Tick tick = m_clock();
    std::unique_lock<std::mutex> lock(m_mutex);
    const uint64_t version = m_version, resets = m_resets;
    m_wake.notify_all();
    m_done.wait(lock, [&] {
        return m_stop || (m_doneResets == resets && m_doneVersion >= version && m_doneFrame == tick.frame);
    });
}

FramePtr Engine::applyFreeze(const FramePtr &live, int32_t type)
{
    switch (type) {
    case 1:
    case 2:
    case 3:
        if (!m_frozen || m_frozenType != type)
            m_frozen = type == 3 ? live : fieldOf(*live, type - 1);
        m_frozenType = type;
        return m_frozen;
    case 7:
        if (!m_frozen || m_frozenType != 3)
            m_frozen = live;
        m_frozenType = 3; // a dissolve keeps the picture it started from
        return dissolve(*m_frozen, *live);
    default:
        m_frozen.reset();
        m_frozenType = 0;
        return live;
    }
}

void Engine::run()
{
    pthread_setname_np(pthread_self(), "felmarScopes");
    uint64_t seenResets = 0;
    for (;;) {
        const Tick tick = m_clock();
        EngineSettings s;
        uint64_t version, resets;
        uint64_t slotVersion[kPanels + 1];
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            version = m_version;
            resets = m_resets;
            const bool same = m_haveFrame && m_doneFrame == tick.frame && m_doneVersion == version &&
                              m_doneResets == resets;
            if (same) {
                // Images a paint asked for between frames.
                if (std::any_of(std::begin(m_pending), std::end(m_pending), [](bool p) { return p; })) {
                    lock.unlock();
                    prefetch();
                    continue;
                }
                m_wake.wait_for(lock, kPoll);
                continue;
            }
            s = m_settings;
            std::copy(std::begin(m_slotVersion), std::end(m_slotVersion), slotVersion);
        }
        if (resets != seenResets) {
            seenResets = resets;
            m_frozen.reset();
            m_lastContent = 0;
        }
        // Without a signal the input serves a black picture and silence.
        InputFrame frame = m_input.produce(tick.frame, tick.raster, tick.timecode, tick.signal);
        measureAvSync(frame, s, tick);
        // A lost input is no frozen input: its stand-in picture stays, but
        // the silence that replaces the sound has to reach the audio
        // panels, which a skipped frame would leave at the last level.
        const bool frozenInput = s.freezeType == 1 || s.freezeType == 2 || s.freezeType == 3;
        if (frame.picture)
            frame.picture = applyFreeze(frame.picture, tick.signal ? s.freezeType : 0);
        uint64_t doneVersion;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            doneVersion = m_doneVersion;
        }
        // A frozen, unchanged picture with unchanged settings: nothing new
        // to show, unless a status page counts the time without a signal.
        const bool unchanged = frame.picture && frozenInput && frame.picture->contentId == m_lastContent &&
                               doneVersion == version && m_haveFrame && !showsStatus(s);
        const bool fresh = frame.picture && !unchanged;
        if (fresh) {
            m_lastContent = frame.picture->contentId;
            {
                // Published: the images are computed from it for the
                // panels that ask for them. The same frame again (a
                // settings change within the frame) keeps the images the
                // change does not alter; a new frame of the same picture
                // (a still source) keeps those that depend only on the
                // picture and the settings.
                std::lock_guard<std::mutex> lock(m_mutex);
                const FramePtr &was = m_publishedFrame.picture;
                const bool samePicture = was && m_publishedTick.signal == tick.signal &&
                                         (was == frame.picture ||
                                          (was->contentId != 0 && was->contentId == frame.picture->contentId));
                const bool sameFrame = samePicture && m_publishedTick.frame == tick.frame;
                ++m_published;
                if (!sameFrame)
                    ++m_frames;
                for (int slot = 0; slot <= kPanels; ++slot) {
                    const bool sameSettings = slotVersion[slot] == m_publishedSlotVersion[slot];
                    if (!sameSettings)
                        m_ahead[slot] = false; // computed with the settings before
                    if (sameSettings && (sameFrame || (samePicture && followsPictureOnly(slot, s)))) {
                        if (m_images[slot] && m_imageSince[slot] == m_sameSince[slot])
                            m_imageOf[slot] = m_published;
                    } else {
                        m_sameSince[slot] = m_published;
                    }
                    m_publishedSlotVersion[slot] = slotVersion[slot];
                }
                m_publishedFrame = frame;
                m_publishedSettings = s;
                m_publishedTick = tick;
                markPending();
            }
            prefetch();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (fresh) {
                m_frameTimeMs = tick.frameTimeMs;
                m_haveFrame = true;
            }
            m_current = std::move(frame);
            m_doneFrame = tick.frame;
            m_doneVersion = version;
            m_doneResets = resets;
        }
        m_done.notify_all();
    }
}

ScopeSource Engine::sourceOf(const Frame &f, const EngineSettings &s)
{
    ScopeSource src = ScopeSource::whole(f);
    if (s.regionSet) {
        src.left = std::clamp(s.regionL, 0, f.width);
        src.right = std::clamp(s.regionR, src.left, f.width);
        src.top = std::clamp(s.regionT, 0, f.height);
        src.bottom = std::clamp(s.regionB, src.top, f.height);
        if (src.right == src.left || src.bottom == src.top) {
            src.left = src.top = 0;
            src.right = f.width;
            src.bottom = f.height;
        }
    }
    src.matrix = matrixOf(s.colour.space, f.height);
    src.transfer = s.colour.transfer;
    src.monitor = &s.monitor;
    src.hs = &s.hs;
    return src;
}

PanelImagePtr Engine::pictureFor(const ScopeSource &src, uint64_t published, bool signal, const PanelRecord &rec)
{
    // One picture per published frame and size serves the single view and
    // every picture panel of that size.
    const Frame &f = *src.frame;
    int w, h;
    const int64_t zoom = std::max(rec.zoomMilli, 1000);
    shownPictureSize(f.width, f.height, int(std::min<int64_t>(rec.width * zoom / 1000, 1 << 16)),
                     int(std::min<int64_t>(rec.height * zoom / 1000, 1 << 16)), &w, &h);
    if (m_picture && m_pictureOf == published && m_picture->planes[0].width == w && m_picture->planes[0].height == h)
        return m_picture;
    auto img = m_pictureSpares.take();
    img->layout = layoutFor(DT_PICTURE_VIEW, 0, f.width, f.height, f.width, f.height);
    img->madeFor = ImageFor{};
    img->planes.resize(1);
    drawShownPicture(src, w, h, m_pool, &img->planes[0]);
    // The stand-in black picture of a lost input says why it is black.
    if (!signal)
        markNoSignal(&img->planes[0]);
    m_pictureSpares.keep(m_picture);
    m_picture = img;
    m_pictureOf = published;
    return m_picture;
}

void Engine::measureAvSync(const InputFrame &frame, const EngineSettings &s, const Tick &tick)
{
    AvSyncPanels::Panel panels[kPanels];
    for (int p = 0; p < kPanels; ++p)
        panels[p] = {s.panels[p].used && s.panels[p].type == DT_AV_SYNC, s.panels[p].flags, s.panels[p].sync};
    m_avsync.frame(frame, tick.raster, panels);
}

void Engine::computePanel(int panel, const PanelRecord &rec, const ScopeSource &frameSrc, const Tick &tick,
                          const InputFrame &frame, PanelImage *out)
{
    // The scopes read the panel's options from its type and word.
    ScopeSource src = frameSrc;
    src.type = rec.type;
    src.flags = rec.flags;
    out->madeFor = imageFor(rec);
    const int pw = out->madeFor.width, ph = out->madeFor.height;
    const Layout l = layoutFor(rec.type, rec.flags, pw, ph, src.frame->width, src.frame->height);
    out->layout = l;
    if (const ScopeKernel *kernel =
            m_kernels[panel].kernel(rec.type, rec.flags, pw, ph, src.frame->width, src.frame->height, l)) {
        kernel->draw(src, m_pool, m_scratch, &out->planes);
        // Without a signal a scope has nothing to trace: the black stand-in
        // picture's traces would look like a signal at black.
        if (!tick.signal)
            for (Plane &p : out->planes)
                std::fill(p.data.begin(), p.data.end(), uint8_t(0));
        return;
    }
    out->planes.resize(1);
    Plane &page = out->planes[0];
    if (isAudioMeter(l.type)) {
        drawAudioMeters(l, &page);
    } else if (isAudioScope(l.type)) {
        drawAudioScope(l, &page);
    } else {
        PageFacts facts;
        facts.signal = tick.signal;
        facts.frameNumber = frame.number;
        facts.timecode = frame.timecode;
        facts.anc = &frame.anc;
        facts.board = tick.board.get();
        facts.picture = src.frame;
        facts.sync = m_avsync.reading(panel);
        drawPage(l, facts, &page);
    }
}

} // namespace felmar
