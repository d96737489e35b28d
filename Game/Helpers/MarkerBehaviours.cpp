/*
 * Registers the two marker component types under the content assembly, both deriving from
 * MonoBehaviour and neither given fields or methods.
 */
#include "Game/Helpers/MarkerBehaviours.h"

#include "Content/Scripts/ContentScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

namespace Game
{
void RegisterMarkerBehaviourClasses()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // MarkerBehaviourA stands for the pair: both are registered together below, so a repeated call
    // ends here.
    if (ScriptClassFromName(image, "", "MarkerBehaviourA") != nullptr)
        return;
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    api::RegisterScriptClassOf<MarkerBehaviourA>(image, "", "MarkerBehaviourA", behaviour);
    api::RegisterScriptClassOf<MarkerBehaviourB>(image, "", "MarkerBehaviourB", behaviour);
}
} // namespace Game
