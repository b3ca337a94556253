/*
 * Passes the option side's calls on to the scope view. Most calls ask the m_view getter for the
 * view afresh and do nothing when it returns null, so a value set before the view exists is
 * dropped, not queued. Two things are answered without the view: the overlay switches, kept here
 * in g_switches, and a panel's draw word, read from the board layer. Data mode reaches past the
 * view to the GL panels in its container.
 */
#include "scopeviewport.h"

#include "boardgateway.h"
#include "GLVideo.h"
#include "GLVideoContainer.h"
#include "scopeview.h"

#include <atomic>

namespace {

// Has to cover every ViewSwitch enumerator, because the enum value is the index into g_switches:
// ActionSafe is 0 and LockPanZoom is 5.
constexpr int kSwitches = 6;
constexpr int kViewPanels = 6;
// The overlay switches as last set through the port (all six GL panels
// share them); read back by the menu values.
std::atomic<bool> g_switches[kSwitches] = {};

} // namespace

void QScopeViewPort::setDisplayCount(long count)
{
    if (QScopeView *view = m_view())
        view->setDisplayCount(count);
}

void QScopeViewPort::setDrawInfo(int panel, int column, int row, unsigned type, unsigned flags,
                                 unsigned intensity, unsigned quality, unsigned gratBrightness,
                                 bool reposition)
{
    if (QScopeView *view = m_view())
        view->setDrawInfo(panel, column, row, type, flags, intensity, quality, gratBrightness, reposition);
}

void QScopeViewPort::setDrawType(int panel, int column, int row, unsigned type, bool reposition)
{
    if (QScopeView *view = m_view())
        view->setDrawType(panel, column, row, type, reposition);
}

void QScopeViewPort::setSingleDrawType(unsigned type)
{
    if (QScopeView *view = m_view())
        view->setDrawType(type);
}

void QScopeViewPort::setDrawFlags(int panel, unsigned word, bool send)
{
    if (QScopeView *view = m_view())
        view->setDrawFlags(panel, word, send);
}

// The panel's word as the board layer holds it.
unsigned QScopeViewPort::getDrawFlags(int panel)
{
    // Needs no view: the board client answers, and board::kNoDrawWord is returned when it has no
    // word for the panel.
    return boardClient().drawWord(panel).value_or(board::kNoDrawWord);
}

void QScopeViewPort::setQuality(int panel, unsigned value)
{
    if (QScopeView *view = m_view())
        view->setQuality(panel, value);
}

void QScopeViewPort::setIntensity(int panel, unsigned value)
{
    if (QScopeView *view = m_view())
        view->setIntensity(panel, value);
}

void QScopeViewPort::setGratBrightness(int panel, unsigned value)
{
    if (QScopeView *view = m_view())
        view->setGratBrightness(panel, value);
}

void QScopeViewPort::delayedReposition()
{
    if (QScopeView *view = m_view())
        view->delayedReposition();
}

void QScopeViewPort::forceUpdateGraticule(int panel)
{
    if (QScopeView *view = m_view())
        view->forceUpdateGraticule(panel);
}

void QScopeViewPort::forceUpdateGraticules()
{
    if (QScopeView *view = m_view())
        view->forceUpdateGraticules();
}

void QScopeViewPort::setViewSwitch(ViewSwitch which, bool on)
{
    // Stored before the view is looked up, so viewSwitch reports the new state even while there is
    // no view to apply it to.
    g_switches[int(which)] = on;
    QScopeView *view = m_view();
    if (!view)
        return;
    switch (which) {
    case ViewSwitch::ActionSafe: view->setActionSafe(on); break;
    case ViewSwitch::TitleSafe: view->setTitleSafe(on); break;
    case ViewSwitch::PictureFrame: view->setPictureFrame(on); break;
    case ViewSwitch::GraphicSafe: view->setGraphicSafe(on); break;
    case ViewSwitch::ActiveRegion: view->setActiveRegion(on); break;
    case ViewSwitch::LockPanZoom: view->setLockPanZoom(on); break;
    }
}

bool QScopeViewPort::viewSwitch(ViewSwitch which)
{
    return g_switches[int(which)];
}

void QScopeViewPort::setZoomLevel(int panel, double zoom)
{
    if (QScopeView *view = m_view())
        view->setZoomLevel(panel, zoom);
}

void QScopeViewPort::setAudioMon(int pair)
{
    if (QScopeView *view = m_view())
        view->setAudioMon(pair);
}

void QScopeViewPort::setDataMode(bool on)
{
    // In data mode a panel's clicks pick the line and pixel of the data view
    // and its wheel steps them; entering it also drops any pan and zoom.
    QScopeView *view = m_view();
    // The view can exist without its container, and a single panel can be null too; both cases are
    // skipped.
    if (!view || !view->container())
        return;
    for (int i = 0; i < kViewPanels; ++i)
        if (GLVideo *panel = view->container()->panel(i)) {
            panel->setLineSelect(on);
            // Leaving data mode only turns line selection off and does not touch the panel's
            // transition.
            if (on)
                panel->resetTransition();
        }
}

bool QScopeViewPort::isFrozen()
{
    QScopeView *view = m_view();
    // No view counts as not frozen.
    return view && view->isFrozen();
}
