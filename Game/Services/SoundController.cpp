#include "Game/Services/SoundController.h"

#include "Content/Scripts/ContentScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace Game
{
void SoundController::PlaySound(int32_t sound, bool, float)
{
    ++played;
    lastSound = sound;
}

void RegisterSoundControllerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "SoundController") != nullptr)
        return;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<SoundController>(image, "", "SoundController", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    AddPersistentSingletonMessages<SoundController>(klass);
}
} // namespace Game
