#include "Runtime/LegacyNetworking/InternalAddresses.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/LegacyNetworking/NetworkSockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

int GetInternalIPv4Addresses(char (&block)[kInternalAddressSlots][kInternalAddressSlotBytes])
{
    std::memset(block, 0, sizeof(block));
    const NetworkSocketTable& sockets = GetNetworkSocketTable();
    ifaddrs* list = nullptr;
    if (sockets.interfaceAddresses(&list) != 0)
    {
        std::fprintf(stderr, "Error getting interface addresses: %s\n", std::strerror(errno));
        return 0;
    }
    int count = 0;
    for (ifaddrs* entry = list; entry != nullptr && count < kInternalAddressSlots; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 || entry->ifa_addr->sa_family != AF_INET)
            continue;
        char* slot = block[count];
        const in_addr& address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if (inet_ntop(AF_INET, &address, slot, kInternalAddressSlotBytes) == nullptr)
        {
            PrintToConsole("%s: inet_ntop failed!\n", entry->ifa_name != nullptr ? entry->ifa_name : "");
            std::memset(slot, 0, kInternalAddressSlotBytes);
            continue;
        }
        if (std::strcmp(slot, "127.0.0.1") == 0)
        {
            std::memset(slot, 0, kInternalAddressSlotBytes); // reused by the next address
            continue;
        }
        ++count;
    }
    if (list != nullptr)
        sockets.freeInterfaceAddresses(list);
    return count;
}
