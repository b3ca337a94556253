#include "testhome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {
std::string g_home;
}

std::string setUpTestHome()
{
    char pattern[] = "/tmp/viremo-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot create a temporary home");
    g_home = pattern;
    namespace fs = std::filesystem;
    const struct { const char *var; const char *sub; } dirs[] = {
        {"XDG_CONFIG_HOME", ".config"}, {"XDG_DATA_HOME", ".local/share"},
        {"XDG_CACHE_HOME", ".cache"},   {"XDG_STATE_HOME", ".local/state"},
        {"XDG_RUNTIME_DIR", "run"},
    };
    setenv("HOME", g_home.c_str(), 1);
    for (const auto &d : dirs) {
        const std::string path = g_home + "/" + d.sub;
        fs::create_directories(path);
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
        setenv(d.var, path.c_str(), 1);
    }
    return g_home;
}

void tearDownTestHome()
{
    if (!g_home.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(g_home, ec);
        g_home.clear();
    }
}
