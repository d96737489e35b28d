// InfoTabPanel: a panel with a row of tabs and one content section per tab (named like its tab).
// Optional tabs show when their switch of the shared settings is 1; one tab is selected at a
// time, and the selection is kept while the panel is closed. Refresh (each activation) redraws
// the selection from scratch; links open fixed web pages. Main thread.
#pragma once

#include "Game/Components/OptionGroups.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <string>

namespace Game
{
struct InfoTabPanel : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> tabBar;           // stored: the tab buttons
    ScriptRef<OrvexEngine::Sprite> selectedSprite;       // stored
    ScriptRef<OrvexEngine::Sprite> normalSprite;         // stored
    ScriptRef<OrvexEngine::GameObject> contentContainer; // stored: the sections
    OptionValue selectedTab;                             // the first optional tab at construction

    void Construct();
    void OnEnable() { Refresh(); }
    // Shows the available tabs, then selects the remembered tab again as a change.
    void Refresh();
    void ShowAvailableTabs();
    // The same tab again changes nothing (and plays nothing).
    void SelectTab(const std::string& name);
    // The click, every section hidden, the named one (trimmed) shown; a name of no section is a
    // set-up error (null reference).
    void ShowSection(const std::string& name);
    // A known link key opens its page; anything else nothing.
    void OpenLink(const std::string& key);
    // Its open and close commands (PanelToggle.h); the click on every call.
    void TogglePanel(ScriptString* command);
};

void RegisterInfoTabPanelClass();
} // namespace Game
