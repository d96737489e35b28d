/*
 * Registers the room controllers with the script runtime and holds the coroutine that closes an
 * animated badge after a delay. Registration adds the first controller's class, binds its methods
 * by name, then passes the same image and base class on to the registrations of rooms 3, 4 and 2.
 * A repeated call returns early.
 */
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Rooms/Room1/RoomController1Scene.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/SharedLiterals.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

namespace Game
{
// The animator reference is taken by value, so the coroutine's frame keeps its own copy while it
// is suspended.
ScriptCoroutine RoomController1::HideAnimatorAfter(ScriptRef<OrvexEngine::Animator> animator, float seconds)
{
    co_yield NewWaitForSeconds(seconds);
    // Tested after the wait, not before it, because the animator can be destroyed while the
    // coroutine is suspended.
    if (!OrvexEngine::Object::op_Implicit(animator.Get()))
        ScriptRaiseNullReference();
    animator->SetTrigger(ScriptStringNew(GameLiterals::DealEffects::TriggerClose).Get());
    animator->get_gameObject()->SetActive(false);
}

void RegisterRoomControllerClasses()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // This one class stands for the whole set: once its name is found, none of the registrations
    // below run again, the other rooms' included.
    if (ScriptClassFromName(image, "", "RoomController1") != nullptr)
        return;
    RegisterSeatViewClasses();
    RegisterRoom1PayloadClasses();
    RegisterRoom1SceneClass();
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    ScriptClass* room1 = api::RegisterScriptClassOf<RoomController1>(image, "", "RoomController1", behaviour);
    ScriptAddVoidMethod<RoomController1, &RoomController1::Awake>(room1, "Awake");
    ScriptAddVoidMethod<RoomController1, &RoomController1::OnDestroy>(room1, "OnDestroy");
    ScriptAddVoidMethod<RoomController1, &RoomController1::Start>(room1, "Start");
    // RequestSeat takes a seat number, so it is bound through the template that deduces the
    // signature; the methods bound by ScriptAddVoidMethod take no arguments.
    api::AddScriptMethod<&RoomController1::RequestSeat>(room1, "RequestSeat");
    // The scene's buttons and fields.
    ScriptAddVoidMethod<RoomController1, &RoomController1::SendActionA>(room1, "SendActionA");
    ScriptAddVoidMethod<RoomController1, &RoomController1::SendActionB>(room1, "SendActionB");
    ScriptAddVoidMethod<RoomController1, &RoomController1::SendActionC>(room1, "SendActionC");
    ScriptAddVoidMethod<RoomController1, &RoomController1::SendActionD>(room1, "SendActionD");
    ScriptAddVoidMethod<RoomController1, &RoomController1::SendActionE>(room1, "SendActionE");
    ScriptAddVoidMethod<RoomController1, &RoomController1::SendDoubleDown>(room1, "SendDoubleDown");
    ScriptAddVoidMethod<RoomController1, &RoomController1::ToggleMenu>(room1, "ToggleMenu");
    ScriptAddVoidMethod<RoomController1, &RoomController1::SendChat>(room1, "SendChat");
    ScriptAddVoidMethod<RoomController1, &RoomController1::SendChatAlt>(room1, "SendChatAlt");
    ScriptAddVoidMethod<RoomController1, &RoomController1::ToggleChatInputAlt>(room1, "ToggleChatInputAlt");
    ScriptAddVoidMethod<RoomController1, &RoomController1::ToggleSound>(room1, "ToggleSound");
    ScriptAddVoidMethod<RoomController1, &RoomController1::OnButtonClicked>(room1, "OnButtonClicked");
    RegisterRoomController3Classes(image, behaviour);
    RegisterRoomController4Classes(image, behaviour);
    RegisterRoomController2Classes(image, behaviour);
}
} // namespace Game
