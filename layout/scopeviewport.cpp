#include "scopeviewport.h"

#include "boardgateway.h"
#include "GLVideo.h"
#include "GLVideoContainer.h"
#include "scopeview.h"

#include <atomic>

namespace {

constexpr int kSwitches = 6;
constexpr int kViewPanels = 6;
// The overlay switches as last set through the port (all six GL panels
// share them); read back by the menu values.
std::atomic<bool> g_switches[kSwitches] = {};

} // namespace

void QScopeViewPort::setDisplayCount(long count)
{
    if (m_view)
        m_view->setDisplayCount(count);
}

void QScopeViewPort::setDrawInfo(int panel, int column, int row, unsigned type, unsigned flags,
                                 unsigned intensity, unsigned quality, unsigned gratBrightness,
                                 bool reposition)
{
    if (m_view)
        m_view->setDrawInfo(panel, column, row, type, flags, intensity, quality, gratBrightness, reposition);
}

void QScopeViewPort::setDrawType(int panel, int column, int row, unsigned type, bool reposition)
{
    if (m_view)
        m_view->setDrawType(panel, column, row, type, reposition);
}

void QScopeViewPort::setSingleDrawType(unsigned type)
{
    if (m_view)
        m_view->setDrawType(type);
}

void QScopeViewPort::setDrawFlags(int panel, unsigned word, bool send)
{
    if (m_view)
        m_view->setDrawFlags(panel, word, send);
}

// The panel's word as the board layer holds it.
unsigned QScopeViewPort::getDrawFlags(int panel)
{
    return boardClient().drawWord(panel).value_or(board::kNoDrawWord);
}

void QScopeViewPort::setQuality(int panel, unsigned value)
{
    if (m_view)
        m_view->setQuality(panel, value);
}

void QScopeViewPort::setIntensity(int panel, unsigned value)
{
    if (m_view)
        m_view->setIntensity(panel, value);
}

void QScopeViewPort::setGratBrightness(int panel, unsigned value)
{
    if (m_view)
        m_view->setGratBrightness(panel, value);
}

void QScopeViewPort::delayedReposition()
{
    if (m_view)
        m_view->delayedReposition();
}

void QScopeViewPort::forceUpdateGraticule(int panel)
{
    if (m_view)
        m_view->forceUpdateGraticule(panel);
}

void QScopeViewPort::forceUpdateGraticules()
{
    if (m_view)
        m_view->forceUpdateGraticules();
}

void QScopeViewPort::setViewSwitch(ViewSwitch which, bool on)
{
    g_switches[int(which)] = on;
    if (!m_view)
        return;
    switch (which) {
    case ViewSwitch::ActionSafe: m_view->setActionSafe(on); break;
    case ViewSwitch::TitleSafe: m_view->setTitleSafe(on); break;
    case ViewSwitch::PictureFrame: m_view->setPictureFrame(on); break;
    case ViewSwitch::GraphicSafe: m_view->setGraphicSafe(on); break;
    case ViewSwitch::ActiveRegion: m_view->setActiveRegion(on); break;
    case ViewSwitch::LockPanZoom: m_view->setLockPanZoom(on); break;
    }
}

bool QScopeViewPort::viewSwitch(ViewSwitch which)
{
    return g_switches[int(which)];
}

void QScopeViewPort::setZoomLevel(int panel, double zoom)
{
    if (m_view)
        m_view->setZoomLevel(panel, zoom);
}

void QScopeViewPort::setAudioMon(int pair)
{
    if (m_view)
        m_view->setAudioMon(pair);
}

void QScopeViewPort::setDataMode(bool on)
{
    // In data mode a panel's clicks pick the line and pixel of the data view
    // and its wheel steps them; entering it also drops any pan and zoom.
    if (!m_view || !m_view->container())
        return;
    for (int i = 0; i < kViewPanels; ++i)
        if (GLVideo *panel = m_view->container()->panel(i)) {
            panel->setLineSelect(on);
            if (on)
                panel->resetTransition();
        }
}

bool QScopeViewPort::isFrozen()
{
    return m_view && m_view->isFrozen();
}
