/*
 * Unpacks a JSON reply and passes its command and full text to the handler; other formats are
 * ignored, and exceptions, the handler's included, end here in the log.
 */
#include "Game/Rooms/RoomReplies.h"

#include "Game/Helpers/GameUtility.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"

#include <memory>

namespace Game
{
void DispatchJsonReply(const std::any& data, const std::string& format, const std::function<void(const std::string& command, const std::string& json)>& handle)
{
    if (format != LegacyLiterals::kJsonFormat)
        return;
    try
    {
        // This form of any_cast yields null for another type instead of throwing.
        const auto* json = std::any_cast<std::shared_ptr<LegacyJsonObject>>(&data);
        if (json == nullptr || !*json)
            RaiseInvalidCastError("Specified cast is not valid.");
        const std::string& text = JsonValueToText(**json);
        handle(GameUtility::ReadJsonCommand(text), text);
    }
    catch (...)
    {
        LogCurrentFailure();
    }
}
} // namespace Game
