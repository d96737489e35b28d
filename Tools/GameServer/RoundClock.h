// The card rooms' round clock: a settled round's result stands for a while, then the room's
// clock opens the next round for the table's user, whatever the user sends meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace gameserver
{
// For every table whose round is over and whose next round is due by now, open (table, replies)
// opens the round; its replies go to the table's user, in order.
template <typename Tables, typename Open>
std::vector<std::pair<std::string, std::string>> OpenDueRounds(Tables& tables, int64_t now, Open open)
{
    std::vector<std::pair<std::string, std::string>> pushed;
    for (auto& [room, table] : tables)
    {
        using Phase = std::decay_t<decltype(table.phase)>;
        if (table.phase != Phase::Over || table.nextRoundAt < 0 || now < table.nextRoundAt || table.user.empty())
            continue;
        std::vector<std::string> replies;
        open(table, replies);
        for (std::string& reply : replies)
            pushed.emplace_back(table.user, std::move(reply));
    }
    return pushed;
}
} // namespace gameserver
