/*
 * Turns a typed password into a server switch that joins a protected room. Confirm reads the input
 * field, settles which row is the target, retires any earlier switch and starts RunServerSwitch as
 * a coroutine on this behaviour. The switch gets functions, not values: they read room and
 * password from the prompt when a step needs them, so both fields must stay valid while it runs.
 * Cancel deactivates the prompt, and OnDisable then abandons the record shared with the coroutine.
 */
#include "Game/Home/RoomPasswordPrompt.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Network/GameErrors.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Network/RoomJoinFlow0.h"
#include "Game/Network/RoomJoinFlows.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/TablePasswordPanel.h"
#include "Game/Services/UIManager.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "UI/Controls/InputField.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace
{
namespace api = OrvexEngine;

// Written only by Register and kept when the prompt is disabled, so GetInstance can hand back an
// inactive prompt.
ScriptStatic<RoomPasswordPrompt> s_Instance;

void ClickSound()
{
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
}
} // namespace

RoomPasswordPrompt* RoomPasswordPrompt::GetInstance()
{
    return s_Instance.ref.Get();
}

void RoomPasswordPrompt::Register()
{
    s_Instance.ref = ScriptRef<RoomPasswordPrompt>(this);
    if (passwordInput)
        passwordInput->set_text(ScriptStringNew("").Get());
}

RoomPasswordPrompt* RoomPasswordPrompt::SetRoom(RoomJoinFlow0* row)
{
    room = ScriptRef<RoomJoinFlow0>(row);
    return this;
}

void RoomPasswordPrompt::Confirm()
{
    // Shown before the input is checked, so the empty-password branch has to hide it again.
    // Otherwise the switch hides it once the table-join is sent.
    UIManager::GetInstance()->ShowLoading(false, true);
    ClickSound();
    if (!passwordInput)
        RaiseNullReferenceError();
    const std::string typed = RoomJoinFlowSupport::Utf8OrEmpty(passwordInput->get_text().Get());
    // Only a zero-length text is refused; a password of blanks goes on untrimmed.
    if (typed.empty())
    {
        UIManager::GetInstance()->ShowMessage(Localization::Get(GameLiterals::Network::kEmptyPasswordKey));
        UIManager::GetInstance()->HideLoading(true);
        return;
    }
    // Kept in a field because the switch reads it only at step 6, many frames after this call.
    password = ScriptStringNew(typed.c_str());
    // The row that opened the prompt: the one handed over, else the row the kind-0 lobby's
    // password panel keeps.
    if (!room)
        if (TablePasswordPanel* panel = TablePasswordPanel::FindInstance())
            if (OrvexEngine::MonoBehaviour* pending = panel->pendingRow.Get();
                pending != nullptr && ScriptClassIsSubclassOf(pending->m_Class, api::ScriptClassOf<RoomJoinFlow0>(), false))
                room = ScriptRef<RoomJoinFlow0>(static_cast<RoomJoinFlow0*>(pending));
    // Captured by value, since the functions below outlive this call.
    ScriptRef<RoomPasswordPrompt> self(this);
    // Looks the row up on each call. Host and port are read at step 1 and the room number at steps
    // 0 and 6, so the row must stay set until then.
    auto row = [self]() -> RoomJoinFlow0* {
        if (!self->room)
            RaiseNullReferenceError();
        return self->room.Get();
    };
    ServerSwitchInputs inputs;
    inputs.variant = ServerSwitchVariant::Prompt;
    inputs.host = [row] { return RoomJoinFlowSupport::Utf8OrEmpty(row()->Host.Get()); };
    inputs.port = [row] { return row()->Port; };
    inputs.roomNumberText = [row] { return RoomJoinFlowSupport::LabelText(row()->TableLabel.Get()); };
    inputs.password = [self] { return RoomJoinFlowSupport::Utf8OrEmpty(self->password.Get()); };
    // The old switch must give up the manual-disconnect flag before the new one sets it. Its
    // coroutine then sees step -1 at its next resume and returns.
    if (switchState)
        switchState->Abandon();
    // A fresh record, because step 0 written into the old one would make the abandoned coroutine
    // count as running again.
    switchState = std::make_shared<ServerSwitchState>();
    StartCoroutine(RunServerSwitch(ScriptRef<api::MonoBehaviour>(this), std::move(inputs), switchState));
}

void RoomPasswordPrompt::Cancel()
{
    ClickSound();
    // The next Confirm without a SetRoom falls back to the panel's pending row.
    room = nullptr;
    // Deactivating stops the switch this prompt runs (OnDisable lets go of its flag).
    get_gameObject()->SetActive(false);
}

void RoomPasswordPrompt::OnDisable()
{
    if (switchState)
        switchState->Abandon();
}

void RegisterRoomPasswordPromptClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A second registration does nothing.
    if (ScriptClassFromName(image, "", "RoomPasswordPrompt") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<RoomPasswordPrompt>(image, "", "RoomPasswordPrompt", api::ScriptClassOf<api::MonoBehaviour>());
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptAddField(klass, "passwordInput", ScriptTypeOf(api::ScriptClassOf<api::UI::InputField>()), kScriptFieldPublic,
                   ScriptFieldOffset(&RoomPasswordPrompt::passwordInput));
    // The field is added only if RoomJoinFlow0 is already registered, so that class has to come
    // first.
    if (ScriptClass* row = ScriptClassFromName(image, "", "RoomJoinFlow0"))
        ScriptAddField(klass, "room", ScriptTypeOf(row), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&RoomPasswordPrompt::room));
    ScriptAddField(klass, "password", ScriptTypeOf(c.string), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&RoomPasswordPrompt::password));
    ScriptAddVoidMethod<RoomPasswordPrompt, &RoomPasswordPrompt::OnEnable>(klass, "OnEnable");
    ScriptAddVoidMethod<RoomPasswordPrompt, &RoomPasswordPrompt::OnDisable>(klass, "OnDisable");
    ScriptAddVoidMethod<RoomPasswordPrompt, &RoomPasswordPrompt::Confirm>(klass, "Confirm");
    ScriptAddVoidMethod<RoomPasswordPrompt, &RoomPasswordPrompt::Cancel>(klass, "Cancel");
}
} // namespace Game
