/*
 * Turns a raw HTTP request target into a routing decision and maps page names onto regular files
 * below one folder. Routing splits the path from the query, decodes escapes a single time, looks
 * for the command marker, and then tries the preview, a page and the command callback in that
 * order. The same segment check runs during routing and again before a page touches the file
 * system, so the file lookup does not depend on its caller having routed first. The functions
 * share no mutable state.
 */
#include "target.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace ruz {

namespace {

// Returns 0 to 15, or -1 for a non-hex character, which lets the decoder leave a malformed escape
// as text.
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

// A page path is one or more segments of letters, digits, '.', '-' and '_',
// none of them empty, "." or "..".
bool plainPagePath(const std::string &path)
{
    if (path.empty())
        return false;
    std::size_t start = 0;
    // The bound is inclusive so that a trailing slash yields one more, empty segment: "a/" reaches
    // start 2 with size 2 and is rejected.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        for (char c : segment) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '.' || c == '-' || c == '_';
            if (!ok)
                return false;
        }
        start = end + 1;
    }
    return true;
}

int previewPanel(const std::string &query)
{
    // "panel=N" among the '&'-separated parameters; anything else is 0.
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string item = query.substr(start, end - start);
        // The length of 7 admits exactly one digit, so "panel=12" is skipped. The scan goes on
        // after an unusable value: "panel=9&panel=2" gives 2.
        if (item.size() == 7 && item.compare(0, 6, "panel=") == 0 && item[6] >= '1' && item[6] <= '6')
            return item[6] - '0';
        start = end + 1;
    }
    return 0;
}

} // namespace

bool percentDecodeOnce(const std::string &in, std::string &out)
{
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '%' && i + 2 < in.size()) {
            const int high = hexDigit(in[i + 1]);
            const int low = hexDigit(in[i + 2]);
            if (high >= 0 && low >= 0) {
                c = static_cast<char>(high * 16 + low);
                // Skipping both digits keeps decoded output from being decoded again: "%2541"
                // becomes "%41", not "A".
                i += 2;
            }
        }
        // Tested after decoding, so a literal NUL and "%00" both fail; out then holds only the
        // text before it.
        if (c == '\0')
            return false;
        out.push_back(c);
    }
    return true;
}

bool splitAbsoluteForm(std::string &raw, std::string &authority)
{
    const std::size_t scheme = raw.find("://");
    if (scheme == std::string::npos || (strncasecmp(raw.c_str(), "http://", 7) != 0 &&
                                        strncasecmp(raw.c_str(), "https://", 8) != 0))
        return false;
    const std::size_t begin = scheme + 3;
    // With no delimiter, find_first_of gives npos and min turns it into the end of the string.
    const std::size_t end = std::min(raw.find_first_of("/?#", begin), raw.size());
    authority = raw.substr(begin, end - begin);
    std::string rest = raw.substr(end);
    raw = rest.empty() || rest[0] != '/' ? "/" + rest : rest;
    return true;
}

Target routeTarget(const std::string &raw)
{
    Target target;
    if (raw.empty() || raw[0] != '/' || raw.size() > kMaxTargetBytes)
        return target;
    // The split comes before decoding, so an escaped "%3F" stays part of the path.
    const std::size_t mark = raw.find('?');
    const std::string rawPath = raw.substr(0, mark);
    const std::string query = mark == std::string::npos ? std::string() : raw.substr(mark + 1);
    std::string path;
    if (!percentDecodeOnce(rawPath, path))
        return target;
    std::string decoded;
    // The marker is sought in the whole decoded target, query included, so its question mark may
    // also arrive as "%3F".
    const bool command = percentDecodeOnce(raw, decoded) && decoded.find(kCommandMarker) != std::string::npos;
    if (path == "/preview" && !command) {
        target.route = Route::Preview;
        target.panel = previewPanel(query);
        return target;
    }
    if (!command) {
        const std::string page = path == "/" ? std::string("index.html") : path.substr(1);
        if (plainPagePath(page)) {
            target.route = Route::Page;
            target.page = page;
            return target;
        }
    }
    if (!percentDecodeOnce(raw, target.request))
        return target;
    target.route = Route::Command;
    return target;
}

bool contentLength(const char *value, uint64_t &length)
{
    const char *c = value + std::strspn(value, " \t");
    std::size_t digits = 0;
    length = 0;
    for (; *c >= '0' && *c <= '9'; ++c, ++digits)
        length = length * 10 + uint64_t(*c - '0');
    // Eighteen digits stay below 2^64, so an accepted value has not wrapped. length is overwritten
    // even when the result is false.
    return digits > 0 && digits <= 18 && c[std::strspn(c, " \t")] == '\0';
}

std::string resolvePage(const std::string &folder, const std::string &page)
{
    if (folder.empty() || !plainPagePath(page))
        return {};
    char root[PATH_MAX];
    char file[PATH_MAX];
    if (!realpath(folder.c_str(), root))
        return {};
    const std::string joined = std::string(root) + "/" + page;
    if (!realpath(joined.c_str(), file))
        return {};
    const std::string resolved(file);
    // Both paths are canonical, so links are already followed when they are compared. The closing
    // slash keeps "/srv/www2/a" from matching the folder "/srv/www".
    const std::string prefix = std::string(root) + "/";
    struct stat info;
    if (resolved.compare(0, prefix.size(), prefix) != 0 || stat(file, &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return resolved;
}

const char *contentType(const std::string &page)
{
    struct Kind {
        const char *extension;
        const char *type;
    };
    static const Kind kinds[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},   {".json", "application/json"},
        {".png", "image/png"},                 {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
    };
    for (const Kind &kind : kinds) {
        const std::string extension(kind.extension);
        // The strict comparison requires a name before the extension. Matching is case-sensitive,
        // so "A.PNG" gets the fallback type.
        if (page.size() > extension.size() &&
            page.compare(page.size() - extension.size(), extension.size(), extension) == 0)
            return kind.type;
    }
    return "application/octet-stream";
}

} // namespace ruz
