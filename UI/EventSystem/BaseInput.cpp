/*
 * Registers BaseInput as a script class with UIBehaviour's class as its parent.
 */
#include "UI/EventSystem/BaseInput.h"

namespace OrvexEngine::EventSystems
{
void RegisterBaseInputClass()
{
    RegisterUIClass<BaseInput>("OrvexEngine.EventSystems", "BaseInput", ScriptClassOf<UIBehaviour>());
}
} // namespace OrvexEngine::EventSystems
