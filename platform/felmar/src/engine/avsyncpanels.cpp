/*
 * Measures, per panel, how far sound and picture are apart. Each call to frame() reduces the
 * picture to one brightness at the panel's probe and hands it, then the frame's sound, to that
 * panel's detector. The corrected result is stored for reading() to copy out. The last frame
 * number, shared by the panels, tells a repeated frame from a following one.
 */
#include "avsyncpanels.h"

#include <algorithm>

namespace felmar {
namespace {

constexpr int kProbeHalf = 4; // the probe averages 9 x 9 pixels
constexpr double kBlackCode = 64, kWhiteCode = 940;

double probeLuma(const Frame &f, int x, int y)
{
    double sum = 0;
    int count = 0;
    for (int r = std::max(0, y - kProbeHalf); r <= std::min(f.height - 1, y + kProbeHalf); ++r)
        for (int c = std::max(0, x - kProbeHalf); c <= std::min(f.width - 1, x + kProbeHalf); ++c, ++count)
            sum += f.row(r)[c];
    // A window wholly outside the picture has no samples and reads as black. Code 502 gives (502 -
    // 64) / 876 = 0.5.
    const double code = count ? sum / count : kBlackCode;
    return std::clamp((code - kBlackCode) / (kWhiteCode - kBlackCode), 0.0, 1.0);
}

} // namespace

void probePixel(const AvSyncOptions &o, const AvSyncProbe &probe, int w, int h, int *x, int *y)
{
    // Percentages scale to the last pixel, so 100 stays inside: at width 1920, 50 gives 959 and
    // 100 gives 1919.
    if (o.absolute) {
        *x = std::clamp(probe.x, 0, std::max(0, w - 1));
        *y = std::clamp(probe.y, 0, std::max(0, h - 1));
    } else {
        *x = int(int64_t(std::clamp(probe.x, 0, 100)) * std::max(0, w - 1) / 100);
        *y = int(int64_t(std::clamp(probe.y, 0, 100)) * std::max(0, h - 1) / 100);
    }
}

void AvSyncPanels::frame(const InputFrame &input, const VIDSIGNALRASTER &raster, const Panel panels[kSyncPanels])
{
    if (raster.rate == 0 || raster.scale == 0)
        return;
    const Frame *picture = input.picture.get();
    const uint32_t n = input.number;
    // A settings change within a frame shows the frame again: it is
    // measured once, but the options follow at once.
    const bool again = m_haveFrame && n == m_lastFrame;
    // Unsigned arithmetic lets frame 0 follow the highest number.
    const bool follows = m_haveFrame && n == m_lastFrame + 1;
    // The sound the input pushed with this frame (and the frames it caught up).
    const FrameSound *sound = again ? nullptr : input.sound.get();
    const size_t count = sound ? std::min(sound->left.size(), sound->right.size()) : 0;
    for (int p = 0; p < kSyncPanels; ++p) {
        State &st = m_panels[p];
        if (!panels[p].shown || !picture) {
            // Starting afresh keeps a panel shown again from continuing an old measurement.
            if (st.active)
                st = State{};
            continue;
        }
        AvSyncReading &r = st.reading;
        r.options = avSyncOptions(panels[p].flags);
        r.probe = panels[p].probe;
        st.detector.configure(r.options.pattern, r.options.tone);
        probePixel(r.options, r.probe, picture->width, picture->height, &r.probeX, &r.probeY);
        // A panel first shown on a repeated frame still takes its picture, but without sound.
        if (!again || !st.active) {
            // Seconds: frame 30 at 30000/1001 starts at 1.001.
            const double start = double(n) * raster.scale / raster.rate;
            st.detector.video(start, probeLuma(*picture, r.probeX, r.probeY), follows && st.active);
            if (count)
                st.detector.audio(sound->left.data(), sound->right.data(), count, sound->first);
        }
        // Set after video(), which needs the previous value.
        st.active = true;
        r.distanceMetres = captureMetres(r.options, r.probe.distanceWhole, r.probe.distanceHundredths);
        r.measured = r.options.pattern != audio::SyncPattern::NotRecognised && st.detector.measured();
        r.offsetMs = audio::correctedOffsetMs(st.detector.offsetMs(), r.distanceMetres);
    }
    m_haveFrame = true;
    m_lastFrame = n;
}

AvSyncReading AvSyncPanels::reading(int panel) const
{
    return panel >= 0 && panel < kSyncPanels ? m_panels[panel].reading : AvSyncReading{};
}

} // namespace felmar
