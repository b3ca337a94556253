#pragma once

// Who may use the server: the peers it serves and the requests it takes.
// A browser page of another site must not drive the scope, so the Host
// must name this machine and Origin / Sec-Fetch-Site must not show
// another site.

#include <cstdint>
#include <string>
#include <vector>

struct sockaddr;

namespace ruz {

struct Network {
    int family = 0; // AF_INET or AF_INET6
    uint8_t address[16] = {};
    int prefix = 0;
};

// Parses "a.b.c.d", "a.b.c.d/n", "::1", "fe80::/10", ... separated by
// commas (blanks allowed). Entries that do not parse are left out and
// named in bad.
std::vector<Network> parseAllowList(const std::string &text, std::string *bad = nullptr);

// Loopback and every address of this machine's interfaces.
std::vector<Network> ownAddresses();

// True when the peer lies in one of the networks (an IPv4 peer seen as
// an IPv4-mapped IPv6 address counts as IPv4).
bool peerAllowed(const std::vector<Network> &allowed, const sockaddr *peer);

// The peer's address bytes without its port, the same for an IPv4 peer and
// its IPv4-mapped IPv6 form; empty for another family.
std::string peerKey(const sockaddr *peer);

// The request's headers as far as access is concerned; null when absent.
struct RequestHeaders {
    const char *host = nullptr;
    const char *origin = nullptr;
    const char *fetchSite = nullptr;
    const char *referer = nullptr;
};

// A field value as judged: the blanks and tabs around it (optional white
// space, no part of the value) left out.
std::string fieldValue(const char *value);

// Whether a Host value is "host" or "host:port" as RFC 3986 writes them: a
// bracketed IPv6 literal or a name (letters, digits and "-._~%!$&'()*+,;="),
// then at most a port of digits up to 65535 and nothing else.
bool wellFormedHost(const char *value);

// True when the Host is an IP literal, "localhost" or hostName (any case,
// with or without a port), the Origin (when present) names the same host
// and port, and Sec-Fetch-Site (when present) is "same-origin" or "none".
// A Referer (when present) must name the same host and port as well: a
// browser sends neither Origin nor Sec-Fetch-Site to a plain-http host that
// is not loopback, but it names the page that made the request.
bool requestAllowed(const RequestHeaders &headers, const std::string &hostName);

} // namespace ruz
