#include "Game/Components/LanguageSelector.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/MediaComponents.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "UI/Core/Dropdown.h"

namespace Game
{
namespace api = OrvexEngine;
namespace C = GameLiterals::Components;

namespace
{
api::UI::Dropdown& DropdownOf(LanguageSelector& self)
{
    ScriptRef<api::UI::Dropdown> dropdown = self.GetComponent<api::UI::Dropdown>();
    if (!IsAlive(dropdown.Get()))
        RaiseNullReferenceError();
    return *dropdown;
}
} // namespace

void LanguageSelector::Start()
{
    const int32_t saved = api::PlayerPrefs::GetInt(ScriptStringNew(C::kLanguageIndexKey).Get(), 0);
    // The dropdown clamps the number to its entries and tells its listeners only of a change.
    DropdownOf(*this).set_value(saved);
}

void LanguageSelector::OnLanguageChanged()
{
    const int32_t language = DropdownOf(*this).get_value();
    Localization::SetLanguage(language);
    // A number outside the languages saves the default language's name, as SetLanguage falls
    // back to it.
    const int32_t named = language >= 0 && language < GameLiterals::Services::kLanguageCount ? language : 0;
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::Language, GameLiterals::Services::kLanguageNames[named]);
    api::PlayerPrefs::SetInt(ScriptStringNew(C::kLanguageIndexKey).Get(), language);
    // The version line is part of the change: without the manager's version text or the
    // session's configuration the change fails here, the language and both saves done.
    UIManager* ui = UIManager::GetInstance();
    if (!IsAlive(ui->versionText.Get()))
        RaiseNullReferenceError();
    (void)SessionManager::GetInstance()->Config();
    ui->WriteVersionText();
    if (!IsAlive(target.Get()))
        RaiseNullReferenceError();
    target->Check();
}

void RegisterLanguageSelectorClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "LanguageSelector") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<LanguageSelector>(image, "", "LanguageSelector", api::ScriptClassOf<api::MonoBehaviour>());
    if (ScriptClass* check = ScriptClassFromName(image, "", "RequiredTextCheck"))
        ScriptAddField(klass, "target", ScriptTypeOf(check), kScriptFieldPublic, ScriptFieldOffset(&LanguageSelector::target));
    ScriptAddVoidMethod<LanguageSelector, &LanguageSelector::Start>(klass, "Start");
    ScriptAddVoidMethod<LanguageSelector, &LanguageSelector::OnLanguageChanged>(klass, "OnLanguageChanged");
}
} // namespace Game
