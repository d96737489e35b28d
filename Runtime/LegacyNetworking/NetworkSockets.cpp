/*
 * Routes the socket, resolver and interface-list calls through one replaceable table of function
 * pointers. The system table is constant; an atomic pointer, initially set to it, selects the
 * table that callers get. A replacement swaps only that pointer, so a reference fetched earlier
 * keeps using the old table.
 */
#include "Runtime/LegacyNetworking/NetworkSockets.h"

#include <atomic>
#include <ifaddrs.h>
#include <netdb.h>
#include <unistd.h>

namespace networksockets_detail
{
// Captureless lambdas convert to plain function pointers. The resolver gets a null service, so
// resolved addresses carry no port from it.
const NetworkSocketTable s_System = {
    [](const char* host, const addrinfo* hints, addrinfo** result) { return getaddrinfo(host, nullptr, hints, result); },
    [](addrinfo* result) { freeaddrinfo(result); },
    [](int domain, int type, int protocol) { return socket(domain, type, protocol); },
    [](int fd, int level, int name, const void* value, socklen_t length) { return setsockopt(fd, level, name, value, length); },
    [](int fd, const sockaddr* address, socklen_t length) { return connect(fd, address, length); },
    [](int fd, const void* data, size_t length, int flags) { return send(fd, data, length, flags); },
    [](int fd, void* data, size_t length, int flags) { return recv(fd, data, length, flags); },
    [](int fd) { return close(fd); },
    [](ifaddrs** list) { return getifaddrs(list); },
    [](ifaddrs* list) { freeifaddrs(list); },
};
std::atomic<const NetworkSocketTable*> s_Table{ &s_System };
} // namespace networksockets_detail

const NetworkSocketTable& GetSystemSocketTable() { return networksockets_detail::s_System; }
const NetworkSocketTable& GetNetworkSocketTable() { return *networksockets_detail::s_Table.load(std::memory_order_acquire); }

// The release store pairs with the acquire load in the getter, so a thread that sees the new
// pointer also sees the entries written before it.
void SetNetworkSocketTable(const NetworkSocketTable* table)
{
    networksockets_detail::s_Table.store(table != nullptr ? table : &networksockets_detail::s_System, std::memory_order_release);
}
