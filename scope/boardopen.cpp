/*
 * Looks up how a board type is opened. boardOpenArgs() finds the type's row, takes the kind in the
 * caller's column and turns it into flags and a name. boardOpenEnableSwitch() reads the same row,
 * so a new type needs only one line in the table.
 */
#include "boardopen.h"

#include <felmar.h>

namespace {

enum Kind : uint8_t { Installed, Network, BackEnd };

struct Row {
    uint32_t board;
    // Indexed by the enum's value, so the columns must keep the order of BoardOpenCaller.
    Kind kind[4];            // by BoardOpenCaller
    // Must be set where any column says BackEnd, since that kind passes it on as the name.
    const char *backEnd;     // BackEnd rows
    const char *enableSwitch;
};

constexpr uint32_t kNamedOpen = AV_OPEN_CAPTURE | AV_OPEN_NAMED;
#define BACKEND "{F931CF52-0076-43c1-9359-DAB751AE0DD1}"

//                  main     view       reopen   reopen with switches
const Row kRows[] = {
    {11, {Network, Installed, Network, Network}, nullptr, "DisableAVNDI"},
    {13, {BackEnd, BackEnd, BackEnd, BackEnd}, BACKEND "AvHal", "DisableAVShMem"},
    {14, {BackEnd, BackEnd, BackEnd, BackEnd}, BACKEND "AdobeTransmitter", "DisableAVShMem"},
    {15, {BackEnd, BackEnd, BackEnd, BackEnd}, BACKEND "AvidHwSdk", "DisableAVShMem"},
    {16, {BackEnd, BackEnd, BackEnd, BackEnd}, BACKEND "OpenFX", "DisableAVShMem"},
    {17, {BackEnd, BackEnd, BackEnd, BackEnd}, BACKEND "Assimilate", "DisableAVShMem"},
    {18, {BackEnd, BackEnd, BackEnd, BackEnd}, BACKEND "ArVr3D", "DisableAVShMem"},
    {19, {Network, Network, Network, Network}, nullptr, "DisableAVStream"},
    {20, {Installed, Installed, Installed, Installed}, nullptr, "DisableDekTec"},
    {21, {Network, Network, Network, Installed}, nullptr, "DisableMatroxFabric"},
    {22, {Installed, Installed, Installed, Installed}, nullptr, "DisableMagewell"},
    {23, {Network, Installed, Installed, Installed}, nullptr, "DisableAVMXL"},
    {24, {Installed, Installed, Installed, Installed}, nullptr, "DisableDeltaCast"},
};

#undef BACKEND

const Row *findRow(uint32_t board)
{
    for (const Row &row : kRows)
        if (row.board == board)
            return &row;
    return nullptr;
}

} // namespace

BoardOpenArgs boardOpenArgs(BoardOpenCaller caller, uint32_t board, const QByteArray &networkAddress)
{
    const Row *row = findRow(board);
    // A type without a row opens like an installed board. Type 21 is opened by network address for
    // the first three callers but as Installed for ReopenWithSwitches.
    switch (row ? row->kind[int(caller)] : Installed) {
    case Network:
        return {kNamedOpen, networkAddress, false};
    case BackEnd:
        return {kNamedOpen, QByteArray(row->backEnd), false};
    case Installed:
        break;
    }
    return {AV_OPEN_CAPTURE, QByteArray(), true};
}

const char *boardOpenEnableSwitch(uint32_t board)
{
    const Row *row = findRow(board);
    return row ? row->enableSwitch : nullptr;
}
