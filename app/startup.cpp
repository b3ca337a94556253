/*
 * Parses the command line, holds configuration values aside while the program runs with its own,
 * and passes Qt's messages to the log. The two snapshot functions read values into one
 * StartupSnapshot and then overwrite some of them in the store; writeBackSnapshot puts them back
 * by the rule in each table row. It therefore needs a snapshot that both functions have filled.
 */
#include "startup.h"

#include "debuglog.h"

#include <QByteArray>
#include <QString>

#include <cstring>

unsigned char g_openFullscreen = 0;
unsigned char g_openMaximized = 0;

namespace {

const char kInternal[] = "HKX\\Internal0";
const char kUnc[] = "HKX\\Advanced\\HKXUNC";
const char kAvHal[] = "HKX\\Advanced\\AvHAL";

// How a value goes back into the store at exit.
enum class WriteBack { Never, UnlessUnset, UnlessZero, Always };

struct Row {
    const char *key;
    const char *name;
    // A pointer to member lets one loop read and write every field, so a new value needs only a
    // row and its field.
    uint32_t StartupSnapshot::*field;
    WriteBack writeBack;
};

// The input values, in the order they are read and written back.
const Row kInputRows[] = {
    {kInternal, "AlphaChromaSource", &StartupSnapshot::alphaChromaSource, WriteBack::Never},
    {kInternal, "AudioBits", &StartupSnapshot::audioBits, WriteBack::Never},
    {kInternal, "AudioChannels", &StartupSnapshot::audioChannels, WriteBack::Never},
    {kInternal, "Bits", &StartupSnapshot::bits, WriteBack::UnlessUnset},
    {kInternal, "Compression", &StartupSnapshot::compression, WriteBack::UnlessUnset},
    {kInternal, "CurrentInput", &StartupSnapshot::currentInput, WriteBack::UnlessUnset},
    // "DefStreamExt" (text) comes here.
    {kInternal, "TCSource", &StartupSnapshot::tcSource, WriteBack::UnlessUnset},
    {kInternal, "TCType", &StartupSnapshot::tcType, WriteBack::UnlessUnset},
    {kInternal, "ForceHalfRate", &StartupSnapshot::forceHalfRate, WriteBack::UnlessUnset},
    {kInternal, "SignalFormat", &StartupSnapshot::signalFormat, WriteBack::Never},
    {kInternal, "VideoChannels", &StartupSnapshot::videoChannels, WriteBack::UnlessUnset},
    {kInternal, "VideoInputCurrent", &StartupSnapshot::videoInputCurrent, WriteBack::Never},
    {kInternal, "VideoLinkMethod", &StartupSnapshot::videoLinkMethod, WriteBack::Never},
    {kInternal, "VideoOutputCurrent", &StartupSnapshot::videoOutputCurrent, WriteBack::UnlessUnset},
    {kInternal, "VerticalBlankSaveRawData", &StartupSnapshot::verticalBlankSaveRawData,
     WriteBack::UnlessZero},
};
// The index of the TCSource row, before which the text value is handled both on reading and on
// writing back. A row added or removed above that point changes this number.
constexpr std::size_t kRowsBeforeText = 6;

// The forced processing switches in the order they are written back.
const Row kForcedRows[] = {
    {kAvHal, "ShowVITCLines", &StartupSnapshot::showVITCLines, WriteBack::Always},
    {kUnc, "LimitSDI", &StartupSnapshot::limitSDI, WriteBack::Always},
    {kUnc, "Dither8Bit", &StartupSnapshot::dither8Bit, WriteBack::Always},
    {kUnc, "UseBothBoardChannels", &StartupSnapshot::useBothBoardChannels, WriteBack::Always},
};

// A read leaves the default in place when the value is absent and never
// creates it.
void readInto(KVCFGHANDLE store, const Row &row, StartupSnapshot &snapshot)
{
    kvCFGValueDword(store, row.key, row.name, &(snapshot.*row.field), KVCFG_READ);
}

void writeDword(KVCFGHANDLE store, const char *key, const char *name, uint32_t value)
{
    // The call takes a pointer for both directions, so it is given the address of this function's
    // own copy.
    kvCFGValueDword(store, key, name, &value, KVCFG_WRITE);
}

void writeBack(KVCFGHANDLE store, const Row &row, const StartupSnapshot &snapshot)
{
    const uint32_t value = snapshot.*row.field;
    // Never matches none of these conditions. UnlessUnset still writes a 0, as only kSnapshotUnset
    // marks a value that was not read. UnlessZero can skip a 0 because snapshotBeforeApplication
    // has already written one.
    const bool write = row.writeBack == WriteBack::Always ||
                       (row.writeBack == WriteBack::UnlessUnset && value != kSnapshotUnset) ||
                       (row.writeBack == WriteBack::UnlessZero && value != 0);
    if (write)
        writeDword(store, row.key, row.name, value);
}

void readDefStreamExt(KVCFGHANDLE store, StartupSnapshot &snapshot)
{
    // size goes in as the capacity of the whole buffer, terminator included.
    uint32_t size = sizeof snapshot.defStreamExt;
    kvCFGValueString(store, kInternal, "DefStreamExt", snapshot.defStreamExt, &size, KVCFG_READ);
    // The last byte is forced to zero, so the text ends inside the buffer whatever the read left
    // there.
    snapshot.defStreamExt[sizeof snapshot.defStreamExt - 1] = '\0';
}

} // namespace

CommandLine parseCommandLine(int argc, char **argv)
{
    CommandLine line;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char *arg = argv[i];
        if (arg[0] != '-')
            continue; // bare words (D, H, P, R, V, W...) are accepted and change nothing
        // Only the letter after the dash counts, so "-full" works like "-f". A lone "-" has the
        // terminator there and falls to the default.
        switch (arg[1]) {
        case 'f': case 'F': line.fullscreen = true; break;
        case 'm': case 'M': line.maximized = true; break;
        case 'p':
            if (i + 1 < argc && argv[i + 1]) {
                // The next word is taken as it is and skipped by the loop: "-p -f" names a preset
                // "-f" and does not set fullscreen. A "-p" at the end is ignored, and of several
                // the last one holds.
                line.preset = argv[++i];
                line.hasPreset = true;
            }
            break;
        default: break;
        }
    }
    return line;
}

void snapshotBeforeApplication(StartupSnapshot &snapshot, KVCFGHANDLE store)
{
    writeDword(store, "HKX\\Advanced\\MediaFile", "DisableProcBits", 0);
    for (std::size_t i = 0; i < std::size(kInputRows); ++i) {
        if (i == kRowsBeforeText)
            readDefStreamExt(store, snapshot);
        readInto(store, kInputRows[i], snapshot);
    }
    // This must follow the loop, which has just read the earlier value for the write-back.
    writeDword(store, kInternal, "VerticalBlankSaveRawData", 0);
}

void snapshotAfterCommandLine(StartupSnapshot &snapshot, KVCFGHANDLE store)
{
    // Each value is read before it is overwritten. A second call with the same snapshot would read
    // the forced values and lose the earlier ones.
    kvCFGValueDword(store, kUnc, "LimitSDI", &snapshot.limitSDI, KVCFG_READ);
    writeDword(store, kUnc, "LimitSDI", 0);
    kvCFGValueDword(store, kUnc, "Dither8Bit", &snapshot.dither8Bit, KVCFG_READ);
    writeDword(store, kUnc, "Dither8Bit", 0);
    kvCFGValueDword(store, kAvHal, "ShowVITCLines", &snapshot.showVITCLines, KVCFG_READ);
    writeDword(store, kAvHal, "ShowVITCLines", 1);
    writeDword(store, "HKX\\Advanced\\VGA", "DisableFullScreenXO", 1);
    // This one is read but not forced. As its row says Always, a change made during the run is
    // undone by the write-back.
    kvCFGValueDword(store, kUnc, "UseBothBoardChannels", &snapshot.useBothBoardChannels, KVCFG_READ);
    kvCFGSave(store, nullptr, 0);
}

void writeBackSnapshot(const StartupSnapshot &snapshot, KVCFGHANDLE store)
{
    for (std::size_t i = 0; i < std::size(kInputRows); ++i) {
        // An empty text is not written. The const_cast is there because the call takes a plain
        // char pointer for reading and writing alike.
        if (i == kRowsBeforeText && snapshot.defStreamExt[0] != '\0')
            kvCFGValueString(store, kInternal, "DefStreamExt",
                             const_cast<char *>(snapshot.defStreamExt), nullptr, KVCFG_WRITE);
        writeBack(store, kInputRows[i], snapshot);
    }
    // These rows are written unconditionally, so a value that was absent from the store ends up
    // there with the snapshot's default.
    for (const Row &row : kForcedRows)
        writeBack(store, row, snapshot);
}

void qUSERMSGOutput(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const char *format = nullptr;
    switch (type) {
    case QtDebugMsg:
        // Debug messages are dropped before any text is converted when the debug log is off.
        if (!kDebugLog)
            return;
        format = "Debug: %s (%s:%u, %s)\n";
        break;
    case QtWarningMsg: format = "Warning: %s (%s:%u, %s)\n"; break;
    case QtCriticalMsg: format = "Critical: %s (%s:%u, %s)\n"; break;
    // Logging is enough here, since Qt itself ends the program once the handler returns from a
    // fatal message.
    case QtFatalMsg: format = "Fatal: %s (%s:%u, %s)\n"; break;
    case QtInfoMsg: format = "Info: %s (%s:%u, %s)\n"; break;
    }
    if (!format)
        return;
    const QByteArray text = message.toLocal8Bit();
    // Qt may leave file and function null, and %s needs a string, so an empty one takes their
    // place.
    ErrOut(format, text.constData(), context.file ? context.file : "", unsigned(context.line),
           context.function ? context.function : "");
}
