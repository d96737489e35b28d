// The tables the game server runs, with the players seated at each, as a file the local web
// service reads for its lobby lists (beside the ledger's file): one line a room, "name<TAB>seated
// <TAB>seats", "-" for both where the room keeps no seats the server counts (a scripted table).
// Written by the server's loop thread, read by any process.
#pragma once

#include <cstdint>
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

// The seats taken at a room's table, of tables by room each keeping a list of seats that are
// taken or empty; `opening` (what the room seats as it opens) for a room with no table yet.
template<class Tables>
int32_t SeatsTakenAt(const Tables& tables, const std::string& room, int32_t opening)
{
    const auto table = tables.find(room);
    if (table == tables.end())
        return opening;
    int32_t seated = 0;
    for (const auto& seat : table->second.seats)
        seated += seat ? 1 : 0;
    return seated;
}

// A scripted table's seats taken: its scripted seats, and each player who sat (seat above 0).
template<class Players>
int32_t ScriptedSeatsTaken(int32_t scripted, const Players& players)
{
    int32_t seated = scripted;
    for (const auto& [name, player] : players)
        seated += player.seat > 0 ? 1 : 0;
    return seated;
}
} // namespace gameserver
