// UIManager, the persistent service of the game's panels and overlays. Done here: the loading
// overlay's show and hide and the game-wide message, as the network layer uses them (the
// overlay's state and the messages shown are kept for the screens and the tests), and the
// interface tear-down the scene return uses (hiding the secondary object and the pop-up's
// object). Not done here: panels (CloseAllPanels has none to close yet), the pop-up itself and
// the overlay's time-out, which the application flow's work completes.
#pragma once

#include "Game/UIFramework/Core/Singletons.h"

#include <functional>
#include <string>
#include <vector>

namespace Game
{
struct UIManager : PersistentSingleton<UIManager>
{
    bool loadingShown;
    int32_t loadingShows;
    std::vector<std::string> messages;
    ScriptRef<OrvexEngine::GameObject> secondaryObject; // a scene value: the one more object it hides
    ScriptRef<OrvexEngine::GameObject> popupObject;     // a scene value: the game-wide pop-up's object

    void Construct();
    // first: also the first overlay object; second: the overlay's first child active.
    void ShowLoading(bool first, bool second);
    void HideLoading(bool first);
    bool IsLoadingShown() const { return loadingShown; }
    void ShowMessage(const std::string& message);
    // The game-wide message with a title (kept in titles beside messages); the callback form keeps
    // the callback the pop-up runs when it is closed (CloseMessage runs it, as closing does).
    std::vector<std::string> titles;
    std::function<bool()> messageCallback;
    void ShowMessageWithTitle(const std::string& title, const std::string& message);
    void ShowMessageWithTitleAndCallback(const std::string& title, const std::string& message, std::function<bool()> callback);
    // Closes the shown message: runs and drops its callback (its answer, or false without one).
    bool CloseMessage();
    // Closes every registered panel (none are registered yet).
    void CloseAllPanels();
    // Deactivates the secondary object when it exists (the flag is the caller's; kept for the
    // screens that pass it).
    void HideSecondaryObject(bool flag);
    // Closes the game-wide pop-up: its object is deactivated.
    void ClosePopup();
};

void RegisterUIManagerClass();
} // namespace Game
