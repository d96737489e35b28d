/*
 * Sends the amount shown in a pop-up to the room's server extension, and closes the open panels or
 * goes back to a fixed scene. EnableConfirm arms the button; Confirm checks the parties, parses
 * the text, sends, then disarms the button and hides the panel, so a further click needs the panel
 * shown and armed again. The registration makes both behaviours known to the script runtime by
 * name.
 */
#include "Game/Helpers/AmountSendPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Network/GameErrors.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

namespace Game
{
void AmountSendPanel::EnableConfirm()
{
    if (!IsAlive(ConfirmButton.Get()))
        RaiseNullReferenceError();
    ConfirmButton->set_interactable(true);
}

void AmountSendPanel::Confirm()
{
    namespace A = AmountPanelLiterals;
    // The sound comes before the checks, so a click that sends nothing is still heard. Without a
    // sound controller it is simply skipped.
    if (RoomController2::ConfirmClickSound)
        if (SoundController* sound = SoundController::GetInstance())
            sound->PlaySound(A::kClickSound, false, 0.0f);
    // -1 is the fields' initial value and means that the party is not set yet. The panel stays
    // open and the button armed, so a later click can still send.
    if (PartyIdA == -1 || PartyIdB == -1)
        return;
    // The button is only used after the send, but it is checked here so that a missing one raises
    // before the message goes out.
    if (!IsAlive(AmountText.Get()) || !IsAlive(ConfirmButton.Get()))
        RaiseNullReferenceError();
    ScriptRef<ScriptString> shown = AmountText->get_text();
    // A null text is parsed as an empty string, and "1,500" gives 1500. A text that does not parse
    // raises here, with nothing sent and the button still enabled.
    const double amount = GameUtility::ParseNumber(shown ? ScriptStringToUtf8(shown.Get()) : std::string());
    LegacyTable parameters;
    parameters.emplace_back(LegacyKey(std::string(A::kSendKeyPartyA)), LegacyValue(PartyIdA));
    parameters.emplace_back(LegacyKey(std::string(A::kSendKeyPartyB)), LegacyValue(PartyIdB));
    parameters.emplace_back(LegacyKey(std::string(A::kSendKeyAmount)), LegacyValue(amount));
    SessionManager* session = SessionManager::GetInstance();
    LegacyServerClient& client = session->GetClient();
    client.SendExtensionMessage(session->ExtensionName, A::kRoomCmdSendAmount, parameters, LegacyLiterals::kJsonFormat, client.GetActiveRoomId());
    ConfirmButton->set_interactable(false);
    get_gameObject()->SetActive(false);
}

void PanelCloser::CloseAll()
{
    UIManager* manager = UIManager::GetInstance();
    if (manager == nullptr)
        RaiseNullReferenceError();
    manager->HideSecondaryObject(true);
    manager->CloseAllPanels();
}

void PanelCloser::ReturnToScene(const std::string&) { LoadSceneAsync(AmountPanelLiterals::kReturnSceneName); }

void RegisterAmountSendPanelClasses()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Both classes are registered together, so finding the first one stands for both and a
    // repeated call adds nothing.
    if (ScriptClassFromName(image, "", "AmountSendPanel") != nullptr)
        return;
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    ScriptClass* panel = api::RegisterScriptClassOf<AmountSendPanel>(image, "", "AmountSendPanel", behaviour);
    ScriptAddVoidMethod<AmountSendPanel, &AmountSendPanel::EnableConfirm>(panel, "EnableConfirm");
    ScriptAddVoidMethod<AmountSendPanel, &AmountSendPanel::Confirm>(panel, "Confirm");
    ScriptClass* closer = api::RegisterScriptClassOf<PanelCloser>(image, "", "PanelCloser", behaviour);
    ScriptAddVoidMethod<PanelCloser, &PanelCloser::CloseAll>(closer, "CloseAll");
}
} // namespace Game
