// The tables the game server runs, with the players seated at each, as a file the local web
// service reads for its lobby lists (beside the ledger's file): one line a room, "name<TAB>seated
// <TAB>seats", "-" for both where the room keeps no seats the server counts (a scripted table).
// Written by the server's loop thread, read by any process.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace gameserver
{
struct TableSeats
{
    int seated = -1; // -1: not counted
    int seats = -1;
};
using TablesRecord = std::map<std::string, TableSeats>;

// The file's text of the record.
std::string TablesFileText(const TablesRecord& tables);
// Written beside and renamed over the file: a reader never meets half a file. false when it
// cannot be written.
bool WriteTablesFile(const std::string& path, const std::string& text);
// The record the file holds; nothing when it cannot be read (a line that does not read is left
// out).
std::optional<TablesRecord> ReadTablesFile(const std::string& path);
} // namespace gameserver
