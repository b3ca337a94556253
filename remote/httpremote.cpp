#include "httpremote.h"

#include "guigate.h"
#include "remotewindow.h"
#include "Vmohttp.h"

#include <zivereraz.h>

#include <atomic>

namespace {

constexpr int kPublishMs = 100;
constexpr int kPanels = 6;

std::atomic<int> g_panelCount{0};
std::atomic<uint32_t> g_drawType[kPanels];
std::atomic<HttpRemote *> g_current{nullptr};

} // namespace

HttpRemote::HttpRemote(RemoteWindow &window, GuiGate &gate, QObject *parent)
    : QObject(parent), m_window(window), m_gate(gate)
{
    m_timer.setInterval(kPublishMs);
    connect(&m_timer, &QTimer::timeout, this, &HttpRemote::publish);
    m_timer.start();
    publish();
    g_current = this;
}

HttpRemote::~HttpRemote()
{
    HttpRemote *self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

HttpRemote *HttpRemote::current()
{
    return g_current;
}

void HttpRemote::publish()
{
    g_panelCount = m_window.displayCount();
    for (int i = 0; i < kPanels; ++i)
        g_drawType[i] = m_window.panelType(i);
}

void HttpRemote::queueDisplayCount(int count)
{
    const bool queued = m_queuedCount != 0;
    m_queuedCount = count;
    ++m_queuedCommands;
    if (queued)
        return;
    // Behind the gate: a close that comes first drops it.
    if (!postToGui(m_gate, [this] {
            const int latest = m_queuedCount;
            const int commands = m_queuedCommands;
            m_queuedCount = 0;
            m_queuedCommands = 0;
            m_window.applyDisplayCount(latest);
            publish();
            if (commands > 1)
                ErrOut("HTTP remote: one layout rebuild carried %d panel-count commands", commands);
        })) {
        m_queuedCount = 0;
        m_queuedCommands = 0;
    }
}

int HttpRemote::panelCount()
{
    return g_panelCount;
}

uint32_t HttpRemote::drawType(int panel)
{
    return panel >= 0 && panel < kPanels ? g_drawType[panel].load() : 0;
}

HttpRemote *startHttpRemote(RemoteWindow &window, GuiGate &gate, QObject *parent)
{
    return new HttpRemote(window, gate, parent);
}

void stopHttpRemote()
{
    vmo_httpQuit();
}
