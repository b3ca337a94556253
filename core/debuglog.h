#pragma once

// Whether this build writes debug lines (Qt's debug messages, the panels'
// texture traces) to the log. A developer's debug build does; a release
// build keeps its log to what a user's run needs, so that the lines an
// accepted command traces (one per scope switch or texture) cannot fill it.
#ifdef NDEBUG
constexpr bool kDebugLog = false;
#else
constexpr bool kDebugLog = true;
#endif
