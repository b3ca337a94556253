// The HTTP server's callbacks into the main window. They run on the server
// library's threads; commands take effect once the HTTP interface exists.
#include "Vmohttp.h"
#include "mainwindow.h"

namespace {

constexpr unsigned int kNoWindow = 0xFFFFFFFFu;

} // namespace

unsigned int mcmdhttpSetMode(void *context, MEDIACMD *cmd)
{
    MainWindow *window = g_pMainWindow;
    return window ? window->mcmdhttpSetMode(context, cmd) : kNoWindow;
}

unsigned int httpCallback(char *request, char *&reply)
{
    MainWindow *window = g_pMainWindow;
    return window ? window->httpCallback(request, reply) : kNoWindow;
}

unsigned int MainWindow::httpCallback(char *, char *&reply)
{
    reply = nullptr;
    return kNoWindow;
}

unsigned int MainWindow::mcmdhttpSetMode(void *, MEDIACMD *)
{
    return kNoWindow;
}
