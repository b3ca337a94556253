#include "boardchannel.h"

#include "boardgateway.h"

#include <felmar.h>

uint32_t gdwBoard = 0;
QString gqstrNetworkAddress;
uint32_t gdwFramesToDelayVideo = 4;

namespace {

constexpr uint32_t kInstalledBoard = 0x700;
constexpr uint32_t kNamedBoard = 0x1700;
const char kBackEndPrefix[] = "{F931CF52-0076-43c1-9359-DAB751AE0DD1}";

struct BackEnd {
    uint32_t board;
    const char *name;
};

const BackEnd kBackEnds[] = {{13, "AvHal"},     {14, "AdobeTransmitter"}, {15, "AvidHwSdk"},
                             {16, "OpenFX"},    {17, "Assimilate"},       {18, "ArVr3D"}};

bool isNetworkBoard(uint32_t board)
{
    return board == 11 || board == 19 || board == 21 || board == 23;
}

} // namespace

BoardOpenArguments boardOpenArguments(uint32_t board, const QString &networkAddress)
{
    if (isNetworkBoard(board))
        return {kNamedBoard, true, networkAddress.toUtf8()};
    for (const BackEnd &backEnd : kBackEnds)
        if (backEnd.board == board)
            return {kNamedBoard, true, QByteArray(kBackEndPrefix) + backEnd.name};
    return {kInstalledBoard, false, QByteArray()};
}

void openCaptureChannel()
{
    const BoardOpenArguments open = boardOpenArguments(gdwBoard, gqstrNetworkAddress);
    g_dChanInt = avOpen(g_dwVidChan, g_dwAudChan, open.flags,
                        open.named ? open.name.constData() : nullptr, 0, 0, 0);
}
