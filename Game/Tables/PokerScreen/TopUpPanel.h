// TopUpPanel: after a hand, offers the seated local player three amounts to add to the stack
// (the minimum buy-in, the middle between minimum and maximum, the maximum) as three buttons.
// A choice goes to the screen's receivers as a notification (element name + the confirm suffix,
// [amount] as a boxed double) and closes the panel; the close button closes it without one.
// Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"

#include <optional>

namespace OrvexEngine::UI
{
struct Button;
} // namespace OrvexEngine::UI

namespace Game::TableViews
{
// The amounts the table view opens the panel with, in this order.
struct TopUpAmounts
{
    double first = 0.0;  // the minimum buy-in
    double second = 0.0; // (minimum + maximum) x 0.5
    double third = 0.0;  // the maximum buy-in
    double balance = 0.0;
    double stack = 0.0;
};

struct TopUpPanel : MessagingBehaviour
{
    // ---- Fields, in declaration order (the scene sets the references) ----
    ScriptRef<ScriptString> elementName;
    ScriptRef<OrvexEngine::UI::Button> closeButton;
    ScriptRef<OrvexEngine::UI::Button> firstAmountButton;
    ScriptRef<OrvexEngine::UI::Button> secondAmountButton;
    ScriptRef<OrvexEngine::UI::Button> thirdAmountButton;
    ScriptRef<OrvexEngine::Component> panelRoot;
    ScriptRef<OrvexEngine::Component> alternateObject;
    std::optional<TopUpAmounts> amounts;

    bool IsOpen() const;
    const std::optional<TopUpAmounts>& GetAmounts() const { return amounts; }
    void SetAmounts(const std::optional<TopUpAmounts>& value) { amounts = value; }
    // Nothing without amounts (also when open).
    void Open(const std::optional<TopUpAmounts>& value);
    void RefreshTexts();
    // Nothing unless the three amount buttons and their texts exist.
    void Close();
    void CloseIfOpen();
    void Choose(double amount);
    void ChooseFirst();
    void ChooseSecond();
    void ChooseThird();
    void ShowPanel();
    void HidePanel();
    void ShowNormal();
    void ShowAlternate();
    void BindButtons();
    void UnbindButtons();
    // The end of the panel's use: its buttons, which may outlive it, call it no more.
    void OnDestroy();
};

ScriptClass* TopUpPanelClass();
} // namespace Game::TableViews
