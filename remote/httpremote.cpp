/*
 * Keeps the window's panel count and panel types in process-wide atomics, so that they can be read
 * without asking the GUI thread, and starts, stops and explains the HTTP server. A timer refreshes
 * the atomics every 100 ms, and an applied panel count refreshes them at once. Panel-count
 * commands that arrive faster than the GUI handles them are folded into one layout rebuild. The
 * server reports its state through vmo_httpStatus, from which the text for the user is made.
 */
#include "httpremote.h"

#include "guigate.h"
#include "remotewindow.h"
#include "Vmohttp.h"

#include <ruzivorazad2.h>
#include <webport.h>
#include <zivereraz.h>
#include <zivereraz_logburst.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

#include <atomic>

namespace {

constexpr int kPublishMs = 100;
constexpr int kPanels = 6;

// Each value is atomic by itself, not the set: a reader may see a new count beside an old type.
std::atomic<int> g_panelCount{0};
std::atomic<uint32_t> g_drawType[kPanels];
std::atomic<HttpRemote *> g_current{nullptr};

} // namespace

HttpRemote::HttpRemote(RemoteWindow &window, GuiGate &gate, QObject *parent)
    : QObject(parent), m_window(window), m_gate(gate)
{
    m_timer.setInterval(kPublishMs);
    connect(&m_timer, &QTimer::timeout, this, &HttpRemote::publish);
    // The remote's lines that a peer can repeat are counted in bursts:
    // this timer writes a count when its interval ends.
    connect(&m_timer, &QTimer::timeout, this, [] { ziv::LogBurst::flushAllDue(); });
    m_timer.start();
    // Fills the values now instead of at the first tick, and before current() can hand this object
    // out.
    publish();
    g_current = this;
}

HttpRemote::~HttpRemote()
{
    HttpRemote *self = this;
    // Clears the pointer only while it still names this object; a remote created since then stays
    // current.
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

// Only the first command posts work; later ones just replace the number. If 2, 4 and 6 arrive
// before the GUI runs, it rebuilds once, for 6, and counts 3 commands. A count of 0 marks an empty
// queue, so it cannot be passed as a command.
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
            // Reset before the rebuild, so that a command arriving during it posts new work.
            m_queuedCount = 0;
            m_queuedCommands = 0;
            m_window.applyDisplayCount(latest);
            publish();
            // A peer sends as many as it likes: once a burst.
            static ziv::LogBurst carried;
            if (commands > 1)
                carried.log("carried", "HTTP remote: one layout rebuild carried " + std::to_string(commands) +
                                           " panel-count commands");
        })) {
        // Without this reset a refused post would look queued for ever, and every later command
        // would return early.
        m_queuedCount = 0;
        m_queuedCommands = 0;
    }
}

void HttpRemote::startServer()
{
    if (vmo_httpInit() != 0)
        return;
    // The callbacks are set between init and start, so they are in place for the first request.
    vmo_httpSetMediaCmdCallback(0, ::mcmdhttpSetMode);
    vmo_httpSetHTTPCallback(::httpCallback);
    vmo_httpStart();
}

QString HttpRemote::offReason()
{
    const auto text = [](const char *words) { return QCoreApplication::translate("HttpRemote", words); };
    const VmoHttpStatus status = vmo_httpStatus();
    switch (status.stage) {
    case VmoHttpStage::Serving:
        return {};
    case VmoHttpStage::Off:
        return text("it has not been started");
    case VmoHttpStage::NoLibrary:
        return text("the HTTP server library could not be loaded");
    case VmoHttpStage::InitFailed:
        return text("the HTTP server did not initialise");
    case VmoHttpStage::StartFailed:
        break;
    }
    // Only a failed start gets here; the other stages have returned their text.
    switch (status.result) {
    case HKX_START_HEAD_CHECK:
        return text("the HTTP server's request check does not hold with this libmicrohttpd");
    case HKX_START_PORT_IN_USE:
        return text("port %1 is in use by another program (another Viremo?)").arg(webPort());
    case HKX_START_NO_LISTEN:
        return text("the HTTP server cannot listen on port %1").arg(webPort());
    default:
        return text("the HTTP server did not start");
    }
}

bool HttpRemote::explainOff(QWidget *parent)
{
    const QString why = offReason();
    if (why.isEmpty())
        return false;
    const QString text =
        QCoreApplication::translate("HttpRemote", "The remote control is off: %1.\nNo web page is served; the log "
                                                  "tells more.");
    auto *box = new QMessageBox(QMessageBox::Information, QCoreApplication::translate("HttpRemote", "Web Page Access"),
                                text.arg(why), QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, and the box deletes itself when closed.
    box->open();
    return true;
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
    // After the quit, so that counts from the last requests are written too.
    ziv::LogBurst::flushAllNow();
}
