#include "Tools/GameServer/TablesFile.h"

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
    if (text.empty() || text == "-" || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 6)
        return -1;
    return std::stoi(text);
}
} // namespace

std::string TablesFileText(const TablesRecord& tables)
{
    std::string text;
    for (const auto& [name, seats] : tables)
        text += name + '\t' + Count(seats.seated) + '\t' + Count(seats.seats) + '\n';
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
        if (first == 0 || second == std::string::npos)
            continue;
        tables[line.substr(0, first)] = { ReadCount(line.substr(first + 1, second - first - 1)), ReadCount(line.substr(second + 1)) };
    }
    return tables;
}
} // namespace gameserver
