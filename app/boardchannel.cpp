#include "boardchannel.h"

#include "boardgateway.h"
#include "boardopen.h"

#include <felmar.h>
#include <zivereraz.h>

// The main window's column of the one board-open table that the scope view
// and its re-opens share.
BoardOpenArguments boardOpenArguments(uint32_t board, const QString &networkAddress)
{
    const BoardOpenArgs open = boardOpenArgs(BoardOpenCaller::MainWindow, board, networkAddress.toUtf8());
    return {open.flags, !open.nullName, open.name};
}

uint32_t storedBoard(const QSettings &settings)
{
    const QVariant stored = settings.value(QStringLiteral("board"));
    if (!stored.isValid())
        return 0;
    bool number = false;
    const uint32_t board = stored.toUInt(&number);
    // A board of the open table (every row names its switch) or one the
    // board layer lists.
    bool offered = number && boardOpenEnableSwitch(board) != nullptr;
    AV_BOARD_LIST boards{};
    if (number && avGetAllBoards(&boards) == 0)
        for (uint32_t i = 0; i < boards.count && !offered; ++i)
            offered = boards.types[i] == board;
    avReleaseAllBoards(&boards);
    if (offered)
        return board;
    ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "Settings: \"board\" holds \"%s\", which is no board of this system; the "
              "default (0) is used", stored.toString().toUtf8().constData());
    return 0;
}

void openCaptureChannel()
{
    const BoardOpenArguments open = boardOpenArguments(gdwBoard, gqstrNetworkAddress);
    g_dChanInt = avOpen(g_dwVidChan, g_dwAudChan, open.flags,
                        open.named ? open.name.constData() : nullptr, 0, 0, 0);
}
