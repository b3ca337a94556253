// QScopeView: the panels' quadrants, draw types and options, turned into
// the render state's draw records and the GL panels' switches.
#include "scopeview.h"

#include "GLVideo.h"
#include "GLVideoContainer.h"
#include "appglobals.h"
#include "boardgateway.h"
#include "framedataview.h"
#include "mediacmdblock.h"
#include "panelrules.h"
#include "renderthread.h"

#include <cstring>

namespace {

// All 32 bits set marks a query: both setDrawFlags overloads then return the flags they hold and
// change nothing, so this value can never be stored as flags through them.
constexpr unsigned kNoFlags = 0xFFFFFFFFu;

} // namespace

// Worked out afresh from the current display count and widget size, so a rectangle kept by a
// caller goes stale after a resize or setDisplayCount.
QRect QScopeView::quadRect(int column, int row) const
{
    return panel::viewQuadRect(column, row, m_displayCount, size());
}

// Takes the cell from the panel's draw record, so the record's column and row must be up to date
// before this is asked.
QRect QScopeView::quadRect(int p) const
{
    const PanelDrawRecord &r = m_render->record(p);
    return quadRect(r.column, r.row);
}

// Returns -2 while the hex data view is shown, -1 with fewer than two panels or no picture panel,
// and otherwise the lowest index whose record has its picture flag set. setDrawType sets that flag
// for DT_PICTURE_VIEW, not for DT_PICTURE.
int QScopeView::getPictureQuad() const
{
    if (!m_frameData->isHidden())
        return -2;
    if (m_displayCount < 2)
        return -1;
    for (int i = 0; i < RenderThread::kPanels; ++i)
        if (m_render->record(i).picture)
            return i;
    return -1;
}

// The count is held in three places: here for quadRect, in the render state and in the container.
// Change it through this method so that they stay in step.
void QScopeView::setDisplayCount(long count)
{
    m_displayCount = count;
    m_render->setDisplayCount(count);
    m_container->setVisibleQuads(int(count));
}

// Hides the hex data view and gives the container its panels back.
void QScopeView::hideFrameData()
{
    m_frameData->hide();
    m_container->setDataViewFlags(false);
    m_container->setVisibleQuads(m_container->savedQuads());
}

// Shows the hex data view above a single panel.
void QScopeView::showFrameDataInPanel()
{
    m_frameData->show();
    m_frameData->raise();
    m_container->setDataViewFlags(true);
    // The count must be saved before the next line asks for one panel, because hideFrameData
    // restores it. Callers check that the view is hidden first: a second call while it is shown
    // would save 1 and lose the real layout.
    m_container->setSavedQuads(m_container->visibleQuads());
    m_container->setVisibleQuads(1);
}

// Sends the render switch as a command; the draw type setters send 0 before a change and 1 after
// it. With withName, the extra flag is set and the application's name travels in the text field.
void QScopeView::sendRenderEnable(int value, bool withName)
{
    MEDIACMD cmd = mediaCmdSet(MCV_RENDER_ENABLE, value, MCMD_MASK_VALUE | (withName ? MCMD_VALID_EXTRA1 : 0));
    // Copies at most one byte less than the field holds, so a long name is cut and the last byte
    // stays as mediaCmdSet left it.
    if (withName)
        std::strncpy(cmd.text, g_szApplicationName, sizeof cmd.text - 1);
    SetMode(&cmd);
}

// Gives one panel its cell and type. Rendering is off while the record, the rectangle and the hex
// view change, and the last line turns it on again.
void QScopeView::setDrawType(int p, int column, int row, unsigned int type, bool reposition)
{
    // Leaves before rendering is switched off, so there is nothing to switch back on.
    if (type == DT_DATA && !m_frameData->isHidden())
        return;
    if (m_frozen)
        thaw();
    // From here on every path must reach the closing sendRenderEnable(1, true); an early return in
    // between would leave rendering off.
    sendRenderEnable(0, true);
    const QRect r = quadRect(p);
    PanelDrawRecord &record = m_render->record(p);
    record.picture = type == DT_PICTURE_VIEW;
    record.type = type;
    record.column = column;
    record.row = row;
    m_render->setKVDrawRect(p, r.left(), r.top(), r.width(), r.height(), false);
    if (reposition)
        delayedReposition();
    if (type == DT_PICTURE) {
        // When setCentered returns false, the container and the hex view stay as they are, but
        // rendering is still switched back on below.
        if (setCentered(true)) {
            if (m_container->isHidden())
                m_container->show();
            if (!m_frameData->isHidden()) {
                hideFrameData();
                delayedReposition();
            }
            update();
        }
    } else if (type == DT_DATA) {
        setCentered(false);
        if (!m_frameData->isHidden())
            hideFrameData();
        else
            showFrameDataInPanel();
        delayedReposition();
        update();
        m_render->setKVDraw(p, type);
        // In this overload only the hex data view resets offset and zoom; the other types keep
        // them, since they are shared by the whole view and not held per panel.
        m_pictureOffset = -1;
        m_zoom = 1.0;
    } else {
        // Only panel 0 takes the hex view down. Giving panel 2 a new type while the hex view is
        // shown updates the render state and leaves the view in front.
        if (!m_frameData->isHidden() && p == 0) {
            hideFrameData();
            delayedReposition();
            update();
        }
        m_render->setKVDraw(p, type);
    }
    sendRenderEnable(1, true);
}

void QScopeView::setDrawInfo(int p, int column, int row, unsigned int type, unsigned int flags,
                             unsigned int intensity, unsigned int quality, unsigned int gratBrightness,
                             bool reposition)
{
    // The whole record is filled before setDrawType runs, because that method gets its rectangle
    // from the record's column and row and so already works with the new cell.
    PanelDrawRecord &r = m_render->record(p);
    r.type = type;
    r.flags = flags;
    r.intensity = intensity;
    r.quality = quality;
    r.gratBrightness = gratBrightness;
    r.column = column;
    r.row = row;
    setDrawType(p, column, row, type, reposition);
}

// Sets the type of the view as a whole, without touching the panels' records here. Only DT_VECTOR
// switches rendering off around the change; the other types just make sure it is on before they
// start.
void QScopeView::setDrawType(unsigned int type)
{
    if (type == DT_DATA && !m_frameData->isHidden())
        return;
    if (m_frozen)
        thaw();
    if (type == DT_VECTOR) {
        sendRenderEnable(0, true);
        setCentered(false);
        if (!m_frameData->isHidden()) {
            hideFrameData();
            delayedReposition();
        }
        m_render->setKVDraw(type);
        sendRenderEnable(1, true);
    } else if (type == DT_PICTURE) {
        sendRenderEnable(1, true);
        if (setCentered(true)) {
            if (m_container->isHidden())
                m_container->show();
            if (!m_frameData->isHidden()) {
                hideFrameData();
                delayedReposition();
            }
            update();
        }
        // Returns ahead of the reset at the end, so switching to the picture keeps the current
        // offset and zoom, while the other types go back to -1 and 1.0.
        return;
    } else if (type == DT_DATA) {
        sendRenderEnable(1, true);
        setCentered(false);
        // The hex view was hidden when the check at the top let this type through, so the panel
        // count saved here is that of the normal layout.
        showFrameDataInPanel();
        delayedReposition();
        update();
        m_render->setKVDraw(type);
    } else {
        sendRenderEnable(1, true);
        setCentered(false);
        if (!m_frameData->isHidden()) {
            hideFrameData();
            delayedReposition();
            update();
        }
        m_render->setKVDraw(type);
    }
    m_pictureOffset = -1;
    m_zoom = 1.0;
}

// Without send, the flags only go into the record; with it, the render state is told too. The
// result is read from the record again, so it shows what the record holds after that call.
unsigned int QScopeView::setDrawFlags(int p, unsigned int flags, bool send)
{
    if (flags == kNoFlags)
        return m_render->record(p).flags;
    m_render->record(p).flags = flags;
    if (send)
        m_render->setKVDrawFlags(p, flags);
    return m_render->record(p).flags;
}

unsigned int QScopeView::setQuality(int p, unsigned int quality)
{
    return m_render->setQuality(p, quality);
}

unsigned int QScopeView::setIntensity(int p, unsigned int intensity)
{
    return m_render->setIntensity(p, intensity);
}

unsigned int QScopeView::setGratBrightness(int p, unsigned int brightness)
{
    return m_render->setGratBrightness(p, brightness);
}

// These three read the record directly, whereas getDrawFlags asks the render state.
unsigned int QScopeView::getQuality(int p) const { return m_render->record(p).quality; }
unsigned int QScopeView::getIntensity(int p) const { return m_render->record(p).intensity; }
unsigned int QScopeView::getGratBrightness(int p) const { return m_render->record(p).gratBrightness; }

unsigned int QScopeView::getDrawFlags(int p)
{
    return m_render->getKVDrawFlags(p);
}

// The flags of the whole view live in m_singleFlags, apart from the flags in the panels' records.
unsigned int QScopeView::setDrawFlags(unsigned int flags)
{
    if (flags == kNoFlags)
        return m_singleFlags;
    m_singleFlags = flags;
    m_render->setKVDrawFlags(flags);
    return m_singleFlags;
}

// The render state takes the three single values together, so the view keeps its own copy of each
// and sends the other two unchanged. The current type is then set again with the new values in
// place. The brightness and intensity setters work the same way.
unsigned int QScopeView::setQuality(unsigned int quality)
{
    m_singleQuality = quality;
    m_render->setSingleValues(m_singleIntensity, m_singleQuality, m_singleBrightness);
    m_render->setKVDraw(m_render->singleType());
    return quality;
}

unsigned int QScopeView::setGratBrightness(unsigned int brightness)
{
    m_singleBrightness = brightness;
    m_render->setSingleValues(m_singleIntensity, m_singleQuality, m_singleBrightness);
    m_render->setKVDraw(m_render->singleType());
    return brightness;
}

unsigned int QScopeView::setIntensity(unsigned int intensity)
{
    m_singleIntensity = intensity;
    m_render->setSingleValues(m_singleIntensity, m_singleQuality, m_singleBrightness);
    m_render->setKVDraw(m_render->singleType());
    return intensity;
}

// Runs one call on every panel. The return leaves the method that uses the macro, so it fits void
// methods only, and the call is expanded inside the loop, where an argument named i would mean the
// loop's index.
#define FOR_EACH_PANEL(call)                                                                      \
    do {                                                                                          \
        if (!m_container)                                                                         \
            return;                                                                               \
        for (int i = 0; i < RenderThread::kPanels; ++i)                                           \
            panel(i)->call;                                                                       \
    } while (0)

void QScopeView::setActionSafe(bool on) { FOR_EACH_PANEL(setActionSafe(on)); }
void QScopeView::setTitleSafe(bool on) { FOR_EACH_PANEL(setTitleSafe(on)); }
void QScopeView::setPictureFrame(bool on) { FOR_EACH_PANEL(setPictureFrame(on)); }
void QScopeView::setGraphicSafe(bool on) { FOR_EACH_PANEL(setGraphicSafe(on)); }
void QScopeView::setActiveRegion(bool on) { FOR_EACH_PANEL(setActiveRegion(on)); }
void QScopeView::setLockPanZoom(bool on) { FOR_EACH_PANEL(setLockPanZoom(on)); }
void QScopeView::forceUpdateGraticules() { FOR_EACH_PANEL(forceUpdateGraticule()); }
void QScopeView::onUpdateGraticules() { FOR_EACH_PANEL(refreshGraticule()); }

#undef FOR_EACH_PANEL

void QScopeView::forceUpdateGraticule(int p)
{
    if (GLVideo *v = panel(p))
        v->forceUpdateGraticule();
}

void QScopeView::setZoomLevel(int p, double zoom)
{
    if (GLVideo *v = panel(p))
        v->setZoomLevel(zoom);
}

// Reports the horizontal zoom only, and 1.0 when there is no such panel.
double QScopeView::getZoomLevel(int p) const
{
    const GLVideo *v = panel(p);
    return v ? double(v->zoomX()) : 1.0;
}

bool QScopeView::setModeSelection(bool on)
{
    return m_container ? m_container->setModeSelection(on) != 0 : false;
}

void QScopeView::setAudioMon(int pair)
{
    MEDIACMD cmd = mediaCmdSet(MCV_AUDIO_MONITOR_PAIR, pair, MCMD_VALID_VALUECMD);
    SetMode(&cmd);
}

// Does nothing when the view is already shown, which keeps the saved panel count from being
// overwritten with 1.
void QScopeView::showFrameData()
{
    if (!!m_frameData->isHidden())
        showFrameDataInPanel();
}
