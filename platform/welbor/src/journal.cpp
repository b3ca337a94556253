/*
 * Collects the journal lines and counts down the mfOpen calls that are to fail, with one mutex
 * guarding both.
 */
#include "journal.h"

#include "testhooks.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// The journal keeps the most recent lines only, so a long run cannot grow
// it without bound.
constexpr size_t kJournalLimit = 1 << 20;

std::mutex gLock;
std::string gJournal;
int gFailOpens = 0;

} // namespace

void journalAdd(const char *format, ...)
{
    // Longer lines are cut to 1023 characters.
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(gLock);
    // Trims to about half the limit, so that erasing is rare. The cut moves on to the next line
    // end, which keeps the oldest remaining line whole.
    if (gJournal.size() > kJournalLimit)
        gJournal.erase(0, gJournal.find('\n', gJournal.size() - kJournalLimit / 2) + 1);
    gJournal += line;
    gJournal += '\n';
}

bool journalTakeOpenFault()
{
    std::lock_guard<std::mutex> guard(gLock);
    if (gFailOpens <= 0)
        return false;
    --gFailOpens;
    return true;
}

size_t welborhooks::journal(char *buffer, size_t size)
{
    std::lock_guard<std::mutex> guard(gLock);
    if (buffer && size) {
        // A null buffer or zero size only asks for the length.
        const size_t n = std::min(size - 1, gJournal.size());
        std::memcpy(buffer, gJournal.data(), n);
        buffer[n] = '\0';
    }
    return gJournal.size();
}

void welborhooks::clearJournal()
{
    std::lock_guard<std::mutex> guard(gLock);
    gJournal.clear();
}

void welborhooks::failOpens(int count)
{
    std::lock_guard<std::mutex> guard(gLock);
    gFailOpens = count > 0 ? count : 0;
}
