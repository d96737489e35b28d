/*
 * Rebuilds the server table from a reply in three passes: names create the entries, then addresses
 * and values fill them by index. ReadServerList collects what it could not apply, and
 * ApplyServerList logs that afterwards and picks the entry matching the session's host. Entries
 * are shared pointers, so a chosen entry outlives the table that held it.
 */
#include "Game/Home/ServerList.h"

#include "Game/Literals/HomeLiterals.h"
#include "ScriptApi/Core/Logging.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <optional>

namespace Game
{
namespace api = OrvexEngine;
namespace serverlit = GameLiterals::Home;

namespace
{
void ServerListLog(const std::string& line, bool error)
{
    ScriptRef<ScriptString> text = ScriptStringNew(line.c_str());
    if (error)
        api::Debug::LogError(text.Get());
    else
        api::Debug::LogWarning(text.Get());
}

// The value's text form: a text as it is, a number in its shortest round-trip digits.
std::optional<std::string> ServerValueText(const LegacyValue& value)
{
    if (value.Is<std::string>())
        return value.As<std::string>();
    // The shortest form of a double takes at most 24 characters, so the result of to_chars needs
    // no error check.
    char buffer[64];
    auto write = [&](auto number) { return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, number).ptr); };
    if (value.Is<double>())
        return write(value.As<double>());
    if (value.Is<float>())
        return write(value.As<float>());
    if (value.Is<int32_t>())
        return write(value.As<int32_t>());
    // An empty result never equals the marker, so such a value goes on to the number check.
    return std::nullopt;
}

// The value as a 32-bit number, rounded half to even; none for anything else.
std::optional<int32_t> ServerValueNumber(const LegacyValue& value)
{
    double number = 0.0;
    if (value.Is<double>())
        number = value.As<double>();
    else if (value.Is<float>())
        number = value.As<float>();
    else if (value.Is<int32_t>())
        return value.As<int32_t>();
    else if (value.Is<std::string>())
    {
        const std::string& text = value.As<std::string>();
        size_t begin = text.find_first_not_of(" \t");
        const size_t end = text.find_last_not_of(" \t");
        // Empty or blank text holds no number.
        if (begin == std::string::npos)
            return std::nullopt;
        // std::from_chars takes a leading minus but no plus, so the plus is skipped here.
        if (text[begin] == '+')
            ++begin;
        const auto [at, ec] = std::from_chars(text.data() + begin, text.data() + end + 1, number);
        // The whole trimmed text must be consumed: "12abc" stops at the "a" and is refused, while
        // "1e3" gives 1000.
        if (ec != std::errc() || at != text.data() + end + 1)
            return std::nullopt;
    }
    else
        return std::nullopt;
    // std::from_chars also reads "inf" and "nan", which are dropped here.
    if (!std::isfinite(number))
        return std::nullopt;
    // std::nearbyint follows the thread's rounding mode, so the mode is set to nearest (ties to
    // even) and put back afterwards.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(number);
    std::fesetround(previous);
    // Checked after rounding and before the cast, which is undefined outside the range.
    // 2147483647.4 rounds down and passes; 2147483647.5 rounds to 2147483648 and is refused.
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return std::nullopt;
    return int32_t(rounded);
}

// Calls apply for each index that has an entry and records the others. The address and value
// passes share the unnamed list, so one index can appear in it twice.
template<class Apply>
void ForEachIndex(const LegacyDataObjectPtr& list, ServerTable& table, std::vector<int32_t>& unnamed, Apply apply)
{
    if (!list)
        return;
    for (int32_t i = 0; i < list->GetCount(); ++i)
    {
        const auto entry = table.find(i);
        if (entry == table.end())
        {
            unnamed.push_back(i);
            continue;
        }
        apply(*entry->second, list->Get(std::to_string(i)), i);
    }
}
} // namespace

ServerListIssues ReadServerList(const LegacyDataObject& reply, ServerTable& table)
{
    ServerListIssues issues;
    // With no names object the table stays empty, and every address and value index ends up in
    // unnamed.
    table.clear();
    if (const LegacyDataObjectPtr names = reply.GetObject(std::string(serverlit::kServerNamesKey)))
        for (int32_t i = 0; i < names->GetCount(); ++i)
        {
            auto entry = std::make_shared<ServerEntry>();
            // A name that is no text still gets an entry, with an empty name, so its address and
            // value are applied.
            if (const std::string* name = names->GetString(std::to_string(i)))
                entry->name = *name;
            table[i] = std::move(entry);
        }

    ForEachIndex(reply.GetObject(std::string(serverlit::kServerAddressesKey)), table, issues.unnamed, [](ServerEntry& entry, const LegacyValue& value, int32_t) {
        if (!value.Is<std::string>())
            return;
        const std::string& address = value.As<std::string>();
        const size_t colon = address.find(':');
        // "host-c:7" splits into "host-c" and "7", and "host-e:" gives an empty port text.
        // "nocolon" and "h:1:2" leave both fields empty, without an issue being recorded.
        if (colon == std::string::npos || address.find(':', colon + 1) != std::string::npos)
            return;
        entry.host = address.substr(0, colon);
        entry.portText = address.substr(colon + 1);
    });

    ForEachIndex(reply.GetObject(std::string(serverlit::kServerValuesKey)), table, issues.unnamed, [&issues](ServerEntry& entry, const LegacyValue& value, int32_t i) {
        // The marker is tested first, as its text would otherwise be tried as a number. The
        // entry's number then stays 0.
        if (ServerValueText(value) == std::optional<std::string>(serverlit::kServerMarker))
        {
            entry.marker = true;
            return;
        }
        const std::optional<int32_t> number = ServerValueNumber(value);
        if (!number)
        {
            issues.badValues.push_back(i);
            return;
        }
        entry.number = *number;
        issues.numbers.push_back(*number);
        entry.marker = false;
    });
    return issues;
}

void ApplyServerList(const LegacyDataObject& reply, ServerTable& table, std::shared_ptr<ServerEntry>& chosen, const std::string& currentHost)
{
    const ServerListIssues issues = ReadServerList(reply, table);
    for (int32_t i : issues.unnamed)
        ServerListLog(serverlit::kServerUnnamedLine + std::to_string(i), false);
    for (int32_t i : issues.badValues)
        ServerListLog(serverlit::kServerBadValueLine + std::to_string(i), true);
    for (int32_t number : issues.numbers)
        ServerListLog(serverlit::kServerNumberLine + std::to_string(number), true);
    // An earlier choice is kept even if its server is absent from the new table.
    if (table.empty() || chosen)
        return;
    // The names pass fills keys 0 to size - 1 without gaps, so counting up to the size reaches
    // every entry. The lowest index wins when several share the host.
    for (int32_t i = 0; i < int32_t(table.size()); ++i)
        if (const auto entry = table.find(i); entry != table.end() && entry->second->host == currentHost)
        {
            chosen = entry->second;
            return;
        }
}
} // namespace Game
