// The IPv4 addresses of this machine's interfaces that a server registers with the master
// server, in a fixed block of 10 slots of 16 bytes (dotted text, zero-padded). Any thread.
#pragma once

#include <cstdint>

constexpr int kInternalAddressSlots = 10;
constexpr int kInternalAddressSlotBytes = 16;

// Fills the 160-byte block (zeroed first) in the system's interface order, skipping entries
// without an address, interfaces that are not up, other families and 127.0.0.1; at most 10.
int GetInternalIPv4Addresses(char (&block)[kInternalAddressSlots][kInternalAddressSlotBytes]);
