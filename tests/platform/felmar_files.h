// Files of the board tests: each test's own folder in its home, fixtures
// made by ffmpeg, and whole files read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace felmartest {

// A folder named after the running test, in the test's home.
inline std::string testFolder()
{
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char &c : name)
        if (c == '/')
            c = '_';
    const std::string dir = std::string(std::getenv("HOME")) + "/" + name;
    std::filesystem::create_directories(dir);
    return dir;
}

// Runs ffmpeg with the arguments (quiet, overwriting); true when it succeeded.
inline bool ffmpeg(const std::string &args)
{
    const std::string cmd = "ffmpeg -nostdin -v error -y " + args;
    return std::system(cmd.c_str()) == 0;
}

inline std::vector<uint8_t> readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

} // namespace felmartest
