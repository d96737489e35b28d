// The tables the game server runs, with the players seated at each and the stakes each plays, as
// a file the local web service reads for its lobby lists (beside the ledger's file): one line a
// room, "name<TAB>seated<TAB>seats<TAB>stakes", "-" for both counts where the room keeps no seats
// the server counts (a scripted table), the stakes "first,second,limit,least,most" or "-" where the
// server sets none of its own (the room's lobby record keeps its figures). Written by the
// server's loop thread, read by any process.
#pragma once

#include "Tools/GameServer/Dealer/TableRules.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gameserver
{
// A lobby row's figures as the room's table plays them: its pair (`first`/`second`), its limit
// (`limit`, LimitOfBuyIns) and the buy-in's least and most. Each kind's list shows those its
// headings name (RowFiguresOfKind).
struct RowStakes
{
    int64_t first = 0;
    int64_t second = 0;
    int64_t limit = 0;
    int64_t leastBuyIn = 0;
    int64_t mostBuyIn = 0;
    bool operator==(const RowStakes&) const = default;
};
struct TableSeats
{
    int seated = -1; // -1: not counted
    int seats = -1;
    std::optional<RowStakes> stakes; // none: the server sets no figures of its own
};
// A row's limit of a table whose least buy-in is `leastBuyIn`: the kind-4 join reads the limit
// as the figure whose tenfold and hundredfold bound the buy-in, so the limit is a tenth of the
// least buy-in, whatever the game (the join's least buy-in is then the table's own).
constexpr int64_t LimitOfBuyIns(int64_t leastBuyIn) { return leastBuyIn / 10; }
// A dealer room's figures from its rules. Hold'em: the blinds. The three-card game: its ante
// twice (the ante is also its least bet: there are no blinds, and a second figure the table never
// takes meant nothing). The banker games: the bets' least and most. Every game's limit
// (LimitOfBuyIns) and buy-ins after them.
RowStakes RowStakesOf(const TableRules& rules);
// The figures a row of the game kind's list shows, by what its headings name: the pair, then kind
// 0's buy-in pair ("Buy-in": the least and most buy-in), the limit in the lists headed "Limit"
// (kinds 2 to 4) or the least buy-in in those headed "Stake" (and kind 8's, whose list heads its
// one figure "Buy-in"). The tables file is keyed by room name alone and a room named like one of
// the demo rooms shows in every kind's list: each list reads the figure its own heading names.
std::vector<int64_t> RowFiguresOfKind(const RowStakes& stakes, int32_t kind);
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
