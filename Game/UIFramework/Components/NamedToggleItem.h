// NamedToggleItem: a toggle with a name, as the table screens' pre-action items are: the name
// says what the item stands for, the toggle whether it is chosen. Without a live toggle it is
// off and cannot be switched. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <string>

namespace OrvexEngine::UI
{
struct Toggle;
}

namespace Game
{
struct NamedToggleItem : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptString> itemName;
    ScriptRef<OrvexEngine::UI::Toggle> toggle;

    std::string GetName() const;
    bool IsOn() const;
    // Notifies the toggle's listeners as a player's switch would.
    void SetOn(bool on);
};

ScriptClass* NamedToggleItemClass();
} // namespace Game
