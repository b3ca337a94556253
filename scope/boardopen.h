#pragma once

// How the capture channel is opened for a board type. Four places open it
// and they disagree on a few types (11, 21 and 23): one table holds a column
// per caller so the differences stay visible side by side.

#include <QByteArray>

#include <cstdint>

enum class BoardOpenCaller {
    MainWindow,        // the main window's open at start
    ScopeView,         // the scope view's own open when none is open
    Reopen,            // the view's re-open after a set-up change
    ReopenWithSwitches // the re-open after a board-type change
};

struct BoardOpenArgs {
    uint32_t flags;
    QByteArray name;   // empty with nullName: avOpen gets no name
    bool nullName;
};

// avOpen's flags and name for the board type and caller; the network types
// carry `networkAddress` in UTF-8 (even when it is empty).
BoardOpenArgs boardOpenArgs(BoardOpenCaller caller, uint32_t board, const QByteArray &networkAddress);

// The back-end switch ("DisableAVNDI" and the others under
// "HKX\Advanced\AvHAL") that the re-open after a board-type change writes as
// 0 before it opens; nullptr when the type has none.
const char *boardOpenEnableSwitch(uint32_t board);
