// Reading the parameters of a newer-client event: what the connection manager's adapter and the
// login flow both read from an event's parameter table.
#pragma once

#include "Game/Network/GameErrors.h"
#include "ServerClient/Transport/ServerEvent.h"

#include <optional>
#include <string>

namespace Game
{
// The event's parameter of type T: T's default when missing; a parameter of another type is the
// invalid-cast error (raised out of ProcessEvents).
template<class T>
T EventParam(ServerEvent& event, const char* key)
{
    auto found = event.Params().find(key);
    if (found == event.Params().end() || !found->second.has_value())
        return T();
    if (const T* value = std::any_cast<T>(&found->second))
        return *value;
    RaiseInvalidCastError(std::string("The event parameter '") + key + "' is not of the expected type.");
}

// Texts come as plain or optional texts.
inline std::string EventText(ServerEvent& event, const char* key)
{
    auto found = event.Params().find(key);
    if (found == event.Params().end() || !found->second.has_value())
        return std::string();
    if (const auto* optional = std::any_cast<std::optional<std::string>>(&found->second))
        return optional->value_or(std::string());
    return EventParam<std::string>(event, key);
}
} // namespace Game
