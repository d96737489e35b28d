// TabBarView: five pages of a screen switched by tab name; the selected tab shows its own sprite
// and text colour. Two commands open the view (hiding the static-instance panel when its held
// behaviour runs) and close it. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Texture.h"

namespace Game
{
struct TabBarView : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::Component> tabBar; // its children are the tabs: an image, a text first child
    ScriptRef<OrvexEngine::Sprite> selectedSprite;
    ScriptRef<OrvexEngine::Sprite> normalSprite;
    ScriptRef<ScriptString> currentTab; // the second tab at first
    ScriptRef<OrvexEngine::Component> pages;

    void Construct();
    // Nothing for the current tab; otherwise every tab unmarked, the named one (trimmed) marked,
    // and its page shown.
    void SelectTab(ScriptString* name);
    // Click sound; every page hidden, then the tab's page shown (none for a name outside the table).
    void ShowPage(ScriptString* name);
    // Start-up: selects the current tab again, so that marks and page are applied.
    void Reselect();
    void OnCommand(ScriptString* command);
};

void RegisterTabBarViewClass();
} // namespace Game
