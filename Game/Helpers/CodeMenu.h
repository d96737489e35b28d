// CodeMenu, the game helpers' menu built in code: entries with a label, an optional linked
// reference and a flag, each with its click callbacks and one change callback; the menu holds
// its entries, one selected entry and its event callbacks, and rebuilds its layout on request.
// Done here: the entries, the selection and the notices the game's screens rely on. Not done
// here: drawing the entries (the menu's own screen). Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Game
{
struct CodeMenuEntry
{
    std::string label;
    ScriptRef<OrvexEngine::Object> link;
    bool flag = false;
    std::vector<std::function<void()>> clicked;
    std::function<void(CodeMenuEntry&)> changed; // called on a new label or flag

    static std::shared_ptr<CodeMenuEntry> Create(std::string label);
    static std::shared_ptr<CodeMenuEntry> Create(std::string label, OrvexEngine::Object* link, bool flag);
    void SetLabel(std::string value);
    void SetFlag(bool value);
    // Every click callback, in the order they were added.
    void Click();
};

struct CodeMenu : OrvexEngine::MonoBehaviour
{
    std::vector<std::shared_ptr<CodeMenuEntry>> entries;
    int32_t selectedIndex;
    int32_t refreshes; // each refresh of the selection
    int32_t rebuilds;  // each rebuild of the layout
    std::vector<std::function<void(CodeMenu&)>> events;

    void Construct();
    void SetEntries(std::vector<std::shared_ptr<CodeMenuEntry>> value) { entries = std::move(value); }
    // A negative, out-of-range or unchanged index changes nothing; otherwise the entry becomes
    // the selected one, the menu refreshes and its event callbacks run.
    void Select(int32_t index);
    void Rebuild() { ++rebuilds; }
};

void RegisterCodeMenuClass();
} // namespace Game
