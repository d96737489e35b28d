/*
 * Turns a server result object into a command name with a map of field texts, and reads typed
 * values back out of that map. ParseTableServerCommand parses the JSON text and passes the
 * document to ReadTableServerCommand, and the Command readers then look up single keys. The
 * command holds copies of its texts, so it stays usable once the document is gone.
 */
#include "Game/Rooms/Room5/FifthRoomCommands.h"

#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "Runtime/Core/OutsideJsonParse.h"

#include <cmath>

namespace Game
{
namespace fifthroomcommands
{
// An absent member and one that is not a string give the same null. The pointer leads into the
// object and is good only as long as that object is.
const rapidjson::Value* StringMember(const rapidjson::Value& object, const char* key)
{
    const auto found = object.FindMember(key);
    if (found == object.MemberEnd() || !found->value.IsString())
        return nullptr;
    return &found->value;
}
} // namespace fifthroomcommands
using namespace fifthroomcommands;

std::optional<TableServerCommand> ReadTableServerCommand(const rapidjson::Value& result)
{
    if (!result.IsObject())
        return std::nullopt;
    // A command of the server's own comes under the reply key; an echo of one of ours under the
    // echoed command key.
    const rapidjson::Value* name = StringMember(result, GameLiterals::Server::kReplyCommandKey);
    if (name == nullptr)
        name = StringMember(result, LegacyLiterals::EchoKey::kCommand);
    // An empty reply name is refused here and does not fall back to the echo key; the fallback is
    // for a reply name that is absent or not a string.
    if (name == nullptr || name->GetStringLength() == 0)
        return std::nullopt;
    TableServerCommand command;
    command.name.assign(name->GetString(), name->GetStringLength());
    // Booleans, nulls, arrays and objects are left out, so they later read as absent. The
    // command's own key is copied too, and of two members with one key the later wins.
    for (auto it = result.MemberBegin(); it != result.MemberEnd(); ++it)
    {
        const std::string key(it->name.GetString(), it->name.GetStringLength());
        if (it->value.IsString())
            command.fields[key].assign(it->value.GetString(), it->value.GetStringLength());
        else if (it->value.IsNumber())
            command.fields[key] = JsonNumberText(it->value);
    }
    return command;
}

std::optional<TableServerCommand> ParseTableServerCommand(const std::string& json)
{
    rapidjson::Document document;
    if (!ReadOutsideJson(document, json, "Table server command"))
        return std::nullopt;
    return ReadTableServerCommand(document);
}

std::optional<int32_t> CommandInt(const TableServerCommand& command, const char* key)
{
    const auto found = command.fields.find(key);
    if (found == command.fields.end())
        return std::nullopt;
    return ParseDecimalInt32(found->second);
}

std::optional<double> CommandAmount(const TableServerCommand& command, const char* key)
{
    const auto found = command.fields.find(key);
    if (found == command.fields.end())
        return std::nullopt;
    return ParseDecimalDouble(found->second);
}

// An absent field and an empty one both give an empty text; a caller that must tell them apart has
// to look in fields.
std::string CommandText(const TableServerCommand& command, const char* key)
{
    const auto found = command.fields.find(key);
    return found == command.fields.end() ? std::string() : found->second;
}
} // namespace Game
