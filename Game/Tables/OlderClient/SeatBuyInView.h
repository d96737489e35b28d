// SeatBuyInView: the view of the older tables' panel 1, which the balance reply to a seat request
// opens with the seat's BuyInRequest: it shows the player's balance and the room's buy-in range
// (its first amount the minimum, its second the maximum; the seat and the third, the minimum
// bet, are not shown). The table seats the player itself after the request, and the seated reply
// closes the panel; a seat refused leaves it open until the player closes it through the table.
// Main thread.
#pragma once

#include "Game/UIFramework/Core/UIPanel.h"
#include "UI/Graphics/Text.h"

namespace Game
{
struct SeatBuyInView : ViewBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> balanceText;
    ScriptRef<OrvexEngine::UI::Text> minimumText;
    ScriptRef<OrvexEngine::UI::Text> maximumText;
    ScriptRef<OrvexEngine::GameObject> panelRoot;

    // Null data only shows the panel; anything but a BuyInRequest raises the invalid-cast error.
    void OnShow(ScriptObject* data);
    void OnHide(ScriptObject* data);
};

void RegisterSeatBuyInViewClass();
} // namespace Game
