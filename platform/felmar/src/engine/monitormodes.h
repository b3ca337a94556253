// The picture monitor's display modes: the mode and parameters the
// program sends as one MCV_MONITOR_MODE command, and the picture each mode
// makes of a frame. Every mode keeps its own parameters, so a command that
// carries the mode alone (a key command) shows it with the values last
// sent for it, or the settings dialog's defaults before that.
#pragma once

#include "engine/scopes.h"

#include <drawflags.h>
#include <mcvalues.h>
#include <mediacmd.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace felmar {

// The key or overlay still a key mode names, read once per path and raster
// when a picture first needs it; a file that cannot be read or is not a
// picture of the raster gives one log line and no still.
class KeyFile {
public:
    explicit KeyFile(std::string path) : m_path(std::move(path)) {}
    const std::string &path() const { return m_path; }
    FramePtr at(int width, int height) const;

private:
    std::string m_path;
    mutable std::mutex m_mutex;
    mutable int m_width = 0, m_height = 0;
    mutable bool m_tried = false;
    mutable FramePtr m_frame;
};

// Milli values are thousandths of the dialog's number, percents hundredths
// of a percent, colours 0xAARRGGBB; the defaults are the dialog's.
struct MonitorSettings {
    int32_t mode = 0;
    int32_t zebraLuma = 1070, zebraChroma = 970;
    int32_t clipHigh = 820, clipLow = 62;
    uint32_t clipColour = 0xFF000000u | MDM_START_CLIP_COLOUR;
    uint32_t focusColour = 0xFF000000u | MDM_START_FOCUS_COLOUR;
    int32_t brightness = 1000, contrast = 1000, saturation = 1000, warmth = 0, gamma = 500;
    int32_t interlaced = 0;
    // 1 flip (upside down), 2 flop (mirrored); the mode sent alone mirrors
    // (unturned it would show the plain picture), as the dialog's key does.
    int32_t flipFlop = 2;
    int32_t opacity = 500;
    int32_t keyHigh = 820, keyLow = 62, smoothing = 500;
    uint32_t keyColour = 0xFF000000u | MDM_START_KEY_COLOUR;
    int32_t hueDiff = 500, satDiff = 500, lightness = 500;
    uint32_t despillColour = 0xFF000000u | MDM_START_KEY_COLOUR;
    int32_t keyType = 0; // 0 basic, 1 primatte, 2 ultimatte, 3 mask
    int32_t intensity = 500;
    uint32_t neutralColour = 0xFF000000u | MDM_START_KEY_COLOUR;
    // Every command from the settings dialog carries these two switches.
    // Full Range off shows a mode's picture at legal levels (16-235);
    // Invert swaps what a key or overlay mode keeps and what it lets through.
    bool fullRange = true, invert = false;
    std::shared_ptr<const KeyFile> keyFile; // null: no file named
};

// Takes an MCV_MONITOR_MODE set into `m`: the mode, and the words the mode
// carries that its validMask marks and that lie in their range (others
// keep their value). `textBytes` is how much of the text the block holds.
void takeMonitorCommand(const MEDIACMD &cmd, uint32_t textBytes, MonitorSettings *m);

// The picture of a monitor mode into a BGRA plane already sized: the
// frame's size, or smaller for a panel that shows the picture shrunk (the
// mode's picture shrunk with it, its marks drawn at the plane's size).
// False when the mode shows the plain picture: mode off or unknown, or a
// key file that cannot be used.
bool drawMonitorPicture(const ScopeSource &src, const MonitorSettings &m, ThreadPool &pool, Plane *out);

} // namespace felmar
