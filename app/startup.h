#pragma once

// Start-up state of the program: the command line and the snapshot of the
// configuration-store values the board layer reads, some of them forced for
// as long as the program runs and written back at exit.

#include "appglobals.h"

#include <zivereraz.h>

#include <QtMessageHandler>

#include <cstdint>
#include <string>

extern unsigned char g_openFullscreen;
extern unsigned char g_openMaximized;

struct CommandLine {
    bool fullscreen = false;
    bool maximized = false;
    bool hasPreset = false;
    std::string preset;
};

// Reads the arguments after the program name by their first one or two
// characters. "-p" takes the next argument as the preset (the last "-p"
// wins); a "-p" with nothing after it is ignored.
CommandLine parseCommandLine(int argc, char **argv);

inline constexpr uint32_t kSnapshotUnset = 0xFFFFFFFFu;
inline constexpr uint32_t kDefStreamExtBytes = 255;

// The values read at start, in the store's own words.
struct StartupSnapshot {
    uint32_t alphaChromaSource = kSnapshotUnset;
    uint32_t audioBits = kSnapshotUnset;
    uint32_t audioChannels = kSnapshotUnset;
    uint32_t bits = kSnapshotUnset;
    uint32_t compression = kSnapshotUnset;
    uint32_t currentInput = kSnapshotUnset;
    char defStreamExt[kDefStreamExtBytes] = {};
    uint32_t tcSource = kSnapshotUnset;
    uint32_t tcType = kSnapshotUnset;
    uint32_t forceHalfRate = kSnapshotUnset;
    uint32_t signalFormat = kSnapshotUnset;
    uint32_t videoChannels = kSnapshotUnset;
    uint32_t videoInputCurrent = kSnapshotUnset;
    uint32_t videoLinkMethod = kSnapshotUnset;
    uint32_t videoOutputCurrent = kSnapshotUnset;
    uint32_t verticalBlankSaveRawData = 0;
    uint32_t limitSDI = 1;
    uint32_t dither8Bit = 0;
    uint32_t showVITCLines = 0;
    uint32_t useBothBoardChannels = 0;
};

// Before the application object exists: forces "DisableProcBits" 0, reads
// the input values and forces "VerticalBlankSaveRawData" 0.
void snapshotBeforeApplication(StartupSnapshot &snapshot, KVCFGHANDLE store);
// After the command line: reads and forces the board layer's processing
// switches, then saves the store.
void snapshotAfterCommandLine(StartupSnapshot &snapshot, KVCFGHANDLE store);
// At exit: writes back what the snapshot holds, each under its condition.
void writeBackSnapshot(const StartupSnapshot &snapshot, KVCFGHANDLE store);

// Routes every Qt message into the log.
void qUSERMSGOutput(QtMsgType type, const QMessageLogContext &context, const QString &message);
