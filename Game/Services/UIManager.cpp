#include "Game/Services/UIManager.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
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

void UIManager::ShowMessageWithTitle(const std::string& title, const std::string& message)
{
    ShowMessageWithTitleAndCallback(title, message, nullptr);
}

void UIManager::ShowMessageWithTitleAndCallback(const std::string& title, const std::string& message, std::function<bool()> callback)
{
    titles.push_back(title);
    messages.push_back(message);
    messageCallback = std::move(callback);
}

bool UIManager::CloseMessage()
{
    std::function<bool()> callback = std::move(messageCallback);
    messageCallback = nullptr;
    return callback ? callback() : false;
}

void UIManager::CloseAllPanels()
{
}

void UIManager::HideSecondaryObject(bool)
{
    if (OrvexEngine::Object::op_Implicit(secondaryObject.Get()))
        secondaryObject->SetActive(false);
}

void UIManager::ClosePopup()
{
    if (OrvexEngine::Object::op_Implicit(popupObject.Get()))
        popupObject->SetActive(false);
}

void RegisterUIManagerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "UIManager") != nullptr)
        return;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<UIManager>(image, "", "UIManager", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddVoidMethod<UIManager, &UIManager::Construct>(klass, ".ctor");
    ScriptClass* gameObject = OrvexEngine::ScriptClassOf<OrvexEngine::GameObject>();
    ScriptAddField(klass, "secondaryObject", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&UIManager::secondaryObject));
    ScriptAddField(klass, "popupObject", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&UIManager::popupObject));
    AddPersistentSingletonMessages<UIManager>(klass);
}
} // namespace Game
