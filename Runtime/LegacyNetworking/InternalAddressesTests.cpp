#include "Runtime/LegacyNetworking/InternalAddresses.h"

#include "Runtime/LegacyNetworking/NetworkSockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <vector>

namespace internaladdressestests
{
struct FakeInterface
{
    const char* address; // IPv4 text, "v6" for an IPv6 entry, null for none
    bool up;
};

// The interface list handed to the walk, as getifaddrs would make it.
struct FakeList
{
    std::vector<ifaddrs> entries;
    std::vector<sockaddr_storage> addresses;
    std::vector<std::string> names;
    int frees = 0;

    void Build(const std::vector<FakeInterface>& interfaces)
    {
        entries.assign(interfaces.size(), ifaddrs{});
        addresses.assign(interfaces.size(), sockaddr_storage{});
        names.clear();
        for (size_t i = 0; i < interfaces.size(); ++i)
            names.push_back("if" + std::to_string(i));
        for (size_t i = 0; i < interfaces.size(); ++i)
        {
            ifaddrs& e = entries[i];
            e.ifa_next = i + 1 < interfaces.size() ? &entries[i + 1] : nullptr;
            e.ifa_name = const_cast<char*>(names[i].c_str());
            e.ifa_flags = interfaces[i].up ? IFF_UP : 0;
            const char* text = interfaces[i].address;
            if (text == nullptr)
                continue;
            if (std::strcmp(text, "v6") == 0)
            {
                auto* six = reinterpret_cast<sockaddr_in6*>(&addresses[i]);
                six->sin6_family = AF_INET6;
            }
            else
            {
                auto* four = reinterpret_cast<sockaddr_in*>(&addresses[i]);
                four->sin_family = AF_INET;
                inet_pton(AF_INET, text, &four->sin_addr);
            }
            e.ifa_addr = reinterpret_cast<sockaddr*>(&addresses[i]);
        }
    }
};
FakeList* s_List = nullptr;

int Interfaces(ifaddrs** list)
{
    *list = s_List->entries.empty() ? nullptr : &s_List->entries[0];
    return 0;
}
void FreeInterfaces(ifaddrs*) { ++s_List->frees; }
} // namespace internaladdressestests

using namespace internaladdressestests;

TEST(InternalAddresses, UsableIPv4InterfacesFillTheSlotsInSystemOrder)
{
    std::vector<FakeInterface> twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.push_back(FakeInterface{ i % 2 ? "192.168.1.1" : "10.0.0.1", true });
    std::vector<std::string> texts;
    for (int i = 1; i <= 12; ++i)
        texts.push_back("10.1.0." + std::to_string(i));
    for (int i = 0; i < 12; ++i)
        twelve[size_t(i)].address = texts[size_t(i)].c_str();
    struct Case
    {
        const char* name;
        std::vector<FakeInterface> interfaces;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "only loopback", { { "127.0.0.1", true } }, {} },
        { "loopback between two others", { { "10.0.0.2", true }, { "127.0.0.1", true }, { "172.16.0.9", true } }, { "10.0.0.2", "172.16.0.9" } },
        { "skipped entries", { { nullptr, true }, { "10.0.0.3", false }, { "v6", true }, { "10.0.0.4", true } }, { "10.0.0.4" } },
        { "twelve keep the first ten", twelve, { texts.begin(), texts.begin() + 10 } },
    };
    NetworkSocketTable table = GetSystemSocketTable();
    table.interfaceAddresses = &Interfaces;
    table.freeInterfaceAddresses = &FreeInterfaces;
    SetNetworkSocketTable(&table);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeList list;
        list.Build(c.interfaces);
        s_List = &list;
        char block[kInternalAddressSlots][kInternalAddressSlotBytes];
        std::memset(block, 0x5A, sizeof(block));
        const int count = GetInternalIPv4Addresses(block);
        ASSERT_EQ(int(c.expected.size()), count);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(c.expected[size_t(i)], std::string(block[i]));
        // Every byte past the used text is zero: the used slots' padding and the free slots.
        for (int i = 0; i < kInternalAddressSlots; ++i)
            for (size_t b = i < count ? std::strlen(block[i]) : 0; b < size_t(kInternalAddressSlotBytes); ++b)
                ASSERT_EQ(0, block[i][b]) << "slot " << i << " byte " << b;
        EXPECT_EQ(1, list.frees);
    }
    s_List = nullptr;
    SetNetworkSocketTable(nullptr);
}

TEST(InternalAddresses, FailedListGivesNoAddresses)
{
    NetworkSocketTable table = GetSystemSocketTable();
    table.interfaceAddresses = [](ifaddrs**) {
        errno = ENOMEM;
        return -1;
    };
    SetNetworkSocketTable(&table);
    char block[kInternalAddressSlots][kInternalAddressSlotBytes];
    std::memset(block, 0x5A, sizeof(block));
    EXPECT_EQ(0, GetInternalIPv4Addresses(block));
    for (int i = 0; i < kInternalAddressSlots; ++i)
        for (int b = 0; b < kInternalAddressSlotBytes; ++b)
            ASSERT_EQ(0, block[i][b]);
    SetNetworkSocketTable(nullptr);
}
