// UIManager, the persistent service of the game's panels and overlays. Done here: the loading
// overlay's show and hide and the game-wide message, as the network layer uses them (the
// overlay's state and the messages shown are kept for the screens and the tests). Not done
// here: panels, the pop-up itself and the overlay's time-out, which the application flow's
// work completes.
#pragma once

#include "Game/UIFramework/Core/Singletons.h"

#include <string>
#include <vector>

namespace Game
{
struct UIManager : PersistentSingleton<UIManager>
{
    bool loadingShown;
    int32_t loadingShows;
    std::vector<std::string> messages;

    void Construct();
    // first: also the first overlay object; second: the overlay's first child active.
    void ShowLoading(bool first, bool second);
    void HideLoading(bool first);
    bool IsLoadingShown() const { return loadingShown; }
    void ShowMessage(const std::string& message);
};

void RegisterUIManagerClass();
} // namespace Game
