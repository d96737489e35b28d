// Room5BuyInPanel, panel 8 of the fifth room: the player picks the chips to bring to an empty
// seat (slider in hundredths of its range, or typed), the amount is checked against the shown
// minimum and maximum, and the seat request goes to the older game server; the loading overlay
// waits for the seat taken (which closes the panel) for at most 5 s, then the time-out message
// shows. Opened with the seat's BuyInRequest: its first amount is the minimum buy-in, the second
// the maximum (the third, the minimum bet, is not read). In navigation mode a key other than the
// arrows, Enter, Escape and the menu key activates the selected confirm or close button. Main
// thread.
#pragma once

#include "Game/UIFramework/Core/UIPanel.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Slider.h"
#include "UI/Graphics/Text.h"

#include <cstdint>

namespace Game
{
struct Room5BuyInPanel : ViewBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> balanceText;
    ScriptRef<OrvexEngine::UI::Text> minimumText;
    ScriptRef<OrvexEngine::UI::Text> maximumText;
    ScriptRef<OrvexEngine::UI::InputField> amountInput;
    ScriptRef<OrvexEngine::GameObject> panelRoot;
    ScriptRef<OrvexEngine::UI::Selectable> focusTarget;
    ScriptRef<OrvexEngine::UI::Slider> amountSlider;
    int32_t seatIndex;  // -1 until the panel first opens
    float waitTimer;    // seconds the overlay has shown while the panel is open

    void Construct();
    void OnInit();
    // Null data only shows the panel; anything but a BuyInRequest is the invalid-cast error.
    void OnShow(ScriptObject* data);
    void OnHide(ScriptObject* data);
    void OnSliderChanged();
    void Confirm();
    void Cancel();
    void Update();
    void PollNavigationKeys();
    void WatchRequestTimeout(float deltaTime);
    void OnKeyPressed();
    bool RefocusAfterPopup();
};

void RegisterRoom5BuyInPanelClass();
} // namespace Game
