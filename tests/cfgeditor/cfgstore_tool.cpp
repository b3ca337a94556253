// Test tool: reads and writes configuration-store values from a process of
// its own, as Viremo and the plug-ins do beside the editor.
//
//   cfgstore_tool FILE COMMAND... 
//
// FILE is a store file path, or "-" for the shared tree (the default file of
// the configuration directory). Commands run in order:
//   get-dword KEY NAME        prints the number, or "missing"
//   get-string KEY NAME       prints the text, or "missing"
//   set-dword KEY NAME VALUE
//   set-string KEY NAME TEXT
//   add-key KEY
// After any set or add-key the tree is saved. Exit code 0 when every command
// succeeded, 1 when a value was missing or a call failed, 2 for bad usage.
#include <zivereraz.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: cfgstore_tool FILE|- COMMAND...\n");
    return 2;
}

int getDword(KVCFGHANDLE store, const char *key, const char *name)
{
    uint32_t value = 0;
    if (kvCFGValueDword(store, key, name, &value, KVCFG_READ) != 0) {
        std::printf("missing\n");
        return 1;
    }
    std::printf("%u\n", value);
    return 0;
}

int getString(KVCFGHANDLE store, const char *key, const char *name)
{
    uint32_t length = 0;
    if (kvCFGValueString(store, key, name, nullptr, &length, KVCFG_READ) != 0) {
        std::printf("missing\n");
        return 1;
    }
    std::vector<char> text(length + 1, '\0');
    uint32_t size = length + 1;
    if (kvCFGValueString(store, key, name, text.data(), &size, KVCFG_READ) != 0)
        return 1;
    std::printf("%s\n", text.data());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    const bool shared = std::strcmp(argv[1], "-") == 0;
    const KVCFGHANDLE store = shared ? KVCFG_SHARED : kvCFGOpen(argv[1], 0);
    if (store == 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }

    int result = 0;
    bool changed = false;
    for (int i = 2; i < argc;) {
        const std::string command = argv[i];
        const int left = argc - i - 1;
        if (command == "get-dword" && left >= 2) {
            result |= getDword(store, argv[i + 1], argv[i + 2]);
            i += 3;
        } else if (command == "get-string" && left >= 2) {
            result |= getString(store, argv[i + 1], argv[i + 2]);
            i += 3;
        } else if (command == "set-dword" && left >= 3) {
            uint32_t value = static_cast<uint32_t>(std::strtoul(argv[i + 3], nullptr, 0));
            result |= kvCFGValueDword(store, argv[i + 1], argv[i + 2], &value, KVCFG_WRITE) ? 1 : 0;
            changed = true;
            i += 4;
        } else if (command == "set-string" && left >= 3) {
            result |= kvCFGValueString(store, argv[i + 1], argv[i + 2], argv[i + 3], nullptr,
                                       KVCFG_WRITE) ? 1 : 0;
            changed = true;
            i += 4;
        } else if (command == "add-key" && left >= 1) {
            result |= kvCFGAddKeyString(store, argv[i + 1], nullptr, nullptr, nullptr, nullptr)
                          ? 1 : 0;
            changed = true;
            i += 2;
        } else {
            return usage();
        }
    }
    if (changed && kvCFGSave(store, nullptr, 0) != 0) {
        std::fprintf(stderr, "save failed\n");
        result = 1;
    }
    kvCFGClose(store, 0);
    return result;
}
