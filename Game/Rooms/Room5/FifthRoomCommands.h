// The fifth room's server commands as the table reads them: the result object of an older-client
// JSON extension reply, by its reply command (or, for an echo, its echoed command) and its fields
// as texts. The readers refuse what is not the shape the table expects rather than guess: a
// number field that is absent, not a finite decimal number or (for whole numbers) outside the
// 32-bit range is no value at all.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Game
{
struct TableServerCommand
{
    std::string name;
    std::map<std::string, std::string> fields; // strings as they are, numbers in their shortest text
};

// The command of a reply's result object; nothing when it is not an object or names no command.
std::optional<TableServerCommand> ReadTableServerCommand(const rapidjson::Value& result);
// The same from the JSON text of the result object.
std::optional<TableServerCommand> ParseTableServerCommand(const std::string& json);

std::optional<int32_t> CommandInt(const TableServerCommand& command, const char* key);
std::optional<double> CommandAmount(const TableServerCommand& command, const char* key);
std::string CommandText(const TableServerCommand& command, const char* key);
} // namespace Game
