// TableBuyInPanel: the view of panel 13, in which the player chooses the chips to bring to a card
// table before sitting down. Opened with a BuyInLimitsArgs, it shows the balance, the maximum and
// the lower limit, and lets the amount be set with the slider (in hundredths of its range) or
// typed; a confirmation checks the typed amount against the shown limits and sends the buy-in
// command with the table's id over the older game-server client (only from the card table's
// scene), then shows the loading overlay. A table whose own link sends the buy-in opens it with a
// TableBuyInRequest: a confirmation that passes the checks then goes to the request's listener
// with the chosen amount, in place of the older client's command. Main thread.
#pragma once

#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"
#include "UI/Graphics/Text.h"

#include <functional>
#include <string>

namespace Game
{
inline constexpr int32_t kTableBuyInPanelId = 13;

// The opening record of a table that sends the buy-in itself: the limits in BuyInLimitsArgs'
// order (balance, lower limit, slider minimum, maximum, a carried amount, the table's id) and the
// listener that a checked confirmation calls with the chosen amount. `minimum`, when above 0, is
// the table's least buy-in: the lower limit's line names it with its caption ("Minimum: 1,000")
// and a confirmation below it is refused; without one the line stays empty (a bare lower limit
// of 0 told the player nothing) and the lower limit is checked as for a plain record.
struct TableBuyInRequest : BuyInLimitsArgs
{
    std::function<void(double)> confirmed;
    double minimum;

    static ScriptRef<TableBuyInRequest> New(double balance, double lowerLimit, double sliderMinimum, double maximum, int32_t tableId,
                                            std::function<void(double)> confirmed, double minimum = 0.0);
};

struct TableBuyInPanel : ViewBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> balanceText;
    ScriptRef<OrvexEngine::UI::Text> lowerLimitText;
    ScriptRef<OrvexEngine::UI::Text> maximumText;
    ScriptRef<OrvexEngine::UI::InputField> amountInput;
    ScriptRef<OrvexEngine::GameObject> panelRoot;
    ScriptRef<OrvexEngine::UI::Slider> amountSlider;
    int32_t tableId;                     // -1 until the panel opens with its argument
    ScriptRef<ScriptString> chosenAmount; // the amount sent, as a plain number
    std::function<void(double)> confirmed; // the last opening request's listener, none for a plain record
    bool requested;                        // the last opening was a TableBuyInRequest
    double requestLowerLimit;              // its lower limit
    double requestMinimum;                 // its least buy-in, 0 none

    void Construct();
    // Null data only shows the panel; anything but a BuyInLimitsArgs raises the invalid-cast
    // error.
    void OnShow(ScriptObject* data);
    void OnHide(ScriptObject* data);
    void OnSliderChanged();
    // The typed amount, capped at the slider's maximum (no lower bound here). A text that is no
    // number raises the format error.
    void OnAmountEdited();
    void OnConfirmClicked();
    void OnCloseClicked();
    bool AcceptMessage() { return true; }
};

// The number an amount label shows (its first run of digits, group separators, sign and point);
// a label without one raises the format error.
double ShownAmount(const std::string& label);

void RegisterTableBuyInPanelClass();
} // namespace Game
