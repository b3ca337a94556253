#include "cfgfile.h"

#include "internal.h"
#include "zivereraz.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ziv {
namespace {

constexpr const char *kRootElement = "kvconfig";
constexpr const char *kKeyElement = "key";
constexpr const char *kStringElement = "string";
constexpr const char *kDwordElement = "dword";
constexpr const char *kNameAttribute = "name";
constexpr const char *kEncodingAttribute = "encoding";
constexpr const char *kHexEncoding = "hex";
constexpr off_t kMaxFileBytes = 64 * 1024 * 1024;
constexpr int kMaxAsideAttempts = 1000;

// --- Reading ----------------------------------------------------------------

bool readWholeFile(const std::string &path, std::string &data, std::string &reason)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info{};
    bool ok = fstat(fd, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
        reason = "not a regular file";
        ok = false;
    } else if (ok && info.st_size > kMaxFileBytes) {
        reason = "larger than 64 MiB";
        ok = false;
    }
    if (ok) {
        data.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (ok && done < data.size()) {
            const ssize_t got = read(fd, data.data() + done, data.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                reason = got < 0 ? std::strerror(errno) : "file shrank while read";
                ok = false;
            } else {
                done += static_cast<std::size_t>(got);
            }
        }
    } else if (reason.empty()) {
        reason = std::strerror(errno);
    }
    close(fd);
    return ok;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool decodeHex(std::string_view hex, std::string &out)
{
    if (hex.size() % 2 != 0)
        return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]);
        const int low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
    }
    return true;
}

bool parseDword(const char *text, uint32_t &value)
{
    if (!text || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char *end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed > 0xFFFFFFFFull)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

class Loader {
public:
    Loader(const std::string &file, CfgTree &tree) : m_file(file), m_tree(tree) {}

    void loadKey(const pugi::xml_node &node, CfgKey &key, const std::string &path);

private:
    void skip(const std::string &path, const char *what, const char *name, const char *why)
    {
        logf("Configuration file %s: %s \"%s\" under \"%s\" skipped: %s", m_file.c_str(), what,
             name, path.c_str(), why);
    }

    const std::string &m_file;
    CfgTree &m_tree;
};

void Loader::loadKey(const pugi::xml_node &node, CfgKey &key, const std::string &path)
{
    for (const pugi::xml_node &child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const char *element = child.name();
        const char *name = child.attribute(kNameAttribute).value();
        if (std::strcmp(element, kKeyElement) == 0) {
            CfgKey *sub = m_tree.makeChild(key, path, name);
            if (!sub) {
                skip(path, "key", name, "bad name or a value of that name");
                continue;
            }
            loadKey(child, *sub, path.empty() ? std::string(name) : path + '\\' + name);
        } else if (path.empty()) {
            skip(path, element, name, "only keys may stand at the top");
        } else if (std::strcmp(element, kStringElement) == 0) {
            std::string text = child.text().get();
            if (std::strcmp(child.attribute(kEncodingAttribute).value(), kHexEncoding) == 0) {
                std::string decoded;
                if (!decodeHex(text, decoded)) {
                    skip(path, "string", name, "bad hex text");
                    continue;
                }
                text = std::move(decoded);
            }
            if (!m_tree.setValue(key, name, KVCFG_TYPE_STRING, text, 0))
                skip(path, "string", name, "bad name or a key of that name");
        } else if (std::strcmp(element, kDwordElement) == 0) {
            uint32_t value = 0;
            if (!parseDword(child.text().get(), value))
                skip(path, "dword", name, "not a 32-bit number");
            else if (!m_tree.setValue(key, name, KVCFG_TYPE_DWORD, {}, value))
                skip(path, "dword", name, "bad name or a key of that name");
        } else {
            skip(path, element, name, "unknown element");
        }
    }
}

// Moves a file that cannot be used out of the way, never over another file.
std::string moveAside(const std::string &path)
{
    const timespec now = wallNow();
    tm parts{};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &parts);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, ".corrupt-%04d%02d%02d-%02d%02d%02d", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    for (int attempt = 0; attempt < kMaxAsideAttempts; ++attempt) {
        std::string target = path + stamp;
        if (attempt > 0)
            target += '-' + std::to_string(attempt);
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return target;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return {};
        // A file system without no-replace renames: a hard link refuses to
        // overwrite as well.
        if (link(path.c_str(), target.c_str()) == 0) {
            unlink(path.c_str());
            return target;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// --- Writing ----------------------------------------------------------------

bool needsHex(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n')
            return true;
        // U+FFFE and U+FFFF are not XML characters.
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
            return true;
    }
    return !validUtf8(text);
}

std::string encodeHex(std::string_view text)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(text.size() * 2);
    for (unsigned char c : text) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0x0F];
    }
    return hex;
}

void appendKey(pugi::xml_node &node, const CfgKey &key)
{
    for (const CfgEntry &entry : key.entries) {
        if (entry.type == KVCFG_TYPE_KEY) {
            pugi::xml_node child = node.append_child(kKeyElement);
            child.append_attribute(kNameAttribute).set_value(entry.name.c_str());
            appendKey(child, *entry.key);
        } else if (entry.type == KVCFG_TYPE_DWORD) {
            pugi::xml_node child = node.append_child(kDwordElement);
            child.append_attribute(kNameAttribute).set_value(entry.name.c_str());
            child.text().set(static_cast<unsigned int>(entry.dword));
        } else {
            pugi::xml_node child = node.append_child(kStringElement);
            child.append_attribute(kNameAttribute).set_value(entry.name.c_str());
            if (needsHex(entry.text)) {
                child.append_attribute(kEncodingAttribute).set_value(kHexEncoding);
                child.text().set(encodeHex(entry.text).c_str());
            } else if (!entry.text.empty()) {
                child.text().set(entry.text.c_str());
            }
        }
    }
}

struct StringWriter : pugi::xml_writer {
    std::string data;
    void write(const void *bytes, size_t size) override
    {
        data.append(static_cast<const char *>(bytes), size);
    }
};

bool writeAll(int fd, const std::string &data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = write(fd, data.data() + done, data.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool syncFolder(const std::string &folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

} // namespace

void loadTree(const std::string &path, CfgTree &tree)
{
    if (path.empty())
        return;
    struct stat info{};
    if (lstat(path.c_str(), &info) != 0 && errno == ENOENT)
        return;

    std::string data;
    std::string reason;
    pugi::xml_document document;
    if (readWholeFile(path, data, reason)) {
        const pugi::xml_parse_result parsed = document.load_buffer(
            data.data(), data.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
            pugi::encoding_utf8);
        if (!parsed)
            reason = std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset);
        else if (std::strcmp(document.document_element().name(), kRootElement) != 0)
            reason = "not a configuration file";
    }
    if (!reason.empty()) {
        const std::string aside = moveAside(path);
        logf("Configuration file %s cannot be used (%s); %s; starting from the default tree",
             path.c_str(), reason.c_str(),
             aside.empty() ? "it could not be moved aside" : ("kept as " + aside).c_str());
        return;
    }
    Loader(path, tree).loadKey(document.document_element(), tree.root(), {});
}

std::string serialiseTree(const CfgTree &tree)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(kRootElement);
    root.append_attribute("version").set_value(1);
    appendKey(root, tree.root());
    StringWriter writer;
    document.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + writer.data;
}

bool writeFileAtomically(const std::string &path, const std::string &data, bool failBeforeRename)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!makeDirs(folder, 0700)) {
        logf("Cannot save %s: folder %s cannot be made", path.c_str(), folder.c_str());
        return false;
    }
    std::string temporary = folder + "." + base + ".tmp-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        logf("Cannot save %s: no temporary file (%s)", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat existing{};
    if (stat(path.c_str(), &existing) == 0)
        fchmod(fd, existing.st_mode & 07777);

    const char *failure = nullptr;
    int error = 0;
    if (!writeAll(fd, data)) {
        failure = "write";
        error = errno;
    } else if (fsync(fd) != 0) {
        failure = "flush";
        error = errno;
    }
    if (close(fd) != 0 && !failure) {
        failure = "close";
        error = errno;
    }
    if (!failure && failBeforeRename) {
        failure = "injected fault";
        error = EIO;
    }
    if (!failure && rename(temporary.c_str(), path.c_str()) != 0) {
        failure = "rename";
        error = errno;
    }
    if (failure) {
        logf("Cannot save %s: %s failed (%s); the previous file is kept", path.c_str(), failure,
             std::strerror(error));
        unlink(temporary.c_str());
        return false;
    }
    if (!syncFolder(folder))
        logf("Saved %s, but its folder could not be flushed (%s)", path.c_str(), std::strerror(errno));
    return true;
}

} // namespace ziv
