// The HTTP server's callbacks into the main window's remote. They run on the
// server library's threads; while the window's gate is not open (before
// init, from the close on) they answer at once without touching the window.
#include "guigate.h"
#include "httpcommand.h"
#include "httpremote.h"
#include "Vmohttp.h"

namespace {

constexpr unsigned int kNoWindow = 0xFFFFFFFFu;

} // namespace

unsigned int mcmdhttpSetMode(void *context, MEDIACMD *cmd)
{
    HttpRemote *remote = HttpRemote::current();
    if (!remote || !remote->gate().isOpen())
        return kNoWindow;
    return remote->mcmdhttpSetMode(context, cmd);
}

unsigned int httpCallback(char *request, char *&reply)
{
    HttpRemote *remote = HttpRemote::current();
    if (!remote)
        return kNoWindow;
    if (!remote->gate().isOpen())
        return http::kBusy;
    return remote->httpCallback(request, reply);
}
