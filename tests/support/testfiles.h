// Files and outside tools for tests. Paths name places in the test process's
// own temporary folder (see testhome.h), so no two tests share a file.
#pragma once

#include <cstdint>
#include <string>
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
