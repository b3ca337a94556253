// Host addresses and stream URLs.
#include "export.h"
#include "internal.h"

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <strings.h>

namespace {

// Answers two questions about address text: whether an IP address belongs to one of this host's
// interfaces, and whether a string is a URL with a known streaming scheme. Neither check contacts
// the network.
constexpr const char *kStreamSchemes[] = {"udp", "rtp", "rtsp", "rtmp", "rtmps",
                                          "srt", "rist", "tcp", "http", "https"};

} // namespace

ZIV_EXPORT int kvOSIPExists(const char *address)
{
    if (!address)
        return 0;
    in_addr v4{};
    in6_addr v6{};
    const bool isV4 = inet_pton(AF_INET, address, &v4) == 1;
    // Tried when the text is not IPv4, so one family at most is compared below.
    const bool isV6 = !isV4 && inet_pton(AF_INET6, address, &v6) == 1;
    if (!isV4 && !isV6)
        return 0;
    ifaddrs *interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return 0;
    bool found = false;
    for (const ifaddrs *entry = interfaces; entry && !found; entry = entry->ifa_next) {
        // getifaddrs can list an interface that has no address.
        if (!entry->ifa_addr)
            continue;
        if (isV4 && entry->ifa_addr->sa_family == AF_INET) {
            const auto *ip = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr);
            found = ip->sin_addr.s_addr == v4.s_addr;
        } else if (isV6 && entry->ifa_addr->sa_family == AF_INET6) {
            const auto *ip = reinterpret_cast<const sockaddr_in6 *>(entry->ifa_addr);
            // Compares the 16 address bytes alone; the interface's scope is not considered.
            found = std::memcmp(&ip->sin6_addr, &v6, sizeof v6) == 0;
        }
    }
    freeifaddrs(interfaces);
    return found;
}

ZIV_EXPORT int kvOSIsNetworkStream(const char *address)
{
    if (!address)
        return 0;
    const char *separator = std::strstr(address, "://");
    if (!separator || separator[3] == '\0')
        return 0;
    const std::size_t schemeLength = static_cast<std::size_t>(separator - address);
    for (const char *scheme : kStreamSchemes)
        if (std::strlen(scheme) == schemeLength && strncasecmp(address, scheme, schemeLength) == 0)
            return 1;
    return 0;
}
