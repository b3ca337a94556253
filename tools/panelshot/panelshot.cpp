// panelshot panel: one GL scope panel of an exact size on the simulated
// board's channel, with the overlays asked for, photographed from its own
// framebuffer after two painted frames.
#include "options.h"
#include "shots.h"

#include "GLVideo.h"
#include "boardgateway.h"
#include "channelrecords.h"
#include "panelsurface.h"
#include "vidsignal.h"

#include <drawflags.h>
#include <felmar.h>
#include <mcblock.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

namespace {

constexpr int kWaitMs = 60000;
constexpr uint32_t kRegionMask = MCMD_MASK_VALUES | MCMD_VALID_INDEX;

int fail(const QString &message)
{
    std::fprintf(stderr, "panelshot panel: %s\n", qPrintable(message));
    return 2;
}

// Runs the event loop until the panel has painted count more frames and
// `ready` holds.
bool waitFrames(GLVideo &panel, int count, const std::function<bool()> &ready = [] { return true; })
{
    int painted = 0;
    const auto c = QObject::connect(panel.surface(), &PanelSurface::frameSwapped, [&] { ++painted; });
    QElapsedTimer clock;
    clock.start();
    while (!(painted >= count && ready()) && clock.elapsed() < kWaitMs) {
        if (!ready())
            painted = 0;
        panel.update();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    QObject::disconnect(c);
    return painted >= count && ready();
}

// The time of the board's newest input frame (-1 for none).
int32_t boardFrameTime()
{
    MEDIACMD cmd = mediaCmdGet(MCV_FRAME_TIME, MCMD_MASK_VALUE);
    return avSetMode(&g_dChanInt, &cmd) > 0 ? cmd.value : -1;
}

void mouse(GLVideo &panel, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), panel.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&panel, &event);
}

bool setBlock(MEDIACMD *cmd)
{
    return avSetMode(&g_dChanInt, cmd) > 0;
}

// Every way out once the board is open, success or failure: the channel
// closes and the process leaves without running the static destructors,
// since the simulated board's engine thread may still be computing while
// they tear its state down (a crash at exit, seen now and then).
[[noreturn]] void leave(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    if (g_dChanInt)
        avClose(&g_dChanInt);
    std::_Exit(code);
}

} // namespace

int panelShot(const QStringList &args)
{
    Options o;
    QString error;
    if (!o.parse(args, {"size", "type", "flags", "still", "safe", "region", "select"}, &error))
        return fail(error);
    int w = 0, h = 0;
    long long type = 0, flags = 0;
    if (!o.has("size") || o.positional().size() != 1)
        return fail("needs --size and one OUT.png");
    if (!o.size("size", &w, &h, &error) || !o.number("type", &type, &error) || !o.number("flags", &flags, &error))
        return fail(error);
    if (flags < -0x80000000LL || flags > 0xFFFFFFFFLL)
        return fail("--flags out of range");
    std::vector<long long> region, select;
    if ((o.has("region") && !o.numbers("region", 4, &region, &error)) ||
        (o.has("select") && !o.numbers("select", 4, &select, &error)))
        return fail(error);
    for (long long v : region)
        if (v < -0x7FFFFFFFLL || v > 0x7FFFFFFFLL)
            return fail("--region out of range");
    for (long long v : select)
        if (v < -100000 || v > 100000)
            return fail("--select points beyond 100000 pixels");
    const QStringList safe = o.has("safe") ? o.text("safe").split(',') : QStringList();
    for (const QString &s : safe)
        if (!QStringList{"action", "title", "graphic", "frame", "region"}.contains(s))
            return fail("--safe knows action, title, graphic, frame, region: " + s);

    g_dChanInt = avOpen(1, 0xFF, 0x700, nullptr, 0, 0, 0);
    if (!g_dChanInt)
        leave(fail("the board did not open"));
    HKXVIDEO vid;
    std::memset(&vid, 0, sizeof vid);
    if (avGetInfo(&g_dChanInt, g_dwVidChan, AV_INFO_VIDEO, &vid) != 0)
        leave(fail("the board reports no video"));
    const uint32_t vw = uint32_t(vid.width), vh = uint32_t(vid.height < 0 ? -vid.height : vid.height);
    g_activeRegion = QRect(0, 0, int(vw), int(vh));

    if (o.has("region")) {
        MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_ACTIVE_REGION, kRegionMask);
        cmd.extra2 = int32_t(region[0]);
        cmd.extra3 = int32_t(region[1]);
        cmd.value2 = int32_t(region[2]);
        cmd.value3 = int32_t(region[3]);
        setBlock(&cmd);
    }
    if (o.has("type")) {
        board::PanelRecord record;
        record.type = uint32_t(type);
        record.flags = uint32_t(flags);
        record.intensity = 50;
        record.size = board::packPair(w, h);
        MEDIACMD cmd = board::panelRecordBlock(record);
        setBlock(&cmd);
    }

    {
        GLVideo panel(0, nullptr);
        panel.setFixedSize(w, h);
        panel.SetVideoSize(vw, vh);
        panel.SetVideoRateScale(uint32_t(vid.rate), uint32_t(vid.scale));
        panel.setActionSafe(safe.contains("action"));
        panel.setTitleSafe(safe.contains("title"));
        panel.setGraphicSafe(safe.contains("graphic"));
        panel.setPictureFrame(safe.contains("frame"));
        panel.setActiveRegion(safe.contains("region"));
        panel.show();
        panel.setChannel(reinterpret_cast<void *>(uintptr_t(g_dChanInt)));
        // A failure stops the panel before the channel closes under it.
        const auto failPanel = [&panel](const QString &message) {
            const int code = fail(message);
            panel.closing();
            leave(code);
        };
        // The board starts its input with the first frame, which drops a
        // still loaded before: load it once the panel shows pictures. With
        // a still, the panel first shows the board's image of the input
        // before it: the still shows once it shows another.
        std::optional<uint32_t> earlier;
        if (!waitFrames(panel, 2, [&] { return !o.has("still") || (earlier = panel.shownBoardImage()); }))
            failPanel("the panel painted no frame");
        const int32_t before = boardFrameTime();
        if (o.has("still")) {
            MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_FRAME_FILE, MCMD_MASK_VALUE_TEXT);
            const QByteArray path = o.text("still").toLocal8Bit();
            if (size_t(path.size()) >= sizeof cmd.text)
                failPanel("--still path too long");
            std::memcpy(cmd.text, path.constData(), size_t(path.size()));
            if (!setBlock(&cmd))
                failPanel("the board did not load " + o.text("still"));
        }
        if (!select.empty()) {
            panel.setModeSelection(true);
            const QPoint a{int(select[0]), int(select[1])}, b{int(select[2]), int(select[3])};
            mouse(panel, QEvent::MouseButtonPress, a, Qt::LeftButton);
            mouse(panel, QEvent::MouseMove, b, Qt::LeftButton);
            mouse(panel, QEvent::MouseButtonRelease, b, Qt::NoButton);
        }
        // A still shows from the board's next input frame on, and a busy
        // engine may hand the panel its image of the input before for a
        // frame or more: two frames painted after the board's frame time
        // has moved past the load, once the panel shows an image of the
        // board's other than the one before.
        const auto stillShown = [&] {
            if (!o.has("still"))
                return true;
            const std::optional<uint32_t> shown = panel.shownBoardImage();
            return boardFrameTime() != before && shown && shown != earlier;
        };
        if (!waitFrames(panel, 2, stillShown))
            failPanel("the panel did not show the still");
        const QImage shot = panel.grabFramebuffer();
        if (shot.isNull() || !shot.save(o.positional().first(), "PNG"))
            failPanel("cannot write " + o.positional().first());
        panel.closing();
    }
    MEDIACMD cmd = mediaCmdGet(MCV_ACTIVE_REGION, kRegionMask);
    setBlock(&cmd);
    std::printf("region %d %d %d %d\n", cmd.extra2, cmd.extra3, cmd.value2, cmd.value3);
    leave(0);
}
