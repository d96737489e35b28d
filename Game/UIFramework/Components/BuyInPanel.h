// BuyInPanel: the view of panel 11, in which the player chooses the amount to bring to a table.
// Opened with a BuyInInfo, it shows the table's figures and the player's balance in the amount
// field; a buy checks the amount against the table's minimum and sends the buy-in command to the
// zone extension over the older game-server client, then shows the loading overlay. The reply is
// handled elsewhere (it closes the panel); when none comes within 5 seconds of overlay time the
// panel hides the overlay and shows the time-out message itself. Main thread.
#pragma once

#include "Game/UIFramework/Core/UIPanel.h"
#include "UI/Controls/InputField.h"
#include "UI/Graphics/Text.h"

#include <string>

namespace Game
{
inline constexpr int32_t kBuyInPanelId = 11;
inline constexpr float kBuyInWaitSeconds = 5.0f;

// The table a buy-in panel opens for.
struct BuyInInfo : ScriptObject
{
    double amountA;       // shown
    double minimumAmount; // the smallest accepted buy-in
    double amountC;       // only abbreviated
    double amountD;       // shown
    double amountE;       // not used by the panel
    int32_t tableId;      // sent with the request

    static ScriptRef<BuyInInfo> New(int32_t tableId, double amountA, double minimumAmount, double amountC, double amountD, double amountE);
    void Construct(int32_t id, double a, double minimum, double c, double d, double e);
};

struct BuyInPanel : ViewBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> amountAText;
    ScriptRef<OrvexEngine::UI::Text> minimumText;
    ScriptRef<OrvexEngine::UI::Text> amountDText;
    ScriptRef<OrvexEngine::UI::InputField> amountField;
    ScriptRef<OrvexEngine::GameObject> dialogRoot;
    // Focused again when the player dismisses an invalid-amount message.
    ScriptRef<OrvexEngine::UI::InputField> popupTarget;
    int32_t tableId; // -1 until a BuyInInfo arrives
    float waitTime;  // overlay time while the panel is active
    ScriptRef<ScriptString> amountPlain;
    ScriptRef<ScriptString> minimumShort;
    ScriptRef<ScriptString> amountCShort;
    ScriptRef<ScriptString> amountDShort;

    void Construct();
    // Without the input flag, no selectable under the panel navigates to another.
    void OnInit();
    // Null data only activates the dialog (and restarts the wait); anything but a BuyInInfo raises
    // the invalid-cast error.
    void OnShow(ScriptObject* data);
    void OnHide(ScriptObject* data);
    void Update();
    // Click sound; without a table an error line; an empty, non-finite or too small amount shows
    // the invalid-amount message; otherwise the command goes out and the overlay shows. A field
    // text that is not a number raises the format error.
    void OnBuy();
    void OnClose();
    void OnAmountEdited();
    bool OnPopupClosedEmpty();
    bool OnPopupClosedLow();
};

// The abbreviated text of an amount: below 1000 its plain text; below a million the thousands
// format with v / 1000 for {0}; otherwise the millions format with v / 1,000,000.
std::string AbbreviateAmount(double value, const std::string& thousandsFormat, const std::string& millionsFormat);
// The same with the localised formats.
std::string AbbreviateAmount(double value);

ScriptClass* BuyInInfoClass();
void RegisterBuyInPanelClasses();
} // namespace Game
