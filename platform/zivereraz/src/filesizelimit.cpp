// A write past the process's file-size limit (ulimit -f) raises SIGXFSZ,
// whose default action ends the program without a word. The library writes
// the store, the log and the event files for every program of the family,
// and a settings file that grew past the limit must cost a refused save,
// not the program: so while the library is loaded the signal is ignored,
// unless the program has a handler of its own, and such a write fails with
// EFBIG, which the writer reports like a full disk.
#include <csignal>

namespace {

__attribute__((constructor)) void ignoreFileSizeSignal()
{
    struct sigaction current {};
    if (sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
        (current.sa_flags & SA_SIGINFO))
        return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace
