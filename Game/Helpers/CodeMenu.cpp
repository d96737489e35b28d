/*
 * Holds the entries and the selection of a menu built in code and tells listeners about changes.
 * Entries report a new label or flag through one callback and clicks through a list, while the
 * menu reports a new selection through its own list.
 */
#include "Game/Helpers/CodeMenu.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace Game
{
std::shared_ptr<CodeMenuEntry> CodeMenuEntry::Create(std::string label)
{
    auto entry = std::make_shared<CodeMenuEntry>();
    entry->label = std::move(label);
    return entry;
}

std::shared_ptr<CodeMenuEntry> CodeMenuEntry::Create(std::string label, OrvexEngine::Object* link, bool flag)
{
    auto entry = Create(std::move(label));
    entry->link = ScriptRef<OrvexEngine::Object>(link);
    entry->flag = flag;
    return entry;
}

void CodeMenuEntry::SetLabel(std::string value)
{
    label = std::move(value);
    // Runs after the value is stored, and also when the new label equals the old one.
    if (changed)
        changed(*this);
}

void CodeMenuEntry::SetFlag(bool value)
{
    flag = value;
    if (changed)
        changed(*this);
}

void CodeMenuEntry::Click()
{
    // Copied first, so a callback may add or remove click callbacks without disturbing this loop.
    const std::vector<std::function<void()>> callbacks = clicked;
    for (const auto& callback : callbacks)
        callback();
}

// Starts with nothing selected, so that Select(0) counts as a change.
void CodeMenu::Construct() { selectedIndex = -1; }

void CodeMenu::Select(int32_t index)
{
    if (index < 0 || size_t(index) >= entries.size() || index == selectedIndex)
        return;
    // Stored before the callbacks run, so they see the new selection, and one that selects the
    // same index again returns at once instead of recursing.
    selectedIndex = index;
    ++refreshes;
    const std::vector<std::function<void(CodeMenu&)>> callbacks = events;
    for (const auto& callback : callbacks)
        callback(*this);
}

void RegisterCodeMenuClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "CodeMenu") != nullptr)
        return;
    ScriptClass* menu = OrvexEngine::RegisterScriptClassOf<CodeMenu>(image, "", "CodeMenu", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddVoidMethod<CodeMenu, &CodeMenu::Construct>(menu, ".ctor");
    ScriptAddVoidMethod<CodeMenu, &CodeMenu::Rebuild>(menu, "Rebuild");
    OrvexEngine::AddScriptMethod<&CodeMenu::Select>(menu, "Select");
}
} // namespace Game
