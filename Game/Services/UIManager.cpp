#include "Game/Services/UIManager.h"

#include "Content/Scripts/ContentScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace Game
{
void UIManager::Construct()
{
    loadingShown = false;
    loadingShows = 0;
}

void UIManager::ShowLoading(bool, bool)
{
    loadingShown = true;
    ++loadingShows;
}

void UIManager::HideLoading(bool)
{
    loadingShown = false;
}

void UIManager::ShowMessage(const std::string& message)
{
    messages.push_back(message);
}

void RegisterUIManagerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "UIManager") != nullptr)
        return;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<UIManager>(image, "", "UIManager", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddVoidMethod<UIManager, &UIManager::Construct>(klass, ".ctor");
    AddPersistentSingletonMessages<UIManager>(klass);
}
} // namespace Game
