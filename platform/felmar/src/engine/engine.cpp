#include "engine.h"

#include "engine/otherimages.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>

namespace felmar {
namespace {

constexpr int kDefaultPanelW = 640, kDefaultPanelH = 360;
// The worker looks at the clock at least this often, so an injected clock
// that jumps is followed without a wake-up.
constexpr auto kPoll = std::chrono::milliseconds(2);

constexpr uint32_t kGreen = 0x60FF60, kRed = 0xFF4040, kBlue = 0x4060FF, kWhite = 0xFFFFFF;

int slotOf(int panel)
{
    return panel == kMainView ? 0 : panel + 1;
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
    m_thread.join();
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

PanelImagePtr Engine::image(int panel)
{
    if (panel < kMainView || panel >= kPanels)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_images[slotOf(panel)];
}

void Engine::reset()
{
    m_input.reset();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_settings = EngineSettings{};
        ++m_version;
        ++m_resets;
        m_haveFrame = false;
        m_frameTimeMs = 0;
        m_current = InputFrame{};
        for (PanelImagePtr &p : m_images)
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
    if (!tick.signal)
        return;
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

std::shared_ptr<PanelImage> Engine::recycled(int slot)
{
    // An image nobody holds any more is reused, so its planes keep their memory.
    PanelImagePtr &spare = m_spare[slot];
    if (spare && spare.use_count() == 1) {
        auto reuse = std::const_pointer_cast<PanelImage>(spare);
        spare.reset();
        return reuse;
    }
    spare.reset();
    return std::make_shared<PanelImage>();
}

void Engine::run()
{
    pthread_setname_np(pthread_self(), "felmarScopes");
    uint64_t seenResets = 0;
    for (;;) {
        const Tick tick = m_clock();
        EngineSettings s;
        uint64_t version, resets;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            version = m_version;
            resets = m_resets;
            const bool same = m_haveFrame && m_doneFrame == tick.frame && m_doneVersion == version &&
                              m_doneResets == resets;
            if (!tick.signal || same) {
                m_wake.wait_for(lock, kPoll);
                continue;
            }
            s = m_settings;
        }
        if (resets != seenResets) {
            seenResets = resets;
            m_frozen.reset();
            m_lastContent = 0;
        }
        InputFrame frame = m_input.produce(tick.frame, tick.raster, tick.timecode);
        measureAvSync(frame, s, tick);
        const bool frozenInput = s.freezeType == 1 || s.freezeType == 2 || s.freezeType == 3;
        if (frame.picture)
            frame.picture = applyFreeze(frame.picture, s.freezeType);
        uint64_t doneVersion;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            doneVersion = m_doneVersion;
        }
        // A frozen, unchanged picture with unchanged settings: nothing new to show.
        const bool unchanged = frame.picture && frozenInput && frame.picture->contentId == m_lastContent &&
                               doneVersion == version && m_haveFrame;
        if (frame.picture && !unchanged) {
            compute(frame, s, tick);
            m_lastContent = frame.picture->contentId;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (frame.picture && !unchanged) {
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

void Engine::compute(const InputFrame &frame, const EngineSettings &s, const Tick &tick)
{
    const Frame &f = *frame.picture;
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
    src.monitorMode = s.monitorMode;

    std::shared_ptr<PanelImage> results[kPanels + 1];
    PanelImagePtr picture;
    auto pictureImage = [&] {
        if (!picture) {
            auto img = recycled(0);
            img->layout = layoutFor(DT_PICTURE_VIEW, 0, f.width, f.height, f.width, f.height);
            img->planes.resize(1);
            drawPicture(src, m_pool, &img->planes[0]);
            picture = img;
        }
        return picture;
    };
    if (s.mainWanted)
        results[0] = std::const_pointer_cast<PanelImage>(pictureImage());
    for (int p = 0; p < kPanels; ++p) {
        const PanelRecord &rec = s.panels[p];
        if (!rec.used || rec.frozen)
            continue;
        if (isPicture(rec.type)) {
            results[p + 1] = std::const_pointer_cast<PanelImage>(pictureImage());
            continue;
        }
        auto img = recycled(p + 1);
        ScopeSource panelSrc = src;
        panelSrc.intensity = std::clamp(rec.intensity, 1, 100);
        computePanel(p, rec, panelSrc, tick, frame, img.get());
        results[p + 1] = img;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int slot = 0; slot <= kPanels; ++slot) {
        if (!results[slot])
            continue;
        if (m_images[slot] != results[slot])
            m_spare[slot] = m_images[slot];
        m_images[slot] = results[slot];
    }
}

void Engine::measureAvSync(const InputFrame &frame, const EngineSettings &s, const Tick &tick)
{
    AvSyncPanels::Panel panels[kPanels];
    for (int p = 0; p < kPanels; ++p)
        panels[p] = {s.panels[p].used && s.panels[p].type == DT_AV_SYNC, s.panels[p].flags, s.panels[p].sync};
    m_avsync.frame(frame.picture.get(), tick.frame, tick.raster, panels);
}

void Engine::computePanel(int panel, const PanelRecord &rec, const ScopeSource &src, const Tick &tick, const InputFrame &frame,
                          PanelImage *out)
{
    const int pw = rec.width > 0 ? rec.width : kDefaultPanelW, ph = rec.height > 0 ? rec.height : kDefaultPanelH;
    const Layout l = layoutFor(rec.type, rec.flags, pw, ph, src.frame->width, src.frame->height);
    out->layout = l;
    const int W = l.answerW, H = l.answerH;
    auto planes = [&](int n) -> std::vector<Plane> & {
        out->planes.resize(size_t(n));
        return out->planes;
    };
    auto intensity = [](Plane &p, int w, int h, uint32_t colour) {
        if (p.width != w || p.height != h || !p.r16)
            p.resize(w, h, true);
        p.colour = colour;
    };
    const uint32_t f = l.flags;
    switch (l.type) {
    case DT_VECTOR:
    case DT_LUMA_Q_VECTOR:
    case DT_YCBCR_VECTOR: {
        auto &ps = planes(l.type == DT_YCBCR_VECTOR ? 2 : 1);
        for (Plane &p : ps) {
            intensity(p, l.vectorSize, l.vectorSize, kGreen);
            drawVector(src, m_pool, m_scratch, &p);
        }
        break;
    }
    case DT_WAVE:
    case DT_WAVE_5:
    case DT_WAVE_RGB:
    case DT_COLOR_CUBE: {
        const bool rgb = l.type == DT_WAVE_RGB || l.type == DT_COLOR_CUBE;
        if (f & DF_ONLY_LUMA) {
            auto &ps = planes(1);
            intensity(ps[0], W, H, kGreen);
            drawWaveform(src, m_pool, Component::Y, &ps[0]);
        } else if ((f & DF_OVERLAY) && rgb && l.type == DT_WAVE_RGB) {
            auto &ps = planes(3);
            intensity(ps[0], W, H, kRed);
            intensity(ps[1], W, H, kGreen);
            intensity(ps[2], W, H, kBlue);
            Plane *o[3] = {&ps[0], &ps[1], &ps[2]};
            drawRgbWaveforms(src, m_pool, o);
        } else if ((f & DF_OVERLAY) || l.type == DT_COLOR_CUBE) {
            auto &ps = planes(1);
            intensity(ps[0], W, rgb ? H : 2 * H, kGreen);
            static const Component kYcc[3] = {Component::Y, Component::Cb, Component::Cr};
            static const Component kRgb[3] = {Component::R, Component::G, Component::B};
            drawOverlayWaveform(src, m_pool, rgb ? kRgb : kYcc, 3, &ps[0]);
        } else if (rgb) {
            // Parade: red on the left; stacked: red on top (the last plane).
            auto &ps = planes(3);
            const bool parade = f & DF_PARADE;
            for (int i = 0; i < 3; ++i)
                intensity(ps[size_t(i)], W, H, kWhite);
            Plane *o[3] = {&ps[parade ? 0 : 2], &ps[1], &ps[parade ? 2 : 0]};
            o[0]->colour = kRed;
            o[1]->colour = kGreen;
            o[2]->colour = kBlue;
            drawRgbWaveforms(src, m_pool, o);
        } else {
            // Planes 1 and 2 are half as wide. Parade: Y left; stacked: Y on top.
            auto &ps = planes(3);
            const bool parade = f & DF_PARADE;
            intensity(ps[0], W, H, kGreen);
            intensity(ps[1], W / 2, H, kGreen);
            intensity(ps[2], W / 2, H, kGreen);
            drawWaveform(src, m_pool, parade ? Component::Y : Component::Cr, &ps[0]);
            drawWaveform(src, m_pool, Component::Cb, &ps[1]);
            drawWaveform(src, m_pool, parade ? Component::Cr : Component::Y, &ps[2]);
        }
        break;
    }
    case DT_CHANNEL_PLOT:
    case DT_YC_PEAK:
    case DT_LUMA_PEAK: {
        const bool twoPlanes = l.type == DT_CHANNEL_PLOT && !(f & DF_ONLY_LUMA);
        auto &ps = planes(twoPlanes ? 2 : 1);
        const int h = l.type == DT_YC_PEAK ? 2 * H : H;
        intensity(ps[0], W, h, kGreen);
        drawWaveform(src, m_pool, Component::Y, &ps[0]);
        if (twoPlanes) {
            static const Component kRgb[3] = {Component::R, Component::G, Component::B};
            intensity(ps[1], W, H, kWhite);
            drawOverlayWaveform(src, m_pool, kRgb, 3, &ps[1]);
        }
        break;
    }
    case DT_HISTOGRAM: {
        HistogramCounts counts;
        const int mode = (f & DF_RGB_HISTOGRAM) ? 1 : (f & DF_HSV) ? 2 : 0;
        histogramCounts(src, m_pool, m_scratch, mode, &counts);
        auto &ps = planes(1);
        drawHistogram(counts, (f & DF_ONLY_LUMA) ? 1 : 3, l.rectR - l.rectL, l.rectB - l.rectT, mode, &ps[0]);
        break;
    }
    case DT_CHROMATICITY: {
        auto &ps = planes(1);
        drawChromaticity(src, m_pool, m_scratch, &ps[0]);
        break;
    }
    case DT_BAR_GAMUT: {
        double share[3];
        gamutShares(src, m_pool, m_scratch, share);
        auto &ps = planes(1);
        intensity(ps[0], W, H, kWhite);
        drawGamut(share, &ps[0]);
        break;
    }
    default: {
        auto &ps = planes(1);
        if (isAudioMeter(l.type)) {
            drawAudioMeters(l, &ps[0]);
        } else if (isAudioScope(l.type)) {
            drawAudioScope(l, &ps[0]);
        } else {
            PageFacts facts;
            facts.signal = tick.signal;
            facts.frameNumber = frame.number;
            facts.timecode = frame.timecode;
            facts.packets = frame.anc.size();
            facts.picture = src.frame;
            facts.sync = m_avsync.reading(panel);
            drawPage(l, facts, &ps[0]);
        }
        break;
    }
    }
}

} // namespace felmar
