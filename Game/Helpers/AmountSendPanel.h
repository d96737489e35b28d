// The amount pop-up's confirm step (a seat of room 2 holds two): it sends the displayed amount
// for its two parties once both are set; and the panel closer that closes the interface and
// returns to the lobby scene. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "UI/Controls/Selectable.h"
#include "UI/Graphics/Text.h"

#include <cstdint>
#include <string>

namespace Game
{
struct AmountSendPanel : OrvexEngine::MonoBehaviour
{
    // Fields in the panel's order: first and last the two that only room 2's side-bet offer
    // reads (the other seat's name, and the pair: the two seat numbers' sum), the confirm's four
    // between them.
    ScriptRef<OrvexEngine::UI::Text> OtherNameText;
    ScriptRef<OrvexEngine::UI::Text> AmountText;
    ScriptRef<OrvexEngine::UI::Selectable> ConfirmButton;
    int32_t PartyIdA = -1;
    int32_t PartyIdB = -1;
    int32_t PairId = -1;

    void EnableConfirm();
    // The click (when the room's click switch is on); with both parties set, the amount read
    // from the text (a text that is no number raises before anything is sent) goes to the room's
    // extension, then the button is disabled and the panel hidden.
    void Confirm();
};

struct PanelCloser : OrvexEngine::MonoBehaviour
{
    void CloseAll();
    // Loads the lobby scene, whatever name it is given.
    static void ReturnToScene(const std::string& sceneName);
};

void RegisterAmountSendPanelClasses();
} // namespace Game
