// The game servers the home screen learns from the older server's server-list reply: one
// ServerEntry per server (name, host, port text, number, marker flag), kept by index, and the
// entry chosen once per run as the one whose host is the session's. Main thread (it logs).
//
// The reply holds three nested objects keyed "0", "1", ...: names, addresses ("host:port") and
// values (a number, or the marker text). The names make the entries; an address or value at an
// index that has no name is left out with a log line, so a longer list still fills every named
// entry instead of stopping half-way.
#pragma once

#include "ServerClient/Legacy/LegacyDataObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Game
{
struct ServerEntry
{
    std::string name;
    std::string host;
    std::string portText;
    int32_t number = 0;
    bool marker = false;
};

using ServerTable = std::map<int32_t, std::shared_ptr<ServerEntry>>;

// What a reply held that could not be applied, by index, in reading order.
struct ServerListIssues
{
    std::vector<int32_t> unnamed;   // addresses and values without a name
    std::vector<int32_t> badValues; // values neither the marker nor a 32-bit number
    std::vector<int32_t> numbers;   // the numbers set, in order (they are logged)
};

// The reading of ApplyServerList without logging or choosing (any thread).
ServerListIssues ReadServerList(const LegacyDataObject& reply, ServerTable& table);

// Empties and refills the table from the reply. An address without exactly one colon leaves its
// entry's host and port text as they are; a value equal to the marker sets the entry's marker,
// any other is its number (rounded half to even; one that is no 32-bit number is left out with a
// log line). While chosen is none and the table holds entries, the first entry (by index from 0)
// whose host is currentHost becomes chosen; a chosen entry stays chosen across later lists.
void ApplyServerList(const LegacyDataObject& reply, ServerTable& table, std::shared_ptr<ServerEntry>& chosen, const std::string& currentHost);
} // namespace Game
