#include "Game/Home/TableJoinAnswer.h"

#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/GameRequest.h"
#include "Game/Services/PlayerRegistry.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace Game
{
namespace
{
[[noreturn]] void RaiseFormat()
{
    ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().formatException, "Input string was not in a correct format.", nullptr));
}

double NumberAt(const LegacyDataObject& list, int32_t index, bool required)
{
    const LegacyValue value = list.Get(LegacyKey(std::to_string(index)));
    if (!required && value.IsNull())
        return 0.0;
    return ReplyNumber(value);
}

// A copy: the value the list hands out is a temporary of this call. Absent, nothing; present
// but no text, the type error (the reading stops at this record).
std::optional<std::string> TextAt(const LegacyDataObject& list, int32_t index)
{
    const LegacyValue value = list.Get(LegacyKey(std::to_string(index)));
    if (value.IsNull())
        return std::nullopt;
    if (!value.Is<std::string>())
        RaiseInvalidCastError(GameLiterals::Server::kReplyEntryNotTextError);
    return value.As<std::string>();
}

// The player number: a whole number in the 32-bit range (absent, 0). One outside it raises the
// overflow error, as the engine's conversions to a 32-bit number do.
int32_t PlayerNumberAt(const LegacyDataObject& list, int32_t index)
{
    return RequestParameters::ConvertDoubleToInt32(std::trunc(NumberAt(list, index, false)));
}
} // namespace

double ReplyNumber(const LegacyValue& value)
{
    if (value.Is<double>())
        return value.As<double>();
    if (value.Is<int32_t>())
        return value.As<int32_t>();
    if (value.Is<float>())
        return value.As<float>();
    if (value.Is<std::string>())
        if (const auto parsed = ParseDecimalDouble(value.As<std::string>()))
            return *parsed;
    RaiseFormat();
}

int32_t ReadTablePlayers(const LegacyDataObject& list)
{
    const int32_t records = list.GetCount() / kTablePlayerEntries;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    for (int32_t k = 0; k < records; ++k)
    {
        const int32_t base = k * kTablePlayerEntries;
        const LegacyValue name = list.Get(LegacyKey(std::to_string(base + 3)));
        if (!name.Is<std::string>())
            continue;
        auto player = std::make_shared<PlayerInfo>(name.As<std::string>());
        player->SetNumber(PlayerNumberAt(list, base + 2));
        player->SetAmount2(NumberAt(list, base + 4, true));
        if (const std::optional<std::string> text = TextAt(list, base + 5))
            player->SetText1(*text);
        player->SetAmount(NumberAt(list, base + 7, true));
        registry->AddPlayer(std::move(player));
    }
    return records;
}
} // namespace Game
