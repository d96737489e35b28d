// PlayerRegistry, the lazy service that knows the local player, and PlayerInfo. Done here: the
// player's name, amount and session key as the network layer reads and writes them. Not done
// here: the rest of the registry, which the application flow's work completes.
#pragma once

#include "Game/UIFramework/Core/Singletons.h"

#include <string>

namespace Game
{
struct PlayerInfo
{
    std::string Name;
    double Amount = 0.0;
    // Filled by the lobby from the answer to the kind-0 session-start command; empty until then.
    std::string SessionKey;
    int32_t Number = -1;
    std::string AmountUpdateText;
    bool Seated = false;
    int32_t GetNumber() const { return Number; }

    const std::string& GetName() const { return Name; }
    double GetAmount() const { return Amount; }
    void SetAmount(double value) { Amount = value; }
};

struct PlayerRegistry : LazySingleton<PlayerRegistry>
{
    PlayerInfo localPlayer;
    // The account poll's four start-up texts.
    std::string startupText1;
    std::string startupText2;
    std::string startupText3;
    std::string startupText4;
    PlayerInfo* GetLocalPlayer() { return &localPlayer; }
};
} // namespace Game
