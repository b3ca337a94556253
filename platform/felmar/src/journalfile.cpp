#include "journalfile.h"

#include <zivereraz_sim.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace felmar {
namespace {

constexpr const char *kJournalName = "felmar-journal.txt";

struct JournalFile {
    bool decided = false;
    FILE *file = nullptr;
};

JournalFile &journal()
{
    static JournalFile j;
    return j;
}

FILE *journalFile()
{
    JournalFile &j = journal();
    if (!j.decided) {
        j.decided = true;
        char dir[4096];
        if (zivStateDir(dir, sizeof dir) == 0) {
            const std::string path = std::string(dir) + kJournalName;
            // Only an existing regular file of the user turns the journal
            // on; nothing is created, and a FIFO or a device there is left
            // alone.
            if (kvOSFileExists(path.c_str()))
                j.file = kvOSOpenUserStream(path.c_str(), KVOS_USERFILE_APPEND);
        }
    }
    return j.file;
}

void writeLine(const std::string &line)
{
    if (FILE *f = journalFile()) {
        std::fputs(line.c_str(), f);
        std::fputc('\n', f);
        std::fflush(f);
    }
}

// Lower-case hex of the bytes up to the last non-zero one.
std::string hexText(const char *text, size_t bytes)
{
    while (bytes > 0 && text[bytes - 1] == '\0')
        --bytes;
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    for (size_t i = 0; i < bytes; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace

void journalOpen(uint32_t board, uint32_t videoMask, uint32_t audioMask, const char *name)
{
    if (!journalFile())
        return;
    char head[128];
    std::snprintf(head, sizeof head, "open board=%u video=0x%x audio=0x%x name=", board,
                  videoMask, audioMask);
    writeLine(head + (name ? hexText(name, strnlen(name, MEDIACMD_TEXT_BYTES)) : std::string()));
}

void journalClose()
{
    writeLine("close");
}

void journalSet(const MEDIACMD &cmd, uint32_t capacity)
{
    if (!journalFile())
        return;
    char head[320];
    std::snprintf(head, sizeof head,
                  "set id=%d mask=0x%x extra1=%d extra2=%d extra3=%d index=%d value=%d "
                  "value2=%d value3=%d text=",
                  static_cast<int32_t>(cmd.valueId), cmd.validMask, cmd.extra1, cmd.extra2,
                  cmd.extra3, cmd.index, cmd.value, cmd.value2, cmd.value3);
    const size_t textBytes = std::min<size_t>(capacity, MEDIACMD_TEXT_BYTES);
    writeLine(head + hexText(cmd.text, textBytes));
}

void journalReset()
{
    JournalFile &j = journal();
    if (j.file)
        std::fclose(j.file);
    j = {};
}

} // namespace felmar
