// Files of the board tests: each test's own folder in its home, fixtures
// made by ffmpeg, whole files read back, and the agreement of two sets of
// lit grid cells (comparisons with outside tools).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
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

// A PNG of width x height black pixels of one bit, made by Pillow (a few
// kilobytes however large the picture: one larger than the board takes,
// made without the memory its decode would need); true when it was made.
inline bool blackPng(const std::string &path, uint32_t width, uint32_t height)
{
    const std::string cmd = "/usr/bin/python3 -c \"import sys; from PIL import Image; Image.new('1', (" +
                            std::to_string(width) + ", " + std::to_string(height) + ")).save(sys.argv[1])\" \"" +
                            path + "\"";
    return std::system(cmd.c_str()) == 0;
}

// The size of a file's first picture as ffprobe reads it ("WxH").
inline std::string probedSize(const std::string &path)
{
    const std::string cmd = "ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of "
                            "csv=s=x:p=0 \"" + path + "\"";
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, p))
            out += line;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Lit cells of a grid; agreement: the share of one side's cells that have
// a lit neighbour (within one cell) on the other side.
using Cells = std::set<std::pair<int, int>>;
inline double agreement(const Cells &a, const Cells &b)
{
    if (a.empty())
        return b.empty() ? 1.0 : 0.0;
    size_t near = 0;
    for (const auto &c : a) {
        bool found = false;
        for (int dx = -1; dx <= 1 && !found; ++dx)
            for (int dy = -1; dy <= 1 && !found; ++dy)
                found = b.count({c.first + dx, c.second + dy}) > 0;
        near += found;
    }
    return double(near) / a.size();
}

} // namespace felmartest
