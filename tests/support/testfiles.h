// Files and outside tools for tests. Paths name places in the test process's
// own temporary folder (see testhome.h), so no two tests share a file.
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

// A path in the process's temporary folder for the given file name.
std::string tempPath(const std::string &name);

// Runs a shell command, its standard output into *output when given.
// Returns its exit status (0: success); -1 when it did not run or end.
int commandStatus(const std::string &command, std::string *output = nullptr);

// True when the command ran and exited with 0.
inline bool runCommand(const std::string &command, std::string *output = nullptr)
{
    return commandStatus(command, output) == 0;
}

// The whole file; empty when it cannot be read.
std::vector<uint8_t> readFileBytes(const std::string &path);

// Replaces the file with the bytes; false when that fails.
bool writeFileBytes(const std::string &path, const std::vector<uint8_t> &bytes);

// A parameter's name as a test name may hold it: every character but the
// letters and digits made '_'.
std::string testNameOf(std::string text);

// A Unix socket bound at path, its name left in the folder: something at a
// file's name that is neither a file nor a FIFO.
void makeSocket(const std::string &path);

// What stands at a file's name (not following a link) and at a link's
// target; a member is zero where nothing stands.
struct NameAndTarget {
    struct stat name{}, target{};
};
NameAndTarget standing(const std::string &name, const std::string &target);
// Checks that a refused write left the name and the target as they stood,
// and that a reader held on a FIFO there (fifoReader, -1 for none) was
// handed no bytes.
void expectLeftAlone(const NameAndTarget &before, const NameAndTarget &after, int fifoReader);
