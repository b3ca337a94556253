#include "httpremote.h"

#include "mainwindow.h"
#include "Vmohttp.h"

#include <atomic>

namespace {

constexpr int kPublishMs = 100;

std::atomic<int> g_panelCount{0};
std::atomic<uint32_t> g_drawType[kPanelCount];

} // namespace

HttpRemote::HttpRemote(MainWindow *window) : QObject(window), m_window(window)
{
    m_timer.setInterval(kPublishMs);
    connect(&m_timer, &QTimer::timeout, this, &HttpRemote::publish);
    m_timer.start();
    publish();
}

void HttpRemote::publish()
{
    g_panelCount = m_window->m_panels.displayCount;
    for (int i = 0; i < kPanelCount; ++i)
        g_drawType[i] = m_window->m_panels.type[i];
}

int HttpRemote::panelCount()
{
    return g_panelCount;
}

uint32_t HttpRemote::drawType(int panel)
{
    return panel >= 0 && panel < kPanelCount ? g_drawType[panel].load() : 0;
}

void startHttpRemote(MainWindow *window)
{
    new HttpRemote(window);
}

void stopHttpRemote()
{
    vmo_httpQuit();
}
