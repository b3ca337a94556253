/*
 * Decides which peers and which requests the HTTP server accepts. An allow list, parsed from text
 * or gathered from the machine's own interfaces, becomes a vector of Network prefixes, and the
 * peer's socket address is tested against it. Independently of that, a request is judged by its
 * headers: the host it names and the page it came from. The functions keep no state between calls,
 * so the caller holds the list and passes it in.
 */
#include "access.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <strings.h>

#include <cstring>

namespace ruz {

namespace {

std::string trim(const std::string &text)
{
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    const std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// Fills network from "address" or "address/bits". It is written to before the prefix is checked,
// so the caller must discard it when the result is false.
bool parseNetwork(const std::string &entry, Network &network)
{
    const std::size_t slash = entry.find('/');
    const std::string address = entry.substr(0, slash);
    if (inet_pton(AF_INET, address.c_str(), network.address) == 1) {
        network.family = AF_INET;
        network.prefix = 32;
    } else if (inet_pton(AF_INET6, address.c_str(), network.address) == 1) {
        network.family = AF_INET6;
        network.prefix = 128;
    } else {
        return false;
    }
    if (slash == std::string::npos)
        return true;
    const std::string bits = entry.substr(slash + 1);
    // Three digits at most, so std::stoi below can neither throw nor overflow.
    if (bits.empty() || bits.size() > 3 || bits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int prefix = std::stoi(bits);
    if (prefix > network.prefix)
        return false;
    network.prefix = prefix;
    return true;
}

bool matches(const Network &network, int family, const uint8_t *address)
{
    if (network.family != family)
        return false;
    const int whole = network.prefix / 8;
    if (std::memcmp(network.address, address, static_cast<std::size_t>(whole)) != 0)
        return false;
    const int rest = network.prefix % 8;
    // Also keeps a full-length prefix from reading a byte past the end of the address.
    if (rest == 0)
        return true;
    const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - rest));
    return (network.address[whole] & mask) == (address[whole] & mask);
}

Network hostNetwork(int family, const void *address)
{
    Network network;
    network.family = family;
    network.prefix = family == AF_INET ? 32 : 128;
    std::memcpy(network.address, address, family == AF_INET ? 4 : 16);
    return network;
}

// The host part of a Host header value: "name", "name:port", "[v6]:port".
std::string hostPart(const std::string &value)
{
    // The brackets stay on, since isIpLiteral recognises IPv6 by them. Without a closing one the
    // result is empty, which hostAllowed refuses.
    if (!value.empty() && value[0] == '[') {
        const std::size_t close = value.find(']');
        return close == std::string::npos ? std::string() : value.substr(0, close + 1);
    }
    return value.substr(0, value.find(':'));
}

bool isIpLiteral(const std::string &host)
{
    uint8_t buffer[16];
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), buffer) == 1;
    return inet_pton(AF_INET, host.c_str(), buffer) == 1;
}

// Accepts IP literals, localhost and the given host name. A page reached through some other DNS
// name that resolves to this machine carries that name in Host and is refused.
bool hostAllowed(const std::string &value, const std::string &hostName)
{
    const std::string host = hostPart(value);
    if (host.empty())
        return false;
    return isIpLiteral(host) || strcasecmp(host.c_str(), "localhost") == 0 ||
           (!hostName.empty() && strcasecmp(host.c_str(), hostName.c_str()) == 0);
}

// True when an Origin or Referer ("scheme://authority[/...]") names host.
bool sameAuthority(const std::string &address, const char *host)
{
    // An Origin of "null" has no scheme separator and therefore matches no host.
    const std::size_t scheme = address.find("://");
    if (scheme == std::string::npos || !host)
        return false;
    const std::size_t begin = scheme + 3;
    const std::size_t end = address.find_first_of("/?#", begin);
    const std::string authority = address.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    return strcasecmp(authority.c_str(), host) == 0;
}

} // namespace

// Unreadable entries are left out and, when bad is given, appended to it separated by commas; the
// valid ones still count. Empty entries are skipped silently.
std::vector<Network> parseAllowList(const std::string &text, std::string *bad)
{
    std::vector<Network> networks;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string entry = trim(text.substr(start, end - start));
        Network network;
        if (!entry.empty()) {
            if (parseNetwork(entry, network))
                networks.push_back(network);
            else if (bad)
                *bad += (bad->empty() ? "" : ",") + entry;
        }
        // Steps past the comma. After the last entry this is size + 1, which ends the loop.
        start = end + 1;
    }
    return networks;
}

std::vector<Network> ownAddresses()
{
    std::vector<Network> networks = parseAllowList("127.0.0.0/8,::1");
    struct ifaddrs *list = nullptr;
    // If the interfaces cannot be listed, loopback alone remains allowed.
    if (getifaddrs(&list) != 0)
        return networks;
    for (struct ifaddrs *item = list; item; item = item->ifa_next) {
        // An interface may have no address, and its entry is then null.
        if (!item->ifa_addr)
            continue;
        // Adds the interface's address as a single host, not its subnet, so neighbours on the
        // network are not let in.
        if (item->ifa_addr->sa_family == AF_INET)
            networks.push_back(hostNetwork(AF_INET, &reinterpret_cast<sockaddr_in *>(item->ifa_addr)->sin_addr));
        else if (item->ifa_addr->sa_family == AF_INET6)
            networks.push_back(hostNetwork(AF_INET6, &reinterpret_cast<sockaddr_in6 *>(item->ifa_addr)->sin6_addr));
    }
    freeifaddrs(list);
    return networks;
}

// An empty list admits nobody, and so does a missing peer or a family other than IPv4 and IPv6.
bool peerAllowed(const std::vector<Network> &allowed, const sockaddr *peer)
{
    if (!peer)
        return false;
    int family = peer->sa_family;
    const uint8_t *address = nullptr;
    if (family == AF_INET) {
        address = reinterpret_cast<const uint8_t *>(&reinterpret_cast<const sockaddr_in *>(peer)->sin_addr);
    } else if (family == AF_INET6) {
        address = reinterpret_cast<const uint8_t *>(&reinterpret_cast<const sockaddr_in6 *>(peer)->sin6_addr);
        static const uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (std::memcmp(address, mapped, sizeof mapped) == 0) {
            family = AF_INET;
            address += 12;
        }
    } else {
        return false;
    }
    for (const Network &network : allowed)
        if (matches(network, family, address))
            return true;
    return false;
}

// Gives the raw address bytes, 4 or 16, without the port, so connections from one host share a
// key. A mapped IPv4 address gets the same key as the plain one. The key is binary and may contain
// zero bytes.
std::string peerKey(const sockaddr *peer)
{
    if (!peer)
        return {};
    if (peer->sa_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(peer);
        return std::string(reinterpret_cast<const char *>(&v4->sin_addr), sizeof v4->sin_addr);
    }
    if (peer->sa_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(peer);
        const char *bytes = reinterpret_cast<const char *>(&v6->sin6_addr);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
            return std::string(bytes + 12, 4);
        return std::string(bytes, sizeof v6->sin6_addr);
    }
    return {};
}

std::string fieldValue(const char *value)
{
    return trim(value ? value : "");
}

// Checks syntax only, not whether the host is allowed; value must not be null. "[::1]:1080"
// passes: the bracketed part parses as IPv6, and hostEnd then points at the colon before the port.
bool wellFormedHost(const char *value)
{
    const std::string text(value);
    std::size_t hostEnd = 0;
    if (!text.empty() && text[0] == '[') {
        hostEnd = text.find(']');
        uint8_t buffer[16];
        if (hostEnd == std::string::npos ||
            inet_pton(AF_INET6, text.substr(1, hostEnd - 1).c_str(), buffer) != 1)
            return false;
        ++hostEnd;
    } else {
        hostEnd = text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                         "-._~%!$&'()*+,;=");
        // Refuses an empty value and one that starts with a character outside the set, such as
        // ":80".
        if (hostEnd == 0 || text.empty())
            return false;
        if (hostEnd == std::string::npos)
            return true;
    }
    if (hostEnd == text.size())
        return true;
    // The length test comes before std::stoi, so at most five digits are converted and compared
    // with 65535.
    const std::string port = text.substr(hostEnd + 1);
    return text[hostEnd] == ':' && !port.empty() && port.size() <= 5 &&
           port.find_first_not_of("0123456789") == std::string::npos && std::stoi(port) <= 65535;
}

bool requestAllowed(const RequestHeaders &headers, const std::string &hostName)
{
    // HTTP/1.0 clients may send no Host; a browser always sends one.
    if (headers.host && !hostAllowed(headers.host, hostName))
        return false;
    // "none" marks a navigation the user started, such as a typed address; other values than these
    // two mean that another site is involved.
    if (headers.fetchSite && strcasecmp(headers.fetchSite, "same-origin") != 0 &&
        strcasecmp(headers.fetchSite, "none") != 0)
        return false;
    // A header that is absent is not held against the request, but an Origin or Referer without a
    // Host to compare with is refused.
    if (headers.origin && !sameAuthority(headers.origin, headers.host))
        return false;
    if (headers.referer && !sameAuthority(headers.referer, headers.host))
        return false;
    return true;
}

} // namespace ruz
