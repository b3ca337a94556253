#pragma once

// The rules of the automatic update check, apart from the window so that
// they run on any day a test chooses.

#include <QString>

#include <cstdint>
#include <ctime>

class QSettings;

// Seconds since 1970 as time() gives them; tests put their own day in.
using UpdateClock = std::time_t (*)();

enum class UpdateStep {
    RecordOnly, // first run: the day is stored, nothing is asked
    TooSoon,    // under seven days since the last check
    Ask,        // the day is stored; ask now
};

// Decides from the root key "LastUpdateTime" and stores today when the rule
// says so. A stored text that is no number reads as day 0.
UpdateStep updateCheckStep(QSettings &settings, uint64_t today);

// Whether a download address answered by the update query may be handed to
// the desktop: only http and https addresses with a host.
bool isDownloadAddress(const QString &address);
