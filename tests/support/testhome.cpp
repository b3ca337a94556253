#include "testhome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

std::string g_home;

void removeTestHome()
{
    // tools/mfdump/compare.sh keeps the files the tests made, to read them
    // with two builds of the plug-ins.
    const char *keep = std::getenv("VIREMO_TEST_KEEP_FILES");
    if (!g_home.empty() && !(keep && *keep == '1')) {
        std::error_code ec;
        std::filesystem::remove_all(g_home, ec);
        g_home.clear();
    }
}

} // namespace

std::string setUpTestHome()
{
    namespace fs = std::filesystem;
    // Made under the temporary folder the process was given, so that a run
    // started with its own TMPDIR keeps everything inside it.
    const char *outer = std::getenv("TMPDIR");
    std::string pattern = std::string(outer && *outer ? outer : "/tmp") + "/viremo-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary home");
    g_home = pattern;
    const struct { const char *var; const char *sub; } dirs[] = {
        {"XDG_CONFIG_HOME", ".config"}, {"XDG_DATA_HOME", ".local/share"},
        {"XDG_CACHE_HOME", ".cache"},   {"XDG_STATE_HOME", ".local/state"},
        {"XDG_RUNTIME_DIR", "run"},
        // TMPDIR serves mkstemp, QTemporaryDir and the outside tools;
        // TEST_TMPDIR is where ::testing::TempDir() points.
        {"TMPDIR", "tmp"},              {"TEST_TMPDIR", "tmp"},
    };
    setenv("HOME", g_home.c_str(), 1);
    for (const auto &d : dirs) {
        const std::string path = g_home + "/" + d.sub;
        fs::create_directories(path);
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
        setenv(d.var, path.c_str(), 1);
    }
    // Also when a test ends the process through exit().
    static const bool registered = (std::atexit(removeTestHome), true);
    (void)registered;
    return g_home;
}

void tearDownTestHome()
{
    removeTestHome();
}
