// The HTTP server's callbacks into the main window. They run on the server
// library's threads; once closing has begun they answer at once without
// touching the window.
#include "httpguicall.h"
#include "httpcommand.h"
#include "mainwindow.h"
#include "Vmohttp.h"

namespace {

constexpr unsigned int kNoWindow = 0xFFFFFFFFu;

} // namespace

unsigned int mcmdhttpSetMode(void *context, MEDIACMD *cmd)
{
    if (http::gateClosed())
        return kNoWindow;
    MainWindow *window = g_pMainWindow;
    return window ? window->mcmdhttpSetMode(context, cmd) : kNoWindow;
}

unsigned int httpCallback(char *request, char *&reply)
{
    if (http::gateClosed())
        return http::kBusy;
    MainWindow *window = g_pMainWindow;
    return window ? window->httpCallback(request, reply) : kNoWindow;
}
