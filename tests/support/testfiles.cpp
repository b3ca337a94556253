/*
 * Gives tests paths in their temporary folder, whole-file reads and writes, shell commands with
 * captured output, and a before-and-after check of what stands at a path. For that check a test
 * calls standing() ahead of the refused write and again after it, then hands both results to
 * expectLeftAlone().
 */
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

std::string tempPath(const std::string &name)
{
    // The test main points TMPDIR at the process's own folder.
    const char *folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : ".") + "/" + name;
}

int commandStatus(const std::string &command, std::string *output)
{
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[65536];
    size_t got;
    // Read to the end even when the caller wants no output; otherwise a full pipe could block the
    // command.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    const int status = pclose(pipe);
    if (output)
        *output = text;
    // A shell ended by a signal has no exit status and gives -1; "exit 3" gives 3.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> readFileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFileBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

std::string testNameOf(std::string text)
{
    // The cast matters because isalnum is undefined for negative char values. "4:2:2" becomes
    // "4_2_2", so "4-2-2" would give the same name.
    for (char &c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return text;
}

void makeSocket(const std::string &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly shorter, so the zeroed address keeps a terminating null after the copied path.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size());
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    close(fd); // the socket's name stays
}

NameAndTarget standing(const std::string &name, const std::string &target)
{
    NameAndTarget at;
    lstat(name.c_str(), &at.name);
    stat(target.c_str(), &at.target);
    return at;
}

// Inode and mode are compared, not contents: a file replaced under the same name shows up as a new
// inode.
void expectLeftAlone(const NameAndTarget &before, const NameAndTarget &after, int fifoReader)
{
    EXPECT_EQ(after.name.st_mode, before.name.st_mode);
    EXPECT_EQ(after.name.st_ino, before.name.st_ino);
    EXPECT_EQ(after.target.st_mode, before.target.st_mode);
    EXPECT_EQ(after.target.st_ino, before.target.st_ino);
    if (fifoReader >= 0) {
        char byte = 0;
        // 0 means no writer, -1 nothing to read on a non-blocking descriptor; a blocking one could
        // hang here while a writer is open.
        EXPECT_LE(read(fifoReader, &byte, 1), 0) << "the FIFO took bytes";
    }
}
