#pragma once

// Request targets: decoding, routing and the page folder's files. No
// network here, so the fuzzer and the tests drive it alone.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ruz {

constexpr std::size_t kMaxTargetBytes = 8 * 1024;
constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
constexpr std::size_t kMaxHeaderLines = 1000;
// What makes a target a command request.
constexpr char kCommandMarker[] = "korvanecmd?";

// Decodes every %XX once (an incomplete or non-hex escape stays as it is).
// False when the decoded text would hold a NUL byte.
bool percentDecodeOnce(const std::string &in, std::string &out);

enum class Route { Refused, Page, Preview, Command };

struct Target {
    Route route = Route::Refused;
    // Page: the file's path relative to the page folder ("index.html" for /).
    std::string page;
    // Preview: the panel, 0 for the whole view (also for anything not 1..6).
    int panel = 0;
    // Command: the whole target, decoded once.
    std::string request;
};

// An absolute-form target ("http://host:port/path?query", which a server
// must accept): its authority goes to authority and the rest, from the path
// on, replaces raw ("/" when no path is named). False for any other form,
// raw untouched.
bool splitAbsoluteForm(std::string &raw, std::string &authority);

// Routes a raw request target ("/path?query"). A target holding the command
// marker is a command request; otherwise the path alone decides the preview
// or a page (a query behind a page is ignored); every other target that
// decodes goes to the request callback too.
Target routeTarget(const std::string &raw);

// The canonical path of a page inside the page folder, empty when the page
// is missing, no regular file or (through a link) outside the folder.
std::string resolvePage(const std::string &folder, const std::string &page);

// Reads a Content-Length value: a plain decimal number that fits, blanks
// around it allowed. False for anything else.
bool contentLength(const char *value, uint64_t &length);

// The content type of a page by its extension.
const char *contentType(const std::string &page);

} // namespace ruz
