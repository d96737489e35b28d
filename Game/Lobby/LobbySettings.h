// The lobby's class-wide settings that other subsystems read. Done here: SelectedGameKind, the
// game kind chosen in the lobby (the start-up code sets 4). Not done here: the lobby itself.
#pragma once

#include <cstdint>

namespace Game
{
struct LobbySettings
{
    static inline int32_t SelectedGameKind = 4;
};
} // namespace Game
