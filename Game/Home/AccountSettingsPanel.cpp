#include "Game/Home/AccountSettingsPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Components/GameWebRequests.h"
#include "Game/Components/PanelToggle.h"
#include "Game/GameScripts.h"
#include "Game/Home/HomeScreen.h"
#include "Game/Network/GameErrors.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "UI/Controls/InputField.h"

namespace Game
{
namespace api = OrvexEngine;
namespace homelit = GameLiterals::Home;

namespace
{
void SettingsLogError(const std::string& line) { api::Debug::LogError(ScriptStringNew(line.c_str()).Get()); }

void SettingsClickSound() { SoundController::GetInstance()->PlaySound(1, false, 0.0f); }

std::string SettingsFieldText(api::UI::InputField* field)
{
    if (!IsAlive(field))
        RaiseNullReferenceError();
    ScriptRef<ScriptString> text = field->get_text();
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

void SettingsClearField(api::UI::InputField* field)
{
    if (!IsAlive(field))
        RaiseNullReferenceError();
    field->set_text(ScriptStringNew("").Get());
}

void SettingsSetActive(api::GameObject* go, bool active)
{
    if (!IsAlive(go))
        RaiseNullReferenceError();
    go->SetActive(active);
}

// UI panel 6 is the home's shared panel, the avatar screen: it takes the home's own parameter,
// its list of choices (a fixed word is no list, and the screen would stop at it with an index
// failure at each opening).
void OpenAccountPanel6() { HomeScreen::OpenSharedPanel(); }

void CloseAccountPanel6()
{
    const bool no = false;
    ScriptRef<ScriptObject> flag = ScriptValueBox(ScriptGetCorlibClasses().boolean, &no);
    UIManager::GetInstance()->ClosePanel(homelit::kSettingsPanelId, flag.Get());
}
} // namespace

OptionValue& AccountSettingsPanel::SelectedTab()
{
    static OptionValue selected = std::string(homelit::kPanelTab);
    return selected;
}

OptionGroupStyle AccountSettingsPanel::TabStyle()
{
    OptionGroupStyle style;
    style.container = tabRow;
    style.firstIndex = 1;
    style.normalSprite = tabNormalSprite;
    style.selectedSprite = tabSelectedSprite;
    style.normalText = OptionColors::kTabNormal;
    style.selectedText = OptionColors::kTabSelected;
    // The selected tab's text is its child of the fixed name, as on the home screen's tab rows.
    style.selectedTextChild = homelit::kSelectedTabTextChild;
    AccountSettingsPanel* self = this;
    style.afterSelecting = [self](const std::string& tab) { self->ShowTab(tab); };
    return style;
}

void AccountSettingsPanel::Open()
{
    const OptionValue saved = SelectedTab();
    SelectedTab() = std::string();
    if (PlayerRegistry::GetInstance()->startupText2 != homelit::kNoTabsText)
    {
        SelectTab(saved.value_or(std::string()));
        return;
    }
    if (!IsAlive(tabRow.Get()))
        RaiseNullReferenceError();
    ScriptRef<api::Transform> row = tabRow->get_transform();
    for (int32_t i = 1; i < row->get_childCount(); ++i)
        row->GetChild(i)->get_gameObject()->SetActive(false);
    SettingsSetActive(noTabsObject.Get(), true);
    OpenAccountPanel6();
}

void AccountSettingsPanel::SelectTab(const std::string& tab)
{
    SettingsClickSound();
    HighlightOption(TabStyle(), SelectedTab(), tab);
}

void AccountSettingsPanel::ShowTab(const std::string& tab)
{
    if (tab == homelit::kPanelTab)
    {
        SettingsSetActive(passwordContent.Get(), false);
        SettingsSetActive(panelTabContent.Get(), true);
        OpenAccountPanel6();
    }
    else if (tab == homelit::kPasswordTab)
    {
        CloseAccountPanel6();
        SettingsSetActive(passwordContent.Get(), true);
        SettingsSetActive(panelTabContent.Get(), false);
        SettingsClearField(oldPasswordInput.Get());
        SettingsClearField(newPasswordInput.Get());
        SettingsClearField(confirmPasswordInput.Get());
    }
}

std::string AccountSettingsPanel::PasswordAddress(const std::string& oldPassword, const std::string& newPassword, const std::string& confirmation)
{
    return SessionManager::GetInstance()->GetUrl() + homelit::kPasswordAddress1 + EscapeForAddress(oldPassword) + homelit::kPasswordAddress2 +
           EscapeForAddress(newPassword) + homelit::kPasswordAddress3 + EscapeForAddress(confirmation);
}

int32_t AccountSettingsPanel::PasswordAnswerMarker(const std::string& answer)
{
    size_t start = 0;
    while (true)
    {
        const size_t end = answer.find('#', start);
        const std::string part = answer.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (int32_t m = 0; m < 4; ++m)
            if (part.find(homelit::kPasswordMarkers[m]) != std::string::npos)
                return m;
        if (end == std::string::npos)
            return -1;
        start = end + 1;
    }
}

void AccountSettingsPanel::SubmitPasswordChange()
{
    SettingsClickSound();
    const std::string oldPassword = SettingsFieldText(oldPasswordInput.Get());
    const std::string newPassword = SettingsFieldText(newPasswordInput.Get());
    const std::string confirmation = SettingsFieldText(confirmPasswordInput.Get());
    int32_t failed = -1;
    if (oldPassword.empty())
        failed = 0;
    else if (newPassword.empty())
        failed = 1;
    else if (confirmation.empty())
        failed = 2;
    else if (newPassword != confirmation)
        failed = 3;
    if (failed >= 0)
    {
        UIManager::GetInstance()->ShowMessage(Localization::Get(homelit::kPasswordKeys[failed]));
        return;
    }
    StartCoroutine(ChangePassword(oldPassword, newPassword, confirmation));
}

ScriptCoroutine AccountSettingsPanel::ChangePassword(std::string oldPassword, std::string newPassword, std::string confirmation)
{
    // The address carries the passwords: it is never logged, and is taken out of error texts.
    const std::string address = PasswordAddress(oldPassword, newPassword, confirmation);
    ScriptRef<api::WWW> request = StartGamePost(address);
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    const std::string error = RequestError(request.Get());
    if (!error.empty())
    {
        SettingsLogError(ErrorForLog(error, address));
        co_return;
    }
    const std::string answer = RequestText(request.Get());
    SettingsLogError(homelit::kPasswordAnswerPrefix + answer);
    const int32_t marker = PasswordAnswerMarker(answer);
    if (marker < 0)
        co_return;
    const std::string message = Localization::Get(homelit::kPasswordKeys[4 + marker]);
    if (marker == 1)
        UIManager::GetInstance()->ShowMessageWithCallback(message, &AccountSettingsPanel::OnPasswordChanged);
    else
        UIManager::GetInstance()->ShowMessage(message);
}

bool AccountSettingsPanel::OnPasswordChanged()
{
    SceneLoader::GetInstance()->LoadEntryScene();
    return true;
}

void AccountSettingsPanel::Check()
{
    SettingsClickSound();
    StartCoroutine(CheckRequest());
}

ScriptCoroutine AccountSettingsPanel::CheckRequest()
{
    const std::string address = SessionManager::GetInstance()->GetUrl() + homelit::kCheckPath;
    ScriptRef<api::WWW> request = StartGamePost(address);
    SettingsLogError(AddressForLog(address) + homelit::kCheckSentLine);
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    const std::string error = RequestError(request.Get());
    if (!error.empty())
    {
        SettingsLogError(ErrorForLog(error, address));
        co_return;
    }
    const std::string answer = RequestText(request.Get());
    SettingsLogError(homelit::kCheckAnswerPrefix + answer);
    if (answer == homelit::kCheckPositive)
    {
        const bool yes = true;
        ScriptRef<ScriptObject> flag = ScriptValueBox(ScriptGetCorlibClasses().boolean, &yes);
        UIManager::GetInstance()->OpenPanel(homelit::kCheckPanelId, flag.Get());
    }
}

void AccountSettingsPanel::ShowOrHide(ScriptString* command)
{
    RunPanelToggle(*this, command, {homelit::kSettingsShowCommand, homelit::kSettingsHideCommand, false, nullptr, CloseAccountPanel6});
}

void RegisterAccountSettingsPanelClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "AccountSettingsPanel") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<AccountSettingsPanel>(image, "", "AccountSettingsPanel", api::ScriptClassOf<api::MonoBehaviour>());
    const ScriptType objectType = ScriptTypeOf(api::ScriptClassOf<api::GameObject>());
    const ScriptType spriteType = ScriptTypeOf(api::ScriptClassOf<api::Sprite>());
    const ScriptType fieldType = ScriptTypeOf(api::ScriptClassOf<api::UI::InputField>());
    ScriptAddField(klass, "tabRow", objectType, kScriptFieldPublic, ScriptFieldOffset(&AccountSettingsPanel::tabRow));
    ScriptAddField(klass, "panelTabContent", objectType, kScriptFieldPublic, ScriptFieldOffset(&AccountSettingsPanel::panelTabContent));
    ScriptAddField(klass, "passwordContent", objectType, kScriptFieldPublic, ScriptFieldOffset(&AccountSettingsPanel::passwordContent));
    ScriptAddField(klass, "noTabsObject", objectType, kScriptFieldPublic, ScriptFieldOffset(&AccountSettingsPanel::noTabsObject));
    ScriptAddField(klass, "tabNormalSprite", spriteType, kScriptFieldPublic, ScriptFieldOffset(&AccountSettingsPanel::tabNormalSprite));
    ScriptAddField(klass, "tabSelectedSprite", spriteType, kScriptFieldPublic, ScriptFieldOffset(&AccountSettingsPanel::tabSelectedSprite));
    ScriptAddField(klass, "oldPasswordInput", fieldType, kScriptFieldPublic, ScriptFieldOffset(&AccountSettingsPanel::oldPasswordInput));
    ScriptAddField(klass, "newPasswordInput", fieldType, kScriptFieldPublic, ScriptFieldOffset(&AccountSettingsPanel::newPasswordInput));
    ScriptAddField(klass, "confirmPasswordInput", fieldType, kScriptFieldPublic, ScriptFieldOffset(&AccountSettingsPanel::confirmPasswordInput));
    ScriptAddVoidMethod<AccountSettingsPanel, &AccountSettingsPanel::OnEnable>(klass, "OnEnable");
    ScriptAddVoidMethod<AccountSettingsPanel, &AccountSettingsPanel::SubmitPasswordChange>(klass, "SubmitPasswordChange");
    ScriptAddVoidMethod<AccountSettingsPanel, &AccountSettingsPanel::Check>(klass, "Check");
    api::AddScriptMethod<&AccountSettingsPanel::ShowOrHide>(klass, "ShowOrHide");
    ScriptAddMethod(klass, "SelectTab", { ScriptTypeOf(ScriptGetCorlibClasses().string) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                    [](void* target, void** args) {
                        const ScriptString* tab = static_cast<ScriptString*>(args[0]);
                        static_cast<AccountSettingsPanel*>(target)->SelectTab(tab != nullptr ? ScriptStringToUtf8(tab) : std::string());
                        return ScriptRef<ScriptObject>();
                    });
}
} // namespace Game
