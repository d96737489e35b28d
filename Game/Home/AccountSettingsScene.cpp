#include "Game/Home/AccountSettingsScene.h"

#include "Game/Home/AccountSettingsPanel.h"
#include "Game/Components/OrientationSwitcher.h"
#include "Game/Home/HomeScreen.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <string>

namespace Game
{
namespace accountsettingsscene
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace H = GameLiterals::Home;
using Kit::Style;

// The dialog's own texts.
constexpr const char kTitleKey[] = "account_settings_title";
constexpr const char kPanelTabKey[] = "account_settings_tab_panel";
constexpr const char kPasswordTabKey[] = "account_settings_tab_password";
constexpr const char kNoTabsKey[] = "account_settings_single";
constexpr const char* kFieldKeys[3] = { "account_settings_old", "account_settings_new", "account_settings_confirm" };
constexpr const char* kFieldNames[3] = { "OldPassword", "NewPassword", "ConfirmPassword" };
constexpr const char kSendKey[] = "account_settings_send";
constexpr const char kCheckKey[] = "account_settings_check";
constexpr const char kCloseKey[] = "account_settings_close";

// A tab button named after its tab: the frame the selection restyles and its text as its first
// child; a click selects the tab.
void Tab(api::GameObject* row, const char* tab, const char* key, float x, AccountSettingsPanel* panel)
{
    ScriptRef<api::GameObject> button = Kit::Node(tab, row, Kit::Centre(x, 0.0f, 120.0f, 34.0f));
    ScriptRef<ui::Image> frame = Kit::AddImage(button.Get(), Kit::kButtonDark);
    frame->set_raycastTarget(true);
    // One text, the first child under the name the selection looks for, so the selected look
    // and the normal one colour the same text.
    Kit::AddLabel(Kit::FillNode(H::kSelectedTabTextChild, button.Get()).Get(), key, Style(14, Kit::kText, true));
    ScriptRef<ui::Button> control = button->AddComponent<ui::Button>();
    control->set_targetGraphic(frame.Get());
    Kit::OnClick(control.Get(), panel, "SelectTab", tab);
}

ScriptRef<ui::Button> WindowButton(api::GameObject* window, const char* name, const float (&at)[2], float width, bool primary, const char* key)
{
    return Kit::AddButton(window, name, Kit::Centre(at[0], at[1], width, 34.0f), primary ? Kit::kButtonGold : Kit::kButtonDark, key,
                          Style(14, primary ? Kit::kTextOnGold : Kit::kText, true));
}
} // namespace accountsettingsscene

void BuildAccountSettingsPanel(OrvexEngine::GameObject* canvas, HomeScreen* screen)
{
    namespace d = accountsettingsscene;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace H = GameLiterals::Home;
    using Kit::Style;

    // Hidden before the panel comes: its activation is its opening.
    ScriptRef<api::GameObject> dialog = Kit::FillNode(kAccountSettingsName, canvas);
    dialog->SetActive(false);
    const float* at = kAccountSettingsBar;
    ScriptRef<api::GameObject> bar = Kit::Node("Bar", dialog.Get(), Kit::Centre(at[0], at[1], at[2], at[3]));
    Kit::AddImage(bar.Get(), Kit::kPanel)->set_raycastTarget(true);
    ScriptRef<AccountSettingsPanel> panel = dialog->AddComponent<AccountSettingsPanel>();

    // The tab row: its first child is no tab, then one button per tab.
    panel->tabRow = Kit::FillNode("Tabs", bar.Get());
    Kit::Node("Lead", panel->tabRow.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    d::Tab(panel->tabRow.Get(), H::kPanelTab, d::kPanelTabKey, kAccountSettingsTabX[0], panel.Get());
    d::Tab(panel->tabRow.Get(), H::kPasswordTab, d::kPasswordTabKey, kAccountSettingsTabX[1], panel.Get());
    panel->tabNormalSprite = Kit::LoadSprite(Kit::kButtonDark);
    panel->tabSelectedSprite = Kit::LoadSprite(Kit::kPlate);
    // With no tabs the bar names the one panel it shows.
    panel->noTabsObject = Kit::Node("Single", bar.Get(), Kit::Centre(-135.0f, 0.0f, 250.0f, 32.0f));
    Kit::AddLabel(panel->noTabsObject.Get(), d::kNoTabsKey, Style(15, Kit::kText, true));
    panel->noTabsObject->SetActive(false);
    // The panel tab's own part: nothing beside the avatar panel it opens.
    panel->panelTabContent = Kit::Node("PanelContent", dialog.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));

    // The password tab: the old password, the new one twice, and the send button.
    const float* form = kAccountSettingsForm;
    panel->passwordContent = Kit::Node("PasswordContent", dialog.Get(), Kit::Centre(form[0], form[1], form[2], form[3]));
    Kit::AddImage(panel->passwordContent.Get(), Kit::kPanel)->set_raycastTarget(true);
    Kit::AddLabel(Kit::Node("Title", panel->passwordContent.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, -16.0f, 440.0f, 26.0f }).Get(), d::kTitleKey,
                  Style(19, Kit::kGold, true));
    ScriptRef<ui::InputField>* fields[3] = { &panel->oldPasswordInput, &panel->newPasswordInput, &panel->confirmPasswordInput };
    for (int32_t i = 0; i < 3; ++i)
        *fields[i] = Kit::AddField(panel->passwordContent.Get(), d::kFieldNames[i], Kit::Centre(0.0f, kAccountSettingsFieldsY[i], 300.0f, 36.0f), d::kFieldKeys[i],
                                   Kit::kIconLock, true);
    Kit::OnClick(d::WindowButton(panel->passwordContent.Get(), "Send", kAccountSettingsSend, 180.0f, true, d::kSendKey).Get(), panel.Get(), "SubmitPasswordChange");
    panel->passwordContent->SetActive(false);

    // The switch drives the layout switcher the interface layer keeps across scenes, so the
    // player's choice outlives this screen.
    if (UIManager::HasInstance())
    {
        ScriptRef<OrientationSwitcher> switcher = UIManager::GetInstance()->layoutAdapter;
        if (IsAlive(switcher.Get()))
        {
            const float* o = kAccountSettingsOrientation;
            Kit::OnClick(Kit::AddIconButton(bar.Get(), kAccountSettingsOrientationName, Kit::Centre(o[0], o[1], o[2], o[2]), Kit::kIconRefresh).Get(),
                         switcher.Get(), "Toggle");
        }
    }
    Kit::OnClick(d::WindowButton(bar.Get(), "Check", kAccountSettingsCheck, 120.0f, false, d::kCheckKey).Get(), panel.Get(), "Check");
    Kit::OnClick(d::WindowButton(bar.Get(), "Close", kAccountSettingsClose, 120.0f, false, d::kCloseKey).Get(), panel.Get(), "ShowOrHide",
                 H::kSettingsHideCommand);

    // The home's account panel opens it: a gear beside the panel's tabs.
    ScriptRef<api::GameObject> accountFrame = screen->panels[1]->get_transform()->Find(ScriptStringNew("Frame").Get())->get_gameObject();
    const float* gear = kAccountSettingsOpen;
    ScriptRef<ui::Button> open = Kit::AddIconButton(accountFrame.Get(), kAccountSettingsOpenName, Kit::Place{ 1.0f, 1.0f, gear[0], gear[1], gear[2], gear[2] }, Kit::kIconGear);
    Kit::OnClick(open.Get(), panel.Get(), "ShowOrHide", H::kSettingsShowCommand);
}
} // namespace Game
