// AmountChoicePanel: offers three top-up amounts on three buttons after a hand when the local
// player's chips are below the table's maximum buy-in; the picked amount goes to the screen's
// controller as a notification (prefix + submit suffix, the amount as a boxed double) and the
// panel closes, its choice cleared, so a second click sends nothing. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"

#include <optional>

namespace OrvexEngine::UI
{
struct Button;
}

namespace Game
{
// The amounts the controller offers: low the minimum buy-in, middle halfway, high the maximum.
struct AmountChoices
{
    double low = 0.0;
    double middle = 0.0;
    double high = 0.0;
    double balance = 0.0;
    double chips = 0.0;
};

struct AmountChoicePanel : MessagingBehaviour
{
    // ---- Fields, in declaration order (the scene sets the references) ----
    ScriptRef<ScriptString> notifyPrefix;
    ScriptRef<OrvexEngine::UI::Button> closeButton;
    ScriptRef<OrvexEngine::UI::Button> buttonLow;
    ScriptRef<OrvexEngine::UI::Button> buttonMid;
    ScriptRef<OrvexEngine::UI::Button> buttonHigh;
    ScriptRef<OrvexEngine::GameObject> panelRoot;
    ScriptRef<OrvexEngine::GameObject> shownMarker;
    std::optional<AmountChoices> choice;

    // Null does nothing.
    void ShowChoice(const AmountChoices* value);
    const std::optional<AmountChoices>& GetChoice() const { return choice; }
    void SetChoice(std::optional<AmountChoices> value) { choice = value; }
    bool IsShown() const;
    void FillLabels();
    void ShowPanel();
    void HidePanel();
    void ShowMarker();
    // Needs the three buttons and their texts: clears the choice and the texts and hides.
    void Close();
    void CloseIfShown();
    void Choose(double amount);
    void ChooseLow();
    void ChooseMid();
    void ChooseHigh();
    void BindButtons();
    void UnbindButtons();
};

ScriptClass* AmountChoicePanelClass();
} // namespace Game
