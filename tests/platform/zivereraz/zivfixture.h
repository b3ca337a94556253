// A fresh set of XDG folders and a reset library for every test, so tests
// never see each other's configuration, logs or event files.
#pragma once

#include "zivereraz.h"
#include "zivereraz_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// Gives each test its own temporary folder, points the four XDG variables into it and then resets
// the library, which is reset again after the test. Derived tests build the paths they expect from
// m_root and use the static helpers to read and write files or to check output with Python.
class ZivTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char *home = std::getenv("HOME");
        std::string pattern = std::string(home ? home : "/tmp") + "/ziv-XXXXXX";
        // mkdtemp replaces the six X's in place, so m_root is taken from pattern only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        for (const char *var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            setenv(var, (m_root + "/" + var).c_str(), 1);
        zivTestReset();
    }

    void TearDown() override { zivTestReset(); }

    std::string configDir() const
    {
        char dir[KVOS_MAX_PATH] = {};
        // EXPECT, because ASSERT returns without a value and cannot be used here.
        EXPECT_EQ(kvOSGetConfigDir(dir, 0), 0);
        return dir;
    }

    static std::string readFile(const std::string &path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    static void writeFile(const std::string &path, const std::string &text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    // Runs a Python script with the arguments; its standard output.
    static std::string python(const std::string &script, const std::string &argument)
    {
        // Both strings stand in single quotes for the shell, so neither may contain one.
        const std::string command = "python3 -c '" + script + "' '" + argument + "'";
        std::string output;
        if (FILE *pipe = popen(command.c_str(), "r")) {
            char chunk[4096];
            std::size_t got;
            while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
                output.append(chunk, got);
            pclose(pipe);
        }
        return output;
    }

    std::string m_root;
};
