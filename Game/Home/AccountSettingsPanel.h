// AccountSettingsPanel: the player's account panel over the current screen. Two tabs, the panel
// tab (UI panel 6 of the UI manager) and the password tab (a form of three password fields that
// changes the password through the game's web service); a check button that asks the service a
// yes/no question and opens UI panel 3 on yes. When the second start-up text asks for no tabs,
// only UI panel 6 shows. The selected tab is class-wide and survives the panel.
//
// The passwords travel escaped in the request's address, so that address never reaches the log,
// not even inside a failed request's error text. Main thread.
#pragma once

#include "Game/Components/OptionGroups.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"

#include <string>

namespace OrvexEngine
{
struct Sprite;
namespace UI
{
struct InputField;
}
} // namespace OrvexEngine

namespace Game
{
struct AccountSettingsPanel : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> tabRow;          // stored: child 0 is no tab
    ScriptRef<OrvexEngine::GameObject> panelTabContent; // stored
    ScriptRef<OrvexEngine::GameObject> passwordContent; // stored
    ScriptRef<OrvexEngine::GameObject> noTabsObject;    // stored
    ScriptRef<OrvexEngine::Sprite> tabNormalSprite;     // stored
    ScriptRef<OrvexEngine::Sprite> tabSelectedSprite;   // stored
    ScriptRef<OrvexEngine::UI::InputField> oldPasswordInput;     // stored
    ScriptRef<OrvexEngine::UI::InputField> newPasswordInput;     // stored
    ScriptRef<OrvexEngine::UI::InputField> confirmPasswordInput; // stored

    // The selected tab, for every panel; the panel tab until one is chosen.
    static OptionValue& SelectedTab();

    // Activation: the saved tab selected afresh, or UI panel 6 alone when no tabs are asked for.
    void OnEnable() { Open(); }
    void Open();
    void SelectTab(const std::string& tab);
    void ShowTab(const std::string& tab);
    // The first empty field or a mismatch shows its message; otherwise the change is sent.
    void SubmitPasswordChange();
    ScriptCoroutine ChangePassword(std::string oldPassword, std::string newPassword, std::string confirmation);
    void Check();
    // Its show and hide commands (PanelToggle.h): the click only on hide; hiding also closes UI
    // panel 6.
    void ShowOrHide(ScriptString* command);
    ScriptCoroutine CheckRequest();
    // Closing the message of a changed password returns to the entry scene.
    static bool OnPasswordChanged();

    // The request address of a password change (escaped passwords; never logged).
    static std::string PasswordAddress(const std::string& oldPassword, const std::string& newPassword, const std::string& confirmation);
    // The message index (0-3, markers 1-4) the answer asks for, or -1: the first '#'-separated
    // part holding any marker decides, markers tested in their order.
    static int32_t PasswordAnswerMarker(const std::string& answer);

private:
    OptionGroupStyle TabStyle();
};

void RegisterAccountSettingsPanelClass();
} // namespace Game
