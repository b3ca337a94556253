// The values the scope engine answers: the draw state and scope structure
// of a panel, texture fills, frame grabs and stills, the board-select
// list and the frame time. All run under the state's lock; a fill may
// compute its panel's image (or wait while the engine's worker computes it).
#include "engine/beam.h"
#include "engine/engine.h"
#include "fill.h"
#include "input/stillfile.h"
#include "simstate.h"

#include <drawflags.h>
#include <zivereraz.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace felmar {
namespace {

constexpr int32_t kPixelR16 = 0x1403, kPixelBytes = 0x1401;
// In a frame grab the path starts here in the text block; the bytes before it begin with the
// format tag answerFrameFile() compares.
constexpr size_t kGrabPathOffset = 9;

bool validPanel(int32_t panel)
{
    return panel >= 0 && panel < kPanels;
}

// Marks the panel used and takes a panel size the caller reports.
void notePanel(int32_t panel, int32_t width, int32_t height)
{
    if (!validPanel(panel))
        return;
    // Compared on a copy first, so the repeated requests of a panel already known at this size
    // cause no settings change.
    const PanelRecord rec = engine().settings().panels[panel];
    // A size outside 1 to 16384 in either direction counts as not reported: the panel is still
    // marked used, but keeps its recorded size. answerFill() passes -1 for both for that reason.
    const bool sized = width > 0 && height > 0 && width <= 16384 && height <= 16384;
    if (rec.used && (!sized || (rec.width == width && rec.height == height)))
        return;
    engine().change([&](EngineSettings &s) {
        s.panels[panel].used = true;
        if (sized) {
            s.panels[panel].width = width;
            s.panels[panel].height = height;
        }
    });
}

constexpr int32_t kFillZoomed = 0x1001;

// A picture panel's zoom (thousandths, as its fill sends it): the board
// makes its picture that much larger, so a zoomed picture keeps its detail.
void noteZoom(int32_t panel, int32_t zoomMilli)
{
    constexpr int32_t kMaxZoomMilli = 100000;
    if (!validPanel(panel))
        return;
    // A value out of range falls back to no zoom instead of the nearest limit: 2500 means 2.5
    // times, while 500 and 200000 both become 1000.
    if (zoomMilli < 1000 || zoomMilli > kMaxZoomMilli)
        zoomMilli = 1000;
    const PanelRecord rec = engine().settings().panels[panel];
    if (!isPicture(rec.type) || rec.zoomMilli == zoomMilli)
        return;
    engine().change([&](EngineSettings &s) { s.panels[panel].zoomMilli = zoomMilli; });
}

// A text of the block up to its NUL within `capacity` bytes from `offset`.
bool textAt(const MEDIACMD *cmd, uint32_t capacity, size_t offset, std::string *out)
{
    // Checked first because the remaining length is an unsigned difference, which would wrap for
    // an offset past the capacity.
    if (offset >= capacity)
        return false;
    const void *end = std::memchr(cmd->text + offset, '\0', capacity - offset);
    if (!end)
        return false;
    // The NUL was found within the capacity, so the copy ends inside the block. On failure the
    // output is left alone.
    out->assign(cmd->text + offset);
    return true;
}

int32_t brightnessOf(State &s, int32_t panel)
{
    // A value stored for the panel itself wins over the one stored under -1, which serves every
    // panel; with neither, the answer is 50.
    const auto it = s.stored.find({MCV_PANEL_QUALITY, panel});
    const auto all = s.stored.find({MCV_PANEL_QUALITY, -1});
    if (it != s.stored.end())
        return it->second.value2;
    if (all != s.stored.end())
        return all->second.value2;
    return 50;
}

} // namespace

// Carries a set command over into the engine's settings. Commands that name a panel do nothing
// when the index is out of range, and value ids not listed here leave the engine as it is.
void engineFollowsSet(const MEDIACMD &cmd, uint32_t textCapacity)
{
    switch (cmd.valueId) {
    case MCV_AVSYNC_POS:
        if (validPanel(cmd.index))
            engine().change([&](EngineSettings &s) {
                s.panels[cmd.index].sync.x = cmd.value2;
                s.panels[cmd.index].sync.y = cmd.value3;
            });
        break;
    case MCV_AVSYNC_DISTANCE:
        if (validPanel(cmd.index))
            engine().change([&](EngineSettings &s) {
                // The distance comes in two whole numbers: 12 and 34 stand for 12.34.
                s.panels[cmd.index].sync.distanceWhole = uint32_t(cmd.value2);
                s.panels[cmd.index].sync.distanceHundredths = uint32_t(cmd.value3);
            });
        break;
    case MCV_AVSYNC_CLOCK: {
        std::string host;
        if (validPanel(cmd.index) && textAt(&cmd, textCapacity, 0, &host))
            engine().change([&](EngineSettings &s) { s.panels[cmd.index].sync.clockHost = host; });
        break;
    }
    case MCV_DRAW_RECORD:
        if (!validPanel(cmd.index))
            return;
        engine().change([&](EngineSettings &s) {
            PanelRecord &p = s.panels[cmd.index];
            p.used = true;
            p.type = cmd.value;
            p.flags = uint32_t(cmd.value2);
            // Zero or a negative intensity leaves the recorded one in place.
            if (cmd.value3 > 0)
                p.intensity = cmd.value3;
            // Width sits in the upper 16 bits and height in the lower: 0x07800438 is 1920 by 1080.
            // An extra3 of -1 means no size was sent and must be tested for, since it would unpack
            // as 65535 by 65535.
            const int32_t w = cmd.extra3 >> 16 & 0xFFFF, h = cmd.extra3 & 0xFFFF;
            if (cmd.extra3 != -1 && w > 0 && h > 0) {
                p.width = w;
                p.height = h;
            }
        });
        break;
    case MCV_FREEZE:
        if (validPanel(cmd.index))
            engine().change([&](EngineSettings &s) { s.panels[cmd.index].frozen = cmd.value != 0; });
        break;
    case MCV_FREEZE_MODE:
        // For these two modes the loaded still is dropped before the new freeze type is set.
        if (cmd.value2 == 0 || cmd.value2 == 8)
            engine().input().dropStill();
        engine().change([&](EngineSettings &s) { s.freezeType = cmd.value2; });
        break;
    case MCV_COLOR_SPACE:
        engine().change([&](EngineSettings &s) {
            s.colour.space = cmd.value;
            // A transfer of -1 was not given and is taken as SDR.
            s.colour.transfer = cmd.value2 == -1 ? kTransferSdr : cmd.value2;
        });
        break;
    case MCV_HS_FILE: {
        // The H/S scope's files are read and written here, outside the
        // engine's lock; only the resulting tables go into the settings.
        const std::string path(cmd.text, strnlen(cmd.text, sizeof cmd.text));
        HsTables tables = engine().settings().hs;
        // Held in a local so that the picture stays alive while the command works on its bare
        // pointer.
        const InputFrame current = engine().currentFrame();
        if (applyHsCommand(cmd.value, path, current.picture.get(), &tables))
            engine().change([&](EngineSettings &s) { s.hs = tables; });
        break;
    }
    default:
        break;
    }
}

void followMonitorCommand(const MEDIACMD &cmd, uint32_t capacity)
{
    // The command is applied to a copy of the monitor settings, and the whole result is then put
    // back in one change.
    MonitorSettings m = engine().settings().monitor;
    takeMonitorCommand(cmd, capacity, &m);
    engine().change([&](EngineSettings &s) { s.monitor = std::move(m); });
}

// Answers a panel's type, flags, brightness and pixel format, and its scope structure when text is
// asked for. On entry value is the panel and value2 and value3 its size; value and value2 are
// overwritten by the answer, so the size has to be used before that.
int64_t answerDrawType(State &s, MEDIACMD *cmd, uint32_t capacity)
{
    const int32_t panel = cmd->value;
    const bool structureWanted = cmd->validMask & MCMD_VALID_TEXT;
    notePanel(panel, cmd->value2, cmd->value3);
    // A panel out of range is answered from a default record instead of being refused.
    const PanelRecord rec = validPanel(panel) ? engine().settings().panels[panel] : PanelRecord{};
    const VIDSIGNALRASTER raster = systemRaster(s);
    // Each side of the caller's size is used when positive, else the recorded one.
    const Layout layout = layoutFor(rec.type, rec.flags, cmd->value2 > 0 ? cmd->value2 : rec.width,
                                    cmd->value3 > 0 ? cmd->value3 : rec.height, int(raster.width),
                                    int(raster.height));
    // Known from the type alone: asking for the image would compute it.
    const bool r16 = hasIntensityPlanes(rec.type, rec.flags);
    cmd->value = rec.type;
    cmd->value2 = int32_t(rec.flags | DF_SENT);
    cmd->extra1 = brightnessOf(s, panel);
    cmd->extra2 = r16 ? kPixelR16 : kPixelBytes;
    cmd->validMask |= MCMD_VALID_VALUE | MCMD_VALID_VALUE2 | MCMD_VALID_EXTRA1;
    if (structureWanted) {
        const std::vector<uint8_t> bytes = buildStructure(layout, engine().settings().colour.space);
        // A structure longer than the block is cut to its capacity, and the size reported covers
        // the header plus the bytes really copied.
        const size_t n = std::min<size_t>(bytes.size(), capacity);
        if (n)
            std::memcpy(cmd->text, bytes.data(), n);
        cmd->size = uint32_t(MEDIACMD_HEAD_BYTES + n);
    }
    return cmd->size;
}

// Fills a texture with one plane of a panel's image, or of the main view when no panel is named.
// The panel record is brought up to date first, then the image is fetched, and the answer carries
// the image size, its serial and the texture.
int64_t answerFill(State &s, MEDIACMD *cmd)
{
    const bool forPanel = cmd->validMask & MCMD_VALID_VALUE3;
    const int32_t panel = forPanel ? cmd->value3 : kMainView;
    if (forPanel && !validPanel(panel)) {
        cmd->value = 0;
        return -1;
    }
    // Set on the first request for the main view and not again, which spares a settings change per
    // fill.
    if (panel == kMainView && !engine().settings().mainWanted)
        engine().change([](EngineSettings &e) { e.mainWanted = true; });
    notePanel(panel, -1, -1);
    // Must come before the image is fetched, so that the image can follow the zoom, and before
    // value2 is overwritten with the answer's width. A fill without the zoom marker puts the panel
    // back to 1000.
    if (forPanel)
        noteZoom(panel, cmd->value2 == kFillZoomed ? cmd->extra1 : 1000);
    uint64_t serial = 0;
    // A negative plane number means the first plane.
    const int32_t plane = cmd->extra2 < 0 ? 0 : cmd->extra2;
    // A panel fills its first plane, then the others of the same paint.
    const PanelImagePtr image = engine().image(panel, &serial, plane > 0, true);
    const VIDSIGNALRASTER raster = systemRaster(s);
    const uint32_t texture = uint32_t(cmd->value);
    bool filled = false;
    if (image) {
        cmd->value2 = image->layout.answerW;
        cmd->value3 = image->layout.answerH;
        // A plane the image does not have uploads nothing, and the answer then reports no texture
        // although the size is given.
        if (plane < int32_t(image->planes.size()))
            filled = uploadPlane(image->planes[size_t(plane)], texture);
        // Which image it was (as the frame-time request for the panel names
        // images): the panel asks again only for another one.
        if (filled)
            cmd->extra3 = int32_t(uint32_t(serial));
    } else {
        // Without an image the size is worked out from the panel's record, so the caller still
        // learns what dimensions to expect.
        const PanelRecord rec = validPanel(panel) ? engine().settings().panels[panel] : PanelRecord{};
        const Layout l = layoutFor(rec.type, rec.flags, rec.width, rec.height, int(raster.width), int(raster.height));
        cmd->value2 = l.answerW;
        cmd->value3 = l.answerH;
    }
    // Zero tells the caller that the texture was not filled.
    cmd->value = filled ? int32_t(texture) : 0;
    cmd->validMask |= MCMD_VALID_VALUE | MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3;
    return cmd->size;
}

// A set loads a still from the path at the start of the text; a get writes the current frame to
// the path that follows the format tag. Failures answer -1 in value as well as in the result.
int64_t answerFrameFile(State &s, MEDIACMD *cmd, uint32_t capacity)
{
    const VIDSIGNALRASTER raster = systemRaster(s);
    std::string path;
    if (cmd->command == MCMD_SET_VALUE) {
        if (!textAt(cmd, capacity, 0, &path)) {
            ErrOut("\nStill frame not loaded: the path has no end within the block");
            cmd->value = -1;
            return -1;
        }
        // The still is loaded for the raster of the system format, and the engine is woken only
        // once that has succeeded.
        if (!engine().input().loadStill(path, int(raster.width), int(raster.height))) {
            cmd->value = -1;
            return -1;
        }
        engine().wake();
        return cmd->size;
    }
    if (!textAt(cmd, capacity, kGrabPathOffset, &path) || capacity < 4) {
        ErrOut("\nFrame grab not written: the path has no end within the block");
        cmd->value = -1;
        return -1;
    }
    const bool v210 = std::memcmp(cmd->text, "v210", 4) == 0;
    // Four bytes are compared here too, so the tag's closing NUL has to match: "JPGX" is not taken
    // as this tag.
    const bool jpeg = std::memcmp(cmd->text, "JPG", 4) == 0;
    // The local frame keeps the picture alive while the file is written, even if the engine moves
    // on to another.
    const InputFrame frame = engine().currentFrame();
    // The v210 tag decides by itself. With neither tag, a value above 100 also selects v210 and
    // one up to 100 selects JPEG; with the JPG tag the file is JPEG whatever the value, which is
    // handed on to the writer.
    bool ok = false;
    if (!frame.picture)
        ErrOut("\nFrame grab not written (no frame yet): %s", path.c_str());
    else if (v210 || (!jpeg && cmd->value > 100))
        ok = writeV210(*frame.picture, path);
    else
        ok = writeJpeg(*frame.picture, path, cmd->value);
    if (!ok) {
        cmd->value = -1;
        return -1;
    }
    return cmd->size;
}

// A set selects the input device by number; a get lists the device names and the current device.
int64_t answerBoardSelect(State &, MEDIACMD *cmd, uint32_t capacity)
{
    if (cmd->command == MCMD_SET_VALUE) {
        if (!engine().input().selectDevice(cmd->value)) {
            cmd->value = -1;
            return -1;
        }
        engine().wake();
        return cmd->size;
    }
    const std::vector<std::string> devices = engine().input().devices();
    size_t used = 0;
    int32_t listed = 0;
    for (const std::string &name : devices) {
        // Names are packed back to back with their NULs and never cut: "abc" and "defgh" take 4
        // and 6 bytes and just fit a capacity of 10. The list stops at the first name that does
        // not fit, so a name's place in the text stays its place in the device list.
        if (used + name.size() + 1 > capacity)
            break;
        std::memcpy(cmd->text + used, name.c_str(), name.size() + 1);
        used += name.size() + 1;
        ++listed;
    }
    cmd->value = engine().input().currentDevice();
    cmd->value2 = 0;
    // This is the number of names in the text, which can be lower than the number of devices.
    cmd->value3 = listed;
    cmd->validMask |= MCMD_VALID_VALUE | MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3 | (listed ? MCMD_VALID_TEXT : 0);
    return cmd->size;
}

int64_t answerFrameTime(MEDIACMD *cmd)
{
    uint32_t ms = 0;
    // Answers -1 when the engine has no frame time to give.
    cmd->value = engine().frameTime(&ms) ? int32_t(ms) : -1;
    cmd->validMask |= MCMD_VALID_VALUE;
    // Asked for a panel (kMainView: the single view): its newest image, so
    // that a panel showing that image already draws nothing.
    if ((cmd->validMask & MCMD_VALID_VALUE3) && (cmd->value3 == kMainView || validPanel(cmd->value3))) {
        // Cut to the low 32 bits just as answerFill() cuts the serial it returns, so the two can
        // be compared directly.
        cmd->value2 = int32_t(uint32_t(engine().imageSerial(cmd->value3)));
        cmd->validMask |= MCMD_VALID_VALUE2;
    }
    return cmd->size;
}

} // namespace felmar
