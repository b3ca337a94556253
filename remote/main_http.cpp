// The HTTP server's callbacks into the main window. They run on the server
// library's threads; while the window's gate is not open (before init, from
// the close on) they answer at once without touching the window.
#include "httpcommand.h"
#include "mainwindow.h"
#include "Vmohttp.h"

namespace {

constexpr unsigned int kNoWindow = 0xFFFFFFFFu;

} // namespace

unsigned int mcmdhttpSetMode(void *context, MEDIACMD *cmd)
{
    MainWindow *window = g_pMainWindow;
    if (!window || !window->guiGate().isOpen())
        return kNoWindow;
    return window->mcmdhttpSetMode(context, cmd);
}

unsigned int httpCallback(char *request, char *&reply)
{
    MainWindow *window = g_pMainWindow;
    if (!window)
        return kNoWindow;
    if (!window->guiGate().isOpen())
        return http::kBusy;
    return window->httpCallback(request, reply);
}
