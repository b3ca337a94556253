#include "boardchannel.h"

#include "boardgateway.h"
#include "boardopen.h"

#include <felmar.h>

// The main window's column of the one board-open table that the scope view
// and its re-opens share.
BoardOpenArguments boardOpenArguments(uint32_t board, const QString &networkAddress)
{
    const BoardOpenArgs open = boardOpenArgs(BoardOpenCaller::MainWindow, board, networkAddress.toUtf8());
    return {open.flags, !open.nullName, open.name};
}

void openCaptureChannel()
{
    const BoardOpenArguments open = boardOpenArguments(gdwBoard, gqstrNetworkAddress);
    g_dChanInt = avOpen(g_dwVidChan, g_dwAudChan, open.flags,
                        open.named ? open.name.constData() : nullptr, 0, 0, 0);
}
