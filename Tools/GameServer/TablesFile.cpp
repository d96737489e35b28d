/*
 * Turns a record of rooms into tab-separated lines and back, and derives the stakes on those lines
 * from a table's rules. Writing and reading mirror each other: -1 and an absent stakes value both
 * become "-" and come back as they were. Reading is lenient by field, so a bad count or bad stakes
 * is lost alone while its room stays.
 */
#include "Tools/GameServer/TablesFile.h"

#include "Tools/GameServer/Dealer/BankerRules.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace gameserver
{
namespace
{
std::string Count(int value) { return value < 0 ? std::string("-") : std::to_string(value); }

int ReadCount(const std::string& text)
{
    // The six-digit cap keeps std::stoi from throwing; a sign or space also gives -1.
    if (text.empty() || text == "-" || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 6)
        return -1;
    return std::stoi(text);
}

std::string StakesText(const std::optional<RowStakes>& stakes)
{
    if (!stakes)
        return "-";
    return std::to_string(stakes->first) + ',' + std::to_string(stakes->second) + ',' + std::to_string(stakes->limit) + ',' + std::to_string(stakes->leastBuyIn) + ',' +
           std::to_string(stakes->mostBuyIn);
}

// Five whole numbers of at most twelve digits, or nothing (a line of the four figures an earlier
// server wrote gives none: its third figure was no one meaning).
std::optional<RowStakes> ReadStakes(const std::string& text)
{
    int64_t figures[5];
    size_t at = 0;
    for (int i = 0; i < 5; ++i)
    {
        // The fifth figure takes all the remaining text, so a sixth one leaves a comma in it and
        // fails the digit test. An empty figure fails on end == at.
        const size_t end = i < 4 ? text.find(',', at) : text.size();
        if (end == std::string::npos || end == at || end - at > 12 || text.substr(at, end - at).find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        figures[i] = std::stoll(text.substr(at, end - at));
        at = end + 1;
    }
    return RowStakes{ figures[0], figures[1], figures[2], figures[3], figures[4] };
}
} // namespace

RowStakes RowStakesOf(const TableRules& rules)
{
    // Integer division: a least buy-in of 2000 gives 200, and 405 gives 40.
    const int64_t limit = LimitOfBuyIns(rules.minBuyIn);
    switch (rules.kind)
    {
    case TableKind::ThreeCard:
        return { rules.ante, rules.ante, limit, rules.minBuyIn, rules.maxBuyIn };
    case TableKind::Banker:
    case TableKind::BankerThree:
        return { BankerRules::MinBet(rules), BankerRules::MaxBet(rules), limit, rules.minBuyIn, rules.maxBuyIn };
    case TableKind::Holdem:
        // Leaves the switch for the blinds below, which also serve a kind with no case here.
        break;
    }
    return { rules.smallBlind, rules.bigBlind, limit, rules.minBuyIn, rules.maxBuyIn };
}

std::vector<int64_t> RowFiguresOfKind(const RowStakes& stakes, int32_t kind)
{
    if (kind == 0)
        return { stakes.first, stakes.second, stakes.leastBuyIn, stakes.mostBuyIn };
    // For 100,5000,200,2000,10000, kind 3 shows 100, 5000, 200 and kind 1 shows 100, 5000, 2000.
    if (kind >= 2 && kind <= 4)
        return { stakes.first, stakes.second, stakes.limit };
    return { stakes.first, stakes.second, stakes.leastBuyIn };
}

std::string TablesFileText(const TablesRecord& tables)
{
    std::string text;
    // The map's order sorts lines by room name, so equal records give equal text.
    for (const auto& [name, seats] : tables)
        text += name + '\t' + Count(seats.seated) + '\t' + Count(seats.seats) + '\t' + StakesText(seats.stakes) + '\n';
    return text;
}

bool WriteTablesFile(const std::string& path, const std::string& text)
{
    const std::string written = path + ".new";
    {
        std::ofstream out(written, std::ios::trunc);
        out << text;
        if (!out)
            return false;
    }
    // The stream is closed by the block above, flushing its buffer before the rename.
    return std::rename(written.c_str(), path.c_str()) == 0;
}

std::optional<TablesRecord> ReadTablesFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    TablesRecord tables;
    for (std::string line; std::getline(in, line);)
    {
        const size_t first = line.find('\t');
        const size_t second = first == std::string::npos ? std::string::npos : line.find('\t', first + 1);
        // Skips a line with an empty name or fewer than two tabs.
        if (first == 0 || second == std::string::npos)
            continue;
        // A line of the earlier form has no stakes: its room keeps its record's figures.
        const size_t third = line.find('\t', second + 1);
        // Assignment lets the last line of a repeated room win.
        tables[line.substr(0, first)] = { ReadCount(line.substr(first + 1, second - first - 1)),
                                          ReadCount(line.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1)),
                                          third == std::string::npos ? std::nullopt : ReadStakes(line.substr(third + 1)) };
    }
    return tables;
}
} // namespace gameserver
