// The configuration store's handles and trees. One mutex guards every tree
// and handle; a second one only orders saves, so that the file write and
// its flush happen outside the first and readers on other threads (HTTP,
// front panel) are not held up by the disk.
#include "cfgchanges.h"
#include "cfgfile.h"
#include "cfgxml.h"
#include "cfgtree.h"
#include "export.h"
#include "internal.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unordered_map>

namespace {

constexpr const char *kInitialDefaultName = "config";
constexpr const char *kStoreSuffix = ".xml";
// Room in a store file around one value's text: the declaration, the root
// element and the value's keys, indentation and name.
constexpr std::size_t kFileFrameBytes = 64 * 1024;
// The text of a save stays allocated for the next one up to this size, so
// that saves of a usual store do not fault in fresh memory each time.
constexpr std::size_t kKeptSaveBufferBytes = 4 * 1024 * 1024;

struct OpenTree {
    std::string path; // canonical file path; "" when there is no configuration directory
    ziv::CfgTree tree;
    ziv::CfgChanges changes;      // what this process changed since the file was read or saved
    std::string unreadable;       // why the file could not be read; saves to it are refused
    uint64_t generation = 0;      // counts changes
    uint64_t savedGeneration = 0; // the generation the file holds
    bool dirty() const { return generation != savedGeneration; }
};

// The latest problem with a file, for the user. Kept by path, beyond the
// life of a tree in memory: a tree dropped and read again still tells what
// happened to its file.
struct FileProblem {
    int kind = KVCFG_PROBLEM_NONE;
    std::string detail;
    int count = 0;
};
using TreePtr = std::shared_ptr<OpenTree>;

// The absolute form of a store path, its folder free of links; a bare file
// name lies in the configuration directory. The file name itself is kept as
// it is: a link there is the store's business (it is never followed), not a
// way to another file. "" when it cannot be formed.
std::string canonicalPath(const char *path)
{
    std::string full = path;
    if (full.find('/') == std::string::npos) {
        const std::string dir = ziv::configDir();
        if (dir.empty())
            return {};
        full = dir + full;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(full, error).lexically_normal();
    if (error || !absolute.has_filename())
        return {};
    const std::filesystem::path folder = std::filesystem::weakly_canonical(absolute.parent_path(), error);
    return error ? std::string() : (folder / absolute.filename()).string();
}

std::string fileName(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

bool fileExists(const std::string &path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0;
}

class Store {
public:
    KVCFGHANDLE open(const char *path);
    int close(KVCFGHANDLE handle, bool save);
    int save(KVCFGHANDLE handle, const char *path);

    // Runs reader(const OpenTree &) under the lock; -1 for a bad handle.
    template <typename Reader> int read(KVCFGHANDLE handle, Reader reader);
    // Runs writer(OpenTree &, bool &changed) -> int under the lock; a result
    // of 0 counts as a change unless the writer clears changed. A writer
    // records its change in the tree's changes at generation + 1.
    template <typename Writer> int modify(KVCFGHANDLE handle, Writer writer);

    std::string defaultName();
    bool setDefaultName(const std::string &name);
    // kvCFGProblem.
    int problem(KVCFGHANDLE handle, int *kind, char *detail, uint32_t size);
#ifdef VIREMO_TEST_CONTROLS
    void reset();
#endif

private:
    TreePtr resolveLocked(KVCFGHANDLE handle);
    void problemLocked(const std::string &path, int kind, std::string detail);
    TreePtr treeForLocked(const std::string &path);
    void collectLocked(const TreePtr &tree);

    std::mutex m_mutex;
    std::mutex m_saveMutex;
    std::string m_saveBuffer; // the file's text while a save writes it; m_saveMutex guards it
    std::map<std::string, TreePtr> m_trees; // by canonical path
    std::unordered_map<KVCFGHANDLE, TreePtr> m_handles;
    std::map<std::string, FileProblem> m_problems; // by canonical path
    TreePtr m_shared;
    std::string m_defaultName = kInitialDefaultName;
    KVCFGHANDLE m_nextHandle = 1;
};

// Never destroyed: other libraries' threads (the board simulator's engine
// among them) may still read the store while the process's static objects
// are torn down at exit, in whatever order their libraries were loaded.
Store &theStore()
{
    static Store *const store = new Store;
    return *store;
}

TreePtr Store::treeForLocked(const std::string &path)
{
    const auto found = m_trees.find(path);
    if (found != m_trees.end())
        return found->second;
    auto tree = std::make_shared<OpenTree>();
    tree->path = path;
    ziv::LoadReport report;
    switch (ziv::loadTree(path, tree->tree, report)) {
    case ziv::LoadResult::Blocked:
        tree->unreadable = report.reason;
        problemLocked(path, KVCFG_PROBLEM_UNREADABLE, fileName(path) + ": " + report.reason);
        break;
    case ziv::LoadResult::SetAside:
        if (report.aside.empty())
            problemLocked(path, KVCFG_PROBLEM_UNREADABLE, fileName(path) + ": " + report.reason);
        else
            problemLocked(path, KVCFG_PROBLEM_SET_ASIDE, fileName(report.aside));
        break;
    case ziv::LoadResult::Read:
        if (report.duplicates > 0) {
            problemLocked(path, KVCFG_PROBLEM_DUPLICATES,
                          fileName(path) + ": " + std::to_string(report.duplicates) +
                              " value(s) written more than once (the first: " + report.firstDuplicate + ")");
        } else if (const auto found = m_problems.find(path);
                   found != m_problems.end() && found->second.kind == KVCFG_PROBLEM_DUPLICATES) {
            // The file no longer holds them; what else happened to it stays told.
            found->second.kind = KVCFG_PROBLEM_NONE;
            found->second.detail.clear();
        }
        break;
    case ziv::LoadResult::Missing: break;
    }
    m_trees.emplace(path, tree);
    return tree;
}

void Store::problemLocked(const std::string &path, int kind, std::string detail)
{
    FileProblem &problem = m_problems[path];
    problem.kind = kind;
    problem.detail = std::move(detail);
    if (problem.count < INT_MAX)
        ++problem.count;
}

TreePtr Store::resolveLocked(KVCFGHANDLE handle)
{
    if (handle == KVCFG_SHARED) {
        if (!m_shared) {
            const std::string path = canonicalPath((m_defaultName + kStoreSuffix).c_str());
            if (path.empty()) {
                ziv::logf("No configuration directory: the shared configuration lives in memory only");
                m_shared = std::make_shared<OpenTree>();
            } else {
                m_shared = treeForLocked(path);
            }
        }
        return m_shared;
    }
    const auto found = m_handles.find(handle);
    return found == m_handles.end() ? nullptr : found->second;
}

// A tree that no handle uses and that holds nothing unsaved is dropped, so
// that the next open reads its file again. Unsaved changes stay, unless
// the file could not be read: they can never be saved to it, and the next
// open tries the file again.
void Store::collectLocked(const TreePtr &tree)
{
    if (!tree || tree->path.empty() || (tree->dirty() && tree->unreadable.empty()) || tree == m_shared)
        return;
    for (const auto &entry : m_handles)
        if (entry.second == tree)
            return;
    m_trees.erase(tree->path);
}

KVCFGHANDLE Store::open(const char *path)
{
    if (!path || !*path)
        return 0;
    const std::string canonical = canonicalPath(path);
    if (canonical.empty()) {
        ziv::logf("Cannot open configuration file %s: no such folder", path);
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const TreePtr tree = treeForLocked(canonical);
    if (!tree->unreadable.empty()) {
        ziv::logf("Cannot open configuration file %s: %s", canonical.c_str(), tree->unreadable.c_str());
        collectLocked(tree);
        return 0;
    }
    const KVCFGHANDLE handle = m_nextHandle++;
    m_handles.emplace(handle, tree);
    return handle;
}

// A save to the tree's own file reads the file again and replays this
// process's changes onto it (see CfgChanges); the file is read and written
// outside the tree lock, so that other threads' reads are not held up by
// the disk. A copy to another path writes the tree as it is.
int Store::save(KVCFGHANDLE handle, const char *path)
{
    std::lock_guard<std::mutex> saveLock(m_saveMutex);
    TreePtr tree;
    std::string target;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        tree = resolveLocked(handle);
        if (!tree)
            return -1;
        target = (path && *path) ? canonicalPath(path) : tree->path;
        if (target.empty()) {
            ziv::logf("Cannot save the configuration: no file to save to");
            return -1;
        }
        if (target == tree->path && !tree->unreadable.empty()) {
            ziv::logf("Cannot save %s: it could not be read (%s), and saving would lose its settings",
                      target.c_str(), tree->unreadable.c_str());
            return -1;
        }
        if (target == tree->path && !tree->dirty() && fileExists(target))
            return 0;
    }
    const bool ownFile = target == tree->path;
    // The file as the other programs left it; a file that is gone or cannot
    // be read any more gets the tree in memory.
    ziv::CfgTree onDisk;
    ziv::LoadReport report;
    const ziv::LoadResult reread =
        ownFile ? ziv::loadTree(target, onDisk, report, ziv::LoadFor::Save) : ziv::LoadResult::Missing;
    const bool merge = reread == ziv::LoadResult::Read;

    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (reread == ziv::LoadResult::SetAside && !report.aside.empty())
            problemLocked(target, KVCFG_PROBLEM_SET_ASIDE, fileName(report.aside));
        if (merge)
            tree->changes.replay(onDisk, &target);
        ziv::serialiseTree(merge ? onDisk : tree->tree, m_saveBuffer);
        generation = tree->generation;
    }
    std::string failure;
    const bool written = ziv::writeFileAtomically(target, m_saveBuffer, failure);
    // A large buffer is not worth keeping for the next save.
    if (m_saveBuffer.capacity() > kKeptSaveBufferBytes)
        std::string().swap(m_saveBuffer);

    std::lock_guard<std::mutex> lock(m_mutex);
    if (!written) {
        problemLocked(target, KVCFG_PROBLEM_SAVE, fileName(target) + ": " + failure);
        return -1;
    }
    if (ownFile) {
        tree->changes.forgetUpTo(generation);
        if (merge) {
            // The tree becomes the file as saved, plus what changed since.
            tree->tree.swap(onDisk);
            tree->changes.replay(tree->tree, nullptr);
        }
        tree->savedGeneration = generation;
    }
    return 0;
}

int Store::close(KVCFGHANDLE handle, bool save)
{
    bool bound;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        bound = handle == KVCFG_SHARED ? m_shared != nullptr : m_handles.count(handle) != 0;
    }
    if (!bound)
        return handle == KVCFG_SHARED ? 0 : -1;
    const int saved = save ? this->save(handle, nullptr) : 0;

    std::lock_guard<std::mutex> lock(m_mutex);
    TreePtr tree;
    if (handle == KVCFG_SHARED) {
        tree = std::move(m_shared);
        m_shared.reset();
    } else {
        const auto found = m_handles.find(handle);
        if (found == m_handles.end())
            return -1;
        tree = found->second;
        m_handles.erase(found);
    }
    collectLocked(tree);
    return saved;
}

template <typename Reader> int Store::read(KVCFGHANDLE handle, Reader reader)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const TreePtr tree = resolveLocked(handle);
    return tree ? reader(static_cast<const OpenTree &>(*tree)) : -1;
}

template <typename Writer> int Store::modify(KVCFGHANDLE handle, Writer writer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const TreePtr tree = resolveLocked(handle);
    if (!tree)
        return -1;
    bool changed = true;
    const int result = writer(*tree, changed);
    if (result == 0 && changed)
        ++tree->generation;
    return result;
}

int Store::problem(KVCFGHANDLE handle, int *kind, char *detail, uint32_t size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const TreePtr tree = resolveLocked(handle);
    if (!tree)
        return -1;
    const auto found = m_problems.find(tree->path);
    const FileProblem none;
    const FileProblem &problem = found == m_problems.end() ? none : found->second;
    if (kind)
        *kind = problem.kind;
    if (detail && size > 0 && !ziv::copyOut(problem.detail, detail, size)) {
        // A cut detail still names the file first.
        std::memcpy(detail, problem.detail.data(), size - 1);
        detail[size - 1] = '\0';
    }
    return problem.count;
}

std::string Store::defaultName()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_defaultName;
}

bool Store::setDefaultName(const std::string &name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultName = name;
    TreePtr tree = std::move(m_shared);
    m_shared.reset();
    collectLocked(tree);
    return true;
}

#ifdef VIREMO_TEST_CONTROLS
void Store::reset()
{
    std::lock_guard<std::mutex> saveLock(m_saveMutex);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trees.clear();
    m_handles.clear();
    m_problems.clear();
    m_shared.reset();
    m_defaultName = kInitialDefaultName;
}
#endif

// Sets a value in the tree and records the change for the next save.
bool setRecorded(OpenTree &open, const char *keyPath, const char *name, ziv::CfgValue value)
{
    std::optional<ziv::CfgValue> base;
    if (open.changes.needsBase(keyPath, name))
        base = ziv::CfgChanges::valueOf(open.tree, keyPath, name);
    const bool set = value.type == KVCFG_TYPE_DWORD ? open.tree.setDword(keyPath, name, value.dword)
                                                    : open.tree.setString(keyPath, name, value.text);
    if (set)
        open.changes.setValue(keyPath, name, std::move(value), std::move(base), open.generation + 1);
    return set;
}

bool validArguments(const char *keyPath, const char *name)
{
    return keyPath && name;
}

} // namespace

namespace ziv {

#ifdef VIREMO_TEST_CONTROLS
void storeReset()
{
    theStore().reset();
}
#endif

} // namespace ziv

ZIV_EXPORT KVCFGHANDLE kvCFGOpen(const char *path, uint32_t)
{
    return theStore().open(path);
}

ZIV_EXPORT int kvCFGClose(KVCFGHANDLE handle, int save)
{
    return theStore().close(handle, save != 0);
}

ZIV_EXPORT int kvCFGSave(KVCFGHANDLE handle, const char *path, uint32_t)
{
    return theStore().save(handle, path);
}

ZIV_EXPORT int kvCFGValueDword(KVCFGHANDLE handle, const char *keyPath, const char *name,
                               uint32_t *value, int write)
{
    if (!validArguments(keyPath, name) || !value)
        return -1;
    if (!write) {
        return theStore().read(handle, [&](const OpenTree &open) {
            const ziv::CfgEntry *entry = open.tree.findValue(keyPath, name);
            if (!entry)
                return -1;
            if (entry->type == KVCFG_TYPE_DWORD) {
                *value = entry->dword;
                return 0;
            }
            return ziv::parseNumber(entry->text, *value) ? 0 : -1;
        });
    }
    const uint32_t newValue = *value;
    return theStore().modify(handle, [&](OpenTree &open, bool &changed) {
        const ziv::CfgEntry *entry = open.tree.findValue(keyPath, name);
        if (entry && entry->type == KVCFG_TYPE_DWORD && entry->dword == newValue) {
            changed = false;
            return 0;
        }
        ziv::CfgValue value{KVCFG_TYPE_DWORD, {}, newValue};
        if (setRecorded(open, keyPath, name, std::move(value)))
            return 0;
        ziv::logf("Cannot write DWORD \"%s\" under \"%s\": bad path or name, a path deeper than %d "
                  "keys, or a key is in the way", name, keyPath, KVCFG_MAX_KEY_DEPTH);
        return -1;
    });
}

ZIV_EXPORT int kvCFGValueString(KVCFGHANDLE handle, const char *keyPath, const char *name,
                                char *buffer, uint32_t *size, int write)
{
    if (!validArguments(keyPath, name))
        return -1;
    if (!write) {
        if (!size)
            return -1;
        return theStore().read(handle, [&](const OpenTree &open) {
            const ziv::CfgEntry *entry = open.tree.findValue(keyPath, name);
            if (!entry) {
                if (!buffer)
                    *size = 0;
                return -1;
            }
            const std::string number =
                entry->type == KVCFG_TYPE_DWORD ? std::to_string(entry->dword) : std::string();
            const std::string_view text = entry->type == KVCFG_TYPE_DWORD ? number : entry->text;
            if (!buffer) {
                *size = static_cast<uint32_t>(text.size());
                return 0;
            }
            if (*size == 0)
                return -1;
            std::size_t copied = std::min<std::size_t>(text.size(), *size - 1);
            // Never leave half a UTF-8 sequence at the cut.
            while (copied > 0 && copied < text.size() &&
                   (static_cast<unsigned char>(text[copied]) & 0xC0) == 0x80)
                --copied;
            std::memcpy(buffer, text.data(), copied);
            buffer[copied] = '\0';
            *size = static_cast<uint32_t>(text.size());
            return 0;
        });
    }
    if (!buffer)
        return -1;
    const std::string_view text(buffer);
    if (ziv::writtenTextBytes(text) > ziv::kMaxFileBytes - kFileFrameBytes) {
        ziv::logf("Cannot write string \"%s\" under \"%s\": %zu bytes do not fit into a store file "
                  "of at most 64 MiB", name, keyPath, text.size());
        return -1;
    }
    return theStore().modify(handle, [&](OpenTree &open, bool &changed) {
        const ziv::CfgEntry *entry = open.tree.findValue(keyPath, name);
        if (entry && entry->type == KVCFG_TYPE_STRING && entry->text == text) {
            changed = false;
            return 0;
        }
        if (setRecorded(open, keyPath, name, ziv::CfgValue{KVCFG_TYPE_STRING, std::string(text), 0}))
            return 0;
        ziv::logf("Cannot write string \"%s\" under \"%s\": bad path or name, a path deeper than %d "
                  "keys, or a key is in the way", name, keyPath, KVCFG_MAX_KEY_DEPTH);
        return -1;
    });
}

ZIV_EXPORT int kvCFGKeyExists(KVCFGHANDLE handle, const char *keyPath)
{
    if (!keyPath)
        return 0;
    return theStore().read(handle, [&](const OpenTree &open) {
        return open.tree.findKey(keyPath) ? 1 : 0;
    }) == 1;
}

ZIV_EXPORT int kvCFGHasSubKey(KVCFGHANDLE handle, const char *keyPath)
{
    if (!keyPath)
        return 0;
    return theStore().read(handle, [&](const OpenTree &open) {
        const ziv::CfgKey *key = open.tree.findKey(keyPath);
        if (!key)
            return 0;
        for (const ziv::CfgEntry &entry : key->entries)
            if (entry.type == KVCFG_TYPE_KEY)
                return 1;
        return 0;
    }) == 1;
}

ZIV_EXPORT int kvCFGGetNext(KVCFGHANDLE handle, const char *keyPath, char *name, char *cursor,
                            int *type)
{
    if (!keyPath || !name || !cursor)
        return -1;
    const std::size_t cursorLength = strnlen(cursor, KVCFG_NAME_BYTES);
    if (cursorLength == KVCFG_NAME_BYTES)
        return -1;
    const std::string after(cursor, cursorLength);
    return theStore().read(handle, [&](const OpenTree &open) {
        const ziv::CfgEntry *entry = open.tree.next(keyPath, after);
        if (!entry || !ziv::copyOut(entry->name, name, KVCFG_NAME_BYTES))
            return -1;
        ziv::copyOut(entry->name, cursor, KVCFG_NAME_BYTES);
        if (type)
            *type = entry->type;
        return 0;
    });
}

ZIV_EXPORT int kvCFGAddKeyString(KVCFGHANDLE handle, const char *keyPath, const void *, const void *,
                                 const void *, const void *)
{
    if (!keyPath)
        return -1;
    return theStore().modify(handle, [&](OpenTree &open, bool &changed) {
        changed = open.tree.findKey(keyPath) == nullptr;
        if (open.tree.makeKey(keyPath)) {
            if (changed)
                open.changes.addKey(keyPath, open.generation + 1);
            return 0;
        }
        ziv::logf("Cannot create key \"%s\": bad path, deeper than %d keys, or a value is in the way",
                  keyPath, KVCFG_MAX_KEY_DEPTH);
        return -1;
    });
}

ZIV_EXPORT int kvCFGDeleteValue(KVCFGHANDLE handle, const char *keyPath, const char *name)
{
    if (!validArguments(keyPath, name))
        return -1;
    return theStore().modify(handle, [&](OpenTree &open, bool &) {
        std::optional<ziv::CfgValue> base;
        if (open.changes.needsBase(keyPath, name))
            base = ziv::CfgChanges::valueOf(open.tree, keyPath, name);
        if (!open.tree.remove(keyPath, name))
            return -1;
        open.changes.remove(keyPath, name, std::move(base), open.generation + 1);
        return 0;
    });
}

ZIV_EXPORT int kvCFGGetDefaultName(char *buffer, uint32_t size)
{
    return ziv::copyOut(theStore().defaultName(), buffer, size) ? 0 : -1;
}

ZIV_EXPORT int kvCFGSetDefaultName(const char *name)
{
    if (!name)
        return -1;
    std::string base = name;
    if (base.size() > std::strlen(kStoreSuffix) &&
        strcasecmp(base.c_str() + base.size() - std::strlen(kStoreSuffix), kStoreSuffix) == 0)
        base.resize(base.size() - std::strlen(kStoreSuffix));
    if (!ziv::CfgTree::validName(base) || base.find('/') != std::string::npos ||
        base.find("..") != std::string::npos)
        return -1;
    return theStore().setDefaultName(base) ? 0 : -1;
}

ZIV_EXPORT int kvCFGProblem(KVCFGHANDLE handle, int *kind, char *detail, uint32_t size)
{
    return theStore().problem(handle, kind, detail, size);
}

ZIV_EXPORT int kvCFGKeptCount(KVCFGHANDLE handle)
{
    return theStore().read(handle, [](const OpenTree &open) {
        return static_cast<int>(std::min<std::size_t>(open.tree.keptCount(), INT_MAX));
    });
}
