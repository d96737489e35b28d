// TableBuyInView: the panel in which the player chooses how much of his balance to take to a
// table before joining it. Opened by the UI manager with a TableBuyInInfo, it shows the balance
// and the table's limits (also in short form), lets the amount be set with the slider (in steps
// of 1 % of its range) or typed, checks it and sends the join request with the amount over the
// older client; it gives up waiting for the answer after 5 s. Key-driven devices press its
// buttons by their names. Main thread.
#pragma once

#include "Game/Network/PayloadReader.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Slider.h"
#include "UI/Graphics/Text.h"

#include <string>

namespace Game
{
// The panel's argument: the balance, the table's limits, a value the view does not read, the table.
struct TableBuyInInfo : PayloadBase
{
    double balance;
    double minBuyIn;
    double maxBuyIn;
    double extra;
    int32_t tableId;

    static ScriptRef<TableBuyInInfo> New(double balance, double minBuyIn, double maxBuyIn, int32_t tableId);
};

struct TableBuyInView : ViewBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> balanceText;
    ScriptRef<OrvexEngine::UI::Text> minText;
    ScriptRef<OrvexEngine::UI::Text> maxText;
    ScriptRef<OrvexEngine::UI::Text> rangeText;
    ScriptRef<OrvexEngine::UI::InputField> amountInput;
    ScriptRef<OrvexEngine::GameObject> viewRoot;
    ScriptRef<OrvexEngine::UI::Selectable> firstControl;
    ScriptRef<OrvexEngine::UI::Slider> amountSlider;
    int32_t tableId = -1;
    float overlayTimer = 0.0f;
    std::string chosenAmountText;
    std::string minShortText;
    std::string maxShortText;

    // The hooks: the open one reads the info (anything else raises the invalid-cast error).
    void OnShow(ScriptObject* data);
    void OnHide(ScriptObject* data);
    void OnSliderChanged();
    void OnAmountEdited();
    void Confirm();
    void Cancel();
    void Update();
    bool RefocusAfterEmpty() { return Refocus(); }
    bool RefocusAfterTooHigh() { return Refocus(); }
    bool RefocusAfterTooLow() { return Refocus(); }

private:
    bool Refocus();
    void ShowLimitMessage(bool tooHigh);
};

// The short form of a limit: the plain number below 1000, the thousands' or millions' format
// with the whole count above.
std::string ShortAmountText(double amount);
// A slider's normalised value on its 1 % steps (halfway goes to the lower step).
float SnapToHundredths(float value);

void RegisterTableBuyInViewClasses(ScriptImage* image);
} // namespace Game
