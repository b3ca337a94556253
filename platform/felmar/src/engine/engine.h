// The board's scope engine: a worker thread that takes each new input
// frame (events, audio levels and loudness run there on every frame) and
// applies the freeze. A panel's images (and the single view's picture) are
// computed on a pool of threads, at most once per published frame and once
// per request, for the panels that ask for them: a panel being drawn (its
// refresh tick polls each frame) gets each frame's image before the frame
// is announced, and a paint that finds only an older image of the same
// settings takes it and has the newest computed by the worker; only a
// first request, a grab or a new setting computes on the caller's thread.
// A panel nobody draws costs nothing.
#pragma once

#include "engine/monitormodes.h"
#include "engine/avsyncpanels.h"
#include "engine/boardfacts.h"
#include "engine/plane.h"
#include "engine/scopes.h"
#include "engine/structures.h"
#include "engine/videoscope.h"
#include "engine/threadpool.h"
#include "input/input.h"
#include "spares.h"
#include "video/colour.h"

#include <zedarezadu_sim.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace felmar {

constexpr int kPanels = 6;
static_assert(kPanels == kSyncPanels);
constexpr int kMainView = -1;

// What a panel's image was made for: a fill hands a panel only an image
// made for what its record asks now (a type changed while the engine was
// busy leaves the old type's image held until the new one is computed).
// A picture is made for the picture family alone: any picture panel shows
// it, scaled into its frame.
struct ImageFor {
    int32_t type = DT_PICTURE_VIEW;
    uint32_t flags = 0;
    int width = 0, height = 0;
    bool operator==(const ImageFor &o) const
    {
        return type == o.type && flags == o.flags && width == o.width && height == o.height;
    }
};

struct PanelImage {
    Layout layout;
    std::vector<Plane> planes;
    ImageFor madeFor;
};
using PanelImagePtr = std::shared_ptr<const PanelImage>;

// The input clock as the worker sees it at one moment.
struct Tick {
    bool signal = false;
    uint32_t frame = 0;
    uint32_t frameTimeMs = 0;
    int32_t timecode = -1;
    VIDSIGNALRASTER raster{};
    std::shared_ptr<const BoardFacts> board; // what the pages show of the board's answers
};

struct PanelRecord {
    int32_t type = DT_PICTURE_VIEW;
    uint32_t flags = DF_SENT;
    int32_t intensity = 50;
    int width = 0, height = 0;
    int zoomMilli = 1000; // a picture panel's zoom: its picture is made that much larger
    bool used = false;
    bool frozen = false;
    AvSyncProbe sync; // the A/V sync display's probe, distance and clock
};

struct EngineSettings {
    PanelRecord panels[kPanels];
    bool mainWanted = false;
    bool regionSet = false;
    int regionL = 0, regionR = 0, regionT = 0, regionB = 0;
    ColourSettings colour;
    MonitorSettings monitor;
    int32_t freezeType = 0;
    HsTables hs;
};

class Engine {
public:
    explicit Engine(std::function<Tick()> clock, unsigned threads = 0);
    ~Engine();

    // Settings: each change is picked up with the next frame. Only the
    // panels whose image it alters are computed again for the current
    // frame; the others keep theirs.
    template <typename F> void change(F &&f)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const EngineSettings before = m_settings;
            f(m_settings);
            noteChange(before);
        }
        m_wake.notify_all();
    }
    EngineSettings settings();

    Input &input() { return m_input; }

    // The last completed frame: its time (0 before the first), the frame
    // and an image of a panel (kMainView: the single view's picture): the
    // one computed ahead for this request, else the last published frame's,
    // computed on the caller's thread unless it already was; a frozen panel
    // keeps the image it had.
    bool frameTime(uint32_t *ms);
    InputFrame currentFrame();
    // A later plane of a paint (laterPlane) takes the image its first
    // plane took. A paint (the fill) never computes while an image made with
    // the current settings is held: it takes that one and has the newest
    // computed ahead. A paint gets no image (null) while the one held was
    // made for another type, option word or size than the panel's record
    // asks now: the panel then shows an empty trace until the new one comes.
    PanelImagePtr image(int panel, uint64_t *serial = nullptr, bool laterPlane = false, bool paint = false);
    // How many panel images were computed since loading (tests).
    uint64_t computedImages();
    // Names the panel's newest image (image() names the one it returns,
    // which may be one computed ahead for an earlier frame): the same
    // number again means the same image (a still source, no setting
    // changed), so a panel showing it need not take it again. 0 for a bad
    // panel.
    uint64_t imageSerial(int panel);

    // Back to the state after loading (the input to the store's choice).
    void reset();
    // Waits until the frame of the clock's current moment and the current
    // settings are complete (tests and tools on an injected clock).
    void settle();
    void wake() { m_wake.notify_all(); }

private:
    void noteChange(const EngineSettings &before);
    PanelImagePtr handOver(int panel, uint64_t *serial, bool laterPlane, bool paint);
    bool madeForRecord(int panel, const PanelImage &image) const;
    void run();
    void measureAvSync(const InputFrame &frame, const EngineSettings &s, const Tick &tick);
    FramePtr applyFreeze(const FramePtr &live, int32_t freezeType);
    PanelImagePtr computed(int panel, uint64_t *since = nullptr);
    void markPending();
    void prefetch();
    bool servesHeld(int slot) const;
    bool needsCompute(int panel) const;
    ScopeSource sourceOf(const Frame &f, const EngineSettings &s);
    PanelImagePtr pictureFor(const ScopeSource &src, uint64_t published, bool signal, const PanelRecord &rec);
    void computePanel(int panel, const PanelRecord &rec, const ScopeSource &frameSrc, const Tick &tick, const InputFrame &frame,
                      PanelImage *out);

    std::function<Tick()> m_clock;
    Input m_input;
    ThreadPool m_pool;
    ScopeScratch m_scratch;

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    // Requests (image) waiting for or computing an image come before the
    // images computed ahead: the worker waits while any is pending, so a
    // request waits behind one panel's compute at most.
    int m_requests = 0;
    std::condition_variable m_requestsDone;
    EngineSettings m_settings;
    uint64_t m_version = 1;
    bool m_stop = false;

    // Published results (under m_mutex). A published frame is what the
    // images are computed from; m_published counts them.
    bool m_haveFrame = false;
    uint64_t m_published = 0;
    InputFrame m_publishedFrame;
    EngineSettings m_publishedSettings;
    Tick m_publishedTick;
    uint64_t m_imageOf[kPanels + 1] = {};  // the published frame of each image
    uint64_t m_frames = 1;                 // published frames of a new picture
    uint64_t m_askedFor[kPanels + 1] = {}; // the new-picture frame of each slot's last request
    bool m_ahead[kPanels + 1] = {};        // an image computed ahead, not yet taken
    PanelImagePtr m_handed[kPanels + 1];   // the image last handed to a fill, and its name
    bool m_pending[kPanels + 1] = {};      // to be computed ahead for the published frame
    uint64_t m_imageVersion[kPanels + 1] = {}; // the slot's settings its image was computed with
    uint64_t m_handedSerial[kPanels + 1] = {};
    // Per slot: bumped by a change that alters the slot's image, and its
    // value when the published frame was taken.
    uint64_t m_slotVersion[kPanels + 1] = {};
    uint64_t m_publishedSlotVersion[kPanels + 1] = {};
    // Per slot: the published frame since which the slot's image has been
    // the same (a still picture keeps the images that depend only on the
    // picture and the settings), and that number for the image held.
    uint64_t m_sameSince[kPanels + 1] = {};
    uint64_t m_imageSince[kPanels + 1] = {};
    uint64_t m_computed = 0;
    uint32_t m_frameTimeMs = 0;
    uint32_t m_doneFrame = 0;
    uint64_t m_doneVersion = 0;
    uint64_t m_resets = 0, m_doneResets = 0;
    InputFrame m_current;
    PanelImagePtr m_images[kPanels + 1]; // slot 0 is the single view

    // Computing (one at a time, under m_computeMutex): the pool, the
    // scratch counters and the images kept for reuse.
    std::mutex m_computeMutex;
    Spares<PanelImage, 1> m_spare[kPanels + 1];
    // The pictures before: the picture panels hold the one before the
    // newest until they take the newest.
    Spares<PanelImage, 3> m_pictureSpares;
    PanelImagePtr m_picture;
    uint64_t m_pictureOf = 0;
    std::vector<uint16_t> m_beamScratch;
    PanelKernel m_kernels[kPanels]; // each panel's video scope

    // Worker-only state.
    FramePtr m_frozen;
    int32_t m_frozenType = 0;
    uint64_t m_lastContent = 0;
    AvSyncPanels m_avsync;

    std::thread m_thread;
};

} // namespace felmar
