#include "Game/Tables/OlderClient/TableSettingsPanelScene.h"

#include "Game/Literals/TablePeripheryLiterals.h"
#include "Game/Tables/OlderClient/TableSettingsPanel.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "ScriptApi/Core/GameObject.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <string>

namespace Game
{
namespace tablesettingsscene
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::TablePeriphery;
using Kit::Style;

constexpr Kit::Colour kBlack{ 0.0f, 0.0f, 0.0f, 1.0f };

// A button of the panel: the kit's frame and its label (the only child, so the choices' look
// finds the label as the first child), a click passing its name to the method.
ScriptRef<ui::Button> PanelButton(api::GameObject* parent, const char* name, const float (&at)[2], float width, const char* frame, const char* key,
                                  Kit::Colour label, ScriptObject* target, const char* method)
{
    ScriptRef<ui::Button> button = Kit::AddButton(parent, name, Kit::Centre(at[0], at[1], width, 34.0f), frame, key, Style(14, label, true));
    Kit::OnClick(button.Get(), target, method, name);
    return button;
}

// A row of two choices: child 0 the caption (the choices' look leaves it alone), then the on
// choice, authored as the selected one (the switches start on), and the off choice.
ScriptRef<api::GameObject> ChoiceRow(api::GameObject* window, const char* name, float y, const char* captionKey, const char* onName, const char* offName,
                                     TableSettingsPanel* panel, const char* method)
{
    ScriptRef<api::GameObject> row = Kit::Node(name, window, Kit::Centre(0.0f, y, 340.0f, 36.0f));
    Kit::AddLabel(Kit::Node("Caption", row.Get(), Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 150.0f, 20.0f }).Get(), captionKey, Style(15, Kit::kText, false, 3));
    const float* x = kTableSettingsChoiceX;
    PanelButton(row.Get(), onName, { x[0], 0.0f }, 84.0f, Kit::kButtonGold, "home_switch_on", kBlack, panel, method);
    PanelButton(row.Get(), offName, { x[1], 0.0f }, 84.0f, Kit::kPlate, "home_switch_off", Kit::kWhite, panel, method);
    return row;
}
} // namespace tablesettingsscene

ScriptRef<TableSettingsPanel> BuildTableSettingsPanel(OrvexEngine::GameObject* canvas)
{
    namespace d = tablesettingsscene;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    RegisterTableSettingsPanelClasses();
    // The gear first, so the open panel's dimmed screen lies over it.
    const float* at = kTableSettingsOpenPlace;
    ScriptRef<ui::Button> open = Kit::AddIconButton(canvas, d::lit::kButtonOpenPanel, Kit::Place{ 0.0f, 0.0f, at[0], at[1], at[2], at[3] }, Kit::kIconGear);
    ScriptRef<api::GameObject> node = Kit::FillNode("TableSettings", canvas);
    Kit::AddImage(node.Get(), Kit::kDim)->set_raycastTarget(true);
    ScriptRef<TableSettingsPanel> panel = node->AddComponent<TableSettingsPanel>();
    ScriptRef<api::GameObject> window = Kit::Node("Window", node.Get(), Kit::Centre(0.0f, 0.0f, kTableSettingsWindow[0], kTableSettingsWindow[1]));
    Kit::AddImage(window.Get(), Kit::kPanel);
    Kit::AddLabel(Kit::Node("Title", window.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, -14.0f, 320.0f, 24.0f }).Get(), "table_settings_title", Style(17, Kit::kGold, true));
    panel->musicButtons = d::ChoiceRow(window.Get(), "Music", kTableSettingsMusicY, "table_settings_music", d::lit::kMusicChoiceOn, d::lit::kMusicChoiceOff,
                                       panel.Get(), "SelectMusic");
    panel->vibrateButtons = d::ChoiceRow(window.Get(), "Vibrate", kTableSettingsVibrateY, "table_settings_vibrate", d::lit::kVibrateChoiceOn,
                                         d::lit::kVibrateChoiceOff, panel.Get(), "SelectVibrate");
    panel->normalSprite = Kit::LoadSprite(Kit::kPlate);
    panel->selectedSprite = Kit::LoadSprite(Kit::kButtonGold);

    // The extra row the more button shows: the player's line, copied from the header at start.
    d::PanelButton(window.Get(), d::lit::kButtonShowExtra, kTableSettingsMore, 160.0f, Kit::kButtonDark, "table_settings_more", Kit::kText, panel.Get(),
                   "OnPanelButton");
    ScriptRef<api::GameObject> extra = Kit::Node("Extra", window.Get(), Kit::Centre(0.0f, -62.0f, 320.0f, 28.0f));
    Kit::AddImage(extra.Get(), Kit::kPlate);
    panel->infoText = Kit::AddText(Kit::FillNode("Info", extra.Get(), 4.0f).Get(), "", Style(13, Kit::kText, false));
    extra->SetActive(false);
    panel->extraPanel = extra;

    d::PanelButton(window.Get(), d::lit::kButtonAskLeave, kTableSettingsLeave, 150.0f, Kit::kButtonGold, "table_settings_leave", Kit::kTextOnGold, panel.Get(),
                   "OnPanelButton");
    d::PanelButton(window.Get(), d::lit::kButtonClosePanel, kTableSettingsClose, 150.0f, Kit::kButtonDark, "table_close", Kit::kText, panel.Get(),
                   "OnPanelButton");

    // The leave confirmation: a dialog of its own over the settings window, which it dims, so
    // that the window's choices under it (the vibrate row's "On" beside the question) read as
    // set aside, not as part of the question.
    ScriptRef<api::GameObject> confirm = Kit::FillNode("LeaveConfirm", node.Get());
    Kit::AddImage(confirm.Get(), Kit::kDim)->set_raycastTarget(true);
    ScriptRef<api::GameObject> ask = Kit::Node("Window", confirm.Get(), Kit::Centre(0.0f, 0.0f, 300.0f, 150.0f));
    Kit::AddImage(ask.Get(), Kit::kPanel)->set_raycastTarget(true);
    Kit::AddLabel(Kit::Node("Question", ask.Get(), Kit::Centre(0.0f, 30.0f, 260.0f, 24.0f)).Get(), "table_settings_leave_ask", Style(15, Kit::kText, true));
    d::PanelButton(ask.Get(), d::lit::kTextConfirmYes, kTableSettingsConfirmYes, 110.0f, Kit::kButtonGold, "table_settings_yes", Kit::kTextOnGold, panel.Get(),
                   "OnLeaveButton");
    d::PanelButton(ask.Get(), d::lit::kTextConfirmNo, kTableSettingsConfirmNo, 110.0f, Kit::kButtonDark, "table_settings_no", Kit::kText, panel.Get(),
                   "OnLeaveButton");
    confirm->SetActive(false);
    panel->leaveConfirmDialog = confirm;

    Kit::OnClick(open.Get(), panel.Get(), "OnPanelButton", d::lit::kButtonOpenPanel);
    node->SetActive(false);
    return panel;
}
} // namespace Game
